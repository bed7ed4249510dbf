/*
 * Colours one line of SQL at a time. highlightBlock() takes up the state the previous line ended
 * in, lets endOfOpen() finish a comment, string or quoted name still open there, then walks the
 * rest from left to right and hands a state on in turn. Whatever construct begins first swallows
 * what follows it, so a "--" inside a string is string, and a quote inside a comment is comment.
 * The formats are set once in the constructor from the palette given there and only read
 * afterwards.
 */
#include "editor/sql_highlighter.h"

#include <QPalette>
#include <QSet>

namespace {

const QSet<QString>& keywords()
{
    // Built on the first call and kept. The words are upper case, so a lookup must be made with an
    // upper-cased word.
    static const QSet<QString> words = [] {
        const char* const list[] = { "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CAST",
            "COMMENT", "COMMIT", "CONNECT", "CREATE", "CROSS", "CURRENT", "DEFAULT", "DELETE", "DESC", "DISTINCT",
            "DROP", "ELSE", "END", "ESCAPE", "EXCEPT", "EXISTS", "FETCH", "FIRST", "FOR", "FROM", "FULL", "GRANT",
            "GROUP", "HAVING", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "LEFT", "LIKE",
            "LIMIT", "MINUS", "NATURAL", "NOT", "NULL", "NULLS", "OFFSET", "ON", "OR", "ORDER", "OUTER", "OVER",
            "PARTITION", "PRIOR", "RECURSIVE", "RIGHT", "ROLLBACK", "ROWNUM", "ROWS", "SELECT", "SET", "SOME", "START",
            "TABLE", "THEN", "UNION", "UNIQUE", "UPDATE", "USING", "VALUES", "VIEW", "WHEN", "WHERE", "WITH" };
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

}  // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* document, const QPalette& palette)
    : QSyntaxHighlighter(document)
{
    m_keyword.setForeground(palette.color(QPalette::Link));
    m_keyword.setFontWeight(QFont::Bold);
    m_string.setForeground(palette.color(QPalette::LinkVisited));
    m_number.setForeground(palette.color(QPalette::Link));
    m_comment.setForeground(palette.color(QPalette::PlaceholderText));
    m_comment.setFontItalic(true);
    m_quotedName.setFontItalic(true);
}

QTextCharFormat SqlHighlighter::formatOf(Kind kind) const
{
    switch (kind) {
    case Kind::Keyword:
        return m_keyword;
    case Kind::String:
        return m_string;
    case Kind::Number:
        return m_number;
    case Kind::Comment:
        return m_comment;
    case Kind::QuotedName:
        return m_quotedName;
    }
    return {};
}

qsizetype SqlHighlighter::endOfOpen(const QString& text, qsizetype start, State& state) const
{
    if (state == InComment) {
        const qsizetype close = text.indexOf(QStringLiteral("*/"), start);
        if (close < 0)
            return text.size();
        state = Plain;
        return close + 2;
    }
    // A quote doubled inside stands for itself.
    const QChar quote = state == InString ? u'\'' : u'"';
    // Takes 'it''s' from start 1: the quote at 3 is followed by another, so both are passed over,
    // and the one at 6 closes, giving 7 and Plain. Without a closing quote the state stays as it
    // was and the line's length is returned.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        state = Plain;
        return i + 1;
    }
    return text.size();
}

void SqlHighlighter::highlightBlock(const QString& text)
{
    State state = State(previousBlockState() < 0 ? Plain : previousBlockState());
    qsizetype i = 0;
    auto formatFor = [this](State s) { return s == InComment ? m_comment : s == InString ? m_string : m_quotedName; };
    // When the construct does not close on this line, end is the line's length: the loop below is
    // skipped and the state goes on unchanged.
    if (state != Plain) {
        const State open = state;
        const qsizetype end = endOfOpen(text, 0, state);
        setFormat(0, int(end), formatFor(open));
        i = end;
    }
    // The state is Plain at the start of each round: a construct left open has taken the rest of
    // the line and so ends the loop.
    while (i < text.size()) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            setFormat(int(i), int(text.size() - i), m_comment);
            // The state is still Plain here, so a "--" comment never reaches the next line.
            break;
        }
        if (c == u'/' && next == u'*') {
            state = InComment;
        } else if (c == u'\'') {
            state = InString;
        } else if (c == u'"') {
            state = InQuotedName;
        }
        if (state != Plain) {
            const State open = state;
            const qsizetype end = endOfOpen(text, i + (open == InComment ? 2 : 1), state);
            setFormat(int(i), int(end - i), formatFor(open));
            i = end;
            continue;
        }
        if (c.isDigit() || (c == u'.' && next.isDigit())) {
            qsizetype end = i;
            while (end < text.size() && (text[end].isDigit() || text[end] == u'.'))
                ++end;
            // An exponent counts only with a digit after it: "1.5e-3" is coloured whole, while in
            // "1em" the number ends after "1" and "em" is read as a word.
            if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
                qsizetype exponent = end + 1;
                if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
                    ++exponent;
                if (exponent < text.size() && text[exponent].isDigit()) {
                    end = exponent;
                    while (end < text.size() && text[end].isDigit())
                        ++end;
                }
            }
            setFormat(int(i), int(end - i), m_number);
            i = end;
            continue;
        }
        // Words are taken whole, digits included, so the 1 of "col1" is no number and "order_id"
        // does not match ORDER.
        if (isWordChar(c)) {
            qsizetype end = i;
            while (end < text.size() && isWordChar(text[end]))
                ++end;
            if (keywords().contains(text.mid(i, end - i).toUpper()))
                setFormat(int(i), int(end - i), m_keyword);
            i = end;
            continue;
        }
        ++i;
    }
    setCurrentBlockState(state == Plain ? -1 : int(state));
}
