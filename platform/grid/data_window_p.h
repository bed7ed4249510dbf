#pragma once
// State of one running retrieval, shared between the control and the callbacks that carry it on
// (the cursor's opening, the rows' arrival), so that deleting the control or starting another
// retrieval from inside a notification never frees what a pending callback still uses.
#include "platform/db/cursor.h"
#include "platform/jobs/worker.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

namespace grid {

class DataWindow;

struct RetrievalRun {
    QPointer<DataWindow> owner;
    QString sql;
    std::unique_ptr<db::Cursor> cursor;
    std::shared_ptr<jobs::Ticket> opening;  // the connection's call that opens the cursor, until it answers
    long fetched = 0;
    long firstScreen = 1;  // rows that fill the view: shown as soon as they are in
    bool fitted = false;  // the columns fitted to the first rows shown
    QElapsedTimer sinceShown;
    bool stop = false;  // end after the row being fetched
    bool abandoned = false;  // the control went away, was created anew, or a newer retrieval took over
    bool pumping = false;  // rows are being taken now (a handler's dialog may run events meanwhile)
    bool pumpPosted = false;
    std::function<void(long)> done;  // the end, with the rows fetched or -1
    std::function<void()> whenAbandoned;

    // Stops and frees the cursor; a callback still due finds the run abandoned and does nothing.
    void abandon()
    {
        abandoned = true;
        if (opening)
            opening->cancel();
        if (cursor) {
            cursor->stop();
            cursor.reset();
        }
        if (const auto tell = std::exchange(whenAbandoned, {}))
            tell();
    }
};

// Rows are taken in slices of about this length; between two the event loop handles user input,
// so a key or click waits at most a slice, under the 8 ms of a frame at 120 Hz. Rows read ahead
// keep every slice full, so its length is the wait. The clock is read every kRetrieveClockRows
// rows. New rows reach the view less often, in a slice of their own: each batch costs the view
// a layout (a repaint too, when they come into sight).
constexpr int kRetrieveEventIntervalMs = 5;
constexpr long kRetrieveClockRows = 16;
constexpr int kRetrieveShowIntervalMs = 100;

}  // namespace grid
