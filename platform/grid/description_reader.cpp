/*
 * Reads the text of a grid description line by line into a Description and stops at the first
 * error. The path runs from parse() through read() and readLine() to readElement() or
 * readColumn(), which get their key and value pairs from readProperties(). An error travels back
 * as a text that fail() has given its line number; an empty text means success. The reader
 * remembers which elements it has met, so one reader serves one text. Elements may come in any
 * order, and columns keep the order of their lines.
 */
#include "platform/grid/description_reader_p.h"

#include "platform/grid/tilde_text.h"

#include <QRegularExpression>
#include <QSet>

namespace grid {
namespace {

bool isKeyChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }

bool readYesNo(const QString& value, bool& out)
{
    if (value == QLatin1String("yes")) {
        out = true;
        return true;
    }
    if (value == QLatin1String("no")) {
        out = false;
        return true;
    }
    return false;
}

// "table.column", or a column alone; a longer name keeps its last two parts.
bool readDbName(const QString& value, ColumnDef& column)
{
    // An empty name is accepted and leaves table and column empty, as for an expression. Otherwise
    // "hr.emp.emp_id" gives table "emp" and column "emp_id", and "emp_id" alone gives no table.
    if (value.isEmpty())
        return true;
    const std::optional<QStringList> parts = splitNames(value, u'.');
    if (!parts)
        return false;
    column.dbColumn = parts->back();
    column.dbTable = parts->size() > 1 ? parts->at(parts->size() - 2) : QString();
    return true;
}

}  // namespace

rt::ResultOf<Description> Description::parse(const QString& text)
{
    Description parsed;
    // Emptied so that a style element without a type is refused in readElement() instead of
    // passing on the default "grid". A text with no style element gets the default back below.
    parsed.style.clear();
    if (const QString error = DescriptionReader(text).read(parsed); !error.isEmpty())
        return rt::Result::failure(error);
    if (parsed.style.isEmpty())
        parsed.style = QStringLiteral("grid");
    return parsed;
}

QString DescriptionReader::fail(const QString& message) const
{
    return QStringLiteral("line %1: %2").arg(m_line).arg(message);
}

QString DescriptionReader::read(Description& out)
{
    const QStringList lines = m_text.split(u'\n');
    for (const QString& raw : lines) {
        // Counted before blank lines are skipped, so the number in an error matches the line in
        // the text, starting at 1.
        ++m_line;
        // Trimming also takes the "\r" off lines that end in "\r\n".
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (QString error = readLine(line, out); !error.isEmpty())
            return error;
    }
    return {};
}

QString DescriptionReader::readLine(const QString& line, Description& out)
{
    if (line.startsWith(QLatin1String("release"))) {
        // At most six digits, so toInt() below cannot overflow.
        static const QRegularExpression release(QStringLiteral("^release\\s+(\\d{1,6})\\s*;$"));
        const auto match = release.match(line);
        if (!match.hasMatch())
            return fail(QStringLiteral("expected \"release N;\""));
        if (m_seenRelease)
            return fail(QStringLiteral("release given twice"));
        m_seenRelease = true;
        if (match.captured(1).toInt() != Description::kRelease)
            return fail(QStringLiteral("unsupported release %1").arg(match.captured(1)));
        return {};
    }
    // The element name runs over letters and "_" up to the "(". For "style(type=grid)" open stops
    // at 5, and the body handed on is "type=grid)", whose closing parenthesis readProperties()
    // needs to find the end.
    qsizetype open = 0;
    while (open < line.size() && (line[open].isLetter() || line[open] == u'_'))
        ++open;
    if (open == 0 || open == line.size() || line[open] != u'(')
        return fail(QStringLiteral("expected an element such as column(...)"));
    if (!line.endsWith(u')'))
        return fail(QStringLiteral("the element does not end with \")\""));
    return readElement(line.left(open), line.mid(open + 1), out);
}

