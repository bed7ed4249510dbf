/*
 * Writes the held rows as an XML document: a rows element, a row element for each row and one
 * element for each column in it. The stream writer sends its text through a device into the
 * chunked output, and rowDone decides after each row whether to go on. Names and values are first
 * stripped of characters XML forbids, and column names are sorted once, before the rows, into
 * those usable as element names and those that need an attribute.
 */
#include "platform/grid/export/buffer_device.h"
#include "platform/grid/export/chunked_output.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/row_source.h"

#include <QXmlStreamWriter>
#include <vector>

namespace grid {
namespace {

const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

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

// XML 1.0 cannot carry most control characters, not even as references.
QString xmlSafe(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        // A whole surrogate pair is one valid character, so both units are skipped. A lone half
        // falls through to the test below and is replaced.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        const bool allowed
            = ch == 0x9 || ch == 0xA || ch == 0xD || (ch >= 0x20 && ch <= 0xD7FF) || (ch >= 0xE000 && ch <= 0xFFFD);
        // One unit replaces one unit, so the length and the loop's index stay valid: a vertical
        // tab, 0xB, becomes U+FFFD.
        if (!allowed)
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// A literal CR would be read back as LF (XML normalizes line ends), so it goes as a reference.
void writeText(QXmlStreamWriter& xml, const QString& text)
{
    // The text "a\r\nb" goes out in three pieces: a, the reference &#13;, then the line feed with
    // b. Without a CR the last call writes the whole text.
    qsizetype from = 0;
    for (qsizetype cr = text.indexOf(QLatin1Char('\r')); cr >= 0; cr = text.indexOf(QLatin1Char('\r'), from)) {
        xml.writeCharacters(text.mid(from, cr - from));
        xml.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    xml.writeCharacters(text.mid(from));
}

}  // namespace

bool writeXml(const RowSource& rows, ChunkedOutput& output)
{
    BufferDevice device(output);
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    // Declared before the root element is started, so it lands on rows and the nil attributes
    // below can use the prefix.
    xml.writeNamespace(kXsiNamespace, QStringLiteral("xsi"));
    xml.writeStartElement(QStringLiteral("rows"));
    if (!rows.tableName().isEmpty())
        xml.writeAttribute(QStringLiteral("table"), xmlSafe(rows.tableName()));
    const int columns = rows.columnCount();
    std::vector<QString> names;
    std::vector<bool> plain;
    for (int column = 0; column < columns; ++column) {
        names.push_back(xmlSafe(rows.columnName(column)));
        // Tested on the cleaned name, the one that is written.
        plain.push_back(isElementName(names.back()));
    }
    const qint64 count = rows.heldRowCount();
    for (qint64 row = 0; row < count && !xml.hasError(); ++row) {
        xml.writeStartElement(QStringLiteral("row"));
        for (int column = 0; column < columns; ++column) {
            const std::size_t c = std::size_t(column);
            // A column called "order id" cannot be an element because of its space, so it becomes
            // a column element with that name as an attribute.
            xml.writeStartElement(plain[c] ? names[c] : QStringLiteral("column"));
            if (!plain[c])
                xml.writeAttribute(QStringLiteral("name"), names[c]);
            // The nil attribute tells a null from an empty text, which would otherwise both be
            // empty elements.
            if (rows.isNull(row, column))
                xml.writeAttribute(kXsiNamespace, QStringLiteral("nil"), QStringLiteral("true"));
            else
                writeText(xml, xmlSafe(rows.text(row, column)));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        // Asked once the row element is closed. A false leaves the document without its end, and
        // the caller gets false.
        if (!output.rowDone())
            return false;
    }
    xml.writeEndDocument();
    // Checked again at the end, since an error in the last row or in closing the document comes
    // after the loop's own test.
    return !xml.hasError();
}

}  // namespace grid
