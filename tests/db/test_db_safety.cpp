// What the database itself guarantees, on both backends: one statement per call, describing never
// runs anything, retrievals change neither data nor the session, and bound values travel intact;
// and on SQLite, features a statement could turn against the program stay off.
#include "common/test_database.h"

#include <QDeadlineTimer>
#include <QtTest>

namespace {
const QString kTable = QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(40));"
                                      "INSERT INTO t VALUES (1, 'one');"
                                      "INSERT INTO t VALUES (2, 'two');");
// The form in which testdb::query returns kTable's rows: one string for each row, with the columns
// joined by a bar. Tests compare against it to show that nothing changed.
const QStringList kRows { QStringLiteral("1|one"), QStringLiteral("2|two") };

// Reads on the connection under test, so a change it made but did not commit would show too. The
// ORDER BY makes the result comparable with kRows, as SQL promises no order without it.
QStringList contents(db::Connection& conn)
{
    return testdb::query(conn, QStringLiteral("SELECT id, v FROM t ORDER BY id"));
}
}  // namespace

// QtTest calls a slot once for each row its _data partner adds, and each call opens its own
// database through VT_OPEN_DB. Changes made for one row therefore do not need undoing for the
// next.
class TestDbSafety : public QObject {
    Q_OBJECT

private slots:
    void secondStatementRefused_data();
    void secondStatementRefused();
    void trailingSemicolonAndCommentAccepted_data();
    void trailingSemicolonAndCommentAccepted();
    void describeRunsNothing_data();
    void describeRunsNothing();
    void describeDoesNotWaitForTheStatement();
    void retrievalCannotChangeData_data();
    void retrievalCannotChangeData();
    void retrievalInsideWriteTransaction_data();
    void retrievalInsideWriteTransaction();
    void boundValuesRoundTrip_data();
    void boundValuesRoundTrip();
    void sqliteRiskyFeaturesOff_data();
    void sqliteRiskyFeaturesOff();
    void retrievalLeavesSessionAsFound_data();
    void retrievalLeavesSessionAsFound();
    void queryPragmasWithArgumentRun_data();
    void queryPragmasWithArgumentRun();
};

// Two backends, three operations and three texts give 18 rows. The values must be streamed in the
// order in which the columns were added, backend first.
void TestDbSafety::secondStatementRefused_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("sql");
    // In each text the second statement would change the rows of t, so running it would show in
    // contents(). The last one has a comment between the two statements.
    const QStringList texts { QStringLiteral("SELECT * FROM t; DELETE FROM t"),
        QStringLiteral("INSERT INTO t VALUES (9, 'nine'); DELETE FROM t"),
        QStringLiteral("SELECT 1; /* and then */ UPDATE t SET v = 'x'") };
    for (const char* backend : { "sqlite", "postgresql" }) {
        for (const char* operation : { "describe", "openCursor", "execute" }) {
            for (int i = 0; i < texts.size(); ++i) {
                QTest::addRow("%s %s %d", backend, operation, i + 1)
                    << QString::fromLatin1(backend) << QString::fromLatin1(operation) << texts.at(i);
            }
        }
    }
}

// Takes the same text through each way of handing SQL to the connection. Every branch leaves its
// failure in error, so the checks at the end are shared.
void TestDbSafety::secondStatementRefused()
{
    QFETCH(QString, backend);
    QFETCH(QString, operation);
    QFETCH(QString, sql);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();

    db::Error error;
    if (operation == QLatin1String("describe")) {
        db::ResultDescription description;
        error = waiting::describe(conn, sql, description);
        // The connection must report the same code as the returned error, for callers that look
        // only at sqlCode().
        QCOMPARE(conn.sqlCode(), error.code);
    } else if (operation == QLatin1String("openCursor")) {
        std::unique_ptr<db::Cursor> cursor = waiting::openCursor(conn, sql);
        error = conn.lastError();
        // The refusal may come when the cursor is opened or only at its first step. If there is a
        // cursor, its own error replaces the one read from the connection.
        if (cursor) {
            QCOMPARE(waiting::next(*cursor), db::Cursor::Step::Failed);
            error = cursor->error();
        }
    } else {
        error = waiting::execute(conn, sql, {});
        QCOMPARE(conn.sqlCode(), error.code);
        // A successful change opens a transaction. A refused one must not, or the caller would be
        // left with one it does not know of.
        QVERIFY(!conn.inTransaction());
    }
    QVERIFY(!error.ok());
    QVERIFY(error.code < 0);
    // The wording depends on the backend, so either word will do. The check tells this refusal
    // from an unrelated failure such as a lost connection.
    QVERIFY2(error.message.contains(QLatin1String("statement")) || error.message.contains(QLatin1String("command")),
        qPrintable(error.message));
    QCOMPARE(contents(conn), kRows);
}

