#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/export/text_options.h"
#include "platform/grid/row_source.h"

#include <algorithm>
#include <vector>

namespace grid {
namespace {

// Quotes the field that starts at start in out, as PostgreSQL's CSV output does: when it holds the
// delimiter, a quote, CR or LF, when it is empty text (empty unquoted stands for NULL), and when it
// is a lone \. that a reader could take for the end-of-data marker.
void finishField(std::string& out, std::size_t start, bool scan, bool singleColumn, const std::string& delimiter,
    bool always = false)
{
    const std::size_t length = out.size() - start;
    bool quote = always || length == 0 || (singleColumn && length == 2 && out[start] == '\\' && out[start + 1] == '.');
    if (!quote && scan) {
        quote = std::any_of(out.begin() + std::ptrdiff_t(start), out.end(), [](char ch) {
            return ch == '"' || ch == '\n' || ch == '\r';
        }) || std::string_view(out).substr(start).find(delimiter) != std::string_view::npos;
    }
    if (!quote)
        return;
    const std::string field = out.substr(start);
    out.resize(start);
    out.push_back('"');
    for (const char ch : field) {
        if (ch == '"')
            out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
}

// Only texts (and values of no declared type) can hold characters that need quoting.
bool mayNeedQuotes(db::ColumnType type)
{
    return type == db::ColumnType::Text || type == db::ColumnType::Any || type == db::ColumnType::Blob;
}

}  // namespace

bool writeCsv(const RowSource& rows, ChunkedOutput& output, const TextOptions& options)
{
    std::string& out = output.buffer();
    const int columns = rows.columnCount();
    const bool singleColumn = columns == 1;
    const std::string delimiter = options.delimiter.toStdString();
    const std::string null = options.nullText.toStdString();
    const bool always = options.quoting == TextOptions::Quoting::Always;
    // A delimiter other than the comma may be a character any value holds.
    const bool scanAll = delimiter != ",";
    std::vector<char> scan(std::size_t(std::max(columns, 0)));
    for (int column = 0; column < columns; ++column)
        scan[std::size_t(column)] = scanAll || mayNeedQuotes(rows.columnType(column));
    if (options.header != TextOptions::Header::None) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out += delimiter;
            const std::size_t start = out.size();
            out += headerOf(rows, column, options).toStdString();
            finishField(out, start, true, singleColumn, delimiter, always);
        }
        out.push_back('\n');
    }
    const qint64 count = rows.heldRowCount();
    for (qint64 row = 0; row < count; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out += delimiter;
            if (rows.isNull(row, column)) {
                out += null;
                continue;
            }
            const std::size_t start = out.size();
            rows.appendUtf8(row, column, out);
            finishField(out, start, scan[std::size_t(column)], singleColumn, delimiter, always);
        }
        out.push_back('\n');
        if (!output.rowDone())
            return false;
    }
    return true;
}

}  // namespace grid
