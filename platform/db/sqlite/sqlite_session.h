#pragma once
// One open SQLite database, shared by the backend (owner) and its cursors (weak references).
// SQLite forbids using a connection from inside its progress handler, where a cursor lets the
// event loop run; the session knows when that is the case, refuses other work meanwhile, and puts
// off closing until the step has returned.
#include "platform/db/sqlite/sqlite_backend_p.h"

#include <vector>

namespace db::sqlite {

class SqliteCursorState;

class SqliteSession {
public:
    explicit SqliteSession(DatabaseHandle db);
    ~SqliteSession();
    SqliteSession(const SqliteSession&) = delete;
    SqliteSession& operator=(const SqliteSession&) = delete;

    // nullptr once closed.
    sqlite3* handle() const { return m_db.get(); }
    bool isClosing() const { return m_closeRequested; }
    // An error when a cursor is inside a step (the event loop may be running on top of it).
    Error checkIdle(const QString& statement) const;
    // Whether a retrieval is inside a step right now (the event loop runs from within it).
    bool isStepping() const { return m_stepDepth > 0; }

    void registerCursor(SqliteCursorState* cursor);
    void unregisterCursor(SqliteCursorState* cursor);

    void beginStep() { ++m_stepDepth; }
    // Finalizes statements released during the step and completes a close asked for meanwhile.
    void endStep();
    // Finalizes a cursor's statement; during a step (from an event handled inside it) only once
    // the step has returned, since SQLite forbids touching the connection from within it.
    void release(StatementHandle stmt);

    // Finalizes every cursor's statement and closes the database; during a step, right after it.
    void close();

private:
    void closeNow();

    DatabaseHandle m_db;
    std::vector<SqliteCursorState*> m_cursors;
    std::vector<StatementHandle> m_released;
    int m_stepDepth = 0;
    bool m_closeRequested = false;
};

}  // namespace db::sqlite
