#pragma once
// A streaming, read-only retrieval of one statement. Obtained from Connection::openCursor.
#include "platform/db/db_types.h"

#include <QString>
#include <functional>
#include <string_view>

namespace db {

class RowBatch;

class Cursor {
public:
    // Pending: no row has arrived yet (only the cursors Connection hands out answer it).
    enum class Step { Row, Done, Failed, Pending };
    virtual ~Cursor() = default;

    const ResultDescription& description() const { return m_description; }
    int columnCount() const { return int(m_description.columns.size()); }

    // Fetch the next row. The cursors Connection hands out read ahead on the connection's worker and
    // never wait for it: while no row has arrived yet next() answers Pending (the windows ask only
    // once rowReady() says one has); after stop() next() answers Done. Failed leaves the error in
    // error(). (The backends' own cursors, on the worker, wait for the server and deliver the
    // worker's interrupts meanwhile, one of which is stop().)
    virtual Step next() = 0;
    // Stop the retrieval: no further row is read; a statement still running on the server is cancelled.
    virtual void stop() = 0;
    // The same from any thread, for a client that blocks inside its fetch (Oracle's OCIBreak) and so
    // never reaches a wait that delivers the worker's interrupts: breaks the fetch running now, which
    // then fails. Safe beside next() and stop() on the worker; the caller keeps the cursor alive
    // meanwhile. Does nothing when no fetch runs. The others need nothing here.
    virtual void interruptFromAnyThread() { }
    // Whether next() would answer a row or the end now rather than Pending. A cursor that reads as
    // it is asked (the backends' own) always would.
    virtual bool rowReady() const { return true; }
    // notify runs, on any thread, each time rows or the end arrive from now on; it must only hand
    // the news to the window's thread (a queued call), never touch the cursor itself.
    virtual void notifyWhenReady(std::function<void()> notify) { (void)notify; }

    // Rows that have arrived, in one piece, for a reader that takes many at once: at most most of
    // the rows after the current one, from one batch, the last of them becoming the current row.
    // None (a null batch) when next() is what comes next: no row has arrived, the end, a failure,
    // or a cursor that reads as it is asked. The batch stays valid until the next next() or nextRows().
    struct Rows {
        const RowBatch* batch = nullptr;
        size_t first = 0;
        size_t count = 0;
    };
    virtual Rows nextRows(size_t most)
    {
        (void)most;
        return {};
    }

    // Values of the current row. Text is UTF-8; for Any columns valueType tells what the cell holds.
    virtual bool isNull(int column) const = 0;
    virtual qint64 intValue(int column) const = 0;
    virtual double realValue(int column) const = 0;
    // Any column in its text form (dates ISO 8601, decimal point '.', booleans "true"/"false" on
    // PostgreSQL, blobs as "\x" and hex digits); empty for NULL; valid until the next next().
    virtual std::string_view textValue(int column) const = 0;
    virtual ColumnType valueType(int column) const = 0;  // the current cell's own storage class

    const Error& error() const { return m_error; }

protected:
    ResultDescription m_description;
    Error m_error;
};

}  // namespace db
