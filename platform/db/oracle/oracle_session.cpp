#include "platform/db/oracle/oracle_session.h"

#include "platform/db/oracle/oracle_backend_p.h"
#include "platform/db/oracle/oracle_cursor_p.h"
#include "platform/db/oracle/oracle_settings.h"
#include "platform/db/sql_text.h"
#include "platform/jobs/worker.h"

#include <condition_variable>
#include <thread>
#include <utility>

namespace db::oracle {

using namespace oci;

namespace {
// How long each round trip of a closing session (the rollback, the session's end, the detach) may
// take on a client that can bound it.
constexpr ub4 kCloseCallTimeoutMs = 5000;
}  // namespace

// Every handle of one session, freed together; the logon's worker thread may own them for a while.
struct OracleSession::Handles {
    explicit Handles(const Api& a)
        : api(a)
    {
    }
    ~Handles()
    {
        // A network gone must not hold the closing worker for ever.
        if (attached && clientMajor >= 18) {
            ub4 timeout = kCloseCallTimeoutMs;
            (void)api.attrSet(svc, kHtypeSvcCtx, &timeout, 0, kAttrCallTimeout, err);
        }
        if (began) {
            // Ending a session commits what it left open (OCISessionEnd): what was neither saved
            // nor confirmed must not reach the database when the connection closes.
            (void)api.transRollback(svc, err, kDefault);
            (void)api.sessionEnd(svc, err, session, kDefault);
        }
        if (attached)
            (void)api.serverDetach(server, err, kDefault);
        // Freeing the environment frees every handle allocated under it.
        if (env)
            (void)api.handleFree(env, kHtypeEnv);
    }
    template <typename T> bool allocate(T*& handle, ub4 type)
    {
        void* raw = nullptr;
        const bool ok = api.handleAlloc(env, &raw, type, 0, nullptr) == kSuccess;
        handle = static_cast<T*>(raw);
        return ok;
    }
    // Runs on the worker thread: environment, attach, session, with the password changed to
    // newPassword when one is given. Fills error on failure, notice with a logon's warning.
    void logOn(const QByteArray& connectString, QByteArray user, QByteArray password, QByteArray newPassword)
    {
        sword major = 0, minor = 0, update = 0, patch = 0, port = 0;
        api.clientVersion(&major, &minor, &update, &patch, &port);
        clientMajor = major;
        if (api.envNlsCreate(&env, kThreaded, nullptr, nullptr, nullptr, nullptr, 0, nullptr, kAl32Utf8, kAl32Utf8)
                != kSuccess
            || !env) {
            error = Error::failure(
                QStringLiteral("the Oracle client could not create its environment"), {}, QStringLiteral("08001"));
            return;
        }
        if (!allocate(err, kHtypeError) || !allocate(breakErr, kHtypeError) || !allocate(server, kHtypeServer)
            || !allocate(svc, kHtypeSvcCtx) || !allocate(session, kHtypeSession)) {
            error = Error::failure(
                QStringLiteral("the Oracle client could not allocate its handles"), {}, QStringLiteral("08001"));
            return;
        }
        auto text = [](const QByteArray& b) { return reinterpret_cast<const OraText*>(b.constData()); };
        sword rc = api.serverAttach(server, err, text(connectString), sb4(connectString.size()), kDefault);
        attached = rc == kSuccess || rc == kSuccessWithInfo;
        if (attached) {
            rc = api.attrSet(svc, kHtypeSvcCtx, server, 0, kAttrServer, err);
            if (rc == kSuccess)
                rc = api.attrSet(session, kHtypeSession, user.data(), ub4(user.size()), kAttrUsername, err);
            if (rc == kSuccess)
                rc = newPassword.isEmpty() ? begin(password) : beginChanging(user, password, newPassword);
            began = rc == kSuccess || rc == kSuccessWithInfo;
            // With info: the session began with a warning (ORA-28002, the password expires soon).
            if (rc == kSuccessWithInfo)
                notice = ociError(api, err, rc, {}).message;
            if (began)
                rc = api.attrSet(svc, kHtypeSvcCtx, session, 0, kAttrSession, err);
            if (began && clientMajor >= 18 && settings::callTimeout().count() > 0) {
                ub4 timeout = ub4(std::chrono::milliseconds(settings::callTimeout()).count());
                (void)api.attrSet(svc, kHtypeSvcCtx, &timeout, 0, kAttrCallTimeout, err);
            }
        }
        password.fill('\0');
        newPassword.fill('\0');
        if (rc != kSuccess && rc != kSuccessWithInfo) {
            error = ociError(api, err, rc, {});
            // An expired password (ORA-28001) may be changed at the next logon.
            const bool expired = error.code == -28001;
            // Whatever Oracle answered (the ORA text says), the logon's retries expect -1.
            error.code = kError;
            error.sqlstate = expired ? kSqlstatePasswordExpired : QStringLiteral("08001");
        }
    }
    sword begin(QByteArray& password)
    {
        const sword rc = api.attrSet(session, kHtypeSession, password.data(), ub4(password.size()), kAttrPassword, err);
        return rc == kSuccess ? api.sessionBegin(svc, err, session, kCredRdbms, kDefault) : rc;
    }
    // OCIPasswordChange in OCI_AUTH mode begins the session on the service context's session handle.
    sword beginChanging(const QByteArray& user, const QByteArray& password, const QByteArray& newPassword)
    {
        const sword rc = api.attrSet(svc, kHtypeSvcCtx, session, 0, kAttrSession, err);
        auto text = [](const QByteArray& b) { return reinterpret_cast<const OraText*>(b.constData()); };
        return rc == kSuccess ? api.passwordChange(svc, err, text(user), ub4(user.size()), text(password),
                   ub4(password.size()), text(newPassword), ub4(newPassword.size()), kAuth)
                              : rc;
    }

