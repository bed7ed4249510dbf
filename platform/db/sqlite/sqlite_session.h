#pragma once
// One open SQLite database, shared by the backend (owner) and its cursors (weak references), all on
// the connection's worker.
// SQLite forbids using a connection from inside its progress and busy handlers, where a cursor's
// step or the backend's call delivers the worker's interrupts; the session knows when that is the case,
// refuses other work meanwhile, and puts off closing until the step or call has returned.
// Waiting for another connection's lock on the file is the session's busy handler: short sleeps,
// with interrupts delivered between them, until the lock is free, the patience runs out, or the wait is
// given up (cancel, a stopped cursor, closing).
#include "platform/db/interrupt_poll.h"
#include "platform/db/sqlite/sqlite_backend_p.h"

#include <chrono>
#include <vector>

namespace db::sqlite {

class SqliteCursorState;

class SqliteSession {
public:
    // Installs the busy handler with patience as the longest wait for one lock.
    SqliteSession(DatabaseHandle db, std::chrono::milliseconds patience);
    ~SqliteSession();
    SqliteSession(const SqliteSession&) = delete;
    SqliteSession& operator=(const SqliteSession&) = delete;

    // nullptr once closed.
    sqlite3* handle() const { return m_db.get(); }
    bool isClosing() const { return m_closeRequested; }
    // An error when a cursor is inside a step or a call is inside a wait (an interrupt may be
    // running on top of either).
    Error checkIdle(const QString& statement) const;
    // Whether a retrieval is inside a step right now (interrupts run from within it).
    bool isStepping() const { return m_stepDepth > 0; }

    void registerCursor(SqliteCursorState* cursor);
    void unregisterCursor(SqliteCursorState* cursor);

    void beginStep() { ++m_stepDepth; }
    // Finalizes statements released during the step and completes a close asked for meanwhile.
    void endStep();
    // A call of the backend's: a step in this sense, and the one that cancel() applies to.
    void beginCall();
    void endCall();
    // During a call: its lock wait gives up, and cancelRequested() tells the call why it failed.
    void cancel();
    bool cancelRequested() const { return m_cancelRequested; }
    // A lock wait in the running step gives up (a cursor stopped by an interrupt during its step).
    void abandonWait() { m_abandonWait = true; }
    // Finalizes a cursor's statement; during a step (from an interrupt delivered inside it) only
    // once the step has returned, since SQLite forbids touching the connection from within it.
    void release(StatementHandle stmt);

    // Finalizes every cursor's statement and closes the database; during a step, right after it.
    void close();

private:
    static int onBusy(void* session, int count);
    void closeNow();

    DatabaseHandle m_db;
    std::vector<SqliteCursorState*> m_cursors;
    std::vector<StatementHandle> m_released;
    InterruptPoll m_interrupts;
    std::chrono::milliseconds m_patience;
    std::chrono::steady_clock::time_point m_busySince;
    int m_stepDepth = 0;
    int m_calls = 0;
    bool m_closeRequested = false;
    bool m_cancelRequested = false;
    bool m_abandonWait = false;
};

}  // namespace db::sqlite
