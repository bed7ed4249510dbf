#include "platform/db/oracle/oracle_sql_text.h"

#include "platform/db/sql_text.h"

namespace db::oracle::sqltext {

namespace {
using Kind = Token::Kind;

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Index just past the comment at i, i when none starts there, -1 when it is not closed.
qsizetype skipComment(const QString& sql, qsizetype i)
{
    if (sql.mid(i, 2) == QLatin1String("--")) {
        const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? sql.size() : end + 1;
    }
    if (sql.mid(i, 2) == QLatin1String("/*")) {
        const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? -1 : end + 2;
    }
    return i;
}

// Index just past the literal whose opening quote is at quote, -1 when it is not closed.
qsizetype skipLiteral(const QString& sql, qsizetype quote, bool alternative)
{
    if (alternative) {
        if (quote + 1 >= sql.size())
            return -1;
        const QString close
            = QString(QChar(db::sqltext::qQuoteClosing(sql.at(quote + 1).unicode()))) + QLatin1Char('\'');
        const qsizetype end = sql.indexOf(close, quote + 2);
        return end < 0 ? -1 : end + 2;
    }
    for (qsizetype i = quote + 1; i < sql.size(); ++i) {
        if (sql.at(i) != u'\'')
            continue;
        if (i + 1 < sql.size() && sql.at(i + 1) == u'\'') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// A literal's prefix: N, Q or NQ (any case) directly before the quote.
qsizetype literalPrefix(const QString& sql, qsizetype i, bool& alternative)
{
    const QString head = sql.mid(i, 3).toUpper();
    for (const char* prefix : { "NQ'", "Q'", "N'" }) {
        if (head.startsWith(QLatin1String(prefix))) {
            alternative = prefix[qstrlen(prefix) - 2] == 'Q';
            return qsizetype(qstrlen(prefix)) - 1;
        }
    }
    return -1;
}

bool isPlsqlBlock(const std::vector<Token>& tokens)
{
    if (tokens.empty() || tokens[0].kind != Kind::Word)
        return false;
    const QString& first = tokens[0].text;
    if (first == u"BEGIN" || first == u"DECLARE")
        return true;
    if (first != u"CREATE")
        return false;
    for (size_t i = 1; i < tokens.size() && i < 6; ++i) {
        const QString& w = tokens[i].text;
        if (w == u"FUNCTION" || w == u"PROCEDURE" || w == u"PACKAGE" || w == u"TRIGGER" || w == u"TYPE")
            return true;
    }
    return false;
}

bool isSymbol(const Token& t, char16_t c) { return t.kind == Kind::Symbol && t.text.at(0) == c; }
bool isWord(const Token& t, const char* word) { return t.kind == Kind::Word && t.text == QLatin1String(word); }
bool isName(const Token& t) { return t.kind == Kind::Word || t.kind == Kind::QuotedName; }
}  // namespace

bool tokenize(const QString& sql, std::vector<Token>& tokens, QString& error)
{
    tokens.clear();
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (const qsizetype next = skipComment(sql, i); next != i) {
            if (next < 0) {
                error = QStringLiteral("a comment is not closed");
                return false;
            }
            i = next;
            continue;
        }
        bool alternative = false;
        const qsizetype prefix = c == u'\'' ? 0 : literalPrefix(sql, i, alternative);
        if (prefix >= 0) {
            const qsizetype end = skipLiteral(sql, i + prefix, alternative);
            if (end < 0) {
                error = QStringLiteral("a quoted string is not closed");
                return false;
            }
            tokens.push_back({ Kind::Literal, sql.mid(i, end - i), i, end });
            i = end;
        } else if (c == u'"') {
            const qsizetype end = sql.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0) {
                error = QStringLiteral("a quoted name is not closed");
                return false;
            }
            tokens.push_back({ Kind::QuotedName, sql.mid(i + 1, end - i - 1), i, end + 1 });
            i = end + 1;
        } else if (isWordStart(c) || c.isDigit()) {
            qsizetype end = i + 1;
            while (end < sql.size() && isWordPart(sql.at(end)))
                ++end;
            tokens.push_back({ Kind::Word, sql.mid(i, end - i).toUpper(), i, end });
            i = end;
        } else {
            tokens.push_back({ Kind::Symbol, QString(c), i, i + 1 });
            ++i;
        }
    }
    return true;
}

Error singleStatement(const QString& sql, QString& statement)
{
    std::vector<Token> tokens;
    QString error;
    if (!tokenize(sql, tokens, error))
        return Error::failure(error, sql, QStringLiteral("42000"));
    // A '/' alone on the last line ends a statement in SQL*Plus; drop it and a ';' before it.
    qsizetype end = sql.size();
    if (!tokens.empty() && isSymbol(tokens.back(), u'/')) {
        const qsizetype lineStart = sql.lastIndexOf(QLatin1Char('\n'), tokens.back().begin) + 1;
        if (sql.mid(lineStart, tokens.back().begin - lineStart).trimmed().isEmpty()) {
            end = tokens.back().begin;
            tokens.pop_back();
        }
    }
    const bool block = isPlsqlBlock(tokens);
    if (!block && !tokens.empty() && isSymbol(tokens.back(), u';')) {
        end = tokens.back().begin;
        tokens.pop_back();
    }
    if (tokens.empty())
        return Error::failure(db::sqltext::kNoStatement, sql, QStringLiteral("42000"));
    if (!block) {
        for (const Token& t : tokens) {
            if (isSymbol(t, u';'))
                return Error::failure(db::sqltext::kSecondStatement, sql, QStringLiteral("42000"));
        }
    }
    statement = sql.left(end).trimmed();
    return {};
}

SimpleSelect simpleSelect(const QString& statement)
{
    std::vector<Token> t;
    QString error;
    if (!tokenize(statement, t, error) || t.size() < 4 || !isWord(t[0], "SELECT"))
        return {};
    // The select list: plain names (possibly qualified), or one star.
    SimpleSelect result;
    QStringList qualifiers;
    size_t i = 1;
    for (;;) {
        if (i + 1 < t.size() && isName(t[i]) && isSymbol(t[i + 1], u'.')) {
            qualifiers << t[i].text;
            i += 2;
        }
        if (i >= t.size())
            return {};
        if (isSymbol(t[i], u'*')) {
            result.star = true;
        } else if (isName(t[i]) && !isWord(t[i], "DISTINCT")) {
            result.columns << t[i].text;
        } else {
            return {};
        }
        ++i;
        if (i < t.size() && isSymbol(t[i], u','))
            ++i;
        else
            break;
    }
    if (result.star && !result.columns.isEmpty())
        return {};
    if (i >= t.size() || !isWord(t[i], "FROM") || ++i >= t.size() || !isName(t[i]))
        return {};
    result.table = t[i].text;
    if (i + 2 < t.size() && isSymbol(t[i + 1], u'.') && isName(t[i + 2])) {
        result.schema = result.table;
        result.table = t[i + 2].text;
        i += 2;
    }
    ++i;
    // An alias, then nothing that brings in another table.
    if (i < t.size() && isName(t[i]) && !isWord(t[i], "WHERE") && !isWord(t[i], "ORDER"))
        qualifiers.removeAll(t[i++].text);
    qualifiers.removeAll(result.table);
    if (!qualifiers.isEmpty())
        return {};
    if (i < t.size() && !isWord(t[i], "WHERE") && !isWord(t[i], "ORDER"))
        return {};
    for (; i < t.size(); ++i) {
        if (isWord(t[i], "SELECT") || isWord(t[i], "JOIN") || isWord(t[i], "UNION") || isWord(t[i], "FOR"))
            return {};
    }
    return result;
}

int returningCount(const QString& statement)
{
    std::vector<Token> t;
    QString error;
    if (!tokenize(statement, t, error))
        return 0;
    int depth = 0;
    int count = 0;
    for (const Token& token : t) {
        if (isSymbol(token, u'('))
            ++depth;
        else if (isSymbol(token, u')'))
            --depth;
        else if (depth == 0 && (isWord(token, "RETURNING") || isWord(token, "RETURN")))
            count = 1;
        else if (depth == 0 && count > 0 && isSymbol(token, u','))
            ++count;
    }
    return count;
}

}  // namespace db::oracle::sqltext
