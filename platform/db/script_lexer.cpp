/*
 * Walks a script once from left to right and cuts it into statements, with the backend's rules
 * switching each piece of syntax on or off. The main loop either jumps past a whole construct (a
 * comment, a quote, a body, a word) or takes one character as plain code. The first code character
 * opens a statement, a terminator that counts closes it, and a construct left open at the end of
 * the script stops the walk with a message. Collecting bind variables is the same walk with a list
 * attached, so both agree on what is code.
 */
#include "platform/db/script_lexer.h"

#include "platform/db/sql_text.h"

namespace db {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

// Letters, digits and '_' of an identifier; anything beyond ASCII counts as a letter, as the
// databases read it.
bool isNameChar(char16_t c)
{
    // The 0x80 test also accepts both halves of a surrogate pair, so a character beyond the 16-bit
    // range is never cut in two.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
}

// '$' may continue a word but not start one, so in a$b$ the word takes both signs and no dollar
// tag is looked for.
bool isWordChar(char16_t c) { return isNameChar(c) || c == u'$'; }

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

// Compares without regard to ASCII case; word must be given in capitals, since only the script's
// side is folded.
bool sameWord(const char16_t* p, qsizetype length, const char* word)
{
    qsizetype i = 0;
    for (; i < length && word[i]; ++i) {
        if (upper(p[i]) != char16_t(word[i]))
            return false;
    }
    // Both must end together: REMARK against "REM" stops at i = 3 with length 6, and is no match.
    return i == length && !word[i];
}

// Good for one run: the result is moved out at the end and the position fields are not reset. It
// keeps references to the rules and the script and a pointer into the script's buffer, so both
// must outlive it unchanged. A bind list has to be attached before the run.
class Lexer {
public:
    Lexer(const SplitRules& rules, const QString& script)
        : m_rules(rules)
        , m_script(script)
        , m_p(reinterpret_cast<const char16_t*>(script.utf16()))
        , m_n(script.size())
    {
    }

    ScriptSplit run();
    // Collects the bind variables of the walk into binds.
    void collectBinds(std::vector<BindMarker>* binds) { m_binds = binds; }

private:
    // Just past the bind variable whose ':' is at i, or -1 when none begins there.
    qsizetype bindEnd(qsizetype i) const;
    // Each returns the index just past the construct that starts at i, or -1 when the script ends
    // inside it.
    qsizetype quoted(qsizetype i, char16_t close, bool backslashes) const;
    qsizetype blockComment(qsizetype i) const;
    qsizetype alternativeQuote(qsizetype i) const;
    qsizetype dollarBody(qsizetype i, qsizetype tagEnd) const;
    qsizetype lineEnd(qsizetype i) const;
    // The end of the tag of a $tag$ starting at i (just past its second '$'), or -1 when none does.
    qsizetype dollarTag(qsizetype i) const;
    // Whether the '/' at i stands alone on its line; after is then where its line ends.
    bool slashLine(qsizetype i, qsizetype& after) const;
    bool semicolonEnds(qsizetype i);
    // Follows a statement's words for routineBlocks: whether it creates a routine, and how deep in
    // BEGIN ... END (and CASE ... END within it) the lexer is.
    void followWord(const char16_t* word, qsizetype length);

    void begin(qsizetype i);
    void finish(qsizetype end, qsizetype terminatorEnd, StatementEnd how);
    // Reports the construct at at as open at the end of the script, and ends the split.
    ScriptSplit leaveOpen(qsizetype at, const char* what);
    void countLinesTo(qsizetype i);

    const SplitRules& m_rules;
    const QString& m_script;
    const char16_t* m_p;
    qsizetype m_n;
    ScriptSplit m_split;

    qsizetype m_start = -1;  // the statement under way
    int m_startLine = 1, m_startColumn = 1;
    enum class Kind { Undecided, Plain, Block } m_kind = Kind::Undecided;
    int m_words = 0;  // routineBlocks: words read of the statement under way
    enum class Routine { Unknown, Yes, No } m_routine = Routine::Unknown;  // CREATE [OR REPLACE] FUNCTION|PROCEDURE
    int m_parentheses = 0;  // routineBlocks: depth in parentheses, where BEGIN and END are names
    int m_blockDepth = 0;  // routineBlocks: BEGIN ... END and CASE ... END open in the routine's body

    std::vector<BindMarker>* m_binds = nullptr;
    int m_brackets = 0;  // collecting binds: depth in [ ], where a ':' separates an array's bounds

