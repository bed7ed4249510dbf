// Scripts cut into statements by each database's own rules: one table of scripts, each read by the
// SQLite, PostgreSQL and Oracle splitters with the statements each must find, the statement to run
// at a cursor, and scripts whose pieces the real databases take one by one.
#include "common/test_database.h"
#include "platform/db/connection.h"
#include "platform/db/oracle/oracle_sql_text.h"

#include <QtTest>

namespace {

// Feeds scripts to Connection::splitScript under three server names and compares the pieces with
// tables of expected results. The data slots fill the tables, with addCase turning one script into
// a row per database, and split() does the cutting on a Connection that is never opened. The
// checks cover the texts, their offsets, lines and columns, how the last piece ends, what was left
// unclosed and which piece a cursor belongs to. The last test opens real databases and runs the
// pieces in order, so that a wrong cut shows as an error or as wrong rows.
const QString kSqlite = QStringLiteral("sqlite:/nowhere/split.db");
const QString kPostgres = QStringLiteral("postgresql://localhost/split");
// The form of the server name is what picks the splitting rules: a bare name such as this one gets
// Oracle's.
const QString kOracle = QStringLiteral("ORCL");

// The ending describes the last statement alone; statements() expects a terminator after each
// earlier one.
struct Expected {
    QStringList statements;
    db::StatementEnd lastEnding = db::StatementEnd::Terminator;
};

Expected ended(const QStringList& statements) { return { statements, db::StatementEnd::Terminator }; }
Expected running(const QStringList& statements) { return { statements, db::StatementEnd::ScriptEnd }; }
// For a last piece that runs to the end of the script because something in it was opened and not
// closed; its text then keeps any semicolon on the way.
Expected open(const QStringList& statements) { return { statements, db::StatementEnd::Unclosed }; }

// The server name has to be set before the split, since it decides the rules. The result is
// returned by value and is used after the Connection is gone.
db::ScriptSplit split(const QString& serverName, const QString& script)
{
    db::Connection conn;
    conn.setServerName(serverName);
    return conn.splitScript(script);
}

// The endings travel as int to match the column declared in statements_data; statements() casts
// them back. The row name carries the database, so a failure tells which splitter went wrong.
void addCase(
    const char* name, const QString& script, const Expected& sqlite, const Expected& postgres, const Expected& oracle)
{
    QTest::addRow("%s: sqlite", name) << kSqlite << script << sqlite.statements << int(sqlite.lastEnding);
    QTest::addRow("%s: postgres", name) << kPostgres << script << postgres.statements << int(postgres.lastEnding);
    QTest::addRow("%s: oracle", name) << kOracle << script << oracle.statements << int(oracle.lastEnding);
}

void addSame(const char* name, const QString& script, const Expected& all) { addCase(name, script, all, all, all); }

// Where an offset is, counted independently of the splitter: lines end at "\n", "\r\n" or "\r".
std::pair<int, int> lineAndColumn(const QString& script, qsizetype offset)
{
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        if (script[i] == u'\n' || (script[i] == u'\r' && (i + 1 == script.size() || script[i + 1] != u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return { line, int(offset - lineStart + 1) };
}

}  // namespace

class TestDbSplit : public QObject {
    Q_OBJECT

private slots:
    void statements_data();
    void statements();
    void positionsOverCrlf_data();
    void positionsOverCrlf();
    void unclosedSaysWhere_data();
    void unclosedSaysWhere();
    void statementAtCursor_data();
    void statementAtCursor();
    void piecesRunOnTheDatabase_data();
    void piecesRunOnTheDatabase();
};

// In most groups the value named ...Cut is what a splitter without the rule in question makes of
// the script, cutting at each semicolon outside plain quotes and comments. Expected values are
// passed in the order SQLite, PostgreSQL, Oracle.
void TestDbSplit::statements_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("lastEnding");

    // Inside the body the characters $s$ look like a tag. PostgreSQL's reading must wait for the
    // same $$ that opened the body, or the semicolon after 'a') would be swallowed.
    const Expected formatTwo = ended({ "select format($$%1$s$$, 'a')", "select 2" });
    addSame("format with a dollar in its body", "select format($$%1$s$$, 'a'); select 2;", formatTwo);

    // Only PostgreSQL knows dollar quotes, and there $tag$ is closed by $tag$ alone, so the $$
    // between is text. The other two cut at the semicolon in the body and find three pieces
    // instead of two.
    const Expected tagHoldsDollars = ended({ "select $tag$ a $$ b", "c $tag$", "select 2" });
    addCase("tagged body holding $$", "select $tag$ a $$ b; c $tag$; select 2;", tagHoldsDollars,
        ended({ "select $tag$ a $$ b; c $tag$", "select 2" }), tagHoldsDollars);

    const Expected nestedCut = ended({ "select $a$ x $b$ y", "$b$ z", "$a$", "select 3" });
    addCase("tagged body holding another tag", "select $a$ x $b$ y; $b$ z; $a$; select 3;", nestedCut,
        ended({ "select $a$ x $b$ y; $b$ z; $a$", "select 3" }), nestedCut);

    // Even without dollar quotes the semicolon in 'x;y' is protected by its plain quotes, so the
    // first cut falls after the closing quote.
    const Expected doCut = ended({ "DO $$ BEGIN RAISE NOTICE 'x;y'", "END $$" });
    addCase("DO block", "DO $$ BEGIN RAISE NOTICE 'x;y'; END $$;", doCut,
        ended({ "DO $$ BEGIN RAISE NOTICE 'x;y'; END $$" }), doCut);

    const QString function = "create function f() returns int as $body$\nbegin\n  return 1;\nend;\n"
                             "$body$ language plpgsql;\nselect f();";
    const Expected functionCut = ended({ "create function f() returns int as $body$\nbegin\n  return 1", "end",
        "$body$ language plpgsql", "select f()" });
    // Oracle takes CREATE FUNCTION as stored code, which runs on to a line holding '/'. There is
    // none here, so the whole script, its last select included, is one statement ended by the end
    // of the script.
    addCase("function with a tagged body", function, functionCut,
        ended({ "create function f() returns int as $body$\nbegin\n  return 1;\nend;\n$body$ language plpgsql",
            "select f()" }),
        running({ function }));

    const QString atomic = "create procedure ins(a int)\nlanguage sql\nbegin atomic\n"
                           "  insert into t values (a, case when a > 0 then 'p;' else 'n' end);\n"
                           "  insert into t values (a + 100, 'x');\nend;\nselect 1;";
    const Expected atomicCut = ended({ "create procedure ins(a int)\nlanguage sql\nbegin atomic\n"
                                       "  insert into t values (a, case when a > 0 then 'p;' else 'n' end)",
        "insert into t values (a + 100, 'x')", "end", "select 1" });
    // PostgreSQL must pair the CASE with its own END, or the body would seem to close inside the
    // first insert. The + 3 keeps the word "end" and leaves out its semicolon, which is the
    // terminator and no part of the text.
    addCase("routine with a BEGIN ATOMIC body", atomic, atomicCut,
        ended({ atomic.left(atomic.indexOf("end;\nselect") + 3), "select 1" }), running({ atomic }));
    const QString returnCase
        = "create function sg(a int) returns int language sql return case when a > 0 then 1 else 0 end; select 2;";
    // Here an END appears with no BEGIN before it. It belongs to the CASE, so the semicolon right
    // after it ends the statement for SQLite and PostgreSQL, while Oracle again reads on for a
    // '/'.
    addCase("routine returning a CASE", returnCase, ended({ returnCase.left(returnCase.indexOf(';')), "select 2" }),
        ended({ returnCase.left(returnCase.indexOf(';')), "select 2" }), running({ returnCase }));

    const QString block = "declare\n  n number;\nbegin\n  n := 1;\nend;\n/\nselect 1 from dual;\n";
    const Expected blockCut = ended({ "declare\n  n number", "begin\n  n := 1", "end", "/\nselect 1 from dual" });
    // Oracle keeps the semicolon after "end" because it is part of the block, and the '/' line is
    // the terminator. For the other two '/' is ordinary text, so it becomes the start of the next
    // statement.
    addCase("anonymous block, '/', a select", block, blockCut, blockCut,
        ended({ "declare\n  n number;\nbegin\n  n := 1;\nend;", "select 1 from dual" }));

    const QString procedures = "create or replace procedure p1 is\nbegin\n  null;\nend;\n/\n"
                               "CREATE OR REPLACE PROCEDURE p2 IS\nBEGIN\n  NULL;\nEND;\n  /  \n";
    // The final "/" has no semicolon after it, so for SQLite and PostgreSQL it is a last statement
    // ended by the script's end. For Oracle it is a terminator, even with blanks around it as in
    // the second procedure.
    const Expected proceduresCut = running({ "create or replace procedure p1 is\nbegin\n  null", "end",
        "/\nCREATE OR REPLACE PROCEDURE p2 IS\nBEGIN\n  NULL", "END", "/" });
    // PostgreSQL reads a BEGIN ... END routine body as its own, as psql does.
    const Expected proceduresAsRoutines = running({ "create or replace procedure p1 is\nbegin\n  null;\nend",
        "/\nCREATE OR REPLACE PROCEDURE p2 IS\nBEGIN\n  NULL;\nEND", "/" });
    addCase("two procedures each ended by '/'", procedures, proceduresCut, proceduresAsRoutines,
        ended({ "create or replace procedure p1 is\nbegin\n  null;\nend;",
            "CREATE OR REPLACE PROCEDURE p2 IS\nBEGIN\n  NULL;\nEND;" }));

    const QString storedCode = "create or replace editionable package body k as\n  procedure p is begin null; end;\n"
                               "end k;\n/\ncreate type t as object (n number);\n/\ncreate table x (n number);\n";
    const Expected storedCodeCut
        = ended({ "create or replace editionable package body k as\n  procedure p is begin null", "end", "end k",
            "/\ncreate type t as object (n number)", "/\ncreate table x (n number)" });
    // Neither the procedure's "end;" nor the package's ends the piece for Oracle; the '/' does.
    // The type keeps its semicolon because it also counts as stored code, while the plain table
    // gives its semicolon up as terminator.
    addCase("package body, type, table", storedCode, storedCodeCut, storedCodeCut,
        ended({ "create or replace editionable package body k as\n  procedure p is begin null; end;\nend k;",
            "create type t as object (n number);", "create table x (n number)" }));

    // The first '/' follows a statement that its semicolon already ended, so Oracle gets nothing
    // from it. The second ends "select 2 from dual", which has no semicolon of its own.
    const QString slashAfterSemicolon = "select 1 from dual;\n/\nselect 2 from dual\n/\n";
    const Expected slashCut = running({ "select 1 from dual", "/\nselect 2 from dual\n/" });
    addCase("'/' after a ';' runs nothing again", slashAfterSemicolon, slashCut, slashCut,
        ended({ "select 1 from dual", "select 2 from dual" }));

    const QString qQuote = "select q'{it's; fine}' from dual; select 2 from dual;";
    const Expected qQuoteCut = open({ "select q'{it's", "fine}' from dual; select 2 from dual;" });
    // Oracle closes this quote at }' and nowhere earlier. The others close it at the apostrophe in
    // "it's", cut at the next semicolon, and then take the apostrophe after "fine}" as the start
    // of a quote that runs to the end.
    addCase("q-quote with braces", qQuote, qQuoteCut, qQuoteCut,
        ended({ "select q'{it's; fine}' from dual", "select 2 from dual" }));

    const QString delimiters = "select q'[a';]' a, Q'(b';)' b, q'<c';>' c, q'!d';!' d, nq'#e';#' e from dual;";
    // Read as plain quotes, the apostrophes pair up differently: the semicolons after a', c' and
    // e' fall outside a quote and cut, while those after b' and d' fall inside one. The last
    // apostrophe stays open. Oracle matches [ ( < with their closing partners and ! # with
    // themselves, so it finds one statement.
    const Expected delimitersCut
        = open({ "select q'[a'", "]' a, Q'(b';)' b, q'<c'", ">' c, q'!d';!' d, nq'#e'", "#' e from dual;" });
    addCase(
        "q-quotes with every delimiter", delimiters, delimitersCut, delimitersCut, ended({ delimiters.chopped(1) }));

    addSame("N-quote", "select N'a;b', n'c;d' from dual; select 2;",
        ended({ "select N'a;b', n'c;d' from dual", "select 2" }));

    const QString trigger = "create trigger t after insert on a begin\n"
                            "  update b set v = case when new.x then 'a;b' else 'c' end;\n"
                            "  select raise(abort, 'x;y') where new.x < 0;\nend;\nselect 1;";
    const Expected triggerCut = ended({ "create trigger t after insert on a begin\n"
                                        "  update b set v = case when new.x then 'a;b' else 'c' end",
        "select raise(abort, 'x;y') where new.x < 0", "end", "select 1" });
    // The CASE closes with "end;" just as the trigger does, so SQLite must count the pairs. The
    // search text tells them apart by the line after it: the CASE's "end;" is followed by an
    // indented select, the trigger's by one at the start of its line.
    addCase("trigger holding CASE ... END and RAISE", trigger,
        ended({ trigger.left(trigger.indexOf("end;\nselect") + 3), "select 1" }), triggerCut, running({ trigger }));

    // The first text keeps its comment but not the line break before the terminator. The comment
    // after the last semicolon makes no statement of its own, so the ending remains a terminator.
    addSame("comment on a statement's last line", "select 1 -- one; no\n; select 2; -- the end; really\n",
        ended({ "select 1 -- one; no", "select 2" }));
    addSame("statement after a comment line", "-- heading; with a semicolon\nselect 1;", ended({ "select 1" }));

    // A CRLF inside a statement stays in its text as written, while those between statements are
    // dropped.
    const Expected crlf = ended({ "select 1", "select\r\n 2", "select 3" });
    addSame("CRLF line ends", "select 1;\r\n  select\r\n 2;\r\n\r\nselect 3;\r\n", crlf);
    const QString crlfBlock = "begin\r\n  null;\r\nend;\r\n/\r\nselect 1 from dual;\r\n";
    const Expected crlfBlockCut = ended({ "begin\r\n  null", "end", "/\r\nselect 1 from dual" });
    // Oracle has to recognise a '/' alone on its line although a '\r' follows it.
    addCase("CRLF line ends around '/'", crlfBlock, crlfBlockCut, crlfBlockCut,
        ended({ "begin\r\n  null;\r\nend;", "select 1 from dual" }));

    addSame("unterminated quote", "select 1; select 'abc; select 2;", open({ "select 1", "select 'abc; select 2;" }));
    addSame("unterminated last statement", "select 1; select 2\n", running({ "select 1", "select 2" }));
    addSame("empty statements", ";;select 1;;; ;select 2;", ended({ "select 1", "select 2" }));
    // Blanks, comments and a bare semicolon give no statement at all, and the script still counts
    // as complete.
    addSame("blank script", "  \n -- nothing\n /* here */ ;\n", ended({}));
    addSame("quoted names and doubled quotes", "select 'a''b;c', \"x\"\"y;\" from t; select 2;",
        ended({ "select 'a''b;c', \"x\"\"y;\" from t", "select 2" }));

    const QString escapes = "select E'it\\'s; here'; select 2;";
    const Expected escapesCut = open({ "select E'it\\'s", "here'; select 2;" });
    // PostgreSQL takes the backslash in an E string as escaping the apostrophe. For the others the
    // quote ends there, the semicolon cuts, and the apostrophe after "here" opens a quote that is
    // not closed.
    addCase("escape string", escapes, escapesCut, ended({ "select E'it\\'s; here'", "select 2" }), escapesCut);
    addSame(
        "unicode string", "select U&'d\\0061;x' as u; select 2;", ended({ "select U&'d\\0061;x' as u", "select 2" }));
    // A tag cannot begin with a digit, so $1 and $2 must not open a dollar-quoted body.
    addSame("parameters and casts", "select $1::text, $2 from t where a = $3; select 2;",
        ended({ "select $1::text, $2 from t where a = $3", "select 2" }));
    // A dollar directly after a letter continues the name. Taken as a tag, $b$ would open a body
    // with no end and swallow the second select.
    addSame(
        "dollar inside a name", "select a$b$, c$$ from t; select 2;", ended({ "select a$b$, c$$ from t", "select 2" }));

    const QString nested = "select 1 /* a /* b; */ c; */; select 2;";
    const Expected flatComments = ended({ "select 1 /* a /* b; */ c", "*/", "select 2" });
    addCase(
        "nested comments", nested, flatComments, ended({ "select 1 /* a /* b; */ c; */", "select 2" }), flatComments);

    const QString brackets = "select [a;b], `c;d` from t; select 2;";
    const Expected bracketsCut = ended({ "select [a", "b], `c", "d` from t", "select 2" });
    // Square brackets and backticks quote names for SQLite alone; elsewhere the semicolons inside
    // them cut.
    addCase("bracketed names", brackets, ended({ "select [a;b], `c;d` from t", "select 2" }), bracketsCut, bracketsCut);

    const QString remarks = "REM a note; not a statement\nremark another\nselect 1 from dual;\n";
    const Expected remarksCut = ended({ "REM a note", "not a statement\nremark another\nselect 1 from dual" });
    // Oracle's rules skip a line that starts with REM or remark whole, semicolon included, as
    // SQL*Plus does.
    addCase("REM lines", remarks, remarksCut, remarksCut, ended({ "select 1 from dual" }));

    // The open comment adds no statement, so the list ends in a properly terminated one. That the
    // script is incomplete shows in unclosedAt alone, which is why statements() looks at it too.
    addSame("unclosed comment", "select 1; /* open; select 2;", ended({ "select 1" }));
    const QString openBody = "select $x$ abc;";
    addCase(
        "unclosed dollar body", openBody, ended({ "select $x$ abc" }), open({ openBody }), ended({ "select $x$ abc" }));
}

void TestDbSplit::statements()
{
    QFETCH(QString, serverName);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QFETCH(int, lastEnding);

    const db::ScriptSplit result = split(serverName, script);
    QStringList texts;
    for (const db::ScriptStatement& s : result.statements)
        texts << s.text;
    // Comes before the loop because a mismatch returns from the test here, so a wrong number of
    // pieces is reported by its texts and not by some position.
    QCOMPARE(texts, expected);

    qsizetype previousEnd = 0;
    for (size_t i = 0; i < result.statements.size(); ++i) {
        const db::ScriptStatement& s = result.statements[i];
        QCOMPARE(script.mid(s.begin, s.end - s.begin), s.text);
        // previousEnd holds the end of the previous terminator, not of its text, so a piece may
        // not overlap a ';' or '/' already used. The end of the terminator equals the end of the
        // text where there is none.
        QVERIFY(s.begin >= previousEnd);
        QVERIFY(s.end <= s.terminatorEnd);
        previousEnd = s.terminatorEnd;
        const auto [line, column] = lineAndColumn(script, s.begin);
        QCOMPARE(s.line, line);
        QCOMPARE(s.column, column);
        const db::StatementEnd ending
            = i + 1 == result.statements.size() ? db::StatementEnd(lastEnding) : db::StatementEnd::Terminator;
        QCOMPARE(int(s.ending), int(ending));
        // An unclosed piece is left out, since it can't pass as one whole statement.
        if (serverName == kOracle && s.ending != db::StatementEnd::Unclosed) {
            // Oracle's backend takes each piece as the one statement it is, with nothing left to trim.
            QString sent;
            QVERIFY2(db::oracle::sqltext::singleStatement(s.text, sent).ok(), qPrintable(s.text));
            QCOMPARE(sent, s.text);
        }
    }
    // Checked in one direction: an unclosed last statement must have a position, but an unclosed
    // comment has a position without leaving such a statement.
    const bool leftOpen = !result.statements.empty() && result.statements.back().ending == db::StatementEnd::Unclosed;
    QVERIFY(!leftOpen || result.unclosedAt >= 0);
    // A script is complete when nothing is open and its last statement has a terminator, or when
    // it holds no statement. So "select 1; select 2" is not complete, while a script of comments
    // is.
    QCOMPARE(result.isComplete(),
        result.unclosedAt < 0 && (expected.isEmpty() || db::StatementEnd(lastEnding) == db::StatementEnd::Terminator));
}

void TestDbSplit::positionsOverCrlf_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<int>>("positions");  // line, column and the terminator's end of each

    const QString plain = "select 1;\r\n  select\r\n 2;\r\n\r\n\tselect 3;";
    for (const QString& server : { kSqlite, kPostgres, kOracle })
        QTest::addRow("%s", qPrintable(server)) << server << plain << QList<int> { 1, 1, 9, 2, 3, 24, 5, 2, 38 };
    // A lone '\r' must end a "--" comment as well as a line; otherwise the third select would
    // vanish into the comment.
    QTest::newRow("lone CR") << kPostgres << QString("select 1;\rselect\r 2; -- two\r /* three */ select 3;")
                             << QList<int> { 1, 1, 9, 2, 1, 20, 4, 14, 50 };
    // The block's terminator is the '/' at offset 23, not the semicolon after "end" at 19, so its
    // end is 24.
    QTest::newRow("oracle block") << kOracle << QString("begin\r\n  null;\r\nend;\r\n /\r\nselect 1 from dual;\r\n")
                                  << QList<int> { 1, 1, 24, 5, 1, 45 };
}

void TestDbSplit::positionsOverCrlf()
{
    QFETCH(QString, serverName);
    QFETCH(QString, script);
    QFETCH(QList<int>, positions);

    const db::ScriptSplit result = split(serverName, script);
    // Flattened to three numbers per statement, so a missing or extra statement shows up as a list
    // of another length.
    QList<int> found;
    for (const db::ScriptStatement& s : result.statements)
        found << s.line << s.column << int(s.terminatorEnd);
    QCOMPARE(found, positions);
}

void TestDbSplit::unclosedSaysWhere_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("sentence");

