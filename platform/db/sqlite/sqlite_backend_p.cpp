#include "platform/db/sqlite/sqlite_backend_p.h"

#include "platform/db/sql_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <limits>
#include <utility>

namespace db::sqlite {

namespace {
QString sqlstateFor(int rc)
{
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("23505");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("23503");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("23502");
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("23514");
    default:
        break;
    }
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return QStringLiteral("23000");
    case SQLITE_READONLY:
        return QStringLiteral("25006");
    case SQLITE_INTERRUPT:
        return QStringLiteral("57014");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("55P03");
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return QStringLiteral("08001");
    case SQLITE_AUTH:
    case SQLITE_PERM:
        return QStringLiteral("42501");
    case SQLITE_TOOBIG:
        return QStringLiteral("54000");
    case SQLITE_MISMATCH:
        return QStringLiteral("42804");
    case SQLITE_RANGE:
        return QStringLiteral("07009");
    case SQLITE_ERROR:
        return QStringLiteral("42000");
    default:
        return QStringLiteral("HY000");
    }
}

bool contains(const QByteArray& upper, const char* word) { return upper.contains(word); }

// The main database's file, as SQLite opened it; empty for a database without a file.
QString mainFile(sqlite3* db)
{
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QFile::decodeName(name) : QString();
}

bool hasMoved(sqlite3* db)
{
    int moved = 0;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}

QString goneMessage(const QString& file)
{
    return QStringLiteral("The database file %1 no longer exists (it was deleted or moved): nothing more can be "
                          "saved to it.")
        .arg(file);
}

// SQLite's words for a file it cannot write ("attempt to write a readonly database", or "disk I/O
// error" for a file made immutable) hide what the user can act on: what is wrong with the file.
// Empty when the failure is not about the file.
QString fileProblem(sqlite3* db, int rc)
{
    const int primary = rc & 0xff;
    if (primary != SQLITE_READONLY && primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN)
        return {};
    const QString file = mainFile(db);
    if (file.isEmpty())
        return {};
    if (rc == SQLITE_READONLY_DBMOVED || hasMoved(db))
        return goneMessage(file);
    // SQLite opens a file it may not write read-only, without a word, and fails the first write.
    if (sqlite3_db_readonly(db, "main") == 1 || !QFileInfo(file).isWritable())
        return QStringLiteral("The database file %1 is read-only: changes cannot be saved to it.").arg(file);
    if (rc == SQLITE_READONLY_DIRECTORY || !QFileInfo(QFileInfo(file).absolutePath()).isWritable()) {
        return QStringLiteral("The folder of the database file %1 is read-only: SQLite cannot make the journal "
                              "file it needs there to save changes.")
            .arg(file);
    }
    return {};
}
}  // namespace

Error sqliteError(sqlite3* db, int rc, const QString& statement)
{
    if (QString problem = fileProblem(db, rc); !problem.isEmpty())
        return Error::failure(std::move(problem), statement, sqlstateFor(rc));
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Error::failure(QString::fromUtf8(text), statement, sqlstateFor(rc));
}

Error checkFileExists(sqlite3* db, const QString& statement)
{
    const QString file = mainFile(db);
    if (file.isEmpty() || !hasMoved(db))
        return {};
    return Error::failure(goneMessage(file), statement, QStringLiteral("58P01"));
}

Error execOwn(sqlite3* db, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return sqliteError(db, rc, QString::fromUtf8(sql));
    return {};
}

Error prepareOne(sqlite3* db, const QString& sql, StatementHandle& out)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), 0, &raw, &tail);
    StatementHandle stmt(raw);
    if (rc != SQLITE_OK) {
        Error error = sqliteError(db, rc, sql);
        // SQLite counts bytes of the UTF-8 text.
        if (const int offset = sqlite3_error_offset(db); offset >= 0 && offset <= utf8.size())
            error.position = QString::fromUtf8(utf8.left(offset)).size();
        return error;
    }
    if (!stmt)
        return Error::failure(sqltext::kNoStatement, sql, QStringLiteral("42000"));
    // SQLite prepares only the first statement and hands back the rest: it must hold nothing.
    const std::string_view rest(tail, size_t(utf8.constData() + utf8.size() - tail));
    if (!sqltext::isBlank(rest))
        return Error::failure(sqltext::kSecondStatement, sql, QStringLiteral("42000"));
    out = std::move(stmt);
    return {};
}

Error bindValues(sqlite3_stmt* stmt, const QVariantList& params, const QString& sql)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size()) {
        return Error::failure(
            QStringLiteral("the statement takes %1 values but %2 were given").arg(expected).arg(params.size()), sql,
            QStringLiteral("07001"));
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max())) {
                    rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                } else {
                    const QByteArray text = sqltext::valueText(v);
                    rc = sqlite3_bind_text64(
                        stmt, index, text.constData(), quint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                }
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), quint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = sqltext::valueText(v);
                rc = sqlite3_bind_text64(
                    stmt, index, text.constData(), quint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return sqliteError(sqlite3_db_handle(stmt), rc, sql);
    }
    return {};
}

