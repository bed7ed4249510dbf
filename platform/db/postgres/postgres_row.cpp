#include "platform/db/postgres/postgres_row.h"

#include "platform/db/postgres/postgres_backend_p.h"

#include <charconv>

namespace db::postgres {

std::string_view rowText(const PGresult* result, int row, int column, ColumnType type)
{
    if (!result)
        return {};
    // PQgetvalue hands out the result's own writable buffer, which lives as long as the result.
    // A NULL reads as an empty text, which no boolean or date-time is.
    char* text = PQgetvalue(result, row, column);
    const size_t size = size_t(PQgetlength(result, row, column));
    switch (type) {
    case ColumnType::Boolean:
        if (size == 0)
            return {};
        return text[0] == 't' ? std::string_view("true") : std::string_view("false");
    case ColumnType::DateTime:
        // ISO output has a space between date and time; the layer's form has a 'T'.
        if (size > 10 && text[10] == ' ')
            text[10] = 'T';
        return { text, size };
    default:
        return { text, size };
    }
}

qint64 rowInt(const PGresult* result, int row, int column, ColumnType type)
{
    const std::string_view text = rowText(result, row, column, type);
    if (text.empty())
        return 0;
    switch (type) {
    case ColumnType::Boolean:
        return text == "true" ? 1 : 0;
    case ColumnType::Real:
        return qint64(rowReal(result, row, column, type));
    default: {
        qint64 value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    }
}

double rowReal(const PGresult* result, int row, int column, ColumnType type)
{
    const std::string_view text = rowText(result, row, column, type);
    if (text.empty())
        return 0.0;
    if (type == ColumnType::Boolean)
        return text == "true" ? 1.0 : 0.0;
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

PostgresRow::PostgresRow(const PGresult* result, int row)
    : m_result(result)
    , m_row(row)
{
}

ColumnType PostgresRow::valueType(int column) const { return typeFromOid(PQftype(m_result, column)); }

}  // namespace db::postgres
