#include "platform/db/oracle/oracle_row.h"

#include <charconv>

namespace db::oracle {

void shownText(ColumnType type, std::string& text)
{
    // Oracle writes fractions below one without their leading zero.
    if (type == ColumnType::Numeric && (text.starts_with('.') || text.starts_with("-.")))
        text.insert(text.begin() + (text[0] == '-' ? 1 : 0), '0');
    if (type == ColumnType::DateTime && text.size() > 10 && text[10] == ' ')
        text[10] = 'T';
    // A fraction of seconds that is all zeros says nothing.
    if (type == ColumnType::DateTime && text.size() > 19 && text[19] == '.'
        && text.find_first_not_of('0', 20) >= text.size())
        text.resize(19);
}

void appendHex(const char* bytes, size_t size, std::string& out)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
}

OracleRow::OracleRow(std::vector<std::optional<std::string>> values, std::vector<ColumnType> types)
    : m_values(std::move(values))
    , m_types(std::move(types))
{
}

qint64 OracleRow::intValue(int column) const
{
    const std::string_view text = textValue(column);
    qint64 value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

double OracleRow::realValue(int column) const
{
    const std::string_view text = textValue(column);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string_view OracleRow::textValue(int column) const
{
    const std::optional<std::string>& value = m_values.at(size_t(column));
    return value ? std::string_view(*value) : std::string_view();
}

}  // namespace db::oracle
