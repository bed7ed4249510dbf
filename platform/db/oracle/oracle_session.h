#pragma once
// One open Oracle session, shared by the backend (owner) and its cursors (weak reference). The
// server handle runs in non-blocking mode: a call the server has not answered yet returns at once,
// and call() asks again while delivering the worker's interrupts, during which cancel() breaks the call
// (OCIBreak, then OCIReset once it returns) and close() ends the session as soon as it returns.
#include "platform/db/db_types.h"
#include "platform/db/event_pump.h"
#include "platform/db/oracle/oci_api.h"

#include <chrono>
#include <functional>
#include <memory>

namespace db::oracle {

class OracleCursorState;

class OracleSession {
public:
    // How a call waits: delivering interrupts (the user's work), or not (our own clean-up).
    enum class Wait { Events, Block };

    // Logs on with the connect string (empty: the default database). Attaching runs on a worker
    // thread that the caller waits for, at most timeout: a server that never answers leaves the
    // thread to finish and clean up alone. nullptr with error set on failure.
    static std::shared_ptr<OracleSession> logon(const oci::Api& api, const QString& connectString, const QString& user,
        const QString& password, std::chrono::seconds timeout, Error& error);
    ~OracleSession();
    OracleSession(const OracleSession&) = delete;
    OracleSession& operator=(const OracleSession&) = delete;

    const oci::Api& api() const { return m_api; }
    oci::OCISvcCtx* service() const { return m_svc; }
    oci::OCIError* errorHandle() const { return m_err; }
    bool isOpen() const { return m_svc != nullptr; }
    bool isBroken() const { return m_broken; }

    // Runs one OCI call to its end (see the class comment) and returns its result code.
    oci::sword call(const std::function<oci::sword()>& fn, Wait wait = Wait::Events);
    // The error of the last call that failed; notes a lost connection.
    Error error(oci::sword rc, const QString& statement);
    // Frees a statement handle, closing its cursor on the server; nothing once the session is closed.
    void releaseStatement(oci::OCIStmt* stmt);
    // Runs a statement of our own without values and without rows.
    Error command(const QString& sql, Wait wait = Wait::Block);

    // Breaks the call waiting now; does nothing when none waits.
    void cancel();
    // Ends the session (see the class comment). Idempotent.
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
    oci::OCISvcCtx* m_svc = nullptr;
    oci::OCIError* m_err = nullptr;
    OracleCursorState* m_active = nullptr;
    EventPump m_pump;
    bool m_waiting = false;
    bool m_cancelRequested = false;
    bool m_closeRequested = false;
    bool m_broken = false;
    bool m_writeTransaction = false;
};

}  // namespace db::oracle