void TestDbSafety::trailingSemicolonAndCommentAccepted_data() { testdb::addBackendRows(QStringLiteral("semicolon")); }

// The counterpart of secondStatementRefused: text after the semicolon is fine as long as it holds
// no further statement. Both comment styles are tried, one on a read and one on a change.
void TestDbSafety::trailingSemicolonAndCommentAccepted()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    QCOMPARE(testdb::query(test.conn(), QStringLiteral("SELECT id, v FROM t ORDER BY id; -- all rows\n")), kRows);
    QVERIFY(waiting::execute(test.conn(), QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1; /* done */"), {}).ok());
    // Ends the transaction that the UPDATE opened, and checks that a rollback reports success.
    QCOMPARE(waiting::rollback(test.conn()).code, 0L);
}

// The query column tells whether the statement returns rows. A change with RETURNING does, so it
// can be described, but describing must not carry it out.
void TestDbSafety::describeRunsNothing_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("query");
    for (const char* backend : { "sqlite", "postgresql" }) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s delete", backend) << b << QStringLiteral("DELETE FROM t") << false;
        QTest::addRow("%s delete returning", backend) << b << QStringLiteral("DELETE FROM t RETURNING id") << true;
        QTest::addRow("%s update returning", backend)
            << b << QStringLiteral("UPDATE t SET v = 'x' RETURNING v") << true;
        QTest::addRow("%s insert", backend) << b << QStringLiteral("INSERT INTO t VALUES (3, 'three')") << false;
        QTest::addRow("%s create", backend)
            << b << QStringLiteral("CREATE TABLE made_by_describe (a INTEGER)") << false;
        QTest::addRow("%s drop", backend) << b << QStringLiteral("DROP TABLE t") << false;
    }
}

// A statement that returns rows must yield its columns, and one that does not must be refused. The
// checks after the branch are the same for both: no row changed, no table made and no transaction
// left open.
void TestDbSafety::describeRunsNothing()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(bool, query);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();

    db::ResultDescription description;
    const db::Error error = waiting::describe(conn, sql, description);
    if (query) {
        QVERIFY2(error.ok(), qPrintable(error.message));
        // Each RETURNING list in the data names exactly one column.
        QCOMPARE(description.columns.size(), size_t(1));
    } else {
        QVERIFY(!error.ok());
        // Both backends must give this same text, so callers need not tell them apart.
        QCOMPARE(error.message, QStringLiteral("not a query: the statement returns no rows"));
        QCOMPARE(conn.sqlCode(), error.code);
    }
    QCOMPARE(contents(conn), kRows);
    // testdb::query reports a failure as a first string that starts with ERROR. The read has to
    // fail here, because the table would exist only if describing had run the CREATE.
    QVERIFY(testdb::query(conn, QStringLiteral("SELECT * FROM made_by_describe")).value(0).startsWith("ERROR"));
    QVERIFY(!conn.inTransaction());
}

void TestDbSafety::describeDoesNotWaitForTheStatement()
{
    VT_OPEN_DB(test, testdb::kPostgres, kTable);
    // The statement sleeps for 10 seconds and the limit is 5, so a describe that ran it would miss
    // the deadline, while a slow machine still has plenty of room.
    const QDeadlineTimer deadline(5000);
    db::ResultDescription description;
    const db::Error error = waiting::describe(test.conn(), QStringLiteral("SELECT pg_sleep(10) AS slept"), description);
    QVERIFY2(error.ok(), qPrintable(error.message));
    QVERIFY(!deadline.hasExpired());
    // The column name comes from the AS alias, so the description is a real one although nothing
    // ran.
    QCOMPARE(description.columns.at(0).name, QStringLiteral("slept"));
}

