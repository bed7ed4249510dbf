/*
 * Decides how a cell's value is treated on export and what a column's header says. valueKind()
 * sorts a cell by its column's type or, failing that, by the value itself. For numbers given as
 * text, isNumberLiteral() and significantDigits() together let a writer tell whether the text can
 * become a floating-point number without losing digits.
 */
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/export/text_options.h"
#include "platform/grid/row_source.h"

#include <QDate>
#include <QDateTime>

namespace grid {

ValueKind valueKind(const RowSource& rows, qint64 row, int column, db::ColumnType type)
{
    if (rows.isNull(row, column))
        return ValueKind::Null;
    switch (type) {
    case db::ColumnType::Integer:
        return ValueKind::Integer;
    case db::ColumnType::Real:
        return ValueKind::Real;
    case db::ColumnType::Numeric:
        return ValueKind::Numeric;
    case db::ColumnType::Text:
        return ValueKind::Text;
    case db::ColumnType::Date:
        return ValueKind::Date;
    case db::ColumnType::DateTime:
        return ValueKind::DateTime;
    case db::ColumnType::Boolean:
        return ValueKind::Boolean;
    case db::ColumnType::Blob:
        return ValueKind::Blob;
    case db::ColumnType::Any:
        break;
    }
    // A column of type Any says nothing about its cells, so each value's own type decides and the
    // kind may differ from row to row.
    const QVariant value = rows.value(row, column);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return ValueKind::Integer;
    case QMetaType::Double:
        return ValueKind::Real;
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    case QMetaType::QByteArray:
        return ValueKind::Blob;
    default:
        return value.isNull() ? ValueKind::Null : ValueKind::Text;
    }
}

bool isNumberLiteral(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digits = [&] {
        const std::size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < n && text[i] == '-')
        ++i;
    const std::size_t integerStart = i;
    const std::size_t integerDigits = digits();
    // Leading zeros are refused because a number would drop them: "007" is no literal, while "0"
    // and "0.7" are.
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0'))
        return false;
    if (i < n && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

int significantDigits(std::string_view text)
{
    int first = -1;
    int last = -1;
    int position = 0;
    for (const char ch : text) {
        if (ch == 'e' || ch == 'E')
            break;
        // Signs and the point take no position. In "0.00120" the first and last nonzero digits
        // stand at 3 and 4, so the result is 2; zeros between nonzero digits do count, so "1002"
        // has 4.
        if (ch < '0' || ch > '9')
            continue;
        if (ch != '0') {
            if (first < 0)
                first = position;
            last = position;
        }
        ++position;
    }
    return first < 0 ? 0 : last - first + 1;
}

QString headingOf(const RowSource& rows, int column)
{
    const QString heading = rows.columnHeading(column);
    return heading.isEmpty() ? rows.columnName(column) : heading;
}

QString headerOf(const RowSource& rows, int column, const TextOptions& options)
{
    // Header::None gives the column name here too; nothing in this function leaves the line out.
    return options.header == TextOptions::Header::Headings ? headingOf(rows, column) : rows.columnName(column);
}

}  // namespace grid