    // The offset counts from 0 and the sentence from 1: the quote is at 17, its line starts at 10,
    // and 17 - 10 + 1 gives column 8.
    QTest::newRow("quote") << kSqlite << QString("select 1;\nselect 'x;\n") << 17
                           << "the quote that begins at line 2, column 8 is not closed";
    QTest::newRow("comment") << kPostgres << QString("select 1;\r\n  /* a /* b */") << 13
                             << "the comment that begins at line 2, column 3 is not closed";
    QTest::newRow("body") << kPostgres << QString("do $x$ begin end $y$;") << 3
                          << "the dollar-quoted body that begins at line 1, column 4 is not closed";
    // The position is that of the apostrophe, not of the q before it. The ] alone doesn't close
    // the quote, because no apostrophe follows it.
    QTest::newRow("q-quote") << kOracle << QString("select q'[a] from dual") << 8
                             << "the quote that begins at line 1, column 9 is not closed";
    QTest::newRow("name") << kOracle << QString("select \"a from dual;") << 7
                          << "the quoted name that begins at line 1, column 8 is not closed";
}

void TestDbSplit::unclosedSaysWhere()
{
    QFETCH(QString, serverName);
    QFETCH(QString, script);
    QFETCH(int, at);
    QFETCH(QString, sentence);

    const db::ScriptSplit result = split(serverName, script);
    QCOMPARE(result.unclosedAt, qsizetype(at));
    QCOMPARE(result.unclosed, sentence);
    QVERIFY(!result.isComplete());
}

