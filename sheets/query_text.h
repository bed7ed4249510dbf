#pragma once
// The text steps of the query grid builder: a table view's statement, the row-count query's table
// and the column names of a grid description.
#include <QString>
#include <QStringList>

namespace query_text {

// "select " + columns (or "*") + " from " + table, then " where " + restriction and
// " order by " + sort when those texts are not empty. Nothing is trimmed: the user's texts go in
// as typed, which is the point of the window.
QString assembleSelect(const QString& table, const QString& columns, const QString& restriction, const QString& sort);

// The stored query without its escaped double quotes (every "~\"" removed).
QString withoutEscapedQuotes(const QString& storedQuery);

// The table that stands after FROM in a count query ("" when there is none). A double-quoted part
// of the name is taken whole, blanks and doubled quotes included ("order lines", public."my table").
QString countedTable(const QString& query);
// The query with the table after FROM replaced by table. Only that whole name changes: the same
// letters inside another word ("tbl_rows", "count") or elsewhere in the text stay as they are.
QString withCountedTable(const QString& query, const QString& table);

// The names between each "column(name=" and the " band=detail" after it, in description order.
QStringList columnNames(const QString& description);

}  // namespace query_text
