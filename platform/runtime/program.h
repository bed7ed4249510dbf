#pragma once
// Ending the program at once: every window closes and the event loops are left. Tests install a
// recorder instead, so they can see that the program would have ended.
#include <functional>

namespace rt {

using EndHandler = std::function<void()>;

void endProgram();
// Replaces what endProgram does; returns the previous handler. An empty handler restores the default.
EndHandler setEndHandler(EndHandler handler);

}  // namespace rt
