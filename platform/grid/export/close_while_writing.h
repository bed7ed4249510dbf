#pragma once
// Closing a window (a sheet, the frame) while one of its grids writes a Save As or a printout on a
// thread of its own: the user is asked for each such job, "Still saving 1,000 rows to rows.csv:
// wait, or cancel it?", instead of losing the file unasked.
#include <functional>

class QWidget;

namespace grid {

// Whether the close of window may go on now. For each grid in window whose job runs: Wait refuses
// the close, which closeAgain then makes once every job waited for has ended (what it told the
// user done with); Cancel It cancels that job (no file is left) and the close goes on; Keep Open
// (Esc) refuses the close. Asking again drops an earlier Wait. Never asks while the program ends
// (the idle countdown, which says so): the jobs are cancelled then, and the close goes on.
bool allowClosingWhileWriting(QWidget* window, std::function<void()> closeAgain);

}  // namespace grid
