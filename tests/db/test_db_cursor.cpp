// Streaming retrievals: values of each kind, stopping or dropping a cursor part way, stopping a
// statement before its first row from the event loop, a second statement on the connection, and
// a stopped PostgreSQL statement finishing on the server while nothing else is asked.
#include "common/test_database.h"
#include "platform/db/sql_text.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>
#include <optional>

namespace {
constexpr int kBigRows = 200000;

QString bigTable(const QString& backend)
{
    if (backend == QLatin1String("sqlite")) {
        return QStringLiteral("CREATE TABLE big (n INTEGER PRIMARY KEY, label VARCHAR(20));"
                              "INSERT INTO big WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                              "WHERE x < %1) SELECT x, 'row ' || x FROM c;")
            .arg(kBigRows);
    }
    return QStringLiteral("CREATE TABLE big (n INTEGER PRIMARY KEY, label VARCHAR(20));"
                          "INSERT INTO big SELECT x, 'row ' || x FROM generate_series(1, %1) AS x;")
        .arg(kBigRows);
}

QString valuesTable(const QString& backend)
{
    const bool pg = backend == QLatin1String("postgresql");
    return QStringLiteral("CREATE TABLE vals (i INTEGER, r DOUBLE PRECISION, n NUMERIC(10,2), t VARCHAR(20), d DATE, "
                          "ts TIMESTAMP, b BOOLEAN, bl %1);"
                          "INSERT INTO vals VALUES (-42, 2.5, 1234.50, 'Müller', '2024-02-29', '2024-02-29 13:45:06', "
                          "TRUE, %2);"
                          "INSERT INTO vals VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);")
        .arg(pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"),
            pg ? QStringLiteral("'\\x00ff10'::bytea") : QStringLiteral("x'00ff10'"));
}

QString longStatement(const QString& backend)
{
    return backend == QLatin1String("sqlite")
        ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000000000) "
                         "SELECT max(x) FROM c")
        : QStringLiteral("SELECT pg_sleep(30)");
}

std::string_view text(const char* s) { return std::string_view(s); }
}  // namespace

class TestDbCursor : public QObject {
    Q_OBJECT

private slots:
    void valuesOfEachKind_data();
    void valuesOfEachKind();
    void postgresTextsAsTheServerWritesThem_data();
    void postgresTextsAsTheServerWritesThem();
    void streamsEveryRow_data();
    void streamsEveryRow();
    void endPartWay_data();
    void endPartWay();
    void rowsAllReadAheadOutliveAnotherStatement_data();
    void rowsAllReadAheadOutliveAnotherStatement();
    void stopBeforeFirstRow_data();
    void stopBeforeFirstRow();
    void stoppedStatementSettlesByItself_data();
    void stoppedStatementSettlesByItself();
};

void TestDbCursor::valuesOfEachKind_data() { testdb::addBackendRows(); }

void TestDbCursor::valuesOfEachKind()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, valuesTable(backend));
    std::unique_ptr<db::Cursor> c = waiting::openCursor(
        test.conn(), QStringLiteral("SELECT * FROM vals ORDER BY CASE WHEN i IS NULL THEN 1 ELSE 0 END"));
    QVERIFY2(c, qPrintable(test.conn().lastError().message));
    QCOMPARE(c->columnCount(), 8);

    QCOMPARE(waiting::next(*c), db::Cursor::Step::Row);
    QVERIFY(!c->isNull(0));
    QCOMPARE(c->intValue(0), -42);
    QCOMPARE(c->textValue(0), text("-42"));
    QCOMPARE(c->valueType(0), db::ColumnType::Integer);
    QCOMPARE(c->realValue(1), 2.5);
    QCOMPARE(c->textValue(1), text("2.5"));
    QCOMPARE(c->realValue(2), 1234.5);
    QCOMPARE(c->intValue(2), 1234);
    QCOMPARE(c->textValue(3), text("Müller"));
    QCOMPARE(c->textValue(4), text("2024-02-29"));
    QCOMPARE(c->textValue(5), text("2024-02-29T13:45:06"));
    QCOMPARE(c->intValue(6), 1);
    QCOMPARE(c->textValue(7), text("\\x00ff10"));

    // The row of NULLs.
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Row);
    for (int i = 0; i < c->columnCount(); ++i) {
        QVERIFY(c->isNull(i));
        QVERIFY(c->textValue(i).empty());
    }
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Done);
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Done);
    QVERIFY(c->error().ok());
}