// Four statements run on both backends and two on PostgreSQL alone, which makes ten rows.
void TestDbSafety::retrievalCannotChangeData_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("sql");
    for (const char* backend : { "sqlite", "postgresql" }) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s delete returning", backend) << b << QStringLiteral("DELETE FROM t RETURNING *");
        QTest::addRow("%s insert returning", backend)
            << b << QStringLiteral("INSERT INTO t VALUES (3, 'x') RETURNING id");
        QTest::addRow("%s update returning", backend) << b << QStringLiteral("UPDATE t SET v = 'x' RETURNING id");
        // Without RETURNING there are no rows to fetch, but it must still be refused as a
        // retrieval and not quietly run.
        QTest::addRow("%s delete statement", backend) << b << QStringLiteral("DELETE FROM t");
    }
    // Begins with WITH and ends in a SELECT, so the first word does not show that it deletes.
    QTest::newRow("postgresql delete in WITH")
        << QStringLiteral("postgresql") << QStringLiteral("WITH x AS (DELETE FROM t RETURNING *) SELECT * FROM x");
    // Looks like a plain SELECT, but nextval advances the sequence, which PostgreSQL counts as a
    // write.
    QTest::newRow("postgresql writing function")
        << QStringLiteral("postgresql") << QStringLiteral("SELECT nextval('s')");
}

// Opens each statement as a retrieval and expects an error, either at once or while reading.
// Afterwards the rows must be unchanged and no transaction may be open.
void TestDbSafety::retrievalCannotChangeData()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    // The sequence s is needed only by the nextval row, but it is created for every PostgreSQL
    // row, because the check at the end reads it each time.
    VT_OPEN_DB(test, backend,
        kTable + (backend == QLatin1String("postgresql") ? QStringLiteral("CREATE SEQUENCE s;") : QString()));
    db::Connection& conn = test.conn();

    std::unique_ptr<db::Cursor> cursor = waiting::openCursor(conn, sql);
    db::Error error = conn.lastError();
    if (cursor) {
        // PostgreSQL learns of the change only when the statement runs inside its read-only scope.
        db::Cursor::Step last;
        // Reads to the end and stores the final step in last, which tells a failure from a result
        // that simply ran out of rows.
        testdb::readAll(*cursor, &last);
        QCOMPARE(last, db::Cursor::Step::Failed);
        error = cursor->error();
    }
    QVERIFY(!error.ok());
    QVERIFY(error.code < 0);
    // Closes the cursor before the connection is used again, so that contents() and
    // inTransaction() do not see a retrieval still in progress.
    cursor.reset();
    QCOMPARE(contents(conn), kRows);
    QVERIFY(!conn.inTransaction());
    if (test.isPostgres())
        QCOMPARE(testdb::query(conn, QStringLiteral("SELECT last_value FROM s")), QStringList { "1" });
}

void TestDbSafety::retrievalInsideWriteTransaction_data()
{
    testdb::addBackendRows(QStringLiteral("write transaction"));
}

