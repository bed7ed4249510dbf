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

    // How the rows come: one result each as the server sends them (single-row mode, for any
    // statement), or in batches FETCHed from the server-side cursor kServerCursor, a plain query's.
    enum class Delivery { Streamed, Fetched };

    PostgresCursorState(std::shared_ptr<PostgresSession> session, Scope scope, Delivery delivery,
        std::vector<ColumnType> types, QString sql);
    ~PostgresCursorState();

    // Fetched: sends the first FETCH, right after the cursor is declared; false when it cannot.
    bool startFetching(PGconn* conn);

    Cursor::Step next();
    void stop();
    // Ends the retrieval: cancels the statement if it still runs, reads what is left of its
    // results, ends the read-only scope. The cursor answers final (with error) from then on.
    void end(Cursor::Step final, Error error);

    // The result holding the current row, and that row's number in it.
    const PGresult* row() const { return m_row.get(); }
    int rowIndex() const { return m_rowIndex; }
    ColumnType columnType(int column) const { return m_types.at(size_t(column)); }
    const Error& error() const { return m_error; }

    bool ownerAlive = true;

private:
    // Waits until a result can be read without blocking, delivering interrupts; false when the
    // retrieval ended meanwhile (final answered).
    bool awaitResult(PGconn* conn);
    Cursor::Step nextStreamed(PGconn* conn);
    Cursor::Step nextFetched(PGconn* conn);
    bool sendFetch(PGconn* conn);

    std::weak_ptr<PostgresSession> m_session;
    Scope m_scope;
    Delivery m_delivery;
    std::vector<ColumnType> m_types;
    QString m_sql;
    ResultHandle m_row;
    int m_rowIndex = 0;
    int m_rowCount = 0;
    int m_asked = 0;  // rows the FETCH on its way asks for
    InterruptPoll m_interrupts;
    Error m_error;
    Cursor::Step m_final = Cursor::Step::Done;
    bool m_finished = false;
    bool m_gotFinal = false;  // no statement of this retrieval is on its way
    bool m_waiting = false;
};

}  // namespace db::postgres