void TestDbCursor::postgresTextsAsTheServerWritesThem_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    // Rows come decoded from the worker; their texts must still be the server's, character for
    // character, at the edges of each decoded form and just past them.
    QTest::newRow("dates") << "date"
                           << QStringList { "0001-01-01", "9999-12-31", "2024-02-29", "1900-03-01", "0044-03-15 BC",
                                  "infinity", "-infinity", "10000-01-01" };
    QTest::newRow("numerics") << "numeric"
                              << QStringList { "0", "-0.50", "0.001", "100", "123456789012345678",
                                     "1234567890123456789", "NaN", "1e3", "-0" };
    QTest::newRow("booleans") << "boolean" << QStringList { "true", "false" };
    QTest::newRow("bytes") << "bytea" << QStringList { "\\x", "\\xdeadbeef", "\\x00ff10" };
}

void TestDbCursor::postgresTextsAsTheServerWritesThem()
{
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QString script = QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, v %1);").arg(type);
    for (int i = 0; i < values.size(); ++i)
        script += QStringLiteral("INSERT INTO v VALUES (%1, '%2');").arg(i).arg(values[i]);
    VT_OPEN_DB(test, testdb::kPostgres, script);
    const QStringList expected = testdb::query(test.conn(), QStringLiteral("SELECT v::text FROM v ORDER BY id"));
    QCOMPARE(expected.size(), values.size());
    std::unique_ptr<db::Cursor> c = waiting::openCursor(test.conn(), QStringLiteral("SELECT v FROM v ORDER BY id"));
    QVERIFY2(c, qPrintable(test.conn().lastError().message));
    for (const QString& text : expected) {
        QCOMPARE(waiting::next(*c), db::Cursor::Step::Row);
        const std::string_view got = c->textValue(0);
        const QString shown = QString::fromUtf8(got.data(), qsizetype(got.size()));
        QCOMPARE(shown, text);
        // Numbers read from the text as the text reads.
        bool ok = false;
        const double real = text.toDouble(&ok);
        if (ok && type == u"numeric")
            QCOMPARE(c->realValue(0), real);
    }
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Done);
}

void TestDbCursor::streamsEveryRow_data() { valuesOfEachKind_data(); }

void TestDbCursor::streamsEveryRow()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, bigTable(backend));
    std::unique_ptr<db::Cursor> c
        = waiting::openCursor(test.conn(), QStringLiteral("SELECT n, label FROM big ORDER BY n"));
    QVERIFY(c);
    qint64 count = 0;
    qint64 sum = 0;
    bool labelsMatch = true;
    while (waiting::next(*c) == db::Cursor::Step::Row) {
        ++count;
        const qint64 n = c->intValue(0);
        sum += n;
        labelsMatch = labelsMatch && c->textValue(1) == "row " + std::to_string(n);
    }
    QVERIFY(c->error().ok());
    QCOMPARE(count, kBigRows);
    QCOMPARE(sum, qint64(kBigRows) * (kBigRows + 1) / 2);
    QVERIFY(labelsMatch);
    QVERIFY(!test.conn().inTransaction());
}

void TestDbCursor::endPartWay_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("how");
    for (const char* backend : { "sqlite", "postgresql" }) {
        for (const char* how : { "stop", "destroy", "another retrieval", "data change", "disconnect" })
            QTest::addRow("%s %s", backend, how) << QString::fromLatin1(backend) << QString::fromLatin1(how);
    }
}

