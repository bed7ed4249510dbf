#pragma once
// State of one running retrieval, shared between the control and the retrieve() call on the stack,
// so that deleting the control or starting another retrieval from inside a notification never
// frees what the running call still uses.
#include "platform/db/cursor.h"

#include <memory>

namespace grid {

struct RetrievalRun {
    std::unique_ptr<db::Cursor> cursor;
    bool stop = false;  // end after the row being fetched
    bool abandoned = false;  // the control went away, was created anew, or a newer retrieval took over
    bool inNext = false;  // cursor->next() is on the stack: the cursor may only be stopped, not freed
    bool opening = false;  // openCursor() is on the stack: the connection's call may be cancelled

    // Stops the cursor; frees it unless a next() call still runs in it.
    void abandon()
    {
        abandoned = true;
        if (!cursor)
            return;
        cursor->stop();
        if (!inNext)
            cursor.reset();
    }
};

// During a retrieval user input is processed at this interval, not after every row; the clock is
// read every kRetrieveClockRows rows. With the repaint of a batch on top, a key or click waits at
// most some 30 ms. New rows reach the view less often: each batch costs the view a layout and a
// repaint.
constexpr int kRetrieveEventIntervalMs = 20;
constexpr long kRetrieveClockRows = 16;
constexpr int kRetrieveShowIntervalMs = 100;

}  // namespace grid
