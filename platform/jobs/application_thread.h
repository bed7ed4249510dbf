#pragma once
// The way back from a worker to the windows: work handed to the application's thread, run there
// through its event loop.
#include <functional>

namespace jobs {

// Runs fn soon on the application's thread, through its event loop, in the order given. Any thread.
// The hand-over is guarded by a mutex of ours, so ThreadSanitizer sees it as the ordering it is.
void deliverToApplicationThread(std::function<void()> fn);

}  // namespace jobs
