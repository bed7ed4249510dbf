/*
 * Converts texts to and from the escaped forms used in grid descriptions, in three pairs of
 * functions. The two tilde pairs are not interchangeable: unescapeTilde turns "~r" into a CR,
 * while unescapeQuotes leaves it alone. The third pair, for lists of names, doubles quotes instead
 * of using tildes, and its splitNames is the one function here that can fail.
 */
#include "platform/grid/tilde_text.h"

namespace grid {

QString escapeTilde(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '~':
            out += QLatin1String("~~");
            break;
        case '"':
            out += QLatin1String("~\"");
            break;
        case '\r':
            out += QLatin1String("~r");
            break;
        case '\n':
            out += QLatin1String("~n");
            break;
        case '\t':
            out += QLatin1String("~t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeTilde(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'~' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Takes both characters of the pair at once, so "~~n" gives a tilde and an "n", not a line
        // feed.
        const QChar next = text[++i];
        switch (next.unicode()) {
        case 'r':
            out += u'\r';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        default:
            out += next;
        }
    }
    return out;
}

QString escapeQuotes(const QString& sql)
{
    QString out = sql;
    // Tildes already in the text are not escaped. A tilde before a quote still survives the round
    // trip: it is written as two tildes and a quote, and unescapeQuotes takes only the second
    // tilde away.
    out.replace(u'"', QLatin1String("~\""));
    return out;
}

QString unescapeQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'~' && i + 1 < text.size() && text[i + 1] == u'"') {
            out += u'"';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

bool needsQuotes(const QString& name, QChar separator)
{
    return name.isEmpty() || name.contains(separator) || name.contains(u'"') || name.front().isSpace()
        || name.back().isSpace();
}

}  // namespace

QString joinNames(const QStringList& names, QChar separator)
{
    QStringList written;
    written.reserve(names.size());
    for (const QString& name : names) {
        if (!needsQuotes(name, separator)) {
            written << name;
            continue;
        }
        QString quoted = name;
        quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
        written << u'"' + quoted + u'"';
    }
    return written.join(separator);
}

// Each pass of the loop reads one name and stops on the separator or at the end. An empty text
// gives one empty name, and "a," gives "a" and an empty name.
std::optional<QStringList> splitNames(const QString& text, QChar separator)
{
    QStringList names;
    qsizetype i = 0;
    while (true) {
        QString name;
        if (i < text.size() && text[i] == u'"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == u'"') {
                    // A doubled quote stands for one quote inside the name; a single one closes
                    // it.
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text[i];
            }
            if (i < text.size() && text[i] != separator)
                return std::nullopt;
        } else {
            // Quotes are special only at the start of a name, so one further in is taken literally
            // here.
            const qsizetype end = text.indexOf(separator, i);
            name = text.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? text.size() : end;
        }
        names << name;
        if (i >= text.size())
            return names;
        ++i;  // the separator
    }
}

}  // namespace grid