    const Api& api;
    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    OCIError* breakErr = nullptr;  // for OCIBreak, apart from the calls' own
    OCIServer* server = nullptr;
    OCISvcCtx* svc = nullptr;
    OCISession* session = nullptr;
    bool attached = false;
    bool began = false;
    int clientMajor = 0;
    Error error;
    QString notice;
};

namespace {
// What the caller and the logon's worker thread share.
struct LogonHandoff {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
};
}  // namespace

std::shared_ptr<OracleSession> OracleSession::logon(const Api& api, const QString& connectString, const QString& user,
    const QString& password, const QString& newPassword, std::chrono::seconds timeout, Error& error)
{
    auto handles = std::make_unique<Handles>(api);
    auto handoff = std::make_shared<LogonHandoff>();
    Handles* working = handles.release();
    std::thread worker([working, handoff, target = connectString.toUtf8(), u = user.toUtf8(), p = password.toUtf8(),
                           n = newPassword.toUtf8()] {
        working->logOn(target, u, p, n);
        const std::lock_guard lock(handoff->mutex);
        handoff->finished = true;
        if (handoff->abandoned)
            delete working;  // nobody waits any more: the session is ended and freed here
        handoff->done.notify_all();
    });
    std::unique_lock lock(handoff->mutex);
    if (!handoff->done.wait_for(lock, timeout, [&] { return handoff->finished; })) {
        handoff->abandoned = true;
        lock.unlock();
        worker.detach();
        error
            = Error::failure(QStringLiteral("ORA-12170: TNS:Connect timeout occurred (no answer from %1 within "
                                            "%2 seconds; setting oracle/connect_timeout)")
                                 .arg(connectString.isEmpty() ? QStringLiteral("the default database") : connectString)
                                 .arg(timeout.count()),
                {}, QStringLiteral("08001"));
        return nullptr;
    }
    lock.unlock();
    worker.join();
    handles.reset(working);
    if (!handles->error.ok()) {
        error = handles->error;
        return nullptr;
    }
    const QString notice = handles->notice;
    std::shared_ptr<OracleSession> session(new OracleSession(api, std::move(handles)));
    error = session->pinFormats();
    if (!error.ok())
        return nullptr;
    if (!notice.isEmpty())
        error = Error { 0, kSqlstateLogonWarning, notice, {}, -1 };
    return session;
}

Error OracleSession::pinFormats()
{
    // Dates and numbers travel as text in the forms the rest of the program reads and writes.
    return command(
        QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS' NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD "
                       "HH24:MI:SS.FF' NLS_TIMESTAMP_TZ_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM' "
                       "NLS_NUMERIC_CHARACTERS = '.,'"),
        Breaks::Never);
}

