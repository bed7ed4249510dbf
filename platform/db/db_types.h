#pragma once
// Value types shared by the connection object, its backends and the grid facility.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace db {

// Result codes of the connection object, as the windows read them.
constexpr long kSuccess = 0;
constexpr long kNotFound = 100;
constexpr long kError = -1;

// A failure as the database reported it. code is 0 on success, negative on error
// (100 for "not found"); message is the database's own text.
struct Error {
    long code = 0;
    QString sqlstate;
    QString message;
    QString statement;
    // Where in statement the database places the error, in characters from 0; -1 when it says not.
    qsizetype position = -1;

    [[nodiscard]] bool ok() const { return code == 0; }
    static Error failure(QString message, QString statement = {}, QString sqlstate = {}, long code = kError)
    {
        return Error { code, std::move(sqlstate), std::move(message), std::move(statement), -1 };
    }
    // The errors every backend gives alike: a call stopped by the user (SQLSTATE 57014), and a
    // retrieval whose connection was disconnected or destroyed (08003).
    static Error cancelled(QString statement = {});
    static Error closedDuringRetrieval();
};

// SQLSTATEs of a logon that needs the user's eye: accepted with a warning (a password that expires
// soon: the warning's text is the message of an ok() result), or refused because the password has
// expired (the logon may then set a new one, see Connection::setNewLogPass).
inline const QString kSqlstateLogonWarning = QStringLiteral("01000");
inline const QString kSqlstatePasswordExpired = QStringLiteral("28001");

// The storage class of a result column; the grid keeps each column in the matching compact form.
enum class ColumnType {
    Integer,  // 64-bit signed
    Real,  // double
    Numeric,  // exact decimal, kept as its text
    Text,
    Date,  // yyyy-mm-dd
    DateTime,  // yyyy-mm-ddThh:mm:ss[.fff]
    Boolean,
    Blob,
    Any  // no declared type (SQLite expressions): values keep their own type
};

// The one table of type names, as grid descriptions and tests write them ("integer", "datetime").
QString columnTypeName(ColumnType type);
// The inverse of columnTypeName, exact; false, and type unchanged, for a name it never gives.
bool columnTypeFromName(const QString& name, ColumnType& type);

struct ColumnInfo {
    QString name;  // label as the result names it
    ColumnType type = ColumnType::Any;
    QString declaredType;  // the database's own type name, for display and DDL
    // Where the column comes from, each name as the database reports it, never joined: the schema
    // ("" when the connection finds the table without one: SQLite's main, PostgreSQL's first schema
    // on the search path), the table ("" for expressions) and the column in that table.
    QString baseSchema;
    QString baseTable;
    QString baseColumn;
    bool nullable = true;
    // The values the column's type allows, in their order, where the type names them (a
    // PostgreSQL enum); empty otherwise.
    QStringList choices;
};

// What a statement returns, as a describe reads it without running the statement.
struct ResultDescription {
    std::vector<ColumnInfo> columns;
    QString statement;
    // The one table every base column comes from (its schema as in ColumnInfo), and its primary key
    // columns (names in the table); all empty when the result is not updatable.
    QString updateSchema;
    QString updateTable;
    QStringList keyColumns;
};

// One statement of a save: a bound INSERT, UPDATE or DELETE.
struct Change {
    QString sql;
    QVariantList params;
    // When not empty, the statement must touch exactly one row, and the save fails with this text
    // (and the statement) when it touches none or several.
    QString unlessOneRow;
    // The types, as the grid holds them, of the columns the statement's RETURNING clause lists
    // (empty: it has none). Its row comes back decoded as a retrieval of those columns decodes
    // them, so that it can stand for what a retrieval would show.
    std::vector<ColumnType> returning;
};

// The one rule for when a result can be written back: through its one table (schema and name as in
// ColumnInfo), when that table's primary key (keyColumns, empty when it has none) lies wholly among
// the result's base columns, since rows are found again by their whole key. Sets updateSchema,
// updateTable and keyColumns of out then, and leaves them empty otherwise. names says how the
// database compares column names.
void setUpdatableWhenKeyShown(ResultDescription& out, const QString& schema, const QString& table,
    const QStringList& keyColumns, const QStringList& baseColumns, Qt::CaseSensitivity names = Qt::CaseSensitive);
// The schema and name of the table the result's first base column comes from; empty when none does.
std::pair<QString, QString> firstBaseTable(const ResultDescription& out);

}  // namespace db
