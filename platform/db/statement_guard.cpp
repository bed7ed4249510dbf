/*
 * Splits one statement into its top-level words and judges it by the first word and the presence
 * or absence of one other keyword. riskOf() and returnsNoRows() each scan the text anew through
 * topLevelWords() and share no state. The words are views, so the statement's text must stay alive
 * while they are in use.
 */
#include "platform/db/statement_guard.h"

#include <QList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace db {

namespace {
// With '$' and '_' as word characters, v$session is one word and a column named where_id is not
// taken for WHERE.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '(':
        return QLatin1Char(')');
    case '<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

// The words of the statement at parenthesis depth 0, with quotes, comments and dollar bodies of
// every dialect skipped: reading a quote where the database would not only hides words, which
// makes the guard ask more, never less. They are views of the statement, compared in any case.
QList<QStringView> topLevelWords(QStringView s)
{
    QList<QStringView> words;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Searches from i on and moves past the match; without one, i becomes n, so an unterminated
    // quote or comment swallows the rest and ends the scan.
    const auto skipPast = [&](QStringView closing) {
        const qsizetype at = s.indexOf(closing, i);
        i = at < 0 ? n : at + closing.size();
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            skipPast(u"\n");
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i += 2;
            skipPast(u"*/");
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A doubled quote needs no case of its own: 'it''s' reads as two literals side by
            // side.
            ++i;
            skipPast(QStringView(&c, 1));
        } else if (c == QLatin1Char('$') && (i == 0 || !isWordChar(s[i - 1]))) {
            // $fn$ is closed by the next $fn$, and $$ by the next $$. A digit stops the tag, so a
            // placeholder such as $1 opens no body.
            qsizetype end = i + 1;
            while (end < n && s[end] != QLatin1Char('$') && isWordChar(s[end]) && !s[end].isDigit())
                ++end;
            if (end < n && s[end] == QLatin1Char('$')) {
                const QString tag = s.mid(i, end - i + 1).toString();
                i = end + 1;
                skipPast(tag);
            } else {
                ++i;
            }
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            // Held at 0 for a stray ')': a negative depth would hide the top-level words after it.
            depth = depth > 0 ? depth - 1 : 0;
            ++i;
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(s[i]))
                ++i;
            const QStringView word = s.mid(start, i - start);
            // Oracle's q'[...]' quotes: the word q or nq right before a quote opens one.
            if ((word.compare(u"q", Qt::CaseInsensitive) == 0 || word.compare(u"nq", Qt::CaseInsensitive) == 0)
                && i + 1 < n && s[i] == QLatin1Char('\'')) {
                // For q'[it's]' the closing pair is ]', so the apostrophe inside does not end the
                // literal.
                const QChar close = closingOf(s[i + 1]);
                i += 2;
                const QChar pair[] = { close, QLatin1Char('\'') };
                skipPast(QStringView(pair, 2));
                continue;
            }
            // UPDATE t SET a = (SELECT b FROM u WHERE c = 1) gives UPDATE, t, SET and a, so
            // riskOf() answers EveryRow.
            if (depth == 0)
                words << word;
        } else {
            ++i;
        }
    }
    return words;
}
bool is(QStringView word, QLatin1StringView keyword) { return word.compare(keyword, Qt::CaseInsensitive) == 0; }

bool holds(const QList<QStringView>& words, QLatin1StringView keyword)
{
    return std::any_of(words.begin(), words.end(), [keyword](QStringView word) { return is(word, keyword); });
}
}  // namespace

StatementRisk riskOf(QStringView statement)
{
    const QList<QStringView> words = topLevelWords(statement);
    if (words.isEmpty())
        return StatementRisk::None;
    const QStringView first = words.constFirst();
    if (is(first, "DROP"_L1))
        return StatementRisk::Drop;
    if (is(first, "TRUNCATE"_L1))
        return StatementRisk::Truncate;
    if ((is(first, "UPDATE"_L1) || is(first, "DELETE"_L1)) && !holds(words, "WHERE"_L1))
        return StatementRisk::EveryRow;
    return StatementRisk::None;
}

bool returnsNoRows(QStringView statement)
{
    const QList<QStringView> words = topLevelWords(statement);
    // Blank or comment-only text has no first word to judge by.
    if (words.isEmpty())
        return false;
    const QStringView first = words.constFirst();
    return (is(first, "INSERT"_L1) || is(first, "UPDATE"_L1) || is(first, "DELETE"_L1))
        && !holds(words, "RETURNING"_L1);
}

QString riskWords(StatementRisk risk)
{
    switch (risk) {
    case StatementRisk::EveryRow:
        return QStringLiteral("It has no WHERE: it changes every row of the table.");
    case StatementRisk::Drop:
        return QStringLiteral("It drops an object of the database.");
    case StatementRisk::Truncate:
        return QStringLiteral("It empties the table.");
    case StatementRisk::None:
        break;
    }
    return {};
}

}  // namespace db
