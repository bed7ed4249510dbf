#include "multi/related_condition.h"

#include "platform/db/connection.h"
#include "platform/db/sql_text.h"
#include "platform/grid/row_source.h"

namespace related_condition {
namespace {
const QString kEquals = QStringLiteral(" = ");

// Upper case for ASCII letters only: the databases fold no other letter of an unquoted name.
QString asciiUpper(const QString& name)
{
    QString upper = name;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

QString withoutTrailingZeros(const QString& decimal)
{
    if (!decimal.contains(QLatin1Char('.')) || decimal.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return decimal;
    qsizetype end = decimal.size();
    while (end > 0 && decimal[end - 1] == QLatin1Char('0'))
        --end;
    if (end > 0 && decimal[end - 1] == QLatin1Char('.'))
        --end;
    return decimal.left(end);
}
}  // namespace

QString tableInStatement(const db::Connection* conn, const QString& table)
{
    return conn ? conn->nameInStatement(table) : table;
}

QString relatedColumnInStatement(const db::Connection* conn, const QString& table, const QString& column)
{
    const QString written = conn ? conn->nameInStatement(column) : column;
    const QString shown = written == column ? asciiUpper(column) : written;
    return tableInStatement(conn, table) + QLatin1Char('.') + shown;
}

std::optional<QString> valueText(const grid::RowSource& rows, qint64 row, int column)
{
    if (column < 0 || column >= rows.columnCount() || row < 0 || row >= rows.heldRowCount() || rows.isNull(row, column))
        return std::nullopt;
    const QString text = rows.text(row, column);
    switch (rows.columnType(column)) {
    case db::ColumnType::Boolean:
        return text == QLatin1String("t") ? QStringLiteral("1") : QStringLiteral("0");
    case db::ColumnType::Numeric:
        return withoutTrailingZeros(text);
    default:
        return text;
    }
}

QString condition(const db::Connection* conn, const QString& table, const QString& relatedColumn,
    db::ColumnType relatedType, const std::optional<QString>& value)
{
    const QString column = relatedColumnInStatement(conn, table, relatedColumn);
    if (!value)
        return column + QStringLiteral(" = NULL");
    const QString literal = db::sqltext::quoteLiteral(*value);
    return conn ? conn->keyEquals(column, relatedType, literal) : column + kEquals + literal;
}

QString relatedStatement(const db::Connection* conn, const QString& table, const QString& condition)
{
    return QStringLiteral("select * from ") + tableInStatement(conn, table) + QStringLiteral(" where ") + condition;
}

}  // namespace related_condition
