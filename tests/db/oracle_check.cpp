// Runs the Oracle backend's contract against a real database (not part of the test suite: CI has
// no Oracle). The database comes from VANTORIN_ORACLE_SERVER, VANTORIN_ORACLE_USER and
// VANTORIN_ORACLE_PASSWORD; the client library from the usual search. Prints one line per check
// and exits 1 when any failed. Creates, and drops at the end, tables VT_CHECK, VT_CHECK_GEN,
// VT_CHECK_TYPES, VT_CHECK_NLS, VT_CHECK_RT and VT_CHECK_NAT, the type VT_CHECK_T and the procedure
// VT_CHECK_BAD in the user's schema.
#include "common/grid_test.h"
#include "common/retrieve_waiting.h"
#include "common/waiting.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// Grows by one for each failed report and is read once, at the end of main. The check functions
// return nothing, so a result that never goes through report cannot change the exit code.
int failures = 0;

// Prints the detail for passed checks as well as failed ones, so callers hand over the value they
// measured and not just an error text.
void report(const char* check, bool ok, const QString& detail = {})
{
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", check, detail.isEmpty() ? "" : ": ", qPrintable(detail));
    // Output to a pipe or file is buffered. Flushing after each line keeps the results so far
    // visible if a later check hangs or crashes.
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// A failed statement is printed but not counted: the caller has to pass the result on to report.
// Statements that are expected to fail, such as dropping a table that may not exist, go to
// waiting::execute directly so that they print nothing.
bool run(db::Connection& conn, const QString& sql, const QVariantList& params = {}, qint64* rows = nullptr)
{
    const db::Error e = waiting::execute(conn, sql, params, rows);
    if (!e.ok())
        std::printf("     %s: %s\n", qPrintable(sql), qPrintable(e.message));
    return e.ok();
}

// Also used for the second sessions some checks open. They log on as the same user, so unqualified
// table names such as vt_check mean the same tables there.
bool logOn(db::Connection& conn)
{
    conn.setServerName(qEnvironmentVariable("VANTORIN_ORACLE_SERVER"));
    conn.setLogId(qEnvironmentVariable("VANTORIN_ORACLE_USER"));
    conn.setLogPass(qEnvironmentVariable("VANTORIN_ORACLE_PASSWORD"));
    return waiting::connect(conn).ok();
}

// The first column of the query's first row, as text ("" without a row).
QString firstValue(db::Connection& conn, const QString& sql)
{
    // A failed open, a failed fetch and an empty result all give the same empty string. Callers
    // that need to tell them apart must look at the connection's error.
    auto cursor = waiting::openCursor(conn, sql);
    if (!cursor || waiting::next(*cursor) != db::Cursor::Step::Row)
        return {};
    // The text is copied into a QString here because the cursor it is read from is destroyed on
    // return.
    return QString::fromUtf8(cursor->textValue(0).data(), qsizetype(cursor->textValue(0).size()));
}

// Every type of bind variable bound by name and read back as given: a quote in a value stays a value.
void checkBindsByName(db::Connection& conn)
{
    using T = db::BindType;
    // The text value holds a quote and a comment mark: pasted into the SQL it would change the
    // statement, while bound it must come back character for character.
    const std::vector<db::BindValue> values { { QStringLiteral("t"), T::Text, QStringLiteral("' or 1=1 --") },
        { QStringLiteral("n"), T::Number, QStringLiteral("12.5") },
        { QStringLiteral("d"), T::Date, QStringLiteral("2024-01-05") },
        { QStringLiteral("ts"), T::Timestamp, QStringLiteral("2024-01-05 10:30:00.250") },
        { QStringLiteral("z"), T::Null, QString() } };
    // The expressions make the server use each value as its type: adding 0 needs a number, the
    // date masks need a date and a timestamp, and FF3 prints three fraction digits, so .250
    // returns as .250. NVL turns the null into 'none', which shows that a null arrived.
    const QString sql = QStringLiteral("SELECT :t, TO_CHAR(:n + 0), TO_CHAR(:d, 'YYYY-MM-DD'), "
                                       "TO_CHAR(:ts, 'YYYY-MM-DD HH24:MI:SS.FF3'), NVL(:z, 'none') FROM dual");
    // The asynchronous call gets a context object and a callback, and forAnswer returns what the
    // callback was given, here the cursor and the error.
    auto [cursor, error] = waiting::forAnswer<std::unique_ptr<db::Cursor>, const db::Error&>(
        [&](QObject* context, auto answer) { (void)conn.openCursorAsync(context, sql, values, std::move(answer)); });
    // Stays empty when the open or the fetch fails, so the comparison with the five expected texts
    // fails too.
    QStringList read;
    if (cursor && waiting::next(*cursor) == db::Cursor::Step::Row)
        for (int i = 0; i < 5; ++i)
            read << QString::fromUtf8(cursor->textValue(i).data(), qsizetype(cursor->textValue(i).size()));
    const QStringList expected { "' or 1=1 --", "12.5", "2024-01-05", "2024-01-05 10:30:00.250", "none" };
    report("bind variables by name, every type read back", read == expected,
        error.ok() ? read.join(QLatin1String(" | ")) : error.message);
}

// EXPLAIN PLAN writes PLAN_TABLE. Whether it may inside a READ ONLY transaction is said here (the
// program runs it in a transaction of its own that it always rolls back); the program's Explain
// then leaves no transaction open.
void checkExplainPlan(db::Connection& conn)
{
    // SET TRANSACTION READ ONLY has to be the first statement of a transaction. The outcome is
    // only noted, never counted as a failure, because either answer is acceptable. The rollback
    // that follows ends this transaction before the program's own Explain is tried.
    const bool readOnly = run(conn, QStringLiteral("SET TRANSACTION READ ONLY"))
        && run(conn, QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = 'VT_RO' FOR SELECT * FROM vt_check"));
    (void)waiting::rollback(conn);
    std::printf("note EXPLAIN PLAN inside a read-only transaction: %s\n", readOnly ? "allowed" : "refused");
    auto [error, plan] = waiting::forAnswer<const db::Error&, const db::Plan&>([&](QObject* context, auto answer) {
        (void)conn.explainAsync(context,
            QStringLiteral("SELECT * FROM vt_check a JOIN vt_check b ON b.id = a.id WHERE a.id = :id"),
            { { QStringLiteral("id"), db::BindType::Number, QStringLiteral("5") } }, true, std::move(answer));
    });
    // A join takes at least three plan nodes: the join itself and an access to each of its two
    // sides. The transaction flag is tested after the answer, when the rollback must already be
    // done.
    report("explain plan of a join, rolled back", error.ok() && plan.nodes.size() >= 3 && !conn.inTransaction(),
        error.ok() ? plan.asText() : error.message);
}

// A session ended with a change neither saved nor rolled back: Oracle would commit it.
void checkDisconnectCommitsNothing(db::Connection& conn)
{
    db::Connection other;
    // The change must really have happened in the other session. Without this flag a failed logon
    // or update would leave the name untouched and look like a pass.
    const bool changed
        = logOn(other) && run(other, QStringLiteral("UPDATE vt_check SET name = 'uncommitted' WHERE id = 1"));
    (void)other.disconnect();
    // Read through the first connection, after the other has disconnected. A session sees only its
    // own changes and committed ones, so 'uncommitted' would show here only if the disconnect had
    // committed it. Row 1 was created with the name 'row 1'.
    const QString name = firstValue(conn, QStringLiteral("SELECT name FROM vt_check WHERE id = 1"));
    report("disconnect with a pending change commits nothing", changed && name != QStringLiteral("uncommitted"), name);
}

// A row inserted in a grid gets the key the database generates, through RETURNING ... INTO.
void checkGridInsertWithGeneratedKey(db::Connection& conn)
{
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_gen"), {});
    const bool made = run(conn,
        QStringLiteral("CREATE TABLE vt_check_gen (id NUMBER(10) GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "name VARCHAR2(40))"));
    // Gathers the texts of error boxes raised while the grid works, so that a failed save can be
    // explained in the report line.
    gridtest::ErrorBoxes boxes;
    // Left null when the table could not be created. The test of dw on the next line then skips
    // every use of the grid.
    std::unique_ptr<grid::DataWindow> dw(
        made ? gridtest::makeGrid(&conn, QStringLiteral("SELECT id, name FROM vt_check_gen")) : nullptr);
    // The table was just created, so a good retrieval brings exactly 0 rows.
    bool saved = dw && ui::retrieveWaiting(*dw) == 0;
    QString key;
    if (saved) {
        // The same row number serves to set the name and, after the save, to read the key. ID is
        // never set here, so any value found in it came from the save.
        const long row = dw->insertRow(0);
        saved = dw->setItem(row, QStringLiteral("NAME"), QStringLiteral("generated")) && ui::saveWaiting(*dw);
        key = dw->getItem(row, QStringLiteral("ID")).toString();
    }
    // The grid is not retrieved again before this, so equal keys mean the grid took over the very
    // value the database generated. An empty key is refused separately, since a missing row would
    // give an empty string on this side too.
    const QString stored = firstValue(conn, QStringLiteral("SELECT id FROM vt_check_gen WHERE name = 'generated'"));
    report("insert from the grid with a generated key", saved && !key.isEmpty() && key == stored,
        boxes.texts().join(QLatin1Char(' ')) + QStringLiteral(" key %1, stored %2").arg(key, stored));
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_gen"), {});
}

// Column numbers count from 0. The text is copied, so the result stays valid after the cursor
// moves on or is closed.
QString text(const db::Cursor& cursor, int column)
{
    return QString::fromUtf8(cursor.textValue(column).data(), qsizetype(cursor.textValue(column).size()));
}

// Types and values as Oracle keeps them: LOBs short and long, XMLType, an object column, a boolean
// into a NUMBER, a 30,000-byte VARCHAR2 where the database allows extended strings, and DDL, which
// commits by itself.
void checkTypesAndValues(db::Connection& conn)
{
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_types"), {});
    (void)waiting::execute(conn, QStringLiteral("DROP TYPE vt_check_t"), {});
    // If the type cannot be created, for instance because the user lacks the privilege, the table
    // is made without the object column, and the steps that concern it are left out. The drops
    // above go table first because a type still used by a table cannot be dropped.
    const bool typed = run(conn, QStringLiteral("CREATE TYPE vt_check_t AS OBJECT (n NUMBER)"));
    // The placeholder becomes the object column or nothing. As the table is read with SELECT *,
    // this order fixes the column numbers used below: id 0, c 1, b 2, x 3, flag 4 and o 5. The
    // object column comes last so that its absence moves none of the others.
    const bool made = run(conn,
                          QStringLiteral("CREATE TABLE vt_check_types (id NUMBER(10) PRIMARY KEY, c CLOB, b BLOB, "
                                         "x XMLTYPE, flag NUMBER(1)%1)")
                              .arg(typed ? QStringLiteral(", o vt_check_t") : QString()))
        && run(conn,
            QStringLiteral("INSERT INTO vt_check_types (id, c, b, x, flag) VALUES (1, 'short', HEXTORAW('0AFF'), "
                           "XMLTYPE('<a>1</a>'), 0)"))
        && run(conn,
            QStringLiteral("INSERT INTO vt_check_types (id, c, b, flag) VALUES (2, RPAD(TO_CLOB('a'), 40000, 'a'), "
                           "TO_BLOB(UTL_RAW.COPIES(HEXTORAW('AB'), 2000)), 0)"));
    // The order of the terms matters: the inserts must have opened a transaction, then CREATE
    // INDEX runs, and only then must the flag be clear. Without the first test, a flag that is
    // never set would pass.
    report("DDL leaves no transaction",
        made && conn.inTransaction()
            && run(conn,
                QStringLiteral("CREATE INDEX "
                               "vt_check_types_flag ON vt_check_types (flag)"))
            && !conn.inTransaction());
    if (typed)
        (void)run(conn, QStringLiteral("UPDATE vt_check_types SET o = vt_check_t(7) WHERE id = 1"));
    // SQL's RAW holds 2,000 bytes: the long BLOB grows in PL/SQL.
    (void)run(conn,
        QStringLiteral("DECLARE l BLOB; BEGIN SELECT b INTO l FROM vt_check_types WHERE id = 2 FOR UPDATE; "
                       "DBMS_LOB.APPEND(l, TO_BLOB(UTL_RAW.COPIES(HEXTORAW('AB'), 20000))); "
                       "DBMS_LOB.APPEND(l, TO_BLOB(UTL_RAW.COPIES(HEXTORAW('AB'), 20000))); END;"));
    (void)waiting::commit(conn);
    // Row 1 holds the short values. Row 2 holds a CLOB of 40,000 characters and a BLOB of 2,000 +
    // 20,000 + 20,000 = 42,000 bytes, both long enough to be cut.
    auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT * FROM vt_check_types ORDER BY id"));
    const bool first = cursor && waiting::next(*cursor) == db::Cursor::Step::Row;
    report("a table with LOB, XMLType and object columns retrieves", first, conn.lastError().message);
    if (first) {
        // Binary data reads as a backslash and x followed by lower-case hex digits, two per byte,
        // so the bytes 0A FF give 0aff after the prefix.
        report("short CLOB and BLOB whole",
            text(*cursor, 1) == QStringLiteral("short") && text(*cursor, 2) == QStringLiteral("\\x0aff"),
            text(*cursor, 1));
        report("XMLType as its text", text(*cursor, 3).contains(QStringLiteral("<a>1</a>")), text(*cursor, 3));
        // The name is looked for in capitals because Oracle stores names written without quotes in
        // upper case.
        if (typed)
            report("object column as a marker naming its type", text(*cursor, 5).contains(QStringLiteral("VT_CHECK_T")),
                text(*cursor, 5));
        const bool second = waiting::next(*cursor) == db::Cursor::Step::Row;
        // 32,006 is 32,000 characters of the value plus the 6 of the marker, its leading space
        // included.
        report("CLOB over 32 KB cut with the marker",
            second && text(*cursor, 1).size() == 32006 && text(*cursor, 1).endsWith(QStringLiteral(" [...]")),
            QString::number(text(*cursor, 1).size()));
        // 2 for the prefix, 64,000 for 32,000 bytes at two hex digits each, and 6 for the marker.
        report("BLOB over 32 KB cut with the marker",
            second && text(*cursor, 2).size() == 2 + 64000 + 6 && text(*cursor, 2).endsWith(QStringLiteral(" [...]")),
            QString::number(text(*cursor, 2).size()));
    }
    // An assignment opens the new cursor before it releases the old one. The reset closes the old
    // one first, so that the two are not open on the connection together.
    cursor.reset();
    cursor = waiting::openCursor(
        conn, QStringLiteral("SELECT id, CURSOR(SELECT 1 FROM dual) c FROM vt_check_types ORDER BY id"));
    const bool nested = cursor && waiting::next(*cursor) == db::Cursor::Step::Row;
    report("a cursor column as a marker", nested && text(*cursor, 1) == QStringLiteral("(CURSOR)"),
        nested ? text(*cursor, 1) : conn.lastError().message);
    cursor.reset();
    // The row was inserted with flag 0, so reading 1 shows that the update took effect and that
    // true was stored as 1. The change is then rolled back.
    report("boolean bound into a NUMBER",
        run(conn, QStringLiteral("UPDATE vt_check_types SET flag = :1 WHERE id = 1"), { true })
            && firstValue(conn, QStringLiteral("SELECT flag FROM vt_check_types WHERE id = 1")) == QStringLiteral("1"));
    (void)waiting::rollback(conn);

    // Reading v$parameter may need a privilege the user lacks. firstValue then returns an empty
    // string, and the check is skipped as if the setting were off.
    const bool extended = firstValue(conn,
                              QStringLiteral("SELECT value FROM v$parameter WHERE name = "
                                             "'max_string_size'"))
        == QStringLiteral("EXTENDED");
    if (extended && run(conn, QStringLiteral("ALTER TABLE vt_check_types ADD (v VARCHAR2(32767))"))) {
        const bool stored
            = run(conn, QStringLiteral("UPDATE vt_check_types SET v = RPAD('v', 30000, 'v') WHERE id = 1"));
        // The value is all ASCII, so its 30,000 characters are also 30,000 bytes, far over the
        // usual 4,000-byte limit of a VARCHAR2 column.
        report("30,000-byte VARCHAR2 whole",
            stored && firstValue(conn, QStringLiteral("SELECT v FROM vt_check_types WHERE id = 1")).size() == 30000);
        (void)waiting::rollback(conn);
    } else {
        // Also reached when the setting is on but the ALTER TABLE failed. A skip is printed
        // without being counted as a failure.
        std::printf("skip 30,000-byte VARCHAR2: the database does not allow extended strings\n");
    }
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_types"), {});
    (void)waiting::execute(conn, QStringLiteral("DROP TYPE vt_check_t"), {});
}

// Values bound and read whatever formats the user's session sets, a fraction of seconds into a
// DATE, and national text the database character set cannot hold.
void checkSessionFormatsAndNationalText(db::Connection& conn)
{
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_nls"), {});
    const bool made = run(conn,
        QStringLiteral("CREATE TABLE vt_check_nls (id NUMBER(10) PRIMARY KEY, amount NUMBER(10,2), born DATE, "
                       "stamp TIMESTAMP(6), nname NVARCHAR2(40))"));
    // With the comma as decimal mark and a DATE format other than ISO, a text such as 1600.5 or
    // 2024-01-05T10:30:00 would be refused or misread if its conversion relied on the session's
    // settings.
    const bool altered = made
        && run(conn, QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.' NLS_DATE_FORMAT = 'DD-MON-RR'"));
    // The last character lies outside the Basic Multilingual Plane and takes two UTF-16 units, so
    // this also covers surrogate pairs.
    const QString nationalText = QStringLiteral("\u03a9\u4e2d\U0001F600");
    const bool stored = altered
        && run(conn, QStringLiteral("INSERT INTO vt_check_nls VALUES (:1, :2, :3, :4, :5)"),
            { 1, QStringLiteral("1600.5"), QStringLiteral("2024-01-05T10:30:00.25"),
                QStringLiteral("2024-01-05T10:30:00.123456"), nationalText })
        && waiting::commit(conn).ok();
    report("values bound after the user's ALTER SESSION, a fraction into a DATE", stored, conn.lastError().message);
    auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT amount, born, stamp, nname FROM vt_check_nls"));
    const bool row = cursor && waiting::next(*cursor) == db::Cursor::Step::Row;
    // A DATE keeps whole seconds, so 10:30:00.25 must come back as 10:30:00, while TIMESTAMP(6)
    // keeps all six digits of .123456. The amount must show a point although the session writes a
    // comma.
    report("numbers and dates read after the user's ALTER SESSION",
        row && text(*cursor, 0) == QStringLiteral("1600.5") && text(*cursor, 1) == QStringLiteral("2024-01-05T10:30:00")
            && text(*cursor, 2) == QStringLiteral("2024-01-05T10:30:00.123456"),
        row ? text(*cursor, 0) + QLatin1Char(' ') + text(*cursor, 1) + QLatin1Char(' ') + text(*cursor, 2) : QString());
    report("NVARCHAR2 keeps characters outside the database character set", row && text(*cursor, 3) == nationalText,
        row ? text(*cursor, 3) : QString());
    cursor.reset();
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_nls"), {});
}

// A grid over table whose row 1 takes edits (column=value, ';' between) in a first save, then a
// note in a second: both save, and the table holds the second note.
bool savedTwice(db::Connection& conn, const QString& table, const QString& first, QString& why)
{
    gridtest::ErrorBoxes boxes;
    std::unique_ptr<grid::DataWindow> dw(gridtest::makeGrid(&conn, QStringLiteral("SELECT * FROM ") + table));
    // The retrieval returns the number of rows, and the caller's table must hold exactly one,
    // since the edits below go to row 1.
    if (!dw || ui::retrieveWaiting(*dw) != 1) {
        why = QStringLiteral("no row retrieved");
        return false;
    }
    // For example, V=1.50 sets column V to 1.50. Only the first equals sign separates, so a value
    // may contain another one, but not a semicolon. An empty string gives no pieces, and the loop
    // sets nothing.
    for (const QString& edit : first.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        (void)dw->setItem(1, edit.section(QLatin1Char('='), 0, 0), edit.section(QLatin1Char('='), 1));
    const bool once = ui::saveWaiting(*dw);
    const bool noted = dw->setItem(1, QStringLiteral("NOTE"), QStringLiteral("second"));
    // There is no new retrieval between the saves, so the second one works from what the grid
    // holds after the first. It is attempted only if the first save and the edit of the note
    // succeeded.
    const bool twice = once && noted && ui::saveWaiting(*dw);
    // Filled on success as well, and then empty unless a box appeared.
    why = boxes.texts().join(QLatin1Char(' '));
    // Asks the database and not the grid, so a save that reports success without writing the note
    // is still caught. The table has a single row, so no condition is needed.
    return twice && firstValue(conn, QStringLiteral("SELECT note FROM ") + table) == QStringLiteral("second");
}

// A grid's save, then a second save of the same row, for a column of each type whose text Oracle
// writes otherwise than a retrieval shows it (a NUMBER's leading zero, a timestamp's zero fraction,
// a zone, a binary float's exponent, a CHAR's padding), and a table keyed by a timestamp with a zone.
void checkGridSaveRoundTrips(db::Connection& conn)
{
    // Type and value are put into the SQL as text, because a column type cannot be a bind variable
    // and the values are literals of many types.
    struct Case {
        const char* name;
        const char* type;
        const char* value;  // SQL literal
        const char* first;  // the first save's edits besides the note
    };
    // The cases with an edit are those where the typed text differs from what the column then
    // holds: 1.50 reads back as 1.5, the .5 second is dropped by a DATE, and cd in a CHAR(10) is
    // padded with 8 spaces. The second save must cope with that difference.
    const Case cases[] = {
        { "NUMBER 0.5", "NUMBER", "0.5", "" },
        { "NUMBER -0.25", "NUMBER", "-0.25", "" },
        { "NUMBER(5,2) typed 1.50", "NUMBER(5,2)", "2", "V=1.50" },
        { "BINARY_DOUBLE", "BINARY_DOUBLE", "1.5d", "" },
        { "BINARY_FLOAT", "BINARY_FLOAT", "1.1f", "" },
        { "DATE typed with a fraction", "DATE", "DATE '2024-01-05'", "V=2024-01-06T11:00:00.5" },
        { "TIMESTAMP on a whole second", "TIMESTAMP", "TIMESTAMP '2024-01-05 10:30:00'", "" },
        { "TIMESTAMP(0)", "TIMESTAMP(0)", "TIMESTAMP '2024-01-05 10:30:00'", "" },
        { "TIMESTAMP WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE", "TIMESTAMP '2024-01-05 10:30:00.123456 +02:00'", "" },
        { "TIMESTAMP WITH LOCAL TIME ZONE", "TIMESTAMP WITH LOCAL TIME ZONE", "TIMESTAMP '2024-01-05 10:30:00.123456'",
            "" },
        { "CHAR(10)", "CHAR(10)", "'ab'", "" },
        { "CHAR(10) typed short", "CHAR(10)", "'ab'", "V=cd" },
        { "INTERVAL DAY TO SECOND", "INTERVAL DAY TO SECOND", "INTERVAL '3 04:05:06.5' DAY TO SECOND", "" },
        { "INTERVAL YEAR TO MONTH", "INTERVAL YEAR TO MONTH", "INTERVAL '1-2' YEAR TO MONTH", "" },
        { "RAW", "RAW(4)", "HEXTORAW('0A0B')", "" },
    };
    // The table is dropped and created anew for every case because the type of v changes. A failed
    // case therefore leaves nothing behind for the next.
    for (const Case& c : cases) {
        (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_rt"), {});
        const bool made = run(conn,
                              QStringLiteral("CREATE TABLE vt_check_rt (id NUMBER(10) PRIMARY KEY, v %1, note "
                                             "VARCHAR2(20))")
                                  .arg(QLatin1String(c.type)))
            && run(conn, QStringLiteral("INSERT INTO vt_check_rt VALUES (1, %1, 'n0')").arg(QLatin1String(c.value)))
            && waiting::commit(conn).ok();
        QString why;
        // If the table could not be made, the grid is not tried and the reason stays empty; run
        // has already printed the statement that failed.
        const bool ok = made && savedTwice(conn, QStringLiteral("vt_check_rt"), QString::fromLatin1(c.first), why);
        report(qPrintable(QStringLiteral("grid saves a row twice: %1").arg(QLatin1String(c.name))), ok, why);
    }
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_rt"), {});
    // Here the timestamp with its zone is the only key, so the grid has to find the row again by a
    // value with microseconds and an offset.
    const bool keyed = run(conn,
                           QStringLiteral("CREATE TABLE vt_check_rt (at TIMESTAMP WITH TIME ZONE PRIMARY KEY, note "
                                          "VARCHAR2(20))"))
        && run(conn,
            QStringLiteral("INSERT INTO vt_check_rt VALUES (TIMESTAMP '2024-01-05 10:30:00.123456 +02:00', "
                           "'n0')"))
        && waiting::commit(conn).ok();
    QString why;
    report("grid saves a row keyed by a TIMESTAMP WITH TIME ZONE twice",
        keyed && savedTwice(conn, QStringLiteral("vt_check_rt"), QString(), why), why);
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_rt"), {});
}

// Oracle commits before and after DDL, and a COMMIT sent as a statement ends the transaction: the
// flag follows, and another session sees the change.
void checkTransactionFlagAfterDdlAndCommit(db::Connection& conn)
{
    // A second session sees only what is committed, which makes it the witness that the updates
    // below really were, apart from what the first connection's flag says.
    db::Connection other;
    const bool otherOn = logOn(other);
    // The flag is tested between the two statements: it must be set by the UPDATE, so that finding
    // it clear afterwards can only come from the ALTER TABLE.
    const bool altered = run(conn, QStringLiteral("UPDATE vt_check SET name = 'before alter' WHERE id = 1"))
        && conn.inTransaction() && run(conn, QStringLiteral("ALTER TABLE vt_check ADD (note VARCHAR2(10))"));
    report("UPDATE; ALTER TABLE leaves no transaction, the update committed",
        altered && !conn.inTransaction() && otherOn
            && firstValue(other, QStringLiteral("SELECT name FROM vt_check WHERE id = 1"))
                == QStringLiteral("before alter"));
    (void)run(conn, QStringLiteral("ALTER TABLE vt_check DROP COLUMN note"));
    // COMMIT goes through run as ordinary SQL, not through waiting::commit, so the connection has
    // to notice by itself that the transaction ended. Row 2 is used because row 1 was changed
    // above.
    const bool committed = run(conn, QStringLiteral("UPDATE vt_check SET name = 'by statement' WHERE id = 2"))
        && conn.inTransaction() && run(conn, QStringLiteral("COMMIT"));
    report("UPDATE; COMMIT leaves no transaction, the update committed",
        committed && !conn.inTransaction() && otherOn
            && firstValue(other, QStringLiteral("SELECT name FROM vt_check WHERE id = 2"))
                == QStringLiteral("by statement"));
    // Going back to the savepoint undoes the update of row 3 but does not end the transaction, so
    // the flag must stay set until the full rollback below.
    const bool kept = run(conn, QStringLiteral("SAVEPOINT vt_check_point"))
        && run(conn, QStringLiteral("UPDATE vt_check SET name = 'undone' WHERE id = 3"))
        && run(conn, QStringLiteral("ROLLBACK TO SAVEPOINT vt_check_point"));
    report("ROLLBACK TO SAVEPOINT keeps the transaction", kept && conn.inTransaction());
    (void)waiting::rollback(conn);
}

// DBMS_OUTPUT, once enabled, is read with GET_LINES after the block that put the lines; a procedure
// created with compilation errors answers ORA-24344, its errors read from USER_ERRORS at their lines.
void checkServerOutputAndCompileErrors(db::Connection& conn)
{
    std::vector<db::ServerMessage> said;
    const bool enabled = waiting::setServerOutput(conn, true).ok();
    const bool ran = enabled
        && waiting::executeHearing(conn,
            QStringLiteral("BEGIN DBMS_OUTPUT.PUT_LINE('vt one'); DBMS_OUTPUT.PUT_LINE(NULL); "
                           "DBMS_OUTPUT.PUT_LINE('vt three'); END;"),
            said)
               .ok();
    QStringList lines;
    for (const db::ServerMessage& m : said)
        lines << m.severity + QLatin1Char(' ') + m.text;
    // Every line is compared as severity, a space and the text. PUT_LINE(NULL) therefore has to
    // arrive as an empty line of its own, the word OUTPUT and a space, and not be dropped.
    report("DBMS_OUTPUT lines after a block",
        ran && lines == QStringList { "OUTPUT vt one", "OUTPUT ", "OUTPUT vt three" },
        lines.join(QStringLiteral(" | ")));

    // Emptied so that the first message looked at below belongs to the CREATE and not to the block
    // before it.
    said.clear();
    // The line breaks are part of the check: the undeclared name vt_no_such stands on the third
    // line of the statement, and the error must be reported there. Oracle keeps the invalid
    // procedure despite the errors, so it has to be dropped afterwards.
    const db::Error created = waiting::executeHearing(
        conn, QStringLiteral("CREATE OR REPLACE PROCEDURE vt_check_bad IS\nBEGIN\n  vt_no_such := 1;\nEND;"), said);
    // The test for an empty list comes first because front() on an empty vector is undefined.
    const bool listed = !said.empty() && said.front().severity == QLatin1String("ERROR") && said.front().line == 3
        && said.front().text.startsWith(QLatin1String("PLS-"));
    // Oracle error numbers appear here as negative codes, so ORA-24344 is -24344.
    report("CREATE with compilation errors: ORA-24344 and USER_ERRORS at the statement's lines",
        created.code == -24344 && listed,
        created.message
            + (said.empty() ? QString()
                            : QStringLiteral(" | %1:%2 %3")
                                  .arg(said.front().line)
                                  .arg(said.front().column)
                                  .arg(said.front().text)));
    (void)run(conn, QStringLiteral("DROP PROCEDURE vt_check_bad"));
    (void)waiting::setServerOutput(conn, false);
}

// NCHAR (blank-padded to its length) and NCLOB, short and long, read whole, characters beyond
// ASCII included.
void checkNationalTypesReadWhole(db::Connection& conn)
{
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_nat"), {});
    // Four characters, two of them beyond ASCII. NCHAR(10) pads them with 6 spaces to reach its
    // length, which gives the padded text compared below.
    const QString shortText = QStringLiteral("\u03a9\u4e2dab");
    const bool made
        = run(conn, QStringLiteral("CREATE TABLE vt_check_nat (id NUMBER(10) PRIMARY KEY, nc NCHAR(10), nl NCLOB)"))
        && run(conn, QStringLiteral("INSERT INTO vt_check_nat VALUES (1, :1, :2)"), { shortText, shortText })
        && run(conn,
            QStringLiteral("INSERT INTO vt_check_nat VALUES (2, NULL, RPAD(TO_NCLOB(UNISTR('\\03A9')), 10000, "
                           "UNISTR('\\4E2D')))"))
        && waiting::commit(conn).ok();
    auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT nc, nl FROM vt_check_nat ORDER BY id"));
    const bool first = made && cursor && waiting::next(*cursor) == db::Cursor::Step::Row;
    const QString padded = shortText + QString(6, QLatin1Char(' '));
    report("NCHAR read whole, padded to its length", first && text(*cursor, 0) == padded,
        first ? text(*cursor, 0) : conn.lastError().message);
    report("short NCLOB read whole", first && text(*cursor, 1) == shortText, first ? text(*cursor, 1) : QString());
    const bool second = first && waiting::next(*cursor) == db::Cursor::Step::Row;
    const QString longText = second ? text(*cursor, 1) : QString();
    // Both characters take one UTF-16 unit each, so size() counts characters. RPAD keeps the first
    // character and fills the other 9,999 places with the second, so testing both ends shows that
    // neither was lost.
    report("10,000-character NCLOB read whole",
        longText.size() == 10000 && longText.startsWith(QChar(0x03a9)) && longText.endsWith(QChar(0x4e2d)),
        QString::number(longText.size()));
    cursor.reset();
    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check_nat"), {});
}

// Stop when nothing runs does nothing; Stop twice during one query breaks it once, and the session
// serves the next statement either way.
void checkStopTwiceAndStopIdle(db::Connection& conn)
{
    // A stop sent while idle must not be kept and then break the next statement, which is why a
    // query follows at once.
    conn.cancel();
    auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT id FROM vt_check WHERE id = 1"));
    report("stop when nothing runs changes nothing", cursor && waiting::next(*cursor) == db::Cursor::Step::Row,
        conn.lastError().message);
    cursor.reset();
    // The timers fire only while events are processed, so they are set before the query and come
    // due while the program waits for it. They hold the connection by reference, which is valid
    // because main owns it beyond the wait.
    QTimer::singleShot(500, [&conn] { conn.cancel(); });
    QTimer::singleShot(600, [&conn] { conn.cancel(); });
    cursor = waiting::openCursor(conn, QStringLiteral("SELECT COUNT(*) FROM vt_check a, vt_check b, vt_check c"));
    report("stop twice breaks the query once", !cursor && conn.sqlCode() == -1013, conn.lastError().message);
    cursor = waiting::openCursor(conn, QStringLiteral("SELECT id FROM vt_check WHERE id = 1"));
    report("session works after stopping twice", cursor && waiting::next(*cursor) == db::Cursor::Step::Row,
        conn.lastError().message);
    cursor.reset();
    report("stopping leaves no transaction", !conn.inTransaction());
}
}  // namespace

// Builds vt_check first, since many later checks use it and some rely on its 100,000 rows. Changes
// to it are therefore rolled back or touch only a few named rows, and it is dropped last.
int main(int argc, char** argv)
{
    // The grid is a widget; no display is needed to run it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform variable is set, because Qt reads it when the application object
    // is constructed, and before any widget or timer exists.
    QApplication app(argc, argv);
    db::Connection conn;
    report("connect", logOn(conn), conn.lastError().message);
    // Nothing below can work without a session, so the run ends here with the failing exit code.
    if (!conn.isConnected())
        return 1;

    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check"), {});
    // CONNECT BY turns the single row of dual into 100,000. Row 3, for instance, is 'row 3' with
    // the amount 3/7, rounded by the column to 0.4285714286, and the date 2024-01-01 03:00, as
    // level / 24 adds hours.
    const bool made = run(conn,
                          QStringLiteral("CREATE TABLE vt_check (id NUMBER(10) PRIMARY KEY, name VARCHAR2(40), "
                                         "amount NUMBER(38,10), born DATE)"))
        && run(conn,
            QStringLiteral("INSERT INTO vt_check SELECT level, 'row ' || level, level / 7, DATE '2024-01-01' "
                           "+ level / 24 FROM dual CONNECT BY level <= 100000"));
    report("create 100k rows", made && waiting::commit(conn).ok(), conn.lastError().message);

    db::ResultDescription d;
    // The semicolon at the end is deliberate: one trailing semicolon must be accepted, while a
    // second statement after it is refused further below.
    const db::Error described
        = waiting::describe(conn, QStringLiteral("SELECT id, name, amount, born FROM vt_check;"), d);
    // Names are expected in capitals, as Oracle stores them. NUMBER(10) has no decimals and must
    // count as an integer, and an Oracle DATE carries a time of day, hence DateTime.
    report("describe",
        described.ok() && d.columns.size() == 4 && d.updateTable == QStringLiteral("VT_CHECK")
            && d.keyColumns == QStringList { QStringLiteral("ID") } && d.columns[0].type == db::ColumnType::Integer
            && d.columns[3].type == db::ColumnType::DateTime,
        described.message);
    report("describe refuses a second statement",
        !waiting::describe(conn, QStringLiteral("SELECT 1 FROM dual; DELETE FROM vt_check"), d).ok());

    auto cursor = waiting::openCursor(conn, QStringLiteral("SELECT id, name, amount, born FROM vt_check ORDER BY id"));
    qint64 count = 0;
    QString amount;
    while (cursor && waiting::next(*cursor) == db::Cursor::Step::Row) {
        // The rows come in order of id, so the third one fetched is id 3, whose amount is known.
        if (++count == 3)
            amount = QString::fromUtf8(cursor->textValue(2).data(), qsizetype(cursor->textValue(2).size()));
    }
    // The loop ends in the same way at the last row and on an error, so only the exact count shows
    // that the retrieval was complete.
    report("fetch 100k rows", count == 100000, QStringLiteral("%1 rows").arg(count));
    // All ten decimals and the leading zero must be there: a detour through a rounded
    // floating-point text would change them.
    report("NUMBER kept exact", amount == QStringLiteral("0.4285714286"), amount);
    report("retrieval leaves no transaction", !conn.inTransaction());

    // Stop while a slow query runs: the query is broken off on the server.
    QTimer::singleShot(500, [&conn] { conn.cancel(); });
    // Joining the table to itself twice without a condition gives 100,000 cubed, or 10 to the
    // 15th, combinations. The query cannot finish before the stop half a second later.
    cursor = waiting::openCursor(conn, QStringLiteral("SELECT COUNT(*) FROM vt_check a, vt_check b, vt_check c"));
    // A broken query gives no cursor, and -1013 stands for ORA-01013, the error Oracle raises when
    // the user cancels an operation.
    report("stop breaks a running query", !cursor && conn.sqlCode() == -1013, conn.lastError().message);
    cursor = waiting::openCursor(conn, QStringLiteral("SELECT id FROM vt_check WHERE id = 1"));
    report("session works after stop", cursor && waiting::next(*cursor) == db::Cursor::Step::Row);
    cursor.reset();

    // A cursor is for reading only: given an UPDATE it must come back null and leave no
    // transaction open.
    report("read-only retrieval refuses a change",
        !waiting::openCursor(conn, QStringLiteral("UPDATE vt_check SET name = 'x'")) && !conn.inTransaction());

    qint64 rows = 0;
    // Exactly one row must be changed before the commit is tried. The date is bound as ISO text
    // and has to be stored with its time of day, which the query below reads back.
    const bool saved = run(conn, QStringLiteral("UPDATE vt_check SET name = :1, born = :2 WHERE id = :3"),
                           { QStringLiteral("edited"), QStringLiteral("2024-02-03T04:05:06"), 5 }, &rows)
        && rows == 1 && waiting::commit(conn).ok();
    cursor = waiting::openCursor(conn, QStringLiteral("SELECT name, born FROM vt_check WHERE id = 5"));
    const bool readBack = cursor && waiting::next(*cursor) == db::Cursor::Step::Row && cursor->textValue(0) == "edited"
        && cursor->textValue(1) == "2024-02-03T04:05:06";
    cursor.reset();
    report("save an edit", saved && readBack);

    // Set to a value no statement reports, so that the 0 expected below must have been written by
    // this UPDATE.
    rows = -1;
    // Row 5 is now named 'edited', so the condition on the old name matches nothing. The statement
    // succeeds with 0 rows: a conflict shows in the row count and not as an error.
    const bool conflict = run(conn, QStringLiteral("UPDATE vt_check SET name = :1 WHERE id = :2 AND name = :3"),
                              { QStringLiteral("again"), 5, QStringLiteral("not what it holds") }, &rows)
        && rows == 0;
    // Sent without run because the failure is wanted and should not be printed as a problem. The
    // id 5 already exists, so the primary key refuses it with ORA-00001, code -1.
    const db::Error duplicate = waiting::execute(conn, QStringLiteral("INSERT INTO vt_check (id) VALUES (:1)"), { 5 });
    report("conflict: changed row touches nothing, duplicate key gives ORA-00001",
        conflict && duplicate.code == -1 && duplicate.message.startsWith(QStringLiteral("ORA-00001")),
        duplicate.message);

    // The flag must be set after the DELETE and clear after the rollback. The count then has to be
    // 100,000 again, with the ten deleted rows back.
    const bool changed = run(conn, QStringLiteral("DELETE FROM vt_check WHERE id <= 10")) && conn.inTransaction();
    const bool rolledBack = waiting::rollback(conn).ok() && !conn.inTransaction();
    cursor = waiting::openCursor(conn, QStringLiteral("SELECT COUNT(*) FROM vt_check"));
    const bool allThere = cursor && waiting::next(*cursor) == db::Cursor::Step::Row && cursor->intValue(0) == 100000;
    cursor.reset();
    report("roll back", changed && rolledBack && allThere);

    // The checks that create tables of their own drop them beforehand as well as afterwards, so
    // remains of an interrupted run do not get in the way.
    checkDisconnectCommitsNothing(conn);
    checkGridInsertWithGeneratedKey(conn);
    checkTypesAndValues(conn);
    checkSessionFormatsAndNationalText(conn);
    checkGridSaveRoundTrips(conn);
    checkTransactionFlagAfterDdlAndCommit(conn);
    checkNationalTypesReadWhole(conn);
    checkStopTwiceAndStopIdle(conn);
    checkBindsByName(conn);
    checkExplainPlan(conn);
    checkServerOutputAndCompileErrors(conn);

    (void)waiting::execute(conn, QStringLiteral("DROP TABLE vt_check"), {});
    // Any number of failures becomes 1. Returning the count itself could look like success where
    // the system keeps only the low 8 bits, as 256 would then read as 0.
    return failures ? 1 : 0;
}
