#pragma once
// Generating a grid description from a SELECT statement.
#include <QString>

namespace db {
class Connection;
}

namespace grid {

// Describes sql on conn without running it and returns the description text for a grid of the given
// style text (such as "style(type=grid)"). On failure returns an empty string and sets error: the
// database's own message, or a short text when conn is null or not connected. error is cleared on
// success. The result names the update table and its key only when every key column of that one
// table is in the result.
QString syntaxFromSql(db::Connection* conn, const QString& sql, const QString& style, QString& error);

}  // namespace grid