// A read inside an open write transaction has two duties: it must see the uncommitted work, and
// its own failure must not cost the caller that work.
void TestDbSafety::retrievalInsideWriteTransaction()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    // Opens the transaction and adds a third row, which is why the count below is 3 and not 2.
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (3, 'three')"), {}).ok());

    // The retrieval sees the transaction's own change, and still cannot change anything itself.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM t")), QStringList { "3" });
    QVERIFY(testdb::query(conn, QStringLiteral("DELETE FROM t RETURNING id")).value(0).startsWith("ERROR"));
    // Failures of reads and descriptions leave the transaction's work in place.
    QVERIFY(testdb::query(conn, QStringLiteral("SELECT nonsense FROM t")).value(0).startsWith("ERROR"));
    db::ResultDescription description;
    QVERIFY(!waiting::describe(conn, QStringLiteral("SELECT * FROM no_such_table"), description).ok());
    // PostgreSQL normally refuses everything after an error until the transaction is rolled back.
    // This check and the UPDATE below show that the three failures above did not put it in that
    // state.
    QVERIFY(conn.inTransaction());
    QVERIFY(waiting::execute(conn, QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1"), {}).ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
    // Holds the inserted row and the updated one, and row 2 is still there: the whole transaction
    // was kept and the refused DELETE took nothing.
    QCOMPARE(contents(conn), (QStringList { "1|uno", "2|two", "3|three" }));
}

// value is what gets bound and text is how testdb::query shows it when read back. Ten cases on two
// backends give 20 rows.
void TestDbSafety::boundValuesRoundTrip_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    struct Case {
        const char* name;
        QVariant value;
        QString text;
    };
    // The integer is one beyond 2 to the power 53 in size, so a detour through a double would turn
    // ...993 into ...992. The date is a leap day. An invalid QVariant stands for NULL, which is
    // shown as <null>.
    const QList<Case> cases {
        { "apostrophe", QStringLiteral("O'Brien & Sons"), QStringLiteral("O'Brien & Sons") },
        { "Danish", QStringLiteral("Ærøskøbing"), QStringLiteral("Ærøskøbing") },
        { "Japanese", QStringLiteral("東京"), QStringLiteral("東京") },
        { "quotes and backslash", QStringLiteral("say \"hi\" \\ done"), QStringLiteral("say \"hi\" \\ done") },
        { "injection", QStringLiteral("'); DELETE FROM t; --"), QStringLiteral("'); DELETE FROM t; --") },
        { "tab and newline", QStringLiteral("a\tb\nc"), QStringLiteral("a\tb\nc") },
        { "integer", QVariant(qlonglong(-9007199254740993LL)), QStringLiteral("-9007199254740993") },
        { "decimal", QVariant(0.1), QStringLiteral("0.1") },
        { "date", QVariant(QDate(2024, 2, 29)), QStringLiteral("2024-02-29") },
        { "null", QVariant(), QStringLiteral("<null>") },
    };
    for (const char* backend : { "sqlite", "postgresql" }) {
        for (const Case& c : cases)
            QTest::addRow("%s %s", backend, c.name) << QString::fromLatin1(backend) << c.value << c.text;
    }
}

// Sends the value in through execute, then gets it back in two ways: as a row returned by save and
// by an ordinary query after the commit.
void TestDbSafety::boundValuesRoundTrip()
{
    QFETCH(QString, backend);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();

    // The connection supplies the placeholder text for each position, so the same test works with
    // the syntax of either backend.
    const QString insert
        = QStringLiteral("INSERT INTO t (id, v) VALUES (%1, %2)").arg(conn.placeholder(1), conn.placeholder(2));
    QVERIFY(waiting::execute(conn, insert, { 10, value }).ok());
    // The save commits the insert with it.
    const QString update
        = QStringLiteral("UPDATE t SET id = 11 WHERE id = %1 RETURNING id, v").arg(conn.placeholder(1));
    std::vector<db::RowBatch> returned;
    // The UPDATE finds the row by its old id 10 and returns it with the new one, 11. The two
    // column types match the RETURNING list in order: id, then v.
    const db::Error saved = waiting::save(
        conn, { db::Change { update, { 10 }, {}, { db::ColumnType::Integer, db::ColumnType::Text } } }, &returned);
    QVERIFY2(saved.ok(), qPrintable(saved.message));
    QCOMPARE(returned.size(), size_t(1));
    QCOMPARE(returned[0].rowCount(), size_t(1));
    QCOMPARE(returned[0].columnCount(), 2);
    QCOMPARE(returned[0].intValue(0, 0), 11);
    // Only the null case may come back as NULL, and it must do so. An invalid QVariant is the one
    // value here for which isValid() is false.
    QCOMPARE(returned[0].isNull(0, 1), !value.isValid());
    // save has ended the transaction that the INSERT opened, so the query below reads committed
    // data.
    QVERIFY(!conn.inTransaction());
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t WHERE id = 11")), QStringList { text });
}

