#pragma once
// The state of a SQLite cursor, kept apart from the Cursor object (see StatefulCursor): the session
// finalizes its statement when closing. Used on the connection's worker alone; during a step its
// progress handler delivers the worker's interrupts, and a Stop among them ends the step there.
#include "platform/db/cursor.h"
#include "platform/db/interrupt_poll.h"
#include "platform/db/sqlite/sqlite_backend_p.h"

#include <memory>
#include <string>
#include <vector>

namespace db::sqlite {

class SqliteSession;

class SqliteCursorState {
public:
    SqliteCursorState(std::shared_ptr<SqliteSession> session, StatementHandle stmt, std::vector<ColumnType> types);
    ~SqliteCursorState();

    Cursor::Step next();
    void stop();
    // The session is closing: finalize the statement now.
    void detach();

    sqlite3_stmt* statement() const { return m_onRow ? m_stmt.get() : nullptr; }
    // The current row's storage class of column (SQLITE_NULL off a row), read once per row: after
    // sqlite3_column_text converts a number, sqlite3_column_type no longer tells what was stored.
    int storageClass(int column) const { return m_onRow ? m_rowClasses[size_t(column)] : SQLITE_NULL; }
    ColumnType columnType(int column) const { return m_types.at(size_t(column)); }
    std::string& scratch(int column) const { return m_scratch[size_t(column)]; }
    const Error& error() const { return m_error; }

    bool ownerAlive = true;

private:
    static int onProgress(void* state);
    void readStorageClasses();
    Cursor::Step finish(Cursor::Step step);

    std::weak_ptr<SqliteSession> m_session;
    SqliteSession* m_stepping = nullptr;
    StatementHandle m_stmt;
    std::vector<ColumnType> m_types;
    std::vector<int> m_rowClasses;
    mutable std::vector<std::string> m_scratch;
    InterruptPoll m_interrupts;
    bool m_stepClockStarted = false;
    Error m_error;
    Cursor::Step m_final = Cursor::Step::Done;
    bool m_finished = false;
    bool m_stopped = false;
    bool m_onRow = false;
};

}  // namespace db::sqlite
