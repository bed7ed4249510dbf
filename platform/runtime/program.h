#pragma once
// Ending the program at once: every window closes and the event loops are left. Tests install a
// recorder instead, so they can see that the program would have ended.
#include <functional>

namespace rt {

// What the process needs before any window opens: a file written past the size limit of the
// process (ulimit -f) fails as a write error, reported like a full disk, instead of the system
// ending the program with SIGXFSZ.
void prepareProcess();

using EndHandler = std::function<void()>;

void endProgram();
// True once the program is ending for real: windows closing then must not ask anything (a question
// about unsaved edits would keep a program alive that was told to end).
bool isEnding();
// Replaces what endProgram does; returns the previous handler. An empty handler restores the default.
EndHandler setEndHandler(EndHandler handler);

}  // namespace rt
