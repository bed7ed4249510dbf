#include "platform/db/sample_database.h"

#include "platform/db/connection.h"
#include "platform/db/sql_text.h"
#include "platform/db/sqlite/sqlite_backend_p.h"
#include "platform/db/transaction_guard.h"
#include "platform/db/user_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <filesystem>
#include <system_error>

// Resources of a static library are registered by an explicit call (outside any namespace).
static void initSampleResources() { Q_INIT_RESOURCE(sample); }

namespace db {

namespace {
// Raise when the sample's SQL changes: files from an older build are then built again.
constexpr int kSampleVersion = 2;
const char* const kFileName = "sample.db";
// Prefix of build files; a crashed build's leftover is removed by the next build.
const char* const kBuildPrefix = "sample.db.building-";

QString readResource(const QString& name, Error& error)
{
    initSampleResources();
    QFile file(QStringLiteral(":/vantorin/sample/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = Error::failure(QStringLiteral("the sample database script %1 is missing").arg(name));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

int userVersion(const QString& file)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const sqlite::DatabaseHandle db(raw);
    if (rc != SQLITE_OK)
        return -1;
    sqlite3_stmt* stmtRaw = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &stmtRaw, nullptr) != SQLITE_OK)
        return -1;
    const sqlite::StatementHandle stmt(stmtRaw);
    return sqlite3_step(stmtRaw) == SQLITE_ROW ? sqlite3_column_int(stmtRaw, 0) : -1;
}

void removeStaleBuilds(const QDir& dir)
{
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QStringList names = dir.entryList({ QLatin1String(kBuildPrefix) + QLatin1Char('*') }, QDir::Files);
    for (const QString& name : names) {
        if (QFileInfo(dir.filePath(name)).lastModified().toUTC() < cutoff)
            QFile::remove(dir.filePath(name));
    }
}

Error buildInto(const QString& file)
{
    Error error;
    const QString script = readResource(QStringLiteral("schema.sql"), error)
        + readResource(QStringLiteral("data.sql"), error) + readResource(QStringLiteral("bulk_sqlite.sql"), error);
    if (!error.ok())
        return error;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const sqlite::DatabaseHandle db(raw);
    if (rc != SQLITE_OK)
        return sqlite::sqliteError(raw, rc, {});
    // A build file is thrown away if anything goes wrong, so it needs no journal and no syncing.
    if (error = sqlite::execOwn(raw,
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
            "PRAGMA foreign_keys = ON");
        !error.ok())
        return error;
    if (error = sqlite::execOwn(raw, "BEGIN"); !error.ok())
        return error;
    TransactionGuard guard([raw] { sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr); });
    const QByteArray utf8 = script.toUtf8();
    if (error = sqlite::execOwn(raw, utf8.constData()); !error.ok())
        return error;
    const QByteArray version = "PRAGMA user_version = " + QByteArray::number(kSampleVersion);
    if (error = sqlite::execOwn(raw, version.constData()); !error.ok())
        return error;
    if (error = sqlite::execOwn(raw, "COMMIT"); !error.ok())
        return error;
    guard.dismiss();
    // Up to four connection slots may share the sample: with a write-ahead log a retrieval in one
    // never holds up a commit in another. The mode is stored in the file.
    return sqlite::execOwn(raw, "PRAGMA journal_mode = WAL");
}
}  // namespace

QString SampleDatabase::path() { return QDir(userDataFolder()).filePath(QLatin1String(kFileName)); }

Error SampleDatabase::ensure()
{
    const QString target = path();
    if (QFileInfo::exists(target) && userVersion(target) == kSampleVersion)
        return {};
    const QFileInfo info(target);
    QDir dir = info.dir();
    if (!dir.mkpath(QStringLiteral(".")))
        return Error::failure(QStringLiteral("cannot create the folder %1 for the sample database").arg(dir.path()));
    removeStaleBuilds(dir);

    const QString building
        = dir.filePath(QLatin1String(kBuildPrefix) + QString::number(QCoreApplication::applicationPid())
            + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16));
    // Whatever happens below, the build file goes: renamed into place, or removed.
    auto cleanup = qScopeGuard([building] { QFile::remove(building); });
    if (Error e = buildInto(building); !e.ok()) {
        e.message = QStringLiteral("cannot build the sample database: %1").arg(e.message);
        return e;
    }
    // rename() replaces the target in one step, so no reader ever sees a partial file.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(building).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        return Error::failure(
            QStringLiteral("cannot put the sample database in place: %1").arg(QString::fromStdString(ec.message())));
    }
    cleanup.dismiss();
    return {};
}

std::vector<Change> SampleDatabase::loadChanges(const Connection& conn, int orderCount, Error& error)
{
    const QString backend = conn.backendName();
    if (backend.isEmpty()) {
        error = Error::failure(sqltext::kNotConnected, {}, QStringLiteral("08003"));
        return {};
    }
    const QString bulk
        = backend == QLatin1String("sqlite") ? QStringLiteral("bulk_sqlite.sql") : QStringLiteral("bulk_postgres.sql");
    const QStringList statements = sqltext::splitScript(readResource(QStringLiteral("schema.sql"), error))
        + sqltext::splitScript(readResource(QStringLiteral("data.sql"), error))
        + sqltext::splitScript(readResource(bulk, error));
    if (!error.ok())
        return {};
    // The bulk script takes its order count from this table when it exists.
    std::vector<Change> changes;
    changes.push_back({ QStringLiteral("CREATE TEMP TABLE sample_size (order_count INTEGER NOT NULL)"), {} });
    changes.push_back(
        { QStringLiteral("INSERT INTO sample_size VALUES (%1)").arg(conn.placeholder(1)), { orderCount } });
    for (const QString& statement : statements)
        changes.push_back({ statement, {} });
    return changes;
}

}  // namespace db
