#pragma once
// One open PostgreSQL connection, shared by the backend (owner) and its cursor (weak reference).
// A streaming retrieval occupies the connection until it ends; any other statement first ends it
// (cancelling on the server), so the connection always takes the next statement at once.
// Statements are sent without blocking and their results awaited on the socket, on the
// connection's worker; a wait for the caller's work delivers the worker's interrupts, during which
// cancel() or close() may be called.
#include "platform/db/interrupt_poll.h"
#include "platform/db/postgres/postgres_backend_p.h"

#include <functional>
#include <memory>
#include <span>

namespace db::postgres {

class PostgresCursorState;

class PostgresSession {
public:
    // How a statement's results are awaited: delivering interrupts (the caller's work, which may
    // wait on locks), or blocking (our own clean-up, which never waits on anyone and must not be
    // interrupted from a destructor).
    enum class Wait { Interruptible, Block };
    // One PQsend* call on the connection; answers libpq's 1 (sent) or 0 (failed).
    using Send = std::function<int(PGconn*)>;

    explicit PostgresSession(ConnectionHandle conn);
    ~PostgresSession();
    PostgresSession(const PostgresSession&) = delete;
    PostgresSession& operator=(const PostgresSession&) = delete;

    // nullptr once closed.
    PGconn* handle() const { return m_conn.get(); }
    bool isBroken() const { return m_conn && PQstatus(m_conn.get()) == CONNECTION_BAD; }

    // Sends a statement and awaits every result it gives. The error is that of the first failed
    // result, of the connection, of a close meanwhile, or of a cancel asked for before an
    // Interruptible statement was sent (then it is not sent). result, when given, receives the last result.
    Error run(const Send& send, const QString& statement, Wait wait, ResultHandle* result = nullptr);
    // Runs statements of our own (simple protocol, several separated by semicolons allowed).
    Error command(const char* sql, Wait wait = Wait::Block);
    // Runs a statement of our own with values in text form (extended protocol).
    Error query(const char* sql, const std::vector<QByteArray>& values, Wait wait, ResultHandle& result);
    // Runs fn inside a savepoint when a transaction is open, so that a failure inside fn leaves
    // the transaction as it was instead of aborting it.
    template <typename Fn> Error protect(Fn fn);
    // Runs the caller's statements inside the open transaction, each in a savepoint of its own as
    // protect() would, but sent with their savepoints in one pipeline: one round trip for them all
    // instead of three for each. send(conn, i) sends statements[i] (extended protocol, one
    // statement); kept(i, result, seconds) takes its last result once its savepoint is released,
    // in order, seconds being how long the server took over it. The first failure ends the run and
    // is answered: the server runs nothing after it, the failed statement is undone, and the
    // transaction goes on with the ones before it.
    using SendOne = std::function<int(PGconn*, size_t)>;
    using Kept = std::function<void(size_t, const PGresult*, double)>;
    Error runInSavepoints(std::span<const QString> statements, const SendOne& send, const Kept& kept);

    // A backend call in progress: a cancel asked for during it applies to it alone.
    void beginCall();
    void endCall();
    // During a call: the statement being awaited is cancelled on the server, and no further
    // statement of the call's own is sent.
    void cancel();

    bool writeTransaction() const { return m_writeTransaction; }
    void setWriteTransaction(bool open) { m_writeTransaction = open; }
    // Follows the server after a statement of the user's, which may itself have been COMMIT or ROLLBACK.
    void syncWriteTransaction();

    // The user's statement whose notices the server is sending now: told as the window's server
    // output (server_messages::tell). Our own commands and queries tell none.
    void setReportedStatement(const QString& statement) { m_reported = statement; }
    // libpq's notice receiver: arg is the session.
    static void receiveNotice(void* arg, const pg_result* notice);

    PostgresCursorState* activeCursor() const { return m_active; }
    void setActiveCursor(PostgresCursorState* cursor) { m_active = cursor; }
    // Ends the retrieval streaming on the connection (its cursor answers Failed with the reason):
    // the connection then takes a new statement.
    void interruptActive();
    // Gives up the statement running now: cancels it on the server, reads what is still due and
    // runs scopeEnd. The window does not wait for it: it runs on the worker.
    void abandonRunning(const char* scopeEnd);
    // Asks the server to stop the statement it is running now.
    void cancelRunning();
    // Reads and drops whatever results are still due, so the connection takes a new statement.
    void discardResults();
    // Leaves a COPY that a statement started (status is its result's), ending it with an error.
    void abandonCopy(ExecStatusType status);

    // Ends any retrieval, cancels a statement being awaited and closes the connection.
    void close();

private:
    // Waits until a result can be read without blocking; false when the connection closed meanwhile.
    bool awaitResult(Wait wait);
    // Reads the results of one query of a pipeline up to its end; the first failure among them goes
    // to failure when it holds none yet. false when the connection closed meanwhile.
    bool readPipelined(const QString& statement, bool ours, Error& failure, ResultHandle* last);
    // Reads what a pipeline still owes and leaves pipeline mode, so the connection takes statements
    // as before (a connection lost meanwhile is left as it is).
    void leavePipeline();

    ConnectionHandle m_conn;
    PostgresCursorState* m_active = nullptr;
    InterruptPoll m_interrupts;
    int m_calls = 0;
    bool m_waiting = false;
    bool m_cancelRequested = false;
    bool m_writeTransaction = false;
    QString m_reported;
};

template <typename Fn> Error PostgresSession::protect(Fn fn)
{
    if (PQtransactionStatus(m_conn.get()) != PQTRANS_INTRANS)
        return fn();
    if (Error e = command("SAVEPOINT vt_step", Wait::Interruptible); !e.ok())
        return e;
    Error result = fn();
    (void)command(
        result.ok() ? "RELEASE SAVEPOINT vt_step" : "ROLLBACK TO SAVEPOINT vt_step; RELEASE SAVEPOINT vt_step");
    return result;
}

}  // namespace db::postgres