void TestDbCursor::endPartWay()
{
    QFETCH(QString, backend);
    QFETCH(QString, how);
    VT_OPEN_DB(test, backend, bigTable(backend));
    db::Connection& conn = test.conn();
    std::unique_ptr<db::Cursor> c = waiting::openCursor(conn, QStringLiteral("SELECT n, label FROM big ORDER BY n"));
    QVERIFY(c);
    for (int i = 1; i <= 10; ++i) {
        QCOMPARE(waiting::next(*c), db::Cursor::Step::Row);
        QCOMPARE(c->intValue(0), i);
    }

    // What ends the retrieval, and what the cursor answers afterwards.
    db::Cursor::Step after = db::Cursor::Step::Done;
    if (how == QLatin1String("stop")) {
        c->stop();
    } else if (how == QLatin1String("destroy")) {
        c.reset();
    } else if (how == QLatin1String("another retrieval")) {
        QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM big")), QStringList { "200000" });
        // PostgreSQL streams one statement at a time: the first retrieval gives way. SQLite keeps both.
        after = test.isPostgres() ? db::Cursor::Step::Failed : db::Cursor::Step::Row;
    } else if (how == QLatin1String("data change")) {
        const db::Error changed
            = waiting::execute(conn, QStringLiteral("UPDATE big SET label = 'last' WHERE n = 200000"), {});
        if (test.isPostgres()) {
            // Streaming one statement at a time, the change would end the retrieval: it is refused.
            QCOMPARE(changed.message, db::sqltext::kRetrievalReading);
            QCOMPARE(changed.sqlstate, QStringLiteral("55006"));
            QVERIFY(!conn.inTransaction());
        } else {
            QVERIFY(changed.ok());
            QCOMPARE(waiting::commit(conn).code, 0L);
        }
        after = db::Cursor::Step::Row;
    } else {
        QCOMPARE(conn.disconnect().code, 0L);
        after = db::Cursor::Step::Failed;
        QVERIFY(test.connect(conn));
    }
    if (c) {
        QCOMPARE(waiting::next(*c), after);
        if (after == db::Cursor::Step::Row)
            QCOMPARE(c->intValue(0), 11);
        if (after == db::Cursor::Step::Failed)
            QVERIFY(!c->error().ok());
        else
            QVERIFY(c->error().ok());
    }

    // The connection takes the next statement at once, reads and writes alike.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM big")), QStringList { "200000" });
    c.reset();
    QVERIFY(waiting::execute(conn, QStringLiteral("DELETE FROM big WHERE n = 1"), {}).ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT min(n) FROM big")), QStringList { "2" });
}

void TestDbCursor::rowsAllReadAheadOutliveAnotherStatement_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<bool>("change");
    for (const char* backend : { "sqlite", "postgresql" }) {
        QTest::addRow("%s read", backend) << QString::fromLatin1(backend) << false;
        QTest::addRow("%s change", backend) << QString::fromLatin1(backend) << true;
    }
}

// A result whose rows have all arrived holds nothing on the server: another statement, a read or
// a change, leaves the rows not taken yet to the cursor.
void TestDbCursor::rowsAllReadAheadOutliveAnotherStatement()
{
    QFETCH(QString, backend);
    QFETCH(bool, change);
    VT_OPEN_DB(test, backend, QStringLiteral("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3);"));
    db::Connection& conn = test.conn();
    std::unique_ptr<db::Cursor> c = waiting::openCursor(conn, QStringLiteral("SELECT a FROM t ORDER BY a"));
    QVERIFY(c);
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Row);
    QTRY_VERIFY(!conn.wouldEndRetrieval());
    if (change) {
        QVERIFY(waiting::execute(conn, QStringLiteral("UPDATE t SET a = 30 WHERE a = 3"), {}).ok());
        QCOMPARE(waiting::commit(conn).code, 0L);
    } else {
        QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM t")), QStringList { "3" });
    }
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Row);
    QCOMPARE(c->intValue(0), 2);
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Row);
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Done);
    QVERIFY(c->error().ok());
}

void TestDbCursor::stopBeforeFirstRow_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("action");
    for (const char* backend : { "sqlite", "postgresql" }) {
        for (const char* action : { "stop", "destroy", "another statement" })
            QTest::addRow("%s %s", backend, action) << QString::fromLatin1(backend) << QString::fromLatin1(action);
    }
}