OracleSession::OracleSession(const Api& api, std::unique_ptr<Handles> handles)
    : m_api(api)
    , m_handles(std::move(handles))
    , m_env(m_handles->env)
    , m_svc(m_handles->svc)
    , m_err(m_handles->err)
    , m_breaker(new Breaker(api, m_handles->svc, m_handles->breakErr))
{
}

OracleSession::~OracleSession() { close(); }

sword OracleSession::call(const std::function<sword()>& fn, Breaks breaks)
{
    if (!m_svc)
        return kInvalidHandle;
    if (breaks == Breaks::Never)
        return fn();
    if (!m_breaker->enter())
        return kNotRun;
    // In blocking mode a broken call returns ORA-01013 with the channel ready for the next call:
    // OCIReset is for a call broken in non-blocking mode, which this program never uses.
    const sword rc = fn();
    m_breaker->leave();
    return rc;
}

Error OracleSession::error(sword rc, const QString& statement)
{
    if (rc == kNotRun)
        return Error::cancelled(statement);
    if (!m_err)
        return Error::failure(
            QStringLiteral("the connection was closed while the statement ran"), statement, QStringLiteral("08003"));
    Error e = ociError(m_api, m_err, rc, statement);
    e.statement = statement;
    if (meansConnectionLost(int(-e.code)))
        m_broken = true;
    return e;
}

Error OracleSession::command(const QString& sql, Breaks breaks)
{
    if (!m_svc)
        return Error::failure(QStringLiteral("not connected to a database"), sql, QStringLiteral("08003"));
    OCIStmt* stmt = nullptr;
    sword rc = prepare(sql, stmt);
    if (rc == kSuccess)
        rc = call([&] { return m_api.stmtExecute(m_svc, stmt, m_err, 1, 0, nullptr, nullptr, kDefault); }, breaks);
    Error e = rc == kSuccess || rc == kSuccessWithInfo ? Error {} : error(rc, sql);
    releaseStatement(stmt);
    return e;
}

sword OracleSession::prepare(const QString& sql, OCIStmt*& stmt)
{
    const QByteArray text = sql.toUtf8();
    return m_api.stmtPrepare2(m_svc, &stmt, m_err, reinterpret_cast<const OraText*>(text.constData()), ub4(text.size()),
        nullptr, 0, kNtvSyntax, kDefault);
}

void OracleSession::releaseStatement(OCIStmt* stmt)
{
    if (stmt && m_err)
        (void)m_api.stmtRelease(stmt, m_err, nullptr, 0, kDefault);
}

void OracleSession::breakFromAnyThread() { m_breaker->breakCall(); }

void OracleSession::interruptActive()
{
    if (m_active) {
        m_active->end(Cursor::Step::Failed,
            Error::failure(QStringLiteral("the retrieval was interrupted by another statement on the same connection"),
                {}, QStringLiteral("57014")));
    }
}

void OracleSession::close()
{
    if (m_active) {
        m_active->end(Cursor::Step::Failed, Error::closedDuringRetrieval());
    }
    release();
}

void OracleSession::release()
{
    // No break reaches the handles from here on; none runs now, since calls run on this thread.
    m_breaker->release();
    m_env = nullptr;
    m_svc = nullptr;
    m_err = nullptr;
    m_handles.reset();
}

OracleSession::Breaker::Breaker(const Api& api, OCISvcCtx* svc, OCIError* err)
    : m_api(api)
    , m_svc(svc)
    , m_err(err)
{
}

void OracleSession::Breaker::breakCall()
{
    const std::lock_guard lock(m_mutex);
    if (!m_running || m_sent || !m_svc)
        return;
    (void)m_api.breakCall(m_svc, m_err);
    m_sent = true;
}

bool OracleSession::Breaker::enter()
{
    const std::lock_guard lock(m_mutex);
    // Checked under the lock a break takes: a cancel either finds the call running, or comes
    // before this check and is seen here.
    if (jobs::Worker::runningTaskCancelled())
        return false;
    m_running = true;
    m_sent = false;
    return true;
}

void OracleSession::Breaker::leave()
{
    const std::lock_guard lock(m_mutex);
    m_running = false;
    m_sent = false;
}

void OracleSession::Breaker::release()
{
    const std::lock_guard lock(m_mutex);
    m_svc = nullptr;
    m_err = nullptr;
}

}  // namespace db::oracle
