#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/export/text_options.h"
#include "platform/grid/row_source.h"

#include <algorithm>

namespace grid {
namespace {

char escapeOf(char ch)
{
    switch (ch) {
    case '\\':
        return '\\';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\v':
        return 'v';
    default:
        return 0;
    }
}

// Backslash escapes as PostgreSQL's COPY text format writes them, so the file reads back there.
void escapeField(std::string& out, std::size_t start)
{
    if (std::none_of(out.begin() + std::ptrdiff_t(start), out.end(), [](char ch) { return escapeOf(ch) != 0; }))
        return;
    const std::string field = out.substr(start);
    out.resize(start);
    for (const char ch : field) {
        if (const char escape = escapeOf(ch)) {
            out.push_back('\\');
            out.push_back(escape);
        } else {
            out.push_back(ch);
        }
    }
}

}  // namespace

bool writeTab(const RowSource& rows, ChunkedOutput& output, const TextOptions& options)
{
    std::string& out = output.buffer();
    const int columns = rows.columnCount();
    const std::string null = options.nullText.toStdString();
    if (options.header != TextOptions::Header::None) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out.push_back('\t');
            const std::size_t start = out.size();
            out += headerOf(rows, column, options).toStdString();
            escapeField(out, start);
        }
        out.push_back('\n');
    }
    const qint64 count = rows.heldRowCount();
    for (qint64 row = 0; row < count; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out.push_back('\t');
            if (rows.isNull(row, column)) {
                out += null;
                continue;
            }
            const std::size_t start = out.size();
            rows.appendUtf8(row, column, out);
            escapeField(out, start);
        }
        out.push_back('\n');
        if (!output.rowDone())
            return false;
    }
    return true;
}

}  // namespace grid
