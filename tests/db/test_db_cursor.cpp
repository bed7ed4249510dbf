// Streaming retrievals: values of each kind, stopping or dropping a cursor part way, stopping a
// statement before its first row from the event loop, a second statement on the connection, and
// a stopped PostgreSQL statement finishing on the server while nothing else is asked.
#include "common/test_database.h"
#include "platform/db/sql_text.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>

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
    std::unique_ptr<db::Cursor> c
        = test.conn().openCursor(QStringLiteral("SELECT * FROM vals ORDER BY CASE WHEN i IS NULL THEN 1 ELSE 0 END"));
    QVERIFY2(c, qPrintable(test.conn().lastError().message));
    QCOMPARE(c->columnCount(), 8);

    QCOMPARE(c->next(), db::Cursor::Step::Row);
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
    QCOMPARE(c->next(), db::Cursor::Step::Row);
    for (int i = 0; i < c->columnCount(); ++i) {
        QVERIFY(c->isNull(i));
        QVERIFY(c->textValue(i).empty());
    }
    QCOMPARE(c->next(), db::Cursor::Step::Done);
    QCOMPARE(c->next(), db::Cursor::Step::Done);
    QVERIFY(c->error().ok());
}

void TestDbCursor::streamsEveryRow_data() { valuesOfEachKind_data(); }

void TestDbCursor::streamsEveryRow()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, bigTable(backend));
    std::unique_ptr<db::Cursor> c = test.conn().openCursor(QStringLiteral("SELECT n, label FROM big ORDER BY n"));
    QVERIFY(c);
    qint64 count = 0;
    qint64 sum = 0;
    bool labelsMatch = true;
    while (c->next() == db::Cursor::Step::Row) {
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
    std::unique_ptr<db::Cursor> c = conn.openCursor(QStringLiteral("SELECT n, label FROM big ORDER BY n"));
    QVERIFY(c);
    for (int i = 1; i <= 10; ++i) {
        QCOMPARE(c->next(), db::Cursor::Step::Row);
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
        const db::Error changed = conn.execute(QStringLiteral("UPDATE big SET label = 'last' WHERE n = 200000"), {});
        if (test.isPostgres()) {
            // Streaming one statement at a time, the change would end the retrieval: it is refused.
            QCOMPARE(changed.message, db::sqltext::kRetrievalReading);
            QCOMPARE(changed.sqlstate, QStringLiteral("55006"));
            QVERIFY(!conn.inTransaction());
        } else {
            QVERIFY(changed.ok());
            QCOMPARE(conn.commit().code, 0L);
        }
        after = db::Cursor::Step::Row;
    } else {
        QCOMPARE(conn.disconnect().code, 0L);
        after = db::Cursor::Step::Failed;
        QVERIFY(test.connect(conn));
    }
    if (c) {
        QCOMPARE(c->next(), after);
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
    QVERIFY(conn.execute(QStringLiteral("DELETE FROM big WHERE n = 1"), {}).ok());
    QCOMPARE(conn.commit().code, 0L);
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
    std::unique_ptr<db::Cursor> c = conn.openCursor(QStringLiteral("SELECT a FROM t ORDER BY a"));
    QVERIFY(c);
    QCOMPARE(c->next(), db::Cursor::Step::Row);
    QTRY_VERIFY(!conn.wouldEndRetrieval());
    if (change) {
        QVERIFY(conn.execute(QStringLiteral("UPDATE t SET a = 30 WHERE a = 3"), {}).ok());
        QCOMPARE(conn.commit().code, 0L);
    } else {
        QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM t")), QStringList { "3" });
    }
    QCOMPARE(c->next(), db::Cursor::Step::Row);
    QCOMPARE(c->intValue(0), 2);
    QCOMPARE(c->next(), db::Cursor::Step::Row);
    QCOMPARE(c->next(), db::Cursor::Step::Done);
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
    std::unique_ptr<db::Cursor> c = conn.openCursor(longStatement(backend));
    QVERIFY2(c, qPrintable(conn.lastError().message));

    // The timer can only fire if next() lets the event loop run while the statement works; it
    // stands for the user's Stop button, for closing the window (which destroys the cursor), or
    // for another window's statement on the same connection.
    bool fired = false;
    QStringList meanwhile;
    QTimer::singleShot(100, [&] {
        fired = true;
        if (action == QLatin1String("destroy")) {
            c.reset();
            return;
        }
        if (action == QLatin1String("another statement"))
            meanwhile = testdb::query(conn, QStringLiteral("SELECT count(*) FROM t"));
        if (c)
            c->stop();
    });
    const QDeadlineTimer deadline(5000);
    db::Cursor* raw = c.get();
    const db::Cursor::Step step = raw->next();
    QVERIFY(fired);
    QVERIFY(!deadline.hasExpired());
    if (action != QLatin1String("another statement")) {
        QCOMPARE(step, db::Cursor::Step::Done);
    } else if (test.isPostgres()) {
        // PostgreSQL ends the waiting retrieval in favour of the new statement.
        QCOMPARE(meanwhile, QStringList { "0" });
        QCOMPARE(step, db::Cursor::Step::Failed);
        QVERIFY(c->error().message.contains(QLatin1String("interrupted")));
    } else {
        // SQLite cannot run a statement inside another's step: the newcomer is refused.
        QVERIFY2(meanwhile.value(0).contains(QLatin1String("busy")), qPrintable(meanwhile.join(',')));
        QCOMPARE(step, db::Cursor::Step::Done);
    }
    if (c)
        QCOMPARE(c->next(), step);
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
        QVERIFY(conn.execute(QStringLiteral("INSERT INTO t VALUES (7)"), {}).ok());
    std::unique_ptr<db::Cursor> c
        = conn.openCursor(QStringLiteral("SELECT a, pg_sleep(30) FROM t UNION ALL SELECT 1, pg_sleep(30)"));
    QVERIFY2(c, qPrintable(conn.lastError().message));
    QTimer::singleShot(100, [&] { c->stop(); });
    QCOMPARE(c->next(), db::Cursor::Step::Done);

    const std::unique_ptr<db::Connection> other = test.connect();
    QVERIFY(other);
    const QString state = QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(pid);
    const QString rest = writing ? QStringLiteral("idle in transaction") : QStringLiteral("idle");
    QTRY_COMPARE_WITH_TIMEOUT(testdb::query(*other, state), QStringList { rest }, 5000);
    if (!writing)
        QVERIFY(other->execute(QStringLiteral("LOCK TABLE t IN ACCESS EXCLUSIVE MODE NOWAIT"), {}).ok());
    QCOMPARE(other->rollback().code, 0L);

    QCOMPARE(conn.inTransaction(), writing);
    if (writing)
        QCOMPARE(conn.commit().code, 0L);
    QCOMPARE(testdb::query(*other, QStringLiteral("SELECT count(*) FROM t")), QStringList { writing ? "1" : "0" });
}

QTEST_GUILESS_MAIN(TestDbCursor)
#include "test_db_cursor.moc"
