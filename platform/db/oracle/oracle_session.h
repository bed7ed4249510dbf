#pragma once
// One open Oracle session, shared by the backend (owner) and its cursors (weak reference). Calls run
// in OCI's ordinary blocking mode on the connection's worker: call() returns when the server has
// answered. A Stop or a closing window breaks the running call from its own thread with OCIBreak,
// which Oracle makes safe beside the blocked call; the call then fails with ORA-01013 and the
// session serves the next call as it is (OCIReset belongs to non-blocking mode alone). A break
// cannot wake a call whose network is gone: such a call ends when the client's call timeout
// (oracle/call_timeout, from the 18 client) or the network's own gives up, and closing never
// waits for it (see Connection).
#include "platform/db/db_types.h"
#include "platform/db/oracle/oci_api.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace db::oracle {

class OracleCursorState;

class OracleSession {
public:
    // Whether a call may be broken: the user's work may, and does not even begin once its task is
    // cancelled; our own clean-up (ending a READ ONLY transaction, undoing a failed statement, a
    // rollback) runs to its end, so that it never leaves a transaction open behind a Stop.
    enum class Breaks { Allowed, Never };
    // What call() answers for a call it did not begin because its task was cancelled already.
    static constexpr oci::sword kNotRun = -1013;
    // What breaking a call from another thread needs, shared with the session's cursors: holding it
    // never keeps the session alive, whose handles only the worker may free.
    class Breaker;

    // Logs on with the connect string (empty: the default database), changing the password to
    // newPassword first when it is not empty (OCIPasswordChange). Attaching runs on a worker
    // thread that the caller waits for, at most timeout: a server that never answers leaves the
    // thread to finish and clean up alone. nullptr with error set on failure (SQLSTATE
    // kSqlstatePasswordExpired for ORA-28001); a session that began with a warning (ORA-28002)
    // leaves error ok() with the warning's text and SQLSTATE kSqlstateLogonWarning.
    static std::shared_ptr<OracleSession> logon(const oci::Api& api, const QString& connectString, const QString& user,
        const QString& password, const QString& newPassword, std::chrono::seconds timeout, Error& error);
    ~OracleSession();
    OracleSession(const OracleSession&) = delete;
    OracleSession& operator=(const OracleSession&) = delete;

    const oci::Api& api() const { return m_api; }
    oci::OCIEnv* environment() const { return m_env; }
    oci::OCISvcCtx* service() const { return m_svc; }
    oci::OCIError* errorHandle() const { return m_err; }
    bool isOpen() const { return m_svc != nullptr; }
    bool isBroken() const { return m_broken; }
    const std::shared_ptr<Breaker>& breaker() const { return m_breaker; }

    // Runs one OCI call on the worker and returns its result code, kNotRun when its task was
    // cancelled before it began. A call broken meanwhile fails with ORA-01013.
    oci::sword call(const std::function<oci::sword()>& fn, Breaks breaks = Breaks::Allowed);
    // The error of the last call that failed; notes a lost connection.
    Error error(oci::sword rc, const QString& statement);
    // Prepares sql (in the client: nothing reaches the server) into a new statement handle.
    oci::sword prepare(const QString& sql, oci::OCIStmt*& stmt);
    // Frees a statement handle, closing its cursor on the server; nothing once the session is closed.
    void releaseStatement(oci::OCIStmt* stmt);
    // Runs a statement of our own without values and without rows.
    Error command(const QString& sql, Breaks breaks);
    // Sets the session's formats of dates, timestamps and numbers to the ones values are read and
    // bound in: at logon, and again after a statement that may have changed them.
    Error pinFormats();

    // Any thread: breaks the call running now; nothing when none runs or once the session is closed.
    void breakFromAnyThread();
    // Ends the session on the worker. Idempotent.
    void close();

    bool writeTransaction() const { return m_writeTransaction; }
    void setWriteTransaction(bool open) { m_writeTransaction = open; }
    OracleCursorState* activeCursor() const { return m_active; }
    void setActiveCursor(OracleCursorState* cursor) { m_active = cursor; }
    // Ends the retrieval open on the session; its cursor answers Failed.
    void interruptActive();

private:
    struct Handles;
    OracleSession(const oci::Api& api, std::unique_ptr<Handles> handles);
    void release();

    const oci::Api& m_api;
    std::unique_ptr<Handles> m_handles;
    oci::OCIEnv* m_env = nullptr;
    oci::OCISvcCtx* m_svc = nullptr;
    oci::OCIError* m_err = nullptr;
    const std::shared_ptr<Breaker> m_breaker;
    OracleCursorState* m_active = nullptr;
    bool m_broken = false;
    bool m_writeTransaction = false;
};

class OracleSession::Breaker {
public:
    // Any thread: OCIBreak on the call running now, once; nothing when none runs or once released.
    void breakCall();

private:
    friend class OracleSession;
    Breaker(const oci::Api& api, oci::OCISvcCtx* svc, oci::OCIError* err);
    // Worker, around a call: false (nothing begun) when the running task is cancelled already.
    bool enter();
    void leave();
    void release();

    const oci::Api& m_api;
    std::mutex m_mutex;
    oci::OCISvcCtx* m_svc;  // null once the session's handles are released
    // Of the break's own: a break never writes the error handle the running call reads.
    oci::OCIError* m_err;
    bool m_running = false;
    bool m_sent = false;
};

}  // namespace db::oracle
