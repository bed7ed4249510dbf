#include "platform/db/sqlite/sqlite_backend.h"

#include "platform/db/sql_text.h"
#include "platform/db/sqlite/sqlite_cursor.h"
#include "platform/db/sqlite/sqlite_cursor_p.h"
#include "platform/db/sqlite/sqlite_row.h"
#include "platform/db/sqlite/sqlite_session.h"
#include "platform/db/transaction_guard.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstring>
#include <filesystem>
#include <utility>

namespace db::sqlite {

namespace {
const char* const kCatView = "CREATE TEMP VIEW cat (table_name, table_type) AS "
                             "SELECT name, CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END FROM main.sqlite_schema "
                             "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
const char* const kSyscatalogView
    = "CREATE TEMP VIEW syscatalog (creator, tname, tabletype, remarks) AS "
      "SELECT 'MAIN', name, CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END, NULL FROM main.sqlite_schema "
      "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";

// Which catalog names a statement creates a table or view of in the main database (learnt from
// SQLite's authorizer while it compiles the statement).
struct CatalogNamesTaken {
    bool cat = false;
    bool syscatalog = false;
};

int watchCatalogNames(void* taken, int action, const char* name, const char*, const char* database, const char*)
{
    if ((action == SQLITE_CREATE_TABLE || action == SQLITE_CREATE_VIEW) && name && database
        && std::strcmp(database, "main") == 0) {
        auto* names = static_cast<CatalogNamesTaken*>(taken);
        names->cat = names->cat || sqlite3_stricmp(name, "cat") == 0;
        names->syscatalog = names->syscatalog || sqlite3_stricmp(name, "syscatalog") == 0;
    }
    return SQLITE_OK;
}

// PRAGMAs that take an argument only to name what they report on. Every other PRAGMA with a value
// sets it, and SQLite does so while it compiles the statement, before any read-only check. Without
// a value a PRAGMA reports, except optimize, which may write statistics (SQLite calls it read-only).
constexpr const char* kReportingPragmas[] = { "table_info", "table_xinfo", "table_list", "index_info", "index_xinfo",
    "index_list", "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check" };

// The PRAGMA a retrieval's statement would set, learnt from SQLite's authorizer while it compiles.
struct SettingPragma {
    QString name;
};

int refuseSettingPragmas(void* setting, int action, const char* pragma, const char* value, const char*, const char*)
{
    if (action != SQLITE_PRAGMA || (!value && sqlite3_stricmp(pragma, "optimize") != 0))
        return SQLITE_OK;
    for (const char* reporting : kReportingPragmas) {
        if (sqlite3_stricmp(pragma, reporting) == 0)
            return SQLITE_OK;
    }
    static_cast<SettingPragma*>(setting)->name = QString::fromUtf8(pragma);
    return SQLITE_DENY;
}

// Prepares the statement of a retrieval or a description. A PRAGMA that sets a value (the busy
// handler, the locking mode, foreign keys) would outlast the retrieval: it is refused.
Error prepareRetrieval(sqlite3* db, const QString& sql, StatementHandle& out)
{
    SettingPragma setting;
    sqlite3_set_authorizer(db, refuseSettingPragmas, &setting);
    const Error e = prepareOne(db, sql, out);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (!setting.name.isEmpty()) {
        return Error::failure(
            QStringLiteral("a retrieval must leave the session and the database as it found them: PRAGMA %1 "
                           "would change them")
                .arg(setting.name),
            sql, QStringLiteral("25006"));
    }
    return e;
}

bool hasObjectNamed(sqlite3* db, const char* name)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM main.sqlite_schema WHERE name = ?1 COLLATE NOCASE", -1, &raw, nullptr)
        != SQLITE_OK)
        return true;  // cannot tell: never risk shadowing the user's own object
    StatementHandle stmt(raw);
    sqlite3_bind_text(raw, 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW;
}

// Features a statement could turn against the program or the file: writing the schema or a
// virtual table's shadow tables (defensive mode), reading or replacing the function pointers of a
// full-text tokenizer, which the next full-text search then calls, loading a library into the
// program, and running functions with side effects from the views and triggers of a file someone
// else wrote (trusted schema). A library that does not know one of these switches answers an
// error and changes nothing; the connection then goes without that guard.
void closeRiskyFeatures(sqlite3* db)
{
    const std::pair<int, int> settings[] = {
#ifdef SQLITE_DBCONFIG_DEFENSIVE
        { SQLITE_DBCONFIG_DEFENSIVE, 1 },
#endif
#ifdef SQLITE_DBCONFIG_TRUSTED_SCHEMA
        { SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0 },
#endif
        { SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0 },
        { SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0 },
    };
    for (const auto& [option, value] : settings)
        (void)sqlite3_db_config(db, option, value, static_cast<int*>(nullptr));
    // The switch above covers the C function only; this one covers load_extension() in SQL.
    sqlite3_enable_load_extension(db, 0);
}

// This SQLite is built to read a name that begins with "file:" as a URI, and ":memory:" as no file
// at all, even without SQLITE_OPEN_URI; Qt reads a name that begins with ':' as a resource. "./"
// makes a relative path the plain file name it is, for both.
QString literalFileName(const QString& path)
{
    return std::filesystem::path(path.toStdU16String()).is_absolute() ? path : QStringLiteral("./") + path;
}

// One hook of the backend's at work on the session, for the length of the hook. A failure while a
// cancel or a close was asked for is their doing (SQLite answers "database is locked" when the busy
// handler gives up): the call reports that instead.
class CallScope {
public:
    explicit CallScope(SqliteSession& session)
        : m_session(session)
    {
        m_session.beginCall();
    }
    ~CallScope() { m_session.endCall(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    Error result(Error e, const QString& statement) const
    {
        if (e.ok())
            return e;
        if (m_session.isClosing()) {
            return Error::failure(QStringLiteral("the connection was closed while the statement ran"), statement,
                QStringLiteral("08003"));
        }
        if (m_session.cancelRequested())
            return Error::cancelled(statement);
        return e;
    }

private:
    SqliteSession& m_session;
};
}  // namespace

std::unique_ptr<SqliteBackend> SqliteBackend::open(
    const QString& path, bool create, std::chrono::milliseconds busyPatience, Error& error)
{
    const QString name = literalFileName(path);
    if (!create && !QFileInfo(name).isFile()) {
        error = Error::failure(
            QStringLiteral("SQLite database file not found: %1").arg(path), {}, QStringLiteral("08001"));
        return nullptr;
    }
    const QByteArray file = QFile::encodeName(name);
    sqlite3* raw = nullptr;
    // Only the user-interface thread ever uses a connection, so SQLite's per-call locking is pure
    // cost: it was a quarter of the work of reading a row.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.constData(), &raw, flags, nullptr);
    DatabaseHandle db(raw);
    if (rc != SQLITE_OK) {
        error = sqliteError(db.get(), rc, {});
        error.message = QStringLiteral("cannot open SQLite database %1: %2").arg(path, error.message);
        return nullptr;
    }
    sqlite3_extended_result_codes(raw, 1);
    closeRiskyFeatures(raw);
    auto session = std::make_shared<SqliteSession>(std::move(db), busyPatience);
    // Reading the schema proves the file is a database; sqlite3_open_v2 alone opens anything.
    if (error = execOwn(raw, "SELECT count(*) FROM main.sqlite_schema"); !error.ok()) {
        error.message = QStringLiteral("cannot open SQLite database %1: %2").arg(path, error.message);
        return nullptr;
    }
    // Foreign keys hold as they would on a server database.
    if (error = execOwn(raw, "PRAGMA foreign_keys = ON"); !error.ok())
        return nullptr;
    std::unique_ptr<SqliteBackend> backend(new SqliteBackend(std::move(session)));
    backend->createCatalogViews();
    error = {};
    return backend;
}

SqliteBackend::SqliteBackend(std::shared_ptr<SqliteSession> session)
    : m_session(std::move(session))
{
}

SqliteBackend::~SqliteBackend() { m_session->close(); }

void SqliteBackend::createCatalogViews()
{
    sqlite3* db = m_session->handle();
    // A failure leaves the view missing, which a query of it then reports; connecting still works.
    if (!hasObjectNamed(db, "cat"))
        (void)execOwn(db, kCatView);
    if (!hasObjectNamed(db, "syscatalog"))
        (void)execOwn(db, kSyscatalogView);
}

bool SqliteBackend::inTransaction() const
{
    sqlite3* db = m_session->handle();
    return db && !sqlite3_get_autocommit(db);
}

bool SqliteBackend::hasChangesPending(bool)
{
    // A transaction that only read holds a read lock at most; one that wrote holds the write lock.
    sqlite3* db = m_session->handle();
    return db && !sqlite3_get_autocommit(db) && sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE;
}

void SqliteBackend::cancel() { m_session->cancel(); }

void SqliteBackend::close() { m_session->close(); }

Error SqliteBackend::commit()
{
    const QString statement = QStringLiteral("COMMIT");
    if (Error busy = m_session->checkIdle(statement); !busy.ok())
        return busy;
    if (!inTransaction())
        return {};
    if (Error gone = checkFileExists(m_session->handle(), statement); !gone.ok())
        return gone;
    const CallScope call(*m_session);
    return call.result(execOwn(m_session->handle(), "COMMIT"), statement);
}

Error SqliteBackend::rollback()
{
    const QString statement = QStringLiteral("ROLLBACK");
    if (Error busy = m_session->checkIdle(statement); !busy.ok())
        return busy;
    if (!inTransaction())
        return {};
    const CallScope call(*m_session);
    return call.result(execOwn(m_session->handle(), "ROLLBACK"), statement);
}

std::optional<QString> SqliteBackend::asRetrieved(const QString& column, ColumnType type, const QString&) const
{
    if (type != ColumnType::DateTime)
        return column;
    // The cursor hands out SQLite's own "yyyy-mm-dd hh:mm:ss" with a 'T' in place of the blank.
    return QStringLiteral("(CASE WHEN typeof(%1) = 'text' AND substr(%1, 11, 1) = ' ' THEN substr(%1, 1, 10) || 'T' || "
                          "substr(%1, 12) ELSE %1 END)")
        .arg(column);
}

QString SqliteBackend::keyEquals(const QString& column, ColumnType type, const QString& value) const
{
    if (type != ColumnType::DateTime)
        return Backend::keyEquals(column, type, value);
    // Both forms the table may hold for the value handed out, as constants, so the index serves.
    return QStringLiteral("%1 IN (%2, substr(%2, 1, 10) || ' ' || substr(%2, 12))").arg(column, value);
}

Error SqliteBackend::describe(const QString& sql, const Binds&, ResultDescription& out)
{
    if (Error busy = m_session->checkIdle(sql); !busy.ok())
        return busy;
    const CallScope call(*m_session);
    StatementHandle stmt;
    if (Error e = prepareRetrieval(m_session->handle(), sql, stmt); !e.ok())
        return call.result(e, sql);
    return call.result(describeStatement(m_session->handle(), stmt.get(), sql, out), sql);
}

std::unique_ptr<Cursor> SqliteBackend::openCursor(const QString& sql, const Binds& binds, Error& error)
{
    if (error = m_session->checkIdle(sql); !error.ok())
        return nullptr;
    const CallScope call(*m_session);
    sqlite3* db = m_session->handle();
    StatementHandle stmt;
    if (error = call.result(prepareRetrieval(db, sql, stmt), sql); !error.ok())
        return nullptr;
    ResultDescription description;
    if (error = call.result(describeStatement(db, stmt.get(), sql, description), sql); !error.ok())
        return nullptr;
    // SQLite's own verdict from the compiled program, not a reading of the text.
    if (!sqlite3_stmt_readonly(stmt.get())) {
        error = Error::failure(sqltext::kNotReadOnly, sql, QStringLiteral("25006"));
        return nullptr;
    }
    if (!binds.empty()) {
        if (error = bindNamed(stmt.get(), binds, sql); !error.ok())
            return nullptr;
    }
    std::vector<ColumnType> types;
    for (const ColumnInfo& column : description.columns)
        types.push_back(column.type);
    auto state = std::make_shared<SqliteCursorState>(m_session, std::move(stmt), std::move(types));
    return std::make_unique<SqliteCursor>(std::move(state), std::move(description));
}

// EXPLAIN QUERY PLAN only compiles the statement, whatever it would do, and binds its values for
// the planner; a PRAGMA is refused, as SQLite applies some while compiling.
Error SqliteBackend::explain(const QString& sql, const Binds& binds, bool analyze, Plan& out)
{
    out = {};
    if (analyze)
        return Error::failure(QStringLiteral("SQLite measures no steps of a plan: explain it without Analyze"), sql,
            QStringLiteral("0A000"));
    if (sql.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
        return Error::failure(sqltext::kNotAQuery, sql, QStringLiteral("42809"));
    if (Error busy = m_session->checkIdle(sql); !busy.ok())
        return busy;
    const CallScope call(*m_session);
    sqlite3* db = m_session->handle();
    StatementHandle stmt;
    if (Error e = prepareOne(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, stmt); !e.ok()) {
        e.statement = sql;
        e.position = -1;
        return call.result(e, sql);
    }
    if (!binds.empty()) {
        if (Error e = bindNamed(stmt.get(), binds, sql); !e.ok())
            return call.result(e, sql);
    }
    QHash<int, int> nodeOf;  // SQLite's id of a step -> its index in out.nodes
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        PlanNode n;
        const int id = sqlite3_column_int(stmt.get(), 0);
        const int parent = sqlite3_column_int(stmt.get(), 1);
        n.operation = columnValue(stmt.get(), 3).toString();
        n.parent = nodeOf.value(parent, -1);
        n.depth = n.parent < 0 ? 0 : out.nodes[size_t(n.parent)].depth + 1;
        out.nodes.push_back(n);
        nodeOf.insert(id, int(out.nodes.size()) - 1);
    }
    if (rc != SQLITE_DONE)
        return call.result(sqliteError(db, rc, sql), sql);
    return {};
}

Error SqliteBackend::execute(
    const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned)
{
    if (affectedRows)
        *affectedRows = 0;
    if (Error busy = m_session->checkIdle(sql); !busy.ok())
        return busy;
    const CallScope call(*m_session);
    return call.result(executeInCall(sql, params, affectedRows, { returned, nullptr, nullptr }), sql);
}

Error SqliteBackend::executeBinds(const QString& sql, const Binds& binds, qint64* affectedRows)
{
    if (affectedRows)
        *affectedRows = 0;
    if (Error busy = m_session->checkIdle(sql); !busy.ok())
        return busy;
    const CallScope call(*m_session);
    return call.result(executeInCall(sql, {}, affectedRows, {}, &binds), sql);
}

Error SqliteBackend::executeReadingBack(const QString& sql, const QVariantList& params, qint64* affectedRows,
    const std::vector<ColumnType>& types, RowBatch& rows)
{
    if (affectedRows)
        *affectedRows = 0;
    if (Error busy = m_session->checkIdle(sql); !busy.ok())
        return busy;
    const CallScope call(*m_session);
    return call.result(executeInCall(sql, params, affectedRows, { nullptr, &types, &rows }), sql);
}

Error SqliteBackend::executeInCall(
    const QString& sql, const QVariantList& params, qint64* affectedRows, Returning returning, const Binds* named)
{
    QVariantList* const returned = returning.values;
    sqlite3* db = m_session->handle();
    StatementHandle stmt;
    CatalogNamesTaken taken;
    sqlite3_set_authorizer(db, watchCatalogNames, &taken);
    Error prepared = prepareOne(db, sql, stmt);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (!prepared.ok())
        return prepared;
    if (Error e = named ? bindNamed(stmt.get(), *named, sql) : bindValues(stmt.get(), params, sql); !e.ok())
        return e;

    // The first data-changing statement opens the transaction that commit() or rollback() ends;
    // if that very statement fails, nothing is left open.
    const bool begins = !inTransaction();
    if (begins) {
        if (Error gone = checkFileExists(db, sql); !gone.ok())
            return gone;
        if (Error e = execOwn(db, "BEGIN"); !e.ok())
            return e;
    }
    TransactionGuard guard([db, begins] {
        if (begins && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    });

    const sqlite3_int64 totalBefore = sqlite3_total_changes64(db);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (returned) {
            for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i)
                returned->append(columnValue(stmt.get(), i));
        }
        if (returning.rows && sqlite3_column_count(stmt.get()) == int(returning.types->size()))
            returning.rows->append(SqliteRow(stmt.get(), *returning.types));
    }
    if (rc != SQLITE_DONE) {
        if (returned)
            returned->clear();
        if (returning.rows)
            returning.rows->reset(int(returning.types->size()));
        return sqliteError(db, rc, sql);
    }
    // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE: only trust it when
    // this statement changed rows at all (DDL changes none).
    if (affectedRows && sqlite3_total_changes64(db) != totalBefore)
        *affectedRows = sqlite3_changes64(db);
    // Temporary objects come first in name lookup: our view would hide the user's new one. Dropped
    // in the same transaction, it comes back if the user's object is rolled back.
    if (taken.cat)
        (void)execOwn(db, "DROP VIEW IF EXISTS temp.cat");
    if (taken.syscatalog)
        (void)execOwn(db, "DROP VIEW IF EXISTS temp.syscatalog");
    guard.dismiss();
    return {};
}

}  // namespace db::sqlite