QString DescriptionReader::readElement(const QString& element, const QString& body, Description& out)
{
    // Columns go their own way because their name stands unquoted and may hold spaces, which
    // readProperties() would take for the end of a value.
    if (element == QLatin1String("column"))
        return readColumn(body, out);
    Properties props;
    if (QString error = readProperties(body, 0, props); !error.isEmpty())
        return error;
    // Run before any value is taken, so the loops below meet permitted keys alone; in the table
    // element, what is not "update" must be "key".
    auto only = [&](const QStringList& allowed) -> QString {
        for (const auto& p : props)
            if (!allowed.contains(p.first))
                return fail(QStringLiteral("unknown property \"%1\" in %2").arg(p.first, element));
        return {};
    };
    if (element == QLatin1String("style")) {
        if (m_seenStyle)
            return fail(QStringLiteral("style given twice"));
        m_seenStyle = true;
        if (QString error = only({ QStringLiteral("type") }); !error.isEmpty())
            return error;
        for (const auto& p : props)
            out.style = p.second;
        if (out.style != QLatin1String("grid"))
            return fail(QStringLiteral("unsupported style type \"%1\"").arg(out.style));
        return {};
    }
    if (element == QLatin1String("table")) {
        if (m_seenTable)
            return fail(QStringLiteral("table given twice"));
        m_seenTable = true;
        if (QString error = only({ QStringLiteral("update"), QStringLiteral("key") }); !error.isEmpty())
            return error;
        for (const auto& p : props) {
            if (p.first == QLatin1String("update")) {
                const std::optional<QStringList> table = splitNames(p.second, u'.');
                if (!table || table->size() > 2)
                    return fail(QStringLiteral("bad table name \"%1\"").arg(p.second));
                out.updateSchema = table->size() == 2 ? table->front() : QString();
                out.updateTable = table->back();
            } else {
                const std::optional<QStringList> keys = splitNames(p.second, u',');
                if (!keys)
                    return fail(QStringLiteral("bad key list \"%1\"").arg(p.second));
                // An empty list means no key columns, whatever splitNames() makes of an empty
                // text.
                out.keyColumns = p.second.isEmpty() ? QStringList() : *keys;
            }
        }
        return {};
    }
    if (element == QLatin1String("query")) {
        if (m_seenQuery)
            return fail(QStringLiteral("query given twice"));
        m_seenQuery = true;
        if (QString error = only({ QStringLiteral("sql") }); !error.isEmpty())
            return error;
        for (const auto& p : props)
            out.query = p.second;
        return {};
    }
    return fail(QStringLiteral("unknown element \"%1\"").arg(element));
}

