#include "platform/db/connection.h"

#include "platform/db/backend.h"
#include "platform/db/oracle/oracle_backend.h"
#include "platform/db/postgres/postgres_backend.h"
#include "platform/db/sample_database.h"
#include "platform/db/sql_text.h"
#include "platform/db/sqlite/sqlite_backend.h"

#include <atomic>

namespace db {

namespace {
Error notConnected(const QString& statement = {})
{
    return Error::failure(sqltext::kNotConnected, statement, QStringLiteral("08003"));
}

Error busy(const QString& statement) { return Error::failure(sqltext::kBusy, statement, QStringLiteral("55006")); }

// cause: what the database said when the loss was found, if it was found just now.
Error transactionLost(const QString& statement, const QString& cause = {})
{
    QString message = QStringLiteral("the connection to the server was lost, and with it the open transaction: none "
                                     "of its changes were saved. Roll back, then apply them again.");
    if (!cause.isEmpty())
        message += QLatin1Char('\n') + cause;
    return Error::failure(message, statement, QStringLiteral("08006"));
}

bool startsWith(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}
}  // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    // A call still waiting holds the backend: close it now, so its wait ends and the server stops.
    *m_alive = false;
    if (m_backend)
        m_backend->close();
}

bool Connection::isConnected() const { return m_backend != nullptr; }

void Connection::setResult(Error e) { m_lastError = std::move(e); }

std::unique_ptr<Backend> Connection::open(const Logon& logon, Error& error) const
{
    const QString& server = logon.serverName;
    std::unique_ptr<Backend> backend;
    if (server.compare(QLatin1String("sample"), Qt::CaseInsensitive) == 0) {
        // A local file has no login; still, the logon never connects without both.
        if (logon.logId.isEmpty() || logon.logPass.isEmpty()) {
            error = Error::failure(QStringLiteral("a user ID and a password are needed"), {}, QStringLiteral("28000"));
        } else if (error = SampleDatabase::ensure(); error.ok()) {
            backend = sqlite::SqliteBackend::open(SampleDatabase::path(), false, m_busyPatience, error);
        }
    } else if (startsWith(server, "sqlite:")) {
        backend = sqlite::SqliteBackend::open(server.mid(7), false, m_busyPatience, error);
    } else if (startsWith(server, "postgresql://") || startsWith(server, "postgres://")) {
        backend = postgres::PostgresBackend::connect(server, logon.logId, logon.logPass, error);
    } else {
        // The empty name and "@TNS:alias" included: those are for the Oracle client interface.
        backend = oracle::OracleBackend::connect(server, logon.logId, logon.logPass, error);
    }
    if (!backend && error.ok())
        error = Error::failure(QStringLiteral("cannot connect"), {}, QStringLiteral("08001"));
    return backend;
}

void Connection::dropBackend()
{
    // Cursors still open answer Failed from now on; the backend ends what runs on the server.
    if (m_backend)
        m_backend->close();
    m_backend.reset();
    m_transactionLost = false;
}

namespace {
quint64 nextLogonSerial()
{
    static std::atomic<quint64> last { 0 };
    return ++last;
}
}  // namespace

long Connection::connect()
{
    dropBackend();
    m_logonSerial = nextLogonSerial();
    m_logon = { m_serverName.trimmed(), m_logId, m_logPass };
    Error error;
    m_backend = open(m_logon, error);
    if (!m_backend)
        m_logon = {};
    setResult(std::move(error));
    return sqlCode();
}

long Connection::disconnect()
{
    if (!m_backend) {
        setResult(notConnected());
        return sqlCode();
    }
    dropBackend();
    m_logonSerial = nextLogonSerial();
    m_logon = {};
    setResult({});
    return sqlCode();
}

Error Connection::reconnect(const QString& statement)
{
    Error error;
    std::unique_ptr<Backend> backend = open(m_logon, error);
    if (!backend) {
        error.message
            = QStringLiteral("the connection to the server was lost, and connecting again failed: ") + error.message;
        error.statement = statement;
        return error;
    }
    m_backend->close();
    m_backend = std::move(backend);
    return {};
}

template <typename Step> Error Connection::run(const QString& statement, Kind kind, Step step)
{
    if (!m_backend)
        return notConnected(statement);
    if (m_depth > 0)
        return busy(statement);
    // Events during the step may disconnect or destroy this object: these copies outlive it.
    const std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<Backend> backend = m_backend;
    // A retrieval may have found the connection lost while a transaction was open.
    if (backend->isBroken() && backend->inTransaction())
        m_transactionLost = true;
    if (m_transactionLost && kind == Kind::Write)
        return transactionLost(statement);

    ++m_depth;
    m_cancelRequested = false;
    Error e;
    if (backend->isBroken()) {
        e = reconnect(statement);
        backend = m_backend;
    }
    if (e.ok()) {
        const bool hadTransaction = backend->inTransaction();
        e = step(*backend);
        if (!*alive)
            return e;
        if (!e.ok() && backend == m_backend && backend->isBroken()) {
            if (hadTransaction) {
                m_transactionLost = true;
                e = transactionLost(statement, e.message);
            } else if (!m_cancelRequested) {
                // Nothing was open, so nothing is lost: the step runs again on a new connection.
                if (e = reconnect(statement); e.ok()) {
                    backend = m_backend;
                    e = step(*backend);
                    if (!*alive)
                        return e;
                }
            }
        }
    }
    --m_depth;
    m_cancelRequested = false;
    return e;
}