void TestDbSafety::sqliteRiskyFeaturesOff_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");  // {"ERROR"}: the statement must fail
    const QStringList fails { QStringLiteral("ERROR") };
    QTest::newRow("tokenizer address") << "query" << QStringLiteral("SELECT hex(fts3_tokenizer('simple'))")
                                       << QStringList { QString() };
    QTest::newRow("tokenizer replaced") << "query"
                                        << QStringLiteral("SELECT fts3_tokenizer('simple', x'4141414141414141')")
                                        << fails;
    QTest::newRow("extension") << "query" << QStringLiteral("SELECT load_extension('vantorin_no_such_library')")
                               << fails;
    // With this setting at 0, SQLite limits which functions and virtual tables the schema itself,
    // such as a view or trigger, may use.
    QTest::newRow("trusted schema") << "query" << QStringLiteral("PRAGMA trusted_schema") << QStringList { "0" };
    // f_segdir is one of the ordinary tables in which FTS3 keeps the index of f. Deleting from it
    // directly would leave f without a working index.
    QTest::newRow("full-text index shadow table") << "execute" << QStringLiteral("DELETE FROM f_segdir") << fails;
}

// Each row runs against a small full-text table, and after each one the table must still be
// searchable.
void TestDbSafety::sqliteRiskyFeaturesOff()
{
    QFETCH(QString, operation);
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    VT_OPEN_DB(test, testdb::kSqlite,
        QStringLiteral("CREATE VIRTUAL TABLE f USING fts3(a); INSERT INTO f VALUES ('hello world');"));
    db::Connection& conn = test.conn();

    QStringList result;
    if (operation == QLatin1String("query")) {
        result = testdb::query(conn, sql);
    } else {
        const db::Error e = waiting::execute(conn, sql, {});
        // Gives a failed execute the same ERROR prefix that testdb::query uses, so one comparison
        // serves both operations. Success becomes an empty list.
        result = e.ok() ? QStringList() : QStringList { QStringLiteral("ERROR: ") + e.message };
        QCOMPARE(waiting::rollback(conn).code, 0L);
    }
    // The one-element list is a marker and not a literal result: only the prefix is compared,
    // since the message after it varies.
    if (expected == QStringList { QStringLiteral("ERROR") })
        QVERIFY2(result.value(0).startsWith(QLatin1String("ERROR")), qPrintable(result.join(QLatin1Char(','))));
    else
        QCOMPARE(result, expected);
    // MATCH is answered from the index, not by scanning the text, so a damaged index would show
    // here.
    QCOMPARE(
        testdb::query(conn, QStringLiteral("SELECT a FROM f WHERE f MATCH 'hello'")), QStringList { "hello world" });
}

// Each row pairs a statement with a probe that reads the state it would change. The last column
// tells whether a write transaction is open meanwhile.
void TestDbSafety::retrievalLeavesSessionAsFound_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("probe");  // reads the state sql would change
    QTest::addColumn<bool>("inWriteTransaction");
    const QString sqlite = testdb::kSqlite;
    const QString pg = testdb::kPostgres;
    // Counts the locks of this session only, so other sessions cannot disturb the result.
    // PostgreSQL shows the low half of a bigint key in objid, and 4242 fits there whole.
    const QString advisory = QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                            "AND objid = 4242 AND pid = pg_backend_pid()");
    QTest::newRow("sqlite locking mode") << sqlite << QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")
                                         << QStringLiteral("PRAGMA locking_mode") << false;
    QTest::newRow("sqlite busy timeout") << sqlite << QStringLiteral("PRAGMA busy_timeout = 1234")
                                         << QStringLiteral("PRAGMA busy_timeout") << false;
    // The same setting written with lower case, a schema name and parentheses, which SQLite
    // accepts just like the form with an equals sign.
    QTest::newRow("sqlite busy timeout, call form")
        << sqlite << QStringLiteral("pragma main.busy_timeout(1234)") << QStringLiteral("PRAGMA busy_timeout") << false;
    QTest::newRow("sqlite foreign keys") << sqlite << QStringLiteral("PRAGMA foreign_keys = OFF")
                                         << QStringLiteral("PRAGMA foreign_keys") << false;
    // If this setting stayed on, the writes that follow in the open transaction would be refused.
    QTest::newRow("sqlite query only in a write transaction")
        << sqlite << QStringLiteral("PRAGMA query_only = 1") << QStringLiteral("PRAGMA query_only") << true;
    QTest::newRow("postgresql advisory lock")
        << pg << QStringLiteral("SELECT pg_advisory_lock(4242)") << advisory << false;
    // The try variant returns at once instead of waiting, but the lock it gets is held by the
    // session in the same way.
    QTest::newRow("postgresql shared advisory lock")
        << pg << QStringLiteral("SELECT pg_try_advisory_lock_shared(4242)") << advisory << false;
    QTest::newRow("postgresql advisory lock in a write transaction")
        << pg << QStringLiteral("SELECT pg_advisory_lock(4242)") << advisory << true;
    // The false argument makes the setting last for the session and not just for the transaction,
    // so the end of a transaction alone would not undo it.
    QTest::newRow("postgresql session setting")
        << pg << QStringLiteral("SELECT set_config('search_path', 'nowhere', false)")
        << QStringLiteral("SELECT current_setting('search_path')") << false;
}