Error bindNamed(sqlite3_stmt* stmt, const Binds& binds, const QString& sql)
{
    QVariantList params;
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        const QString name = raw ? QString::fromUtf8(raw) : QStringLiteral("?");
        const BindValue* value = name.startsWith(QLatin1Char(':')) ? binds.valueOf(name.mid(1)) : nullptr;
        if (!value)
            return Error::failure(
                QStringLiteral("no value was given for the variable %1").arg(name), sql, QStringLiteral("07001"));
        QVariant v = bindVariant(*value);
        if (value->type == BindType::Number && v.typeId() == QMetaType::QString)
            v = v.toString().toDouble();
        else if (value->type == BindType::Timestamp)
            v = v.toDateTime().toString(v.toDateTime().time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        params.append(v);
    }
    return bindValues(stmt, params, sql);
}

QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt, column);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

ColumnType typeFromDeclaration(const char* declaredType)
{
    if (!declaredType || !*declaredType)
        return ColumnType::Any;
    const QByteArray upper = QByteArray(declaredType).toUpper();
    if (contains(upper, "DATETIME") || contains(upper, "TIMESTAMP"))
        return ColumnType::DateTime;
    if (contains(upper, "DATE"))
        return ColumnType::Date;
    if (contains(upper, "BOOL"))
        return ColumnType::Boolean;
    // From here on SQLite's own affinity rules, in their order.
    if (contains(upper, "INT"))
        return ColumnType::Integer;
    if (contains(upper, "CHAR") || contains(upper, "CLOB") || contains(upper, "TEXT"))
        return ColumnType::Text;
    if (contains(upper, "BLOB"))
        return ColumnType::Blob;
    if (contains(upper, "REAL") || contains(upper, "FLOA") || contains(upper, "DOUB"))
        return ColumnType::Real;
    return ColumnType::Numeric;
}

namespace {
// Primary key columns of table in schema, in key order; empty when it has none. A failure (a lock
// another connection holds past the busy patience) is no answer about the key: it is reported.
Error primaryKey(sqlite3* db, const QByteArray& schema, const QByteArray& table, const QString& sql, QStringList& key)
{
    key.clear();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "SELECT name FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk", -1, &raw, nullptr);
    StatementHandle stmt(raw);
    if (rc != SQLITE_OK)
        return sqliteError(db, rc, sql);
    sqlite3_bind_text(raw, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, schema.constData(), int(schema.size()), SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        key << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    if (rc != SQLITE_DONE) {
        key.clear();
        return sqliteError(db, rc, sql);
    }
    return {};
}
}  // namespace

Error describeStatement(sqlite3* db, sqlite3_stmt* stmt, const QString& sql, ResultDescription& out)
{
    out = ResultDescription {};
    out.statement = sql;
    const int count = sqlite3_column_count(stmt);
    if (count == 0)
        return Error::failure(sqltext::kNotAQuery, sql, QStringLiteral("42809"));

    QByteArray oneSchema, oneTable;
    bool single = true;
    QStringList baseColumns;
    for (int i = 0; i < count; ++i) {
        ColumnInfo column;
        column.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char* declared = sqlite3_column_decltype(stmt, i);
        column.declaredType = QString::fromUtf8(declared ? declared : "");
        column.type = typeFromDeclaration(declared);
        const char* schema = sqlite3_column_database_name(stmt, i);
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        if (schema && table && origin) {
            const bool isMain = std::strcmp(schema, "main") == 0;
            column.baseSchema = isMain ? QString() : QString::fromUtf8(schema);
            column.baseTable = QString::fromUtf8(table);
            column.baseColumn = QString::fromUtf8(origin);
            int notNull = 0;
            if (sqlite3_table_column_metadata(db, schema, table, origin, nullptr, nullptr, &notNull, nullptr, nullptr)
                == SQLITE_OK)
                column.nullable = notNull == 0;
            if (oneTable.isEmpty()) {
                oneSchema = schema;
                oneTable = table;
            } else if (oneSchema != schema || oneTable.compare(table, Qt::CaseInsensitive) != 0) {
                single = false;
            }
            baseColumns << column.baseColumn;
        }
        out.columns.push_back(std::move(column));
    }

    if (single && !oneTable.isEmpty()) {
        QStringList key;
        if (Error e = primaryKey(db, oneSchema, oneTable, sql, key); !e.ok())
            return e;
        const auto [schema, table] = firstBaseTable(out);
        setUpdatableWhenKeyShown(out, schema, table, key, baseColumns, Qt::CaseInsensitive);
    }
    return {};
}

}  // namespace db::sqlite
