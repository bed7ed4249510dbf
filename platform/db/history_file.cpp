#include "platform/db/history_file.h"

#include "platform/db/sqlite/sqlite_backend_p.h"
#include "platform/db/transaction_guard.h"
#include "platform/jobs/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace db {

namespace {
// Raise when the table changes, and teach open() to bring older files up to date.
// 2: the values of bind variables beside each statement.
constexpr int kSchemaVersion = 2;

const char* const kSchema = "CREATE TABLE IF NOT EXISTS history ("
                            " id INTEGER PRIMARY KEY,"
                            " ran_at TEXT NOT NULL,"
                            " server TEXT NOT NULL,"
                            " login TEXT NOT NULL,"
                            " row_count INTEGER,"
                            " seconds REAL NOT NULL,"
                            " outcome TEXT NOT NULL,"
                            " message TEXT NOT NULL,"
                            " statement TEXT NOT NULL,"
                            " binds TEXT NOT NULL DEFAULT '')";

// The outcome as the file spells it, readable to anyone who opens the file with sqlite3.
const char* outcomeText(HistoryOutcome outcome)
{
    switch (outcome) {
    case HistoryOutcome::Succeeded:
        return "ok";
    case HistoryOutcome::Failed:
        return "error";
    case HistoryOutcome::Stopped:
        return "stopped";
    }
    return "ok";
}

HistoryOutcome outcomeFromText(const QString& text)
{
    if (text == QLatin1String("error"))
        return HistoryOutcome::Failed;
    if (text == QLatin1String("stopped"))
        return HistoryOutcome::Stopped;
    return HistoryOutcome::Succeeded;
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

void bindText(sqlite3_stmt* stmt, int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

int readUserVersion(sqlite3* db, Error& error)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr);
    const sqlite::StatementHandle stmt(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) {
        error = sqlite::sqliteError(db, rc, QStringLiteral("PRAGMA user_version"));
        return -1;
    }
    return sqlite3_column_int(raw, 0);
}

// A search stops soon after its ticket is cancelled: the user typed on, and its answer is stale.
int stopWhenCancelled(void*) { return jobs::Worker::runningTaskCancelled() ? 1 : 0; }
}  // namespace

void HistoryFile::Closer::operator()(sqlite3* db) const { sqlite3_close(db); }

HistoryFile::HistoryFile(QString path, int keptEntries)
    : m_path(std::move(path))
    , m_kept(qMax(1, keptEntries))
{
}

HistoryFile::~HistoryFile() = default;

Error HistoryFile::failed(Error error)
{
    m_db.reset();
    return error;
}