// Reads the probe, describes and retrieves the statement, then reads the probe again: both
// readings must agree, and so must the transaction state.
void TestDbSafety::retrievalLeavesSessionAsFound()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(QString, probe);
    QFETCH(bool, inWriteTransaction);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    if (inWriteTransaction)
        QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (3, 'three')"), {}).ok());
    const QStringList before = testdb::query(conn, probe);
    // If the probe itself failed, it would give the same error before and after, and the
    // comparison below would pass without testing anything.
    QVERIFY2(!before.value(0).startsWith(QLatin1String("ERROR")), qPrintable(before.value(0)));

    // SQLite applies a PRAGMA's value while it compiles the statement, so describing counts too.
    db::ResultDescription description;
    const db::Error described = waiting::describe(conn, sql, description);
    const QStringList retrieved = testdb::query(conn, sql);
    // On SQLite the statement is refused both times, with a message that says why. On PostgreSQL
    // it may run, and only the state it leaves behind counts.
    if (!test.isPostgres()) {
        QVERIFY(!described.ok());
        QVERIFY2(retrieved.value(0).contains(QLatin1String("leave the session")), qPrintable(retrieved.value(0)));
    }
    QCOMPARE(testdb::query(conn, probe), before);
    QCOMPARE(conn.inTransaction(), inWriteTransaction);
    // Must also report success when no transaction is open. Where there is one, it removes row 3,
    // so the contents are kRows again in every case.
    QCOMPARE(waiting::rollback(conn).code, 0L);
    QCOMPARE(contents(conn), kRows);
}

void TestDbSafety::queryPragmasWithArgumentRun_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::newRow("table_info") << QStringLiteral("PRAGMA table_info(t)") << 2;
    QTest::newRow("table_xinfo, schema named") << QStringLiteral("PRAGMA main.table_xinfo = t") << 2;
    QTest::newRow("index_list") << QStringLiteral("PRAGMA index_list('t')") << 0;
    QTest::newRow("foreign_key_list") << QStringLiteral("PRAGMA foreign_key_list(t)") << 0;
    QTest::newRow("integrity_check") << QStringLiteral("PRAGMA integrity_check(t)") << 1;
    QTest::newRow("table-valued form") << QStringLiteral("SELECT name FROM pragma_table_info('t')") << 2;
    QTest::newRow("reading a setting") << QStringLiteral("PRAGMA busy_timeout") << 1;
}

// The counterpart of the SQLite rows in retrievalLeavesSessionAsFound: here both describing and
// retrieving must succeed.
void TestDbSafety::queryPragmasWithArgumentRun()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    VT_OPEN_DB(test, testdb::kSqlite, kTable);
    db::ResultDescription description;
    const db::Error e = waiting::describe(test.conn(), sql, description);
    QVERIFY2(e.ok(), qPrintable(e.message));
    const QStringList result = testdb::query(test.conn(), sql);
    // Must come before the count, because an error is also returned as a string in the list and
    // could pass for the single row that some cases expect.
    QVERIFY2(!result.value(0).startsWith(QLatin1String("ERROR")), qPrintable(result.value(0)));
    QCOMPARE(result.size(), rows);
}

QTEST_GUILESS_MAIN(TestDbSafety)
#include "test_db_safety.moc"
