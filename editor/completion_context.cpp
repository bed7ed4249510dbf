/*
 * Finds out what is being typed at the cursor by scanning tokens, not by parsing, so a
 * half-written statement still yields what can be read from it. contextAt() first finds the bounds
 * of the statement around the cursor, then tokenizes it twice: up to the cursor for the typed word
 * and its qualifier, and in full for the tables. Token positions are offsets into the whole text,
 * not into the statement, and so can be compared with the cursor directly.
 */
#include "editor/completion_context.h"

#include <QSet>

namespace completion {

bool Name::matches(const QString& catalogName) const
{
    return quoted ? text == catalogName : text.compare(catalogName, Qt::CaseInsensitive) == 0;
}

namespace {

enum class Kind { Word, Quoted, Punct, Other };

// The range from begin to end, end excluded, takes in the quotes, while text leaves them out.
// Strings and dollar-quoted bodies become Other tokens with no text, so a FROM or ';' inside them
// is not noticed.
struct Token {
    Kind kind;
    qsizetype begin;
    qsizetype end;
    QString text;  // a word's or quoted name's own text, a punctuation's character
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Skips a dollar-quoted body ($$...$$, $tag$...$tag$); at is at its first '$'. Returns where it
// ends, or at itself when no tag opens there.
qsizetype skipDollarBody(const QString& text, qsizetype at)
{
    // For $tag$ this stops at the second '$', and for $$ at once. In "$1 and" it stops at the
    // space, so no body opens and the caller reads $1 as a word.
    qsizetype close = at + 1;
    while (close < text.size() && (text[close].isLetterOrNumber() || text[close] == u'_'))
        ++close;
    if (close >= text.size() || text[close] != u'$')
        return at;
    const QString tag = text.mid(at, close - at + 1);
    const qsizetype end = text.indexOf(tag, close + 1);
    return end < 0 ? text.size() : end + tag.size();
}

// The statement's tokens up to limit; a word or quoted name still open at limit ends there.
std::vector<Token> tokenize(const QString& text, qsizetype from, qsizetype limit)
{
    std::vector<Token> tokens;
    qsizetype at = from;
    // A comment or quote that runs past limit may push at beyond it, which simply ends the loop;
    // token ends are cut back to limit.
    while (at < limit) {
        const QChar c = text[at];
        if (c.isSpace()) {
            ++at;
        } else if (c == u'-' && at + 1 < limit && text[at + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', at);
            at = end < 0 ? limit : end + 1;
        } else if (c == u'/' && at + 1 < limit && text[at + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), at + 2);
            at = end < 0 ? limit : end + 2;
        } else if (c == u'\'') {
            qsizetype end = at + 1;
            while (end < limit) {
                // A doubled quote stays inside the string: 'it''s' is one token of seven
                // characters, because the pair in the middle is stepped over by two.
                if (text[end] == u'\'' && !(end + 1 < limit && text[end + 1] == u'\''))
                    break;
                end += text[end] == u'\'' ? 2 : 1;
            }
            tokens.push_back({ Kind::Other, at, std::min(end + 1, limit), {} });
            at = end + 1;
        } else if (c == u'"' || c == u'`' || c == u'[') {
            // Only the double quote can be doubled inside its own name: "a""b" gives the name a"b.
            const QChar close = c == u'[' ? u']' : c;
            QString name;
            qsizetype end = at + 1;
            while (end < limit) {
                if (text[end] == close) {
                    if (close == u'"' && end + 1 < limit && text[end + 1] == u'"') {
                        name += u'"';
                        end += 2;
                        continue;
                    }
                    break;
                }
                name += text[end++];
            }
            tokens.push_back({ Kind::Quoted, at, std::min(end + 1, limit), name });
            at = end + 1;
        } else if (c == u'$' && skipDollarBody(text, at) != at) {
            // Tested before the word branch, since '$' is a word character too and $$ would
            // otherwise be read as a word.
            const qsizetype end = skipDollarBody(text, at);
            tokens.push_back({ Kind::Other, at, std::min(end, limit), {} });
            at = end;
        } else if (isWordChar(c)) {
            qsizetype end = at;
            while (end < limit && isWordChar(text[end]))
                ++end;
            tokens.push_back({ Kind::Word, at, end, text.mid(at, end - at) });
            at = end;
        } else {
            tokens.push_back({ Kind::Punct, at, at + 1, QString(c) });
            ++at;
        }
    }
    return tokens;
}

bool isName(const Token& t) { return t.kind == Kind::Word || t.kind == Kind::Quoted; }
bool isPunct(const Token& t, char16_t c) { return t.kind == Kind::Punct && t.text[0] == c; }
bool isWord(const Token& t, const char* word)
{
    return t.kind == Kind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Words that end a table reference where an alias could stand.
bool endsReference(const Token& t)
{
    static const QSet<QString> words = [] {
        QSet<QString> made;
        for (const char* w : { "WHERE", "JOIN", "ON", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER",
                 "GROUP", "ORDER", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "MINUS", "USING", "HAVING", "WINDOW",
                 "OFFSET", "FETCH", "FOR", "RETURNING", "SET", "VALUES", "SELECT", "CONNECT", "START", "WITH",
                 "DEFAULT", "LATERAL", "TABLESAMPLE", "PARTITION", "STRAIGHT_JOIN" })
            made.insert(QString::fromLatin1(w));
        return made;
    }();
    // Only bare words count, so a table or alias quoted as "order" is still taken as a name.
    return t.kind == Kind::Word && words.contains(t.text.toUpper());
}

Name nameOf(const Token& t) { return { t.text, t.kind == Kind::Quoted }; }

// Reads the table references from index i on (just past FROM, JOIN, INTO or UPDATE); a FROM list
// goes on after each ','.
void readReferences(const std::vector<Token>& tokens, size_t i, bool list, std::vector<TableInScope>& out)
{
    while (i < tokens.size()) {
        TableInScope ref;
        if (isWord(tokens[i], "ONLY") || isWord(tokens[i], "LATERAL"))
            ++i;
        if (i < tokens.size() && isPunct(tokens[i], u'(')) {
            // A subquery: its own tables are read where its own FROM stands; only its alias is skipped.
            int depth = 0;
            // Runs to the parenthesis that matches the first one. If it is never closed, i ends up
            // one past the size, which is why the checks below compare with < and >= rather than
            // for equality.
            for (; i < tokens.size(); ++i) {
                if (isPunct(tokens[i], u'('))
                    ++depth;
                else if (isPunct(tokens[i], u')') && --depth == 0)
                    break;
            }
            ++i;
        } else if (i < tokens.size() && isName(tokens[i]) && !endsReference(tokens[i])) {
            // In "db.sales.orders o" the parts are db, sales and orders: the last is the table,
            // the one before it the schema, and db is dropped. The alias o is read further down.
            std::vector<Name> parts { nameOf(tokens[i++]) };
            while (i + 1 < tokens.size() && isPunct(tokens[i], u'.') && isName(tokens[i + 1])) {
                parts.push_back(nameOf(tokens[i + 1]));
                i += 2;
            }
            // "from sales.|": a schema whose table is still being typed names no table yet.
            if (i < tokens.size() && isPunct(tokens[i], u'.'))
                return;
            ref.table = parts.back();
            if (parts.size() >= 2)
                ref.schema = parts[parts.size() - 2];
        } else {
            return;
        }
        if (i < tokens.size() && isWord(tokens[i], "AS"))
            ++i;
        if (i < tokens.size() && isName(tokens[i]) && !endsReference(tokens[i]))
            ref.alias = nameOf(tokens[i++]);
        // A subquery leaves the table empty and is not added, but the list still goes on after its
        // comma.
        if (!ref.table.text.isEmpty())
            out.push_back(ref);
        if (!list || i >= tokens.size() || !isPunct(tokens[i], u','))
            return;
        ++i;
    }
}

// Where the statement holding the cursor begins and ends: at the ';' around it outside quotes and
// comments.
std::pair<qsizetype, qsizetype> statementAround(const QString& text, qsizetype cursor)
{
    qsizetype begin = 0;
    // The last ';' before the cursor wins, and begin lies just past it. With the cursor after b in
    // "a; b c; d", begin is 2 and end is 6, the place of the second ';'.
    for (const Token& t : tokenize(text, 0, cursor)) {
        if (isPunct(t, u';'))
            begin = t.end;
    }
    for (const Token& t : tokenize(text, cursor, text.size())) {
        if (isPunct(t, u';'))
            return { begin, t.begin };
    }
    return { begin, text.size() };
}

}  // namespace

Context contextAt(const QString& text, qsizetype cursor)
{
    Context context;
    // Keeps a cursor outside the text from being used as an index.
    cursor = std::clamp<qsizetype>(cursor, 0, text.size());
    const auto [begin, end] = statementAround(text, cursor);
    const std::vector<Token> before = tokenize(text, begin, cursor);

    // With no word at the cursor the range stays empty there. consumed counts the tokens in front
    // of the typed word, where the search for a qualifier starts.
    context.wordBegin = context.wordEnd = cursor;
    size_t consumed = before.size();
    // The last token must touch the cursor: after "select c " the word is finished and nothing is
    // being typed.
    if (!before.empty() && before.back().end == cursor && isName(before.back())) {
        const Token& word = before.back();
        // A quoted name still open at the cursor is the word being typed; a closed one is done.
        const bool open = word.kind == Kind::Quoted && (word.end - word.begin == 1 || text[word.end - 1] != u'"');
        if (word.kind == Kind::Word || open) {
            context.wordBegin = word.begin;
            context.typed = word.text;
            context.typedQuoted = word.kind == Kind::Quoted;
            consumed = before.size() - 1;
        }
    }
    // Walks back over pairs of name and dot, putting each name in front. In "select s.t.na" the
    // typed na is left out, t is taken first, then s, which gives the qualifier s, t.
    for (size_t i = consumed; i >= 2 && isPunct(before[i - 1], u'.') && isName(before[i - 2]); i -= 2)
        context.qualifier.insert(context.qualifier.begin(), nameOf(before[i - 2]));

    // Read to the end of the statement, since the FROM list often stands after the cursor.
    const std::vector<Token> all = tokenize(text, begin, end);
    // Visits every token, those inside parentheses included, so the tables of subqueries land in
    // the same list. readReferences() gets its own copy of the index and does not move this loop
    // on.
    for (size_t i = 0; i < all.size(); ++i) {
        if (isWord(all[i], "FROM"))
            readReferences(all, i + 1, true, context.tables);
        else if (isWord(all[i], "JOIN") || isWord(all[i], "INTO") || isWord(all[i], "UPDATE"))
            readReferences(all, i + 1, false, context.tables);
    }
    return context;
}

}  // namespace completion