    qsizetype m_counted = 0;  // lines are counted up to here
    int m_line = 1;
    qsizetype m_lineStart = 0;
};

// In 'it''s' the quote at 3 is followed by another at 4, so both are passed over; the one at 6
// stands alone and 7 is returned. With backslashes on, the character after a backslash is skipped
// unread, so \' does not close the string.
qsizetype Lexer::quoted(qsizetype i, char16_t close, bool backslashes) const
{
    for (qsizetype j = i + 1; j < m_n; ++j) {
        const char16_t c = m_p[j];
        if (backslashes && c == u'\\') {
            ++j;
        } else if (c == close) {
            // A doubled quote stands for itself; a bracketed name has no such escape.
            if (j + 1 < m_n && m_p[j + 1] == close && close != u']')
                ++j;
            else
                return j + 1;
        }
    }
    return -1;
}

qsizetype Lexer::blockComment(qsizetype i) const
{
    int depth = 1;
    for (qsizetype j = i + 2; j + 1 < m_n; ++j) {
        if (m_p[j] == u'*' && m_p[j + 1] == u'/') {
            if (--depth == 0)
                return j + 2;
            ++j;
        } else if (m_rules.nestedComments && m_p[j] == u'/' && m_p[j + 1] == u'*') {
            ++depth;
            ++j;
        }
    }
    return -1;
}

// Here i is the opening quote, not the q before it, and the delimiter comes right after. A quote
// inside is ordinary text unless the closing delimiter stands directly before it: q'[it's]' runs
// on to the ]' pair. The caller has checked that a delimiter exists.
qsizetype Lexer::alternativeQuote(qsizetype i) const
{
    const char16_t close = sqltext::qQuoteClosing(m_p[i + 1]);
    for (qsizetype j = i + 2; j + 1 < m_n; ++j) {
        if (m_p[j] == close && m_p[j + 1] == u'\'')
            return j + 2;
    }
    return -1;
}

// $$ gives i + 2 and $fn$ gives i + 4. A '$' without a second one after a plain name is left to be
// read as an ordinary character.
qsizetype Lexer::dollarTag(qsizetype i) const
{
    qsizetype j = i + 1;
    if (j < m_n && isDigit(m_p[j]))
        return -1;  // $1: a parameter
    while (j < m_n && isNameChar(m_p[j]))
        ++j;
    return j < m_n && m_p[j] == u'$' ? j + 1 : -1;
}

qsizetype Lexer::dollarBody(qsizetype i, qsizetype tagEnd) const
{
    // The tag is compared with both its '$' signs and in its exact case, so a $b$ inside a $a$
    // body does not close it.
    const QStringView tag(m_p + i, tagEnd - i);
    const qsizetype close = QStringView(m_p, m_n).indexOf(tag, tagEnd);
    return close < 0 ? -1 : close + tag.size();
}

qsizetype Lexer::lineEnd(qsizetype i) const
{
    while (i < m_n && m_p[i] != u'\n' && m_p[i] != u'\r')
        ++i;
    // Stops on the line break itself, not past it; the main loop then skips it as a blank.
    return i;
}

bool Lexer::slashLine(qsizetype i, qsizetype& after) const
{
    for (qsizetype k = i - 1; k >= 0 && m_p[k] != u'\n' && m_p[k] != u'\r'; --k) {
        if (m_p[k] != u' ' && m_p[k] != u'\t')
            return false;
    }
    qsizetype j = i + 1;
    while (j < m_n && (m_p[j] == u' ' || m_p[j] == u'\t'))
        ++j;
    if (j < m_n && m_p[j] != u'\n' && m_p[j] != u'\r')
        return false;
    // Written only on success, so a refused '/' leaves the caller's variable as it was.
    after = j;
    return true;
}

qsizetype Lexer::bindEnd(qsizetype i) const
{
    // A ':' right after a name, a number or another ':' binds nothing, and neither does one inside
    // brackets, as in a[1:n].
    if (m_brackets > 0 || (i > 0 && (isWordChar(m_p[i - 1]) || m_p[i - 1] == u':')))
        return -1;
    qsizetype j = i + 1;
    while (j < m_n && isNameChar(m_p[j]))
        ++j;
    return j > i + 1 ? j : -1;
}

// Called only with a statement under way. When isComplete is set, its answer alone decides and the
// other two rules are not consulted.
bool Lexer::semicolonEnds(qsizetype i)
{
    if (m_rules.isComplete)
        return m_rules.isComplete(QStringView(m_p + m_start, i + 1 - m_start));
    // Judged once, at the statement's first ';', and kept until the next statement begins. A Block
    // then runs through its later ';' without being judged again.
    if (m_rules.endsAtSlashOnly && m_kind == Kind::Undecided)
        m_kind = m_rules.endsAtSlashOnly(QStringView(m_p + m_start, i - m_start)) ? Kind::Block : Kind::Plain;
    return m_kind != Kind::Block && m_blockDepth == 0;
}

// CREATE OR REPLACE FUNCTION stays Unknown for words 0 to 2 and becomes Yes at word 3; CREATE
// TABLE becomes No at word 1. Once it is No, the statement's BEGIN and END are not counted.
void Lexer::followWord(const char16_t* word, qsizetype length)
{
    const int at = m_words++;
    if (m_routine == Routine::Unknown) {
        if (at == 0)
            m_routine = sameWord(word, length, "CREATE") ? Routine::Unknown : Routine::No;
        else if (!(at == 1 && sameWord(word, length, "OR")) && !(at == 2 && sameWord(word, length, "REPLACE")))
            m_routine = sameWord(word, length, "FUNCTION") || sameWord(word, length, "PROCEDURE") ? Routine::Yes
                                                                                                  : Routine::No;
        return;
    }
    if (m_routine != Routine::Yes || m_parentheses > 0)
        return;
    // CASE counts only inside a body, because its END would otherwise close the BEGIN around it:
    // BEGIN, CASE, END, END gives depths 1, 2, 1, 0, and only then does a ';' end the statement.
    if (sameWord(word, length, "BEGIN") || (m_blockDepth > 0 && sameWord(word, length, "CASE")))
        ++m_blockDepth;
    else if (m_blockDepth > 0 && sameWord(word, length, "END"))
        --m_blockDepth;
}

// Continues from where the last call stopped, so the script is counted once in all; positions must
// therefore be passed in rising order. A "\r\n" counts at its '\n', which puts the start of the
// next line after both characters.
void Lexer::countLinesTo(qsizetype i)
{
    for (qsizetype k = m_counted; k < i; ++k) {
        const char16_t c = m_p[k];
        if (c == u'\n' || (c == u'\r' && (k + 1 >= m_n || m_p[k + 1] != u'\n'))) {
            ++m_line;
            m_lineStart = k + 1;
        }
    }
    m_counted = i;
}

void Lexer::begin(qsizetype i)
{
    // Every piece of code calls this, and only the first call of a statement has an effect.
    if (m_start >= 0)
        return;
    m_start = i;
    m_kind = Kind::Undecided;
    m_words = 0;
    m_routine = Routine::Unknown;
    m_parentheses = 0;
    m_blockDepth = 0;
    countLinesTo(i);
    m_startLine = m_line;
    m_startColumn = int(i - m_lineStart + 1);
}

void Lexer::finish(qsizetype end, qsizetype terminatorEnd, StatementEnd how)
{
    // Only blanks are trimmed, so a comment between the last code and the terminator stays in the
    // text.
    while (end > m_start && isBlank(m_p[end - 1]))
        --end;
    m_split.statements.push_back({ .text = m_script.mid(m_start, end - m_start),
        .begin = m_start,
        .end = end,
        .terminatorEnd = terminatorEnd,
        .line = m_startLine,
        .column = m_startColumn,
        .ending = how });
    // Marks that no statement is under way, which lets the next begin take hold.
    m_start = -1;
}

ScriptSplit Lexer::leaveOpen(qsizetype at, const char* what)
{
    // The line fields must be brought up to the construct's start before the message reads them.
    countLinesTo(at);
    m_split.unclosedAt = at;
    m_split.unclosed = QStringLiteral("the %1 that begins at line %2, column %3 is not closed")
                           .arg(QLatin1String(what))
                           .arg(m_line)
                           .arg(at - m_lineStart + 1);
    // A comment left open between statements adds no statement; only its position and message are
    // reported.
    if (m_start >= 0)
        finish(m_n, m_n, StatementEnd::Unclosed);
    return std::move(m_split);
}

ScriptSplit Lexer::run()
{
    qsizetype i = 0;
    // A case that has dealt with its characters moves i and continues; one that breaks hands the
    // character to the code after the switch, as plain code.
    while (i < m_n) {
        const char16_t c = m_p[i];
        const char16_t next = i + 1 < m_n ? m_p[i + 1] : u'\0';
        qsizetype past = -1;
        switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        case u'\f':
        case u'\v':
            ++i;
            continue;
        case u'-':
            if (next == u'-') {
                i = lineEnd(i);
                continue;
            }
            break;
        case u'/':
            if (next == u'*') {
                if ((past = blockComment(i)) < 0)
                    return leaveOpen(i, "comment");
                i = past;
                continue;
            }
            if (m_rules.slashLines && slashLine(i, past)) {
                // The '/' line itself is no part of the statement; before any statement it runs nothing.
                if (m_start >= 0)
                    finish(i, i + 1, StatementEnd::Terminator);
                i = past;
                continue;
            }
            break;
        case u';':
            // A ';' with nothing under way is dropped, so ";;" makes no empty statement. One that
            // does not end the statement stays part of its text.
            if (m_start >= 0 && semicolonEnds(i))
                finish(i, i + 1, StatementEnd::Terminator);
            ++i;
            continue;
        case u':':
            if (!m_binds)
                break;
            // Both colons are taken at once, so the type name in x::text is not read as a bind
            // variable.
            if (next == u':') {
                begin(i);
                i += 2;
                continue;
            }
            if ((past = bindEnd(i)) > 0) {
                begin(i);
                m_binds->push_back({ m_script.mid(i + 1, past - i - 1), i, past });
                i = past;
                continue;
            }
            break;
        case u'\'':
        case u'"':
            // Beginning first makes a statement that opens with an unclosed quote appear in the
            // result as Unclosed.
            begin(i);
            if ((past = quoted(i, c, false)) < 0)
                return leaveOpen(i, c == u'"' ? "quoted name" : "quote");
            i = past;
            continue;
        case u'`':
        case u'[':
            if (!m_rules.bracketNames)
                break;
            begin(i);
            if ((past = quoted(i, c == u'[' ? u']' : c, false)) < 0)
                return leaveOpen(i, "quoted name");
            i = past;
            continue;
        case u'$':
            if (!m_rules.dollarBodies || (past = dollarTag(i)) < 0)
                break;
            begin(i);
            if ((past = dollarBody(i, past)) < 0)
                return leaveOpen(i, "dollar-quoted body");
            i = past;
            continue;
        default:
            if (!isNameChar(c))
                break;
            qsizetype j = i + 1;
            while (j < m_n && isWordChar(m_p[j]))
                ++j;
            const qsizetype length = j - i;
            // Only between statements, and only as a whole word before a blank or the end: inside
            // a statement REM may be a name.
            if (m_rules.remarkLines && m_start < 0 && (j == m_n || isBlank(m_p[j]))
                && (sameWord(m_p + i, length, "REM") || sameWord(m_p + i, length, "REMARK"))) {
                i = lineEnd(j);
                continue;
            }
            // Must come before followWord, since begin sets the word count and the routine state
            // back.
            begin(i);
            if (m_rules.routineBlocks)
                followWord(m_p + i, length);
            // The prefix has to touch the quote. With any other word, or with the rule off, j
            // stays on the quote and the next round reads it as an ordinary string.
            if (j < m_n && m_p[j] == u'\'') {
                if (m_rules.escapeStrings && sameWord(m_p + i, length, "E")) {
                    if ((past = quoted(j, u'\'', true)) < 0)
                        return leaveOpen(j, "quote");
                    j = past;
                } else if (m_rules.alternativeQuotes
                    && (sameWord(m_p + i, length, "Q") || sameWord(m_p + i, length, "NQ")) && j + 1 < m_n
                    && !isBlank(m_p[j + 1])) {
                    if ((past = alternativeQuote(j)) < 0)
                        return leaveOpen(j, "quote");
                    j = past;
                }
            }
            i = j;
            continue;
        }
        begin(i);
        if (m_rules.routineBlocks)
            m_parentheses += c == u'(' ? 1 : c == u')' ? -1 : 0;
        // Needed only to tell array bounds from bind variables. An unmatched ']' is ignored, so
        // the depth never drops below zero and hides a later '['.
        if (m_binds && !m_rules.bracketNames)
            m_brackets += c == u'[' ? 1 : c == u']' && m_brackets > 0 ? -1 : 0;
        ++i;
    }
    if (m_start >= 0)
        finish(m_n, m_n, StatementEnd::ScriptEnd);
    return std::move(m_split);
}

}  // namespace

ScriptSplit splitWith(const SplitRules& rules, const QString& script) { return Lexer(rules, script).run(); }

// The statements are thrown away. If the text ends inside an open quote or body, the bind
// variables found before it are still returned.
std::vector<BindMarker> bindMarkersWith(const SplitRules& rules, const QString& text)
{
    std::vector<BindMarker> binds;
    Lexer lexer(rules, text);
    lexer.collectBinds(&binds);
    (void)lexer.run();
    return binds;
}

}  // namespace db