void TestDbSplit::statementAtCursor_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("marked");  // the script with '|' where the cursor is
    QTest::addColumn<QString>("expected");  // empty: none

    // Together the rows fix these rules: a cursor touching a statement's first character belongs
    // to that statement, even right after the previous terminator; otherwise the rest of the
    // terminator's line, comment included, belongs to the statement it ended; a later line that
    // the cursor reaches before a statement begins gives none, even if one follows on that line.
    const struct {
        const char* name;
        const char* marked;
        const char* expected;
    } both[] = {
        { "inside", "sel|ect 1; select 2;", "select 1" },
        { "at its first character", "select 1;\n|select 2;", "select 2" },
        { "before its terminator", "select 1|;", "select 1" },
        { "right after its terminator", "select 1;| select 2;", "select 1" },
        { "at the next one's start", "select 1;|select 2;", "select 2" },
        { "after its terminator on its line", "select 1;  | \nselect 2;", "select 1" },
        { "in a comment after it on its line", "select 1; -- one|\nselect 2;", "select 1" },
        { "on a blank line between", "select 1;\n|\nselect 2;", "" },
        { "on the next line's blanks", "select 1;\n  |  select 2;", "" },
        { "before the first", "|select 1;", "select 1" },
        { "in a statement of several lines", "select 1;\nselect\n  2|,\n  3;", "select\n  2,\n  3" },
        { "in an unterminated last one", "select 1;\nselect 2|", "select 2" },
        { "at the end after the last", "select 1;\nselect 2;|", "select 2" },
        { "in an empty script", "|", "" },
    };
    for (const auto& c : both) {
        for (const QString& server : { kSqlite, kPostgres, kOracle })
            QTest::addRow("%s: %s", c.name, qPrintable(server)) << server << QString(c.marked) << QString(c.expected);
    }
    // A semicolon inside the block is no terminator, so the cursor after it still gets the whole
    // block, with the semicolon after "end" that Oracle needs.
    QTest::newRow("inside a block at its own ';'")
        << kOracle << QString("begin\n  null;|\nend;\n/\nselect 1 from dual;") << "begin\n  null;\nend;";
    QTest::newRow("after a block's '/'") << kOracle << QString("begin\n  null;\nend;\n/ |\nselect 1 from dual;")
                                         << "begin\n  null;\nend;";
    QTest::newRow("inside a trigger") << kSqlite
                                      << QString("create trigger t after insert on a begin\n  select 1;|\nend;")
                                      << "create trigger t after insert on a begin\n  select 1;\nend";
    QTest::newRow("inside a dollar body")
        << kPostgres << QString("do $$ begin perform 1;| end $$;") << "do $$ begin perform 1; end $$";
}