Error HistoryFile::open()
{
    // A file deleted or replaced since it was opened would take entries that nobody reads again.
    if (m_db && !sqlite::checkFileExists(m_db.get(), {}).ok())
        m_db.reset();
    if (m_db)
        return {};
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return Error::failure(QStringLiteral("cannot create the folder of %1").arg(QDir::toNativeSeparators(m_path)));
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        return failed(sqlite::sqliteError(raw, rc, {}));
    // The statements may hold what the user would not show others (names, values in conditions):
    // the file is the user's alone, and SQLite gives its journal files the same permissions.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3_busy_timeout(raw, int(kBusyPatience.count()));
    // Another instance of the program may write the file meanwhile: with a write-ahead log neither
    // waits for the other's searches. A crash may lose the last entry, never the file.
    if (Error e = sqlite::execOwn(raw, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"); !e.ok())
        return failed(e);
    Error error;
    const int version = readUserVersion(raw, error);
    if (!error.ok())
        return failed(error);
    if (version > kSchemaVersion) {
        return failed(Error::failure(
            QStringLiteral("%1 was written by a newer version of the program").arg(QDir::toNativeSeparators(m_path))));
    }
    if (version < kSchemaVersion) {
        // A file of version 1 has its entries kept, and none has values of bind variables.
        const QByteArray create = QByteArray("BEGIN IMMEDIATE; ") + kSchema + "; "
            + (version == 1 ? "ALTER TABLE history ADD COLUMN binds TEXT NOT NULL DEFAULT ''; " : "")
            + "PRAGMA user_version = " + QByteArray::number(kSchemaVersion) + "; COMMIT";
        if (Error e = sqlite::execOwn(raw, create.constData()); !e.ok()) {
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed(e);
        }
    }
    return {};
}

namespace {
// The entries and the pruning in one transaction, rolled back on any failure.
Error appendOn(sqlite3* db, std::span<const HistoryEntry> entries, int kept)
{
    if (Error e = sqlite::execOwn(db, "BEGIN IMMEDIATE"); !e.ok())
        return e;
    TransactionGuard guard([db] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); });

    const char* insert
        = "INSERT INTO history (ran_at, server, login, row_count, seconds, outcome, message, statement, binds)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, insert, -1, &raw, nullptr);
    sqlite::StatementHandle stmt(raw);
    if (rc != SQLITE_OK)
        return sqlite::sqliteError(db, rc, QString::fromUtf8(insert));
    for (const HistoryEntry& entry : entries) {
        sqlite3_reset(raw);
        sqlite3_clear_bindings(raw);
        bindText(raw, 1, entry.ranAt.toUTC().toString(Qt::ISODateWithMs));
        bindText(raw, 2, entry.server);
        bindText(raw, 3, entry.login);
        if (entry.rows >= 0)
            sqlite3_bind_int64(raw, 4, entry.rows);
        sqlite3_bind_double(raw, 5, entry.seconds);
        sqlite3_bind_text(raw, 6, outcomeText(entry.outcome), -1, SQLITE_STATIC);
        bindText(raw, 7, entry.message);
        bindText(raw, 8, entry.statement);
        bindText(raw, 9, entry.binds);
        if (rc = sqlite3_step(raw); rc != SQLITE_DONE)
            return sqlite::sqliteError(db, rc, QString::fromUtf8(insert));
    }
    stmt.reset();

    // Numbers only grow, so the newest entries are those above the newest number less the kept count.
    const QByteArray prune
        = "DELETE FROM history WHERE id <= " + QByteArray::number(sqlite3_last_insert_rowid(db) - kept);
    if (Error e = sqlite::execOwn(db, prune.constData()); !e.ok())
        return e;
    if (Error e = sqlite::execOwn(db, "COMMIT"); !e.ok())
        return e;
    guard.dismiss();
    return {};
}
}  // namespace

Error HistoryFile::append(const HistoryEntry& entry) { return append(std::span(&entry, 1)); }

Error HistoryFile::append(std::span<const HistoryEntry> entries)
{
    if (entries.empty())
        return {};
    if (Error e = open(); !e.ok())
        return e;
    if (Error e = appendOn(m_db.get(), entries, m_kept); !e.ok())
        return failed(e);
    return {};
}

Error HistoryFile::search(const QString& text, int limit, QList<HistoryEntry>& found)
{
    found.clear();
    if (Error e = open(); !e.ok())
        return e;
    sqlite3* db = m_db.get();
    const char* select = "SELECT id, ran_at, server, login, row_count, seconds, outcome, message, statement, binds"
                         " FROM history WHERE ?1 = '' OR instr(lower(statement), lower(?1)) > 0"
                         " ORDER BY id DESC LIMIT ?2";
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, select, -1, &raw, nullptr);
    const sqlite::StatementHandle stmt(raw);
    if (prepared != SQLITE_OK)
        return failed(sqlite::sqliteError(db, prepared, QString::fromUtf8(select)));
    bindText(raw, 1, text);
    sqlite3_bind_int(raw, 2, qMax(0, limit));

    sqlite3_progress_handler(db, 1000, stopWhenCancelled, nullptr);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        HistoryEntry entry;
        entry.id = sqlite3_column_int64(raw, 0);
        entry.ranAt = QDateTime::fromString(columnText(raw, 1), Qt::ISODateWithMs);
        entry.server = columnText(raw, 2);
        entry.login = columnText(raw, 3);
        entry.rows = sqlite3_column_type(raw, 4) == SQLITE_NULL ? -1 : sqlite3_column_int64(raw, 4);
        entry.seconds = sqlite3_column_double(raw, 5);
        entry.outcome = outcomeFromText(columnText(raw, 6));
        entry.message = columnText(raw, 7);
        entry.statement = columnText(raw, 8);
        entry.binds = columnText(raw, 9);
        found.append(std::move(entry));
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (rc == SQLITE_INTERRUPT) {
        found.clear();
        return Error::cancelled(QString::fromUtf8(select));
    }
    if (rc != SQLITE_DONE) {
        found.clear();
        return failed(sqlite::sqliteError(db, rc, QString::fromUtf8(select)));
    }
    return {};
}

}  // namespace db