Error Connection::endTransaction(bool commit)
{
    const QString statement = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    if (!m_backend)
        return notConnected(statement);
    if (m_depth > 0)
        return busy(statement);
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<Backend> backend = m_backend;
    const bool lost = m_transactionLost || (backend->isBroken() && backend->inTransaction());
    m_transactionLost = false;

    ++m_depth;
    m_cancelRequested = false;
    // On a lost connection this fails at once; it still tells the backend the transaction is over.
    Error e = commit ? backend->commit() : backend->rollback();
    if (!*alive)
        return e;
    // A failed commit that left the transaction open (SQLite keeps it on "database is locked" and
    // on deferred constraints) is rolled back: saving again then starts from a clean state instead
    // of finding its own earlier writes. The commit's error is the one reported.
    if (commit && !e.ok() && backend == m_backend && !backend->isBroken() && backend->inTransaction()) {
        (void)backend->rollback();
        if (!*alive)
            return e;
    }
    --m_depth;
    m_cancelRequested = false;
    if (lost)
        return commit ? transactionLost(statement) : Error {};
    // Rolling back what the lost connection took with it: the changes are gone either way.
    if (!commit && !e.ok() && backend->isBroken())
        return {};
    return e;
}

long Connection::commit()
{
    const std::shared_ptr<bool> alive = m_alive;
    const Error e = endTransaction(true);
    if (!*alive)
        return e.code;
    setResult(e);
    return sqlCode();
}

long Connection::rollback()
{
    const std::shared_ptr<bool> alive = m_alive;
    const Error e = endTransaction(false);
    if (!*alive)
        return e.code;
    setResult(e);
    return sqlCode();
}

void Connection::cancel()
{
    if (m_depth == 0 || !m_backend)
        return;
    m_cancelRequested = true;
    m_backend->cancel();
}

Error Connection::describe(const QString& sql, ResultDescription& out)
{
    out = ResultDescription {};
    const std::shared_ptr<bool> alive = m_alive;
    const Error e = run(sql, Kind::Read, [&](Backend& backend) {
        out = ResultDescription {};
        return backend.describe(sql, out);
    });
    if (*alive)
        setResult(e);
    return e;
}

std::unique_ptr<Cursor> Connection::openCursor(const QString& sql)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::unique_ptr<Cursor> cursor;
    const Error e = run(sql, Kind::Read, [&](Backend& backend) {
        Error error;
        cursor = backend.openCursor(sql, error);
        return error;
    });
    if (*alive)
        setResult(e);
    if (!e.ok())
        cursor.reset();
    return cursor;
}

Error Connection::execute(const QString& sql, const QVariantList& params, qint64* affectedRows)
{
    if (affectedRows)
        *affectedRows = 0;
    const std::shared_ptr<bool> alive = m_alive;
    const Error e
        = run(sql, Kind::Write, [&](Backend& backend) { return backend.execute(sql, params, affectedRows, nullptr); });
    if (*alive)
        setResult(e);
    return e;
}

Error Connection::executeReturning(const QString& sql, const QVariantList& params, QVariantList& returned)
{
    returned.clear();
    const std::shared_ptr<bool> alive = m_alive;
    const Error e = run(sql, Kind::Write, [&](Backend& backend) {
        returned.clear();
        return backend.execute(sql, params, nullptr, &returned);
    });
    if (*alive)
        setResult(e);
    return e;
}

bool Connection::inTransaction() const { return m_backend && (m_transactionLost || m_backend->inTransaction()); }

QString Connection::quoteIdentifier(const QString& name) const { return sqltext::quoteIdentifier(name); }

QString Connection::quoteTableName(const QString& schema, const QString& table) const
{
    return sqltext::quoteTableName(schema, table);
}

QString Connection::nameInStatement(const QString& name) const
{
    const bool plain
        = m_backend ? m_backend->readsUnquoted(name) : sqltext::isPlainIdentifier(name, sqltext::Folding::Lower);
    return plain ? name : sqltext::quoteIdentifier(name);
}

QString Connection::placeholder(int n) const { return m_backend ? m_backend->placeholder(n) : QStringLiteral("?"); }

std::optional<QString> Connection::asRetrieved(
    const QString& column, ColumnType type, const QString& declaredType) const
{
    return m_backend ? m_backend->asRetrieved(column, type, declaredType) : std::optional<QString>(column);
}

QString Connection::keyEquals(const QString& column, ColumnType type, const QString& value) const
{
    return m_backend ? m_backend->keyEquals(column, type, value) : column + QStringLiteral(" = ") + value;
}

QString Connection::nullSafeEquals(const QString& lhs, const QString& rhs) const
{
    return m_backend ? m_backend->nullSafeEquals(lhs, rhs) : lhs + QStringLiteral(" IS NOT DISTINCT FROM ") + rhs;
}

QString Connection::backendName() const { return m_backend ? m_backend->name() : QString(); }

}  // namespace db
