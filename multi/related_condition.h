#pragma once
// The monitor's statements over a related table. A relation's two column names and a master row
// give the condition TABLE.RELATED-COLUMN = 'VALUE':
// - TABLE is the catalog's name, quoted where the database needs it to reach that very table;
// - the related column is written in upper case when it reads unquoted (both databases fold or
//   ignore the case of unquoted names), and quoted exactly as the catalog names it otherwise, since
//   upper-casing a quoted name would name another column;
// - VALUE is a character literal with every quote doubled, written in a form each database reads
//   back as the very value the master cell holds (see valueText), so the match is exact;
// - a master cell holding NULL gives "= NULL", which matches no row, as a join would.
#include "platform/db/db_types.h"

#include <QString>
#include <optional>

namespace db {
class Connection;
}
namespace grid {
class RowSource;
}

namespace related_condition {

// The table's name as a statement writes it on the connection (the name itself when there is none).
QString tableInStatement(const db::Connection* conn, const QString& table);
// "TABLE.COLUMN", the column in upper case when it reads unquoted, quoted as it is otherwise.
QString relatedColumnInStatement(const db::Connection* conn, const QString& table, const QString& column);

// The text a cell's value takes in the literal; nullopt for NULL. Integers plain, reals in the
// shortest form that reads back exactly, decimals without trailing zeros ("12.50" -> "12.5", so an
// integer column also reads it), dates yyyy-mm-dd, timestamps as the database gave them, booleans
// as 1 or 0 (what both databases read as a boolean), text unchanged. row and column from 0.
std::optional<QString> valueText(const grid::RowSource& rows, qint64 row, int column);

// The condition: qualified related column, then "= 'VALUE'" (or "= NULL"). relatedType is the
// related column's type, so that a timestamp SQLite keeps with a blank is found too.
QString condition(const db::Connection* conn, const QString& table, const QString& relatedColumn,
    db::ColumnType relatedType, const std::optional<QString>& value);

// "select * from TABLE where CONDITION".
QString relatedStatement(const db::Connection* conn, const QString& table, const QString& condition);

// The condition of a related grid before any master row was chosen: no rows.
inline const QString kNoRows = QStringLiteral("1 = 2");

}  // namespace related_condition
