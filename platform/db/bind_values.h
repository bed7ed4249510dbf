#pragma once
// Bind variables: the :name and :1 a statement names, found by the database's own lexer (never in a
// quote, a comment or a dollar body, never a '::' cast), and the values the user gives them. They
// are bound for real (Oracle by name, PostgreSQL as $n in order, SQLite by name): no value can change
// what the statement does.
#include "platform/db/db_types.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {

// How the user means a value: its text is read as that type, or it is NULL.
enum class BindType { Text, Number, Date, Timestamp, Null };

// The one table of the types' names, as the dialog and the history write them ("text", "number").
QString bindTypeName(BindType type);
// The inverse of bindTypeName; false, and type unchanged, for a name it never gives.
bool bindTypeFromName(const QString& name, BindType& type);

// Where a statement names a variable: text.mid(begin, end - begin) is ":name"; name has no colon.
struct BindMarker {
    QString name;
    qsizetype begin = 0;
    qsizetype end = 0;
};

struct BindValue {
    QString name;  // as the statement writes it, without the colon ("id", "1")
    BindType type = BindType::Text;
    QString text;  // ignored for Null
};

// A statement's variables and their values: markers in the order the statement names them, values
// one per name (in any order). Empty markers: a statement without variables.
struct Binds {
    std::vector<BindMarker> markers;
    std::vector<BindValue> values;

    bool empty() const { return markers.empty(); }
    // Each name once, in the order the statement first names it.
    QStringList names() const;
    // The value given to name; nullptr when none was.
    const BindValue* valueOf(const QString& name) const;
    // Refuses (SQLSTATE 07001, naming the variable) a name without a value and a value its type
    // cannot read; ok() otherwise.
    Error check(const QString& statement) const;
};

// Each name once, in the order of markers.
QStringList distinctNames(const std::vector<BindMarker>& markers);
// Why text cannot be read as type (empty when it can): a number, a date yyyy-mm-dd, a timestamp
// yyyy-mm-dd hh:mm:ss[.fff] (a 'T' for the blank too).
QString bindValueProblem(BindType type, const QString& text);
// The value as the backends bind it: text as QString, a number as qlonglong when whole and as
// its own text otherwise (exact), a date as QDate, a timestamp as QDateTime, NULL as a null QVariant.
QVariant bindVariant(const BindValue& value);
// The statement with each marker replaced by placeholder(n), n the 1-based index of its name in
// names(): for a database that takes only numbered placeholders.
QString numberedStatement(const QString& statement, const Binds& binds, QString (*placeholder)(int));
// The values in the order of names(), as bindVariant gives them.
QVariantList valuesInOrder(const Binds& binds);

}  // namespace db
