#pragma once
// The state of a PostgreSQL cursor, kept apart from the Cursor object so that destroying the cursor
// from an interrupt delivered while next() waits is safe: next() holds the state until it returns.
#include "platform/db/cursor.h"
#include "platform/db/interrupt_poll.h"
#include "platform/db/postgres/postgres_backend_p.h"

#include <memory>
#include <vector>

namespace db::postgres {

class PostgresSession;

class PostgresCursorState {
public:
    // How the retrieval was made read-only (see kBeginReadOnly and kBeginReadOnlySavepoint).
    enum class Scope { Transaction, Savepoint };

    PostgresCursorState(
        std::shared_ptr<PostgresSession> session, Scope scope, std::vector<ColumnType> types, QString sql);
    ~PostgresCursorState();

    Cursor::Step next();
    void stop();
    // Ends the retrieval: cancels the statement if it still runs, reads what is left of its
    // results, ends the read-only scope. The cursor answers final (with error) from then on.
    void end(Cursor::Step final, Error error);

    const PGresult* row() const { return m_row.get(); }
    ColumnType columnType(int column) const { return m_types.at(size_t(column)); }
    const Error& error() const { return m_error; }

    bool ownerAlive = true;

private:
    std::weak_ptr<PostgresSession> m_session;
    Scope m_scope;
    std::vector<ColumnType> m_types;
    QString m_sql;
    ResultHandle m_row;
    InterruptPoll m_interrupts;
    Error m_error;
    Cursor::Step m_final = Cursor::Step::Done;
    bool m_finished = false;
    bool m_gotFinal = false;
    bool m_waiting = false;
};

}  // namespace db::postgres
