#include "platform/db/connection.h"

#include "platform/db/backend.h"
#include "platform/db/postgres/postgres_backend.h"
#include "platform/db/sample_database.h"
#include "platform/db/sql_text.h"
#include "platform/db/sqlite/sqlite_backend.h"

#include <QFileInfo>

namespace db {

namespace {
const QString kOracleUnavailable = QStringLiteral("Oracle client interface not available");

Error notConnected(const QString& statement = {})
{
    return Error::failure(sqltext::kNotConnected, statement, QStringLiteral("08003"));
}

bool startsWith(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}
}  // namespace

Connection::Connection() = default;

Connection::~Connection() = default;

bool Connection::isConnected() const
{
    return m_backend != nullptr;
}

void Connection::setResult(Error e)
{
    m_lastError = std::move(e);
}

long Connection::connect()
{
    m_backend.reset();
    const QString server = m_serverName.trimmed();
    Error error;
    std::unique_ptr<Backend> backend;
    if (server.compare(QLatin1String("sample"), Qt::CaseInsensitive) == 0) {
        // A local file has no login; still, the logon never connects without both.
        if (m_logId.isEmpty() || m_logPass.isEmpty()) {
            error = Error::failure(QStringLiteral("a user ID and a password are needed"), {}, QStringLiteral("28000"));
        } else if (error = SampleDatabase::ensure(); error.ok()) {
            backend = sqlite::SqliteBackend::open(SampleDatabase::path(), false, error);
        }
    } else if (startsWith(server, "sqlite:")) {
        const QString path = server.mid(7);
        if (!QFileInfo(path).isFile())
            error = Error::failure(
                QStringLiteral("SQLite database file not found: %1").arg(path), {}, QStringLiteral("08001"));
        else
            backend = sqlite::SqliteBackend::open(path, false, error);
    } else if (startsWith(server, "postgresql://") || startsWith(server, "postgres://")) {
        backend = postgres::PostgresBackend::connect(server, m_logId, m_logPass, error);
    } else {
        // The empty name and "@TNS:alias" included: those are for the Oracle client interface.
        error = Error::failure(kOracleUnavailable, {}, QStringLiteral("08001"));
    }
    if (!backend && error.ok())
        error = Error::failure(QStringLiteral("cannot connect"), {}, QStringLiteral("08001"));
    m_backend = std::move(backend);
    setResult(std::move(error));
    return sqlCode();
}

long Connection::disconnect()
{
    if (!m_backend) {
        setResult(notConnected());
        return sqlCode();
    }
    // Cursors still open answer Failed from now on; the backend ends what runs on the server.
    m_backend.reset();
    setResult({});
    return sqlCode();
}

long Connection::commit()
{
    setResult(m_backend ? m_backend->commit() : notConnected(QStringLiteral("COMMIT")));
    return sqlCode();
}

long Connection::rollback()
{
    setResult(m_backend ? m_backend->rollback() : notConnected(QStringLiteral("ROLLBACK")));
    return sqlCode();
}

Error Connection::describe(const QString& sql, Description& out)
{
    out = Description{};
    setResult(m_backend ? m_backend->describe(sql, out) : notConnected(sql));
    return m_lastError;
}

std::unique_ptr<Cursor> Connection::openCursor(const QString& sql)
{
    if (!m_backend) {
        setResult(notConnected(sql));
        return nullptr;
    }
    Error error;
    std::unique_ptr<Cursor> cursor = m_backend->openCursor(sql, error);
    setResult(std::move(error));
    return cursor;
}

Error Connection::execute(const QString& sql, const QVariantList& params, qint64* affectedRows)
{
    if (affectedRows)
        *affectedRows = 0;
    setResult(m_backend ? m_backend->execute(sql, params, affectedRows, nullptr) : notConnected(sql));
    return m_lastError;
}

Error Connection::executeReturning(const QString& sql, const QVariantList& params, QVariantList& returned)
{
    returned.clear();
    setResult(m_backend ? m_backend->execute(sql, params, nullptr, &returned) : notConnected(sql));
    return m_lastError;
}

bool Connection::inTransaction() const
{
    return m_backend && m_backend->inTransaction();
}

QString Connection::quoteIdentifier(const QString& name) const
{
    return sqltext::quoteIdentifier(name);
}

QString Connection::quoteTableName(const QString& name) const
{
    return sqltext::quoteTableName(name);
}

QString Connection::placeholder(int n) const
{
    return m_backend ? m_backend->placeholder(n) : QStringLiteral("?");
}

QString Connection::backendName() const
{
    return m_backend ? m_backend->name() : QString();
}

}  // namespace db
