/*
 * Builds a JSON array with one object per held row in the ChunkedOutput's buffer. Keys and column
 * types are prepared once before the rows; appendValue then chooses for each cell between a
 * literal, a bare number and a string. Text is appended first and becomes a string afterwards, by
 * escaping and quoting the buffer's tail from a remembered offset.
 */
#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/row_source.h"

#include <algorithm>
#include <vector>

namespace grid {
namespace {

// A double carries 15 significant decimal digits exactly.
constexpr int kExactDigits = 15;

// Where char is signed, the bytes of multi-byte UTF-8 characters are negative; without the cast
// they would count as below 0x20 and be escaped as control characters.
bool needsEscape(char ch) { return ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20; }

// Turns the text that starts at start into the body of a JSON string.
void escapeFrom(std::string& out, std::size_t start)
{
    if (std::none_of(out.begin() + std::ptrdiff_t(start), out.end(), needsEscape))
        return;
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string text = out.substr(start);
    out.resize(start);
    for (const char ch : text) {
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20) {
                // Control characters without a short escape take the four-digit form: 0x1f gives
                // kHex[1] and kHex[15], so the digits are 001f.
                out += "\\u00";
                out.push_back(kHex[(ch >> 4) & 0xf]);
                out.push_back(kHex[ch & 0xf]);
            } else {
                out.push_back(ch);
            }
        }
    }
}

// Escaping has to come first, or the enclosing quotes would be escaped along with the text.
void quoteFrom(std::string& out, std::size_t start)
{
    escapeFrom(out, start);
    out.insert(out.begin() + std::ptrdiff_t(start), '"');
    out.push_back('"');
}

void appendString(std::string& out, const QString& text)
{
    const std::size_t start = out.size();
    out += text.toStdString();
    quoteFrom(out, start);
}

void appendValue(const RowSource& rows, qint64 row, int column, db::ColumnType type, std::string& out)
{
    const ValueKind kind = valueKind(rows, row, column, type);
    const std::size_t start = out.size();
    switch (kind) {
    case ValueKind::Null:
        out += "null";
        return;
    case ValueKind::Boolean:
        out += rows.value(row, column).toBool() ? "true" : "false";
        return;
    case ValueKind::Blob:
        appendString(out, QString::fromLatin1(rows.value(row, column).toByteArray().toHex()));
        return;
    case ValueKind::Integer:
    case ValueKind::Real:
    case ValueKind::Numeric: {
        rows.appendUtf8(row, column, out);
        // This view points into out's own memory, so it must not be read after quoteFrom, which
        // can reallocate the buffer.
        const std::string_view number(out.data() + start, out.size() - start);
        // Only Numeric is held to the digit limit: 0.1234567890123456 has 16 significant digits
        // and becomes a string, while an Integer of any length stays a number. The digits are
        // counted even for text that is no number; that does no harm, since such text is quoted
        // whatever the count.
        const bool exact = kind != ValueKind::Numeric || significantDigits(number) <= kExactDigits;
        if (!isNumberLiteral(number) || !exact)
            quoteFrom(out, start);
        return;
    }
    case ValueKind::Text:
    case ValueKind::Date:
    case ValueKind::DateTime:
        rows.appendUtf8(row, column, out);
        quoteFrom(out, start);
        return;
    }
}

}  // namespace

bool writeJson(const RowSource& rows, ChunkedOutput& output)
{
    std::string& out = output.buffer();
    const int columns = rows.columnCount();
    std::vector<std::string> keys;
    std::vector<db::ColumnType> types;
    for (int column = 0; column < columns; ++column) {
        std::string key;
        appendString(key, rows.columnName(column));
        // The colon is kept with the key, so the row loop appends a single ready piece per column.
        key.push_back(':');
        keys.push_back(std::move(key));
        types.push_back(rows.columnType(column));
    }
    out += "[";
    const qint64 count = rows.heldRowCount();
    for (qint64 row = 0; row < count; ++row) {
        // The separator goes before each row but the first, so no comma trails the last object.
        // With no rows the output is just the two brackets on separate lines.
        out += row == 0 ? "\n{" : ",\n{";
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out.push_back(',');
            out += keys[std::size_t(column)];
            appendValue(rows, row, column, types[std::size_t(column)], out);
        }
        out.push_back('}');
        if (!output.rowDone())
            return false;
    }
    out += "\n]\n";
    return true;
}

}  // namespace grid
