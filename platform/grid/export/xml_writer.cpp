#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/row_source.h"

#include <string>
#include <vector>

namespace grid {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Column names become element names when XML allows it; names starting with "xml" are reserved,
// and a colon would make the name a namespace prefix.
bool isElementName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    // A name may not start with a digit, a hyphen or a point: 2024 fails here, while _2024 passes.
    if (!name.front().isLetter() && name.front() != QLatin1Char('_'))
        return false;
    for (const QChar ch : name) {
        if (!ch.isLetterOrNumber() && !ch.isMark() && ch != QLatin1Char('_') && ch != QLatin1Char('-')
            && ch != QLatin1Char('.'))
            return false;
    }
    return true;
}

// The character of the UTF-8 sequence at text[i]: its length in bytes, and whether XML 1.0 can
// carry it. XML has no place for most control characters (not even as references), nor for U+FFFE
// and U+FFFF; a byte that starts no well-formed sequence is a character of one byte it cannot carry.
struct Utf8Char {
    std::size_t length = 1;
    bool carried = false;
};

Utf8Char utf8CharAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t at) { return at < text.size() ? quint8(text[at]) : quint8(0); };
    const auto continuation = [&](std::size_t at) { return (byte(at) & 0xC0) == 0x80; };
    const quint8 lead = byte(i);
    if (lead < 0x80)
        return { 1, lead >= 0x20 || lead == 0x9 || lead == 0xA || lead == 0xD };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(i + 1) ? Utf8Char { 2, true } : Utf8Char {};
    const quint8 second = byte(i + 1);
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(i + 1) || !continuation(i + 2) || (lead == 0xE0 && second < 0xA0)
            || (lead == 0xED && second >= 0xA0))
            return {};
        return { 3, !(lead == 0xEF && second == 0xBF && byte(i + 2) >= 0xBE) };
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3) || (lead == 0xF0 && second < 0x90)
            || (lead == 0xF4 && second >= 0x90))
            return {};
        return { 4, true };
    }
    return {};
}

// Appends text as XML character data (or, with inAttribute, as a quoted attribute's value): markup
// characters as references, a CR as one (XML reads a literal CR back as LF), in an attribute also
// tab and LF (which it would read as spaces), and what XML cannot carry as U+FFFD.
void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        switch (ch) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '"':
            out += inAttribute ? "&quot;" : "\"";
            break;
        case '\t':
            out += inAttribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += inAttribute ? "&#10;" : "\n";
            break;
        default: {
            const Utf8Char character = utf8CharAt(text, i);
            if (character.carried)
                out.append(text.substr(i, character.length));
            else
                out += kReplacement;
            i += character.length;
            continue;
        }
        }
        ++i;
    }
}

// Whether text is character data as it stands: nothing to escape, nothing to replace.
bool isPlainText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const quint8 ch = quint8(text[i]);
        if (ch < 0x80) {
            if (ch == '<' || ch == '>' || ch == '&' || ch == '\r' || (ch < 0x20 && ch != '\t' && ch != '\n'))
                return false;
            ++i;
            continue;
        }
        const Utf8Char character = utf8CharAt(text, i);
        if (!character.carried)
            return false;
        i += character.length;
    }
    return true;
}

// Only texts (and values of no declared type) can hold characters to escape or replace.
bool mayNeedEscaping(db::ColumnType type)
{
    return type == db::ColumnType::Text || type == db::ColumnType::Any || type == db::ColumnType::Blob;
}

std::string attributeValue(const QString& text)
{
    std::string value;
    appendEscaped(value, text.toStdString(), true);
    return value;
}

}  // namespace

bool writeXml(const RowSource& rows, ChunkedOutput& output)
{
    std::string& out = output.buffer();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    if (!rows.tableName().isEmpty())
        out += " table=\"" + attributeValue(rows.tableName()) + '"';
    out += ">\n";

    // Each column's opening tag, its empty (NULL) element and its closing tag, made once.
    const int columns = rows.columnCount();
    std::vector<std::string> open, nil, close;
    std::vector<char> scan;
    for (int column = 0; column < columns; ++column) {
        const QString name = rows.columnName(column);
        const bool plain = isElementName(name);
        const std::string tag = plain ? name.toStdString() : std::string("column");
        const std::string attributes = plain ? std::string() : " name=\"" + attributeValue(name) + '"';
        open.push_back("  <" + tag + attributes + '>');
        nil.push_back("  <" + tag + attributes + " xsi:nil=\"true\"/>\n");
        close.push_back("</" + tag + ">\n");
        scan.push_back(mayNeedEscaping(rows.columnType(column)));
    }
    std::string value;
    const qint64 count = rows.heldRowCount();
    for (qint64 row = 0; row < count; ++row) {
        out += " <row>\n";
        for (int column = 0; column < columns; ++column) {
            const std::size_t c = std::size_t(column);
            if (rows.isNull(row, column)) {
                out += nil[c];
                continue;
            }
            out += open[c];
            if (!scan[c]) {
                rows.appendUtf8(row, column, out);
            } else {
                // Most texts need nothing: they go in as they are, the rest through the escaping.
                const std::size_t start = out.size();
                rows.appendUtf8(row, column, out);
                const std::string_view appended(out.data() + start, out.size() - start);
                if (!isPlainText(appended)) {
                    value.assign(appended);
                    out.resize(start);
                    appendEscaped(out, value, false);
                }
            }
            out += close[c];
        }
        out += " </row>\n";
        if (!output.rowDone())
            return false;
    }
    out += "</rows>\n";
    return true;
}

}  // namespace grid
