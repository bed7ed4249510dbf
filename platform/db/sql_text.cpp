#include "platform/db/sql_text.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QTime>
#include <cctype>

namespace db::sqltext {

namespace {
// Index just past the comment starting at i, or i when none starts there.
size_t skipComment(std::string_view text, size_t i)
{
    if (text.substr(i, 2) == "--") {
        const size_t end = text.find('\n', i);
        return end == std::string_view::npos ? text.size() : end + 1;
    }
    if (text.substr(i, 2) == "/*") {
        const size_t end = text.find("*/", i + 2);
        return end == std::string_view::npos ? text.size() : end + 2;
    }
    return i;
}
}  // namespace

bool isBlank(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c) || c == ';') {
            ++i;
            continue;
        }
        const size_t next = skipComment(text, i);
        if (next == i)
            return false;
        i = next;
    }
    return true;
}

QStringList splitScript(const QString& script)
{
    const QByteArray utf8 = script.toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    QStringList statements;
    size_t start = 0;
    size_t i = 0;
    const auto flush = [&](size_t end) {
        const std::string_view piece = text.substr(start, end - start);
        if (!isBlank(piece))
            statements << QString::fromUtf8(piece.data(), qsizetype(piece.size())).trimmed();
        start = end + 1;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside a literal reads as two adjacent literals: same effect.
            const size_t end = text.find(c, i + 1);
            i = end == std::string_view::npos ? text.size() : end + 1;
            continue;
        }
        const size_t next = skipComment(text, i);
        if (next != i) {
            i = next;
            continue;
        }
        if (c == ';')
            flush(i);
        ++i;
    }
    if (start < text.size())
        flush(text.size());
    return statements;
}

char16_t qQuoteClosing(char16_t open)
{
    switch (open) {
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'(':
        return u')';
    case u'<':
        return u'>';
    default:
        return open;
    }
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString quoteLiteral(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

namespace {
// Words reserved on either backend that a table or column name could plausibly be.
bool isReservedWord(const QString& lowerName)
{
    static const QSet<QString> words { "all", "alter", "analyse", "analyze", "and", "any", "array", "as", "asc",
        "between", "both", "by", "case", "cast", "check", "collate", "column", "constraint", "create", "cross",
        "current_date", "current_time", "current_timestamp", "current_user", "default", "delete", "desc", "distinct",
        "do", "drop", "else", "end", "except", "exists", "false", "fetch", "for", "foreign", "from", "full", "grant",
        "group", "having", "in", "index", "inner", "insert", "intersect", "into", "is", "isnull", "join", "key",
        "leading", "left", "like", "limit", "natural", "not", "notnull", "null", "offset", "on", "only", "or", "order",
        "outer", "primary", "references", "returning", "right", "select", "session_user", "set", "some", "table",
        "then", "to", "trailing", "true", "union", "unique", "update", "user", "using", "values", "when", "where",
        "window", "with" };
    return words.contains(lowerName);
}
}  // namespace

bool isPlainIdentifier(const QString& name, Folding folding)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool lower = c >= u'a' && c <= u'z';
        const bool upper = c >= u'A' && c <= u'Z';
        const bool letter = (lower && folding != Folding::Upper) || (upper && folding != Folding::Lower) || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && (digit || c == u'$'))))
            return false;
    }
    return !isReservedWord(name.toLower());
}

QString quoteTableName(const QString& schema, const QString& table)
{
    return schema.isEmpty() ? quoteIdentifier(table)
                            : quoteIdentifier(schema) + QLatin1Char('.') + quoteIdentifier(table);
}

QByteArray valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")).toLatin1();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QString format
            = dt.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss");
        return dt.toString(format).toLatin1();
    }
    default:
        return value.toString().toUtf8();
    }
}

}  // namespace db::sqltext
