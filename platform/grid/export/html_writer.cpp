/*
 * Builds one HTML document with a single table directly in the ChunkedOutput's buffer: head and
 * headings first, then the held rows in order. Cell text is appended raw and then escaped in place
 * from a remembered offset, so a value without special characters is not copied again. writeHtml
 * reports each finished row to the output and returns false as soon as the output refuses to go
 * on, which leaves the document incomplete for the caller to cancel or abandon.
 */
#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/row_source.h"

#include <algorithm>
#include <vector>

namespace grid {
namespace {

const char* entityOf(char ch)
{
    switch (ch) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    // A literal CR would be read as a line feed (HTML normalizes line ends).
    case '\r':
        return "&#13;";
    // Bytes of multi-byte UTF-8 characters also end here and pass unchanged, which fits the
    // charset the document declares.
    default:
        return nullptr;
    }
}

// Touches only what lies at or after start, so markup already in the buffer stays as it is. A tail
// "a<b" is copied out, cut off and appended again as "a&lt;b". Call it once per text: a second
// pass would escape the ampersands of the first.
void escapeFrom(std::string& out, std::size_t start)
{
    if (std::none_of(out.begin() + std::ptrdiff_t(start), out.end(), [](char ch) { return entityOf(ch) != nullptr; }))
        return;
    const std::string text = out.substr(start);
    out.resize(start);
    for (const char ch : text) {
        if (const char* entity = entityOf(ch))
            out += entity;
        else
            out.push_back(ch);
    }
}

void appendEscaped(std::string& out, const QString& text)
{
    const std::size_t start = out.size();
    out += text.toStdString();
    escapeFrom(out, start);
}

bool isNumeric(db::ColumnType type)
{
    return type == db::ColumnType::Integer || type == db::ColumnType::Real || type == db::ColumnType::Numeric;
}

}  // namespace

bool writeHtml(const RowSource& rows, ChunkedOutput& output)
{
    std::string& out = output.buffer();
    const int columns = rows.columnCount();
    const QString title = rows.tableName().isEmpty() ? QStringLiteral("Result") : rows.tableName();
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    appendEscaped(out, title);
    out += "</title>\n<style>\n"
           "table { border-collapse: collapse; }\n"
           "th, td { border: 1px solid #999; padding: 2px 6px; vertical-align: top; white-space: pre-wrap; }\n"
           "td.number { text-align: right; }\n"
           "td.null { background: #f2f2f2; }\n"
           "</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>";
    // The opening tag is chosen once per column rather than per cell. A negative column count is
    // raised to 0, because converted to size_t it would ask for an enormous vector.
    std::vector<const char*> cellStart(std::size_t(std::max(columns, 0)));
    for (int column = 0; column < columns; ++column) {
        out += "<th>";
        appendEscaped(out, headingOf(rows, column));
        out += "</th>";
        cellStart[std::size_t(column)] = isNumeric(rows.columnType(column)) ? "<td class=\"number\">" : "<td>";
    }
    out += "</tr>\n</thead>\n<tbody>\n";
    const qint64 count = rows.heldRowCount();
    for (qint64 row = 0; row < count; ++row) {
        out += "<tr>";
        for (int column = 0; column < columns; ++column) {
            // NULL and empty text both show as an empty cell; only the class tells them apart.
            if (rows.isNull(row, column)) {
                out += "<td class=\"null\"></td>";
                continue;
            }
            out += cellStart[std::size_t(column)];
            const std::size_t start = out.size();
            rows.appendUtf8(row, column, out);
            escapeFrom(out, start);
            out += "</td>";
        }
        out += "</tr>\n";
        if (!output.rowDone())
            return false;
    }
    out += "</tbody>\n</table>\n</body>\n</html>\n";
    return true;
}

}  // namespace grid
