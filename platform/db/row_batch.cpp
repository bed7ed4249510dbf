#include "platform/db/row_batch.h"

#include "platform/db/value_text.h"

#include <charconv>
#include <cmath>

namespace db {

namespace vt = valuetext;

namespace {

// A blob's text in the form appendByteaText writes back: "\x" and lower-case hex digits.
bool decodeHexBytes(std::string_view text, std::string& out)
{
    if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0)
        return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1); };
    const size_t start = out.size();
    for (size_t i = 2; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            out.resize(start);
            return false;
        }
        out.push_back(char(high << 4 | low));
    }
    return true;
}

}  // namespace

void RowBatch::append(const Cursor& source)
{
    const std::vector<ColumnInfo>& declared = source.description().columns;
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
            m_cells.push_back(cell);
            continue;
        }
        if (kind == ColumnType::Real) {
            cell.real = source.realValue(column);
            m_cells.push_back(cell);
            continue;
        }
        const std::string_view text = source.textValue(column);
        const ColumnType type = size_t(column) < declared.size() ? declared[size_t(column)].type : ColumnType::Any;
        // Only the one form the value writes back decodes: a date of a year from 1 on, a numeric as
        // parseScaled reads it, PostgreSQL's boolean words, a blob's lower-case hex.
        qint32 day = 0;
        int scale = 0;
        qint64 digits = 0;
        if (type == ColumnType::Date && !text.empty() && text[0] != '-' && vt::parseDate(text, day)) {
            cell.formCode = quint8(Form::Day);
            cell.integer = day;
        } else if (kind == ColumnType::Numeric && vt::parseScaled(text, scale, digits)) {
            cell.formCode = quint8(Form::Scaled);
            cell.integer = digits;
            cell.size = quint32(scale);
        } else if (kind == ColumnType::Boolean && (text == "true" || text == "false")) {
            cell.formCode = quint8(Form::Bool);
            cell.integer = text == "true";
        } else {
            cell.offset = m_text.size();
            if (kind == ColumnType::Blob && decodeHexBytes(text, m_text)) {
                cell.formCode = quint8(Form::Bytes);
            } else {
                m_text.append(text);
            }
            cell.size = quint32(m_text.size() - cell.offset);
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
    if (c.formCode == quint8(Form::Given))
        return { m_text.data() + c.offset, c.size };
    if (m_shown.size() < size_t(m_columns))
        m_shown.resize(size_t(m_columns));
    std::string& shown = m_shown[size_t(column)];
    shown.clear();
    switch (Form(c.formCode)) {
    case Form::Day:
        vt::appendDate(qint32(c.integer), shown);
        break;
    case Form::Scaled:
        vt::appendScaled(c.integer, int(c.size), shown);
        break;
    case Form::Bool:
        shown = c.integer ? "true" : "false";
        break;
    case Form::Bytes:
        vt::appendByteaText({ m_text.data() + c.offset, c.size }, shown);
        break;
    case Form::Given:
        break;
    }
    return shown;
}

}  // namespace db