void TestDbSplit::statementAtCursor()
{
    QFETCH(QString, serverName);
    QFETCH(QString, marked);
    QFETCH(QString, expected);

    // Taking the mark out leaves its index as the cursor's offset in the script: "sel|ect 1" gives
    // 3. The first '|' is taken as the mark, so no script here may hold one before it.
    const qsizetype offset = marked.indexOf(u'|');
    const QString script = QString(marked).remove(offset, 1);
    const db::ScriptSplit result = split(serverName, script);
    const qsizetype index = result.statementAt(script, offset);
    // A negative index means no statement. It is tested before the cast to size_t, and the null
    // string then equals the empty one in the table.
    QCOMPARE(index < 0 ? QString() : result.statements[size_t(index)].text, expected);
}

void TestDbSplit::piecesRunOnTheDatabase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QStringList>("rows");

    // The trigger writes one log row per insert. 'a;b' holds a semicolon and logs semi;colon, it's
    // logs itself, and the third insert builds "it's;x" from row 2, which logs semi;colon again.
    QTest::newRow("sqlite: a trigger, quotes and comments")
        << testdb::kSqlite
        << QString("create table t (id integer primary key, name text);\n"
                   "create table log (id integer primary key autoincrement, v text);\n"
                   "-- its body holds CASE ... END and RAISE, with semicolons in quotes; not the end\n"
                   "create trigger t_ins after insert on t begin\n"
                   "  insert into log (v) values (case when new.name like '%;%' then 'semi;colon' else new.name end);\n"
                   "  select raise(abort, 'no; negatives') where new.id < 0;\n"
                   "end;\n"
                   "insert into t values (1, 'a;b');  -- the first; of three\n"
                   "insert into \"t\" values (2, 'it''s') /* a comment; here */;\r\n"
                   "insert into [t] select 4, `name` || ';x' from t where id = 2;\n")
        << QString("select id, v from log order by id") << QStringList { "1|semi;colon", "2|it's", "3|semi;colon" };
    // The expected rows come from the bodies having survived whole: add_row(1, 'a') appends the
    // quoted semicolon to give "a;", twice(4) - 1 gives the 7, and ins(8) takes the CASE branch
    // 'p;'. The last call has no terminator and must run all the same.
    QTest::newRow("postgresql: bodies, escapes, parameters and casts")
        << testdb::kPostgres
        << QString("create table t (id int primary key, v text);\n"
                   "create function add_row(n int, s text) returns void as $body$\n"
                   "begin\n"
                   "  -- a $$ in a tagged body; and semicolons\n"
                   "  insert into t values (n, s || $$;$$);\n"
                   "end;\n"
                   "$body$ language plpgsql;\n"
                   "create function twice(int) returns int as 'select $1 * 2' language sql;\n"
                   "DO $$ BEGIN RAISE NOTICE 'x;y'; PERFORM add_row(1, 'a'); END $$;\n"
                   "insert into t values (2, format($$%1$s;$$, 'b'));\n"
                   "insert into t values (3, E'it\\'s; here'), (4, U&'d\\0061;'), (5, 'q''s;'::text);\n"
                   "/* nested /* comment; */ still; */\n"
                   "insert into t select $x$6$x$::int, $a$ $b$ ; $b$ $a$;\r\n"
                   "insert into t values (twice(4) - 1, $q$seven$q$);\n"
                   "create procedure ins(a int) language sql begin atomic\n"
                   "  insert into t values (a, case when a > 0 then 'p;' else 'n' end);\n"
                   "end;\n"
                   "call ins(8)")
        << QString("select id, v from t order by id")
        << QStringList { "1|a;", "2|b;", "3|it's; here", "4|da;", "5|q's;", "6| $b$ ; $b$ ", "7|seven", "8|p;" };
}

void TestDbSplit::piecesRunOnTheDatabase()
{
    QFETCH(QString, backend);
    QFETCH(QString, script);
    QFETCH(QString, check);
    QFETCH(QStringList, rows);

    VT_OPEN_DB(database, backend, QString());
    db::Connection& conn = database.conn();
    const db::ScriptSplit result = conn.splitScript(script);
    // Asks just that nothing is left open, not isComplete(), because the PostgreSQL script ends
    // without a semicolon on purpose.
    QVERIFY(result.unclosedAt < 0);
    // The connection refuses text holding a second statement, so each piece the database runs is
    // exactly one; what the statements leave shows that none was cut inside.
    for (const db::ScriptStatement& statement : result.statements) {
        const db::Error e = waiting::execute(conn, statement.text);
        QVERIFY2(e.ok(), qPrintable(e.message + QStringLiteral(" in ") + statement.text));
    }
    QVERIFY(waiting::commit(conn).ok());
    QCOMPARE(testdb::query(conn, check), rows);
}

QTEST_GUILESS_MAIN(TestDbSplit)
#include "test_db_split.moc"