void TestDbCursor::stopBeforeFirstRow()
{
    QFETCH(QString, backend);
    QFETCH(QString, action);
    VT_OPEN_DB(test, backend, QStringLiteral("CREATE TABLE t (a INTEGER);"));
    db::Connection& conn = test.conn();
    std::unique_ptr<db::Cursor> c = waiting::openCursor(conn, longStatement(backend));
    QVERIFY2(c, qPrintable(conn.lastError().message));

    // The timer fires while the statement works and the test waits for its first row; it stands
    // for the user's Stop button, for closing the window (which destroys the cursor), or for
    // another window's statement on the same connection.
    bool fired = false;
    QObject other;
    std::optional<QStringList> meanwhile;
    QTimer::singleShot(100, [&] {
        fired = true;
        if (action == QLatin1String("destroy")) {
            c.reset();
            return;
        }
        if (action == QLatin1String("another statement")) {
            (void)conn.readRowsAsync(&other, QStringLiteral("SELECT count(*) FROM t"),
                [&](const db::Error& e, const std::vector<QStringList>& rows) {
                    meanwhile = e.ok() && rows.size() == 1 ? rows.front() : QStringList { e.message };
                });
        }
        if (c)
            c->stop();
    });
    const QDeadlineTimer deadline(5000);
    db::Cursor::Step step = db::Cursor::Step::Done;
    if (action == QLatin1String("destroy")) {
        // Nothing is left to wait on once the window's cursor is gone; the statement's end shows
        // in the connection serving the next one below.
        QTRY_VERIFY_WITH_TIMEOUT(fired, 5000);
        QVERIFY(!c);
    } else {
        step = waiting::next(*c);
    }
    QVERIFY(fired);
    QVERIFY(!deadline.hasExpired());
    if (action != QLatin1String("another statement")) {
        QCOMPARE(step, db::Cursor::Step::Done);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(meanwhile.has_value(), 5000);
        QCOMPARE(*meanwhile, QStringList { "0" });
        if (test.isPostgres()) {
            // PostgreSQL ends the waiting retrieval in favour of the new statement.
            QCOMPARE(step, db::Cursor::Step::Failed);
            QVERIFY(c->error().message.contains(QLatin1String("interrupted")));
        } else {
            // SQLite cannot run a statement inside another's step: the newcomer takes its turn
            // once the retrieval has stopped.
            QCOMPARE(step, db::Cursor::Step::Done);
        }
    }
    if (c)
        QCOMPARE(waiting::next(*c), step);
    c.reset();
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM t")), QStringList { "0" });
    QVERIFY(!conn.inTransaction());
}

void TestDbCursor::stoppedStatementSettlesByItself_data()
{
    QTest::addColumn<bool>("writing");
    QTest::newRow("no transaction") << false;
    QTest::newRow("inside a write transaction") << true;
}

// Stop returns before the server has ended the statement; while the window idles, the connection
// must still come back to rest, its read-only scope ended, holding no lock another session waits
// on, and a write transaction open before the retrieval must keep its change.
void TestDbCursor::stoppedStatementSettlesByItself()
{
    QFETCH(bool, writing);
    VT_OPEN_DB(test, testdb::kPostgres, QStringLiteral("CREATE TABLE t (a INTEGER);"));
    db::Connection& conn = test.conn();
    const QString pid = testdb::query(conn, QStringLiteral("SELECT pg_backend_pid()")).value(0);
    if (writing)
        QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (7)"), {}).ok());
    std::unique_ptr<db::Cursor> c
        = waiting::openCursor(conn, QStringLiteral("SELECT a, pg_sleep(30) FROM t UNION ALL SELECT 1, pg_sleep(30)"));
    QVERIFY2(c, qPrintable(conn.lastError().message));
    QTimer::singleShot(100, [&] { c->stop(); });
    QCOMPARE(waiting::next(*c), db::Cursor::Step::Done);

    const std::unique_ptr<db::Connection> other = test.connect();
    QVERIFY(other);
    const QString state = QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(pid);
    const QString rest = writing ? QStringLiteral("idle in transaction") : QStringLiteral("idle");
    QTRY_COMPARE_WITH_TIMEOUT(testdb::query(*other, state), QStringList { rest }, 5000);
    if (!writing)
        QVERIFY(waiting::execute(*other, QStringLiteral("LOCK TABLE t IN ACCESS EXCLUSIVE MODE NOWAIT"), {}).ok());
    QCOMPARE(waiting::rollback(*other).code, 0L);

    QCOMPARE(conn.inTransaction(), writing);
    if (writing)
        QCOMPARE(waiting::commit(conn).code, 0L);
    QCOMPARE(testdb::query(*other, QStringLiteral("SELECT count(*) FROM t")), QStringList { writing ? "1" : "0" });
}

QTEST_GUILESS_MAIN(TestDbCursor)
#include "test_db_cursor.moc"
