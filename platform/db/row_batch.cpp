#include "platform/db/row_batch.h"

#include <charconv>
#include <cmath>

namespace db {

void RowBatch::append(const Cursor& source)
{
    for (int column = 0; column < m_columns; ++column) {
        Cell cell;
        if (source.isNull(column)) {
            m_cells.push_back(cell);
            continue;
        }
        cell.null = false;
        const ColumnType kind = source.valueType(column);
        cell.kindCode = quint8(kind);
        if (kind == ColumnType::Integer) {
            cell.integer = source.intValue(column);
        } else if (kind == ColumnType::Real) {
            cell.real = source.realValue(column);
        } else {
            const std::string_view text = source.textValue(column);
            cell.offset = m_text.size();
            cell.size = quint32(text.size());
            m_text.append(text);
        }
        m_cells.push_back(cell);
    }
}

qint64 RowBatch::intValue(size_t row, int column) const
{
    const Cell& c = cell(row, column);
    if (c.null)
        return 0;
    if (c.kind() == ColumnType::Integer)
        return c.integer;
    if (c.kind() == ColumnType::Real)
        return std::isfinite(c.real) ? qint64(c.real) : 0;
    const std::string_view text = textValue(row, column);
    if (text == "true")
        return 1;
    qint64 value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

double RowBatch::realValue(size_t row, int column) const
{
    const Cell& c = cell(row, column);
    if (c.null)
        return 0.0;
    if (c.kind() == ColumnType::Real)
        return c.real;
    if (c.kind() == ColumnType::Integer)
        return double(c.integer);
    const std::string_view text = textValue(row, column);
    if (text == "true")
        return 1.0;
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string_view RowBatch::textValue(size_t row, int column) const
{
    const Cell& c = cell(row, column);
    if (c.null || c.kind() == ColumnType::Integer || c.kind() == ColumnType::Real)
        return {};
    return { m_text.data() + c.offset, c.size };
}

}  // namespace db
