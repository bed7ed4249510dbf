#pragma once
// One open PostgreSQL connection, shared by the backend (owner) and its cursor (weak reference).
// A streaming retrieval occupies the connection until it ends; any other statement first ends it
// (cancelling on the server), so the connection always takes the next statement at once.
#include "platform/db/postgres/postgres_backend_p.h"

namespace db::postgres {

class PostgresCursorState;

class PostgresSession {
public:
    explicit PostgresSession(ConnectionHandle conn);
    ~PostgresSession();
    PostgresSession(const PostgresSession&) = delete;
    PostgresSession& operator=(const PostgresSession&) = delete;

    // nullptr once closed.
    PGconn* handle() const { return m_conn.get(); }

    // Runs statements of our own (simple protocol, several separated by semicolons allowed).
    Error command(const char* sql);
    // Runs fn inside a savepoint when a transaction is open, so that a failure inside fn leaves
    // the transaction as it was instead of aborting it.
    template <typename Fn> Error protect(Fn fn);

    bool writeTransaction() const { return m_writeTransaction; }
    void setWriteTransaction(bool open) { m_writeTransaction = open; }
    // Follows the server after a statement of the user's, which may itself have been COMMIT or ROLLBACK.
    void syncWriteTransaction();

    PostgresCursorState* activeCursor() const { return m_active; }
    void setActiveCursor(PostgresCursorState* cursor) { m_active = cursor; }
    // Ends the retrieval streaming on the connection; its cursor answers Failed with the reason.
    void interruptActive();
    // Asks the server to stop the statement it is running now.
    void cancelRunning();
    // Reads and drops whatever results are still due, so the connection takes a new statement.
    void discardResults();
    // Leaves a COPY that a statement started (status is its result's), ending it with an error.
    void abandonCopy(ExecStatusType status);

    // Ends any retrieval and closes the connection.
    void close();

private:
    ConnectionHandle m_conn;
    PostgresCursorState* m_active = nullptr;
    bool m_writeTransaction = false;
};

template <typename Fn> Error PostgresSession::protect(Fn fn)
{
    if (PQtransactionStatus(m_conn.get()) != PQTRANS_INTRANS)
        return fn();
    if (Error e = command("SAVEPOINT vt_step"); !e.ok())
        return e;
    Error result = fn();
    (void)command(
        result.ok() ? "RELEASE SAVEPOINT vt_step" : "ROLLBACK TO SAVEPOINT vt_step; RELEASE SAVEPOINT vt_step");
    return result;
}

}  // namespace db::postgres