QString DescriptionReader::readColumn(const QString& body, Description& out)
{
    static const QString nameMarker = QStringLiteral("name=");
    static const QString bandMarker = QStringLiteral(" band=");
    if (!body.startsWith(nameMarker))
        return fail(QStringLiteral("a column element must start with \"column(name=\""));
    // The first " band=" ends the name. In "name=emp id band=detail type=integer)" it is found at
    // 11, so the name is the 6 characters from 5, "emp id". A name that held " band=" itself would
    // be cut there.
    const qsizetype band = body.indexOf(bandMarker, nameMarker.size());
    if (band < 0)
        return fail(QStringLiteral("the column has no \" band=detail\" after its name"));
    ColumnDef column;
    column.name = body.mid(nameMarker.size(), band - nameMarker.size());
    if (column.name.trimmed().isEmpty())
        return fail(QStringLiteral("a column without a name"));
    if (out.columnIndex(column.name) >= 0)
        return fail(QStringLiteral("column \"%1\" given twice").arg(column.name));
    Properties props;
    // Starts just past the space, at "band=", so the band is checked with the other properties,
    // and a second "name=" counts as unknown.
    if (QString error = readProperties(body, band + 1, props); !error.isEmpty())
        return error;
    QSet<QString> seen;
    for (const auto& [key, value] : props) {
        if (seen.contains(key))
            return fail(QStringLiteral("property \"%1\" given twice").arg(key));
        seen.insert(key);
        bool ok = true;
        if (key == QLatin1String("band"))
            ok = value == QLatin1String("detail");
        else if (key == QLatin1String("type"))
            ok = db::columnTypeFromName(value, column.type);
        else if (key == QLatin1String("heading"))
            column.heading = value;
        else if (key == QLatin1String("dbname"))
            ok = readDbName(value, column);
        else if (key == QLatin1String("dbtype"))
            column.dbType = value;
        else if (key == QLatin1String("values")) {
            const std::optional<QStringList> values = splitNames(value, u',');
            ok = values.has_value();
            if (ok)
                column.choices = *values;
        } else if (key == QLatin1String("key"))
            ok = readYesNo(value, column.key);
        else if (key == QLatin1String("update"))
            ok = readYesNo(value, column.update);
        else if (key == QLatin1String("nullable"))
            ok = readYesNo(value, column.nullable);
        else if (key == QLatin1String("bold"))
            ok = readYesNo(value, column.bold);
        else if (key == QLatin1String("edit"))
            ok = readYesNo(value, column.editable);
        else if (key == QLatin1String("width")) {
            // toInt() clears ok for a text that is no number; the range is tested on top, so -1
            // and 10001 are refused while 0 and 10000 pass.
            column.width = value.toInt(&ok);
            ok = ok && column.width >= 0 && column.width <= 10000;
        } else
            return fail(QStringLiteral("unknown property \"%1\" in column").arg(key));
        if (!ok)
            return fail(QStringLiteral("bad value \"%1\" for %2").arg(value, key));
    }
    // ColumnDef defaults to Text, so without this test a missing type would quietly make a text
    // column.
    if (!seen.contains(QStringLiteral("type")))
        return fail(QStringLiteral("column \"%1\" has no type").arg(column.name));
    out.columns.push_back(std::move(column));
    return {};
}

// Walks body from pos, one key and value per round, and leaves by the closing parenthesis or an
// error. Neither keys nor values are judged here, and repeated keys are kept in order for the
// callers to deal with.
QString DescriptionReader::readProperties(const QString& body, qsizetype pos, Properties& out)
{
    const qsizetype n = body.size();
    for (;;) {
        while (pos < n && body[pos] == u' ')
            ++pos;
        if (pos >= n)
            return fail(QStringLiteral("the element does not end with \")\""));
        if (body[pos] == u')') {
            if (pos + 1 != n)
                return fail(QStringLiteral("text after the closing \")\""));
            return {};
        }
        const qsizetype keyStart = pos;
        while (pos < n && isKeyChar(body[pos]))
            ++pos;
        if (pos == keyStart || pos >= n || body[pos] != u'=')
            return fail(QStringLiteral("expected name=value at column %1").arg(keyStart + 1));
        const QString key = body.mid(keyStart, pos - keyStart);
        ++pos;
        QString value;
        if (pos < n && body[pos] == u'"') {
            const qsizetype start = ++pos;
            // A "~" takes the next character with it, so a quote after it does not end the string.
            // The step of two may carry pos past n, hence the test with >= below.
            while (pos < n && body[pos] != u'"')
                pos += body[pos] == u'~' ? 2 : 1;
            if (pos >= n)
                return fail(QStringLiteral("unterminated string for %1").arg(key));
            value = unescapeTilde(body.mid(start, pos - start));
            ++pos;
        } else {
            const qsizetype start = pos;
            // An unquoted value may be empty. A quote inside it ends it, and the next round then
            // refuses that quote as the start of a key.
            while (pos < n && body[pos] != u' ' && body[pos] != u')' && body[pos] != u'"')
                ++pos;
            value = body.mid(start, pos - start);
        }
        out.append({ key, value });
    }
}

}  // namespace grid
