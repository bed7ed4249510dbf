// A PostgreSQL connection the server ended (here: terminated from another session, as a restart
// would): the next step connects again when no transaction was open, and a transaction that was
// open is never continued on the new connection.
#include "common/test_database.h"

#include <QtTest>

namespace {
const QString kTable = QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(20));"
                                      "INSERT INTO t VALUES (1, 'one');");

QString backendPid(db::Connection& conn)
{
    return testdb::query(conn, QStringLiteral("SELECT pg_backend_pid()")).value(0);
}

// Ends conn's server session from another connection and waits until the server has ended it.
bool terminate(testdb::TestDatabase& test, const QString& pid)
{
    db::Connection other;
    if (!test.connect(other))
        return false;
    return testdb::query(other, QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid))
        == QStringList { "true" };
}
}  // namespace

class TestDbReconnect : public QObject {
    Q_OBJECT

private slots:
    void nextStepConnectsAgain_data();
    void nextStepConnectsAgain();
    void lostTransactionIsNotContinued_data();
    void lostTransactionIsNotContinued();
};

void TestDbReconnect::nextStepConnectsAgain_data()
{
    QTest::addColumn<QString>("step");
    for (const char* step : { "describe", "open cursor", "execute" })
        QTest::newRow(step) << QString::fromLatin1(step);
}

void TestDbReconnect::nextStepConnectsAgain()
{
    QFETCH(QString, step);
    VT_OPEN_DB(test, QStringLiteral("postgresql"), kTable);
    db::Connection& conn = test.conn();
    const QString pid = backendPid(conn);
    QVERIFY(terminate(test, pid));

    if (step == QLatin1String("describe")) {
        db::ResultDescription description;
        const db::Error e = waiting::describe(conn, QStringLiteral("SELECT id, v FROM t"), description);
        QVERIFY2(e.ok(), qPrintable(e.message));
        QCOMPARE(description.columns.size(), size_t(2));
        QCOMPARE(description.updateTable, QStringLiteral("t"));
    } else if (step == QLatin1String("open cursor")) {
        const std::unique_ptr<db::Cursor> cursor = waiting::openCursor(conn, QStringLiteral("SELECT v FROM t"));
        QVERIFY2(cursor, qPrintable(conn.lastError().message));
        QCOMPARE(testdb::readAll(*cursor), QStringList { "one" });
    } else {
        qint64 affected = 0;
        const db::Error e
            = waiting::execute(conn, QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1"), {}, &affected);
        QVERIFY2(e.ok(), qPrintable(e.message));
        QCOMPARE(affected, 1);
        QCOMPARE(waiting::commit(conn).code, 0L);
    }
    QCOMPARE(conn.sqlCode(), 0L);
    const QString newPid = backendPid(conn);
    QVERIFY(!newPid.isEmpty());
    QVERIFY(newPid != pid);
    // The new session is set up as a connect() sets it up: the catalog views are there.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT table_type FROM cat WHERE table_name = 't'")),
        QStringList { "TABLE" });
}

void TestDbReconnect::lostTransactionIsNotContinued_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<long>("code");
    // A commit cannot keep what the server threw away: it fails. A rollback has nothing left to do.
    QTest::newRow("commit") << QStringLiteral("commit") << -1L;
    QTest::newRow("rollback") << QStringLiteral("rollback") << 0L;
}

void TestDbReconnect::lostTransactionIsNotContinued()
{
    QFETCH(QString, end);
    QFETCH(long, code);
    VT_OPEN_DB(test, QStringLiteral("postgresql"), kTable);
    db::Connection& conn = test.conn();
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (2, 'two')"), {}).ok());
    QVERIFY(conn.inTransaction());
    QVERIFY(terminate(test, backendPid(conn)));

    // The step that finds the loss fails, clearly, and so does every write until the caller ends
    // the lost transaction; reads work meanwhile, on a new connection, and show what is left.
    const db::Error e = waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (3, 'three')"), {});
    QVERIFY(!e.ok());
    QVERIFY(conn.sqlCode() < 0);
    QVERIFY2(e.message.contains(QLatin1String("lost")) && e.message.contains(QLatin1String("transaction")),
        qPrintable(e.message));
    QVERIFY(conn.inTransaction());
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT id FROM t ORDER BY id")), QStringList { "1" });
    QVERIFY(!waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (3, 'three')"), {}).ok());
    QCOMPARE(conn.lastError().sqlstate, e.sqlstate);
    QVERIFY(conn.inTransaction());

    const long ended = (end == QLatin1String("commit") ? waiting::commit(conn) : waiting::rollback(conn)).code;
    QCOMPARE(ended, code);
    if (code < 0) {
        QCOMPARE(conn.lastError().statement, QStringLiteral("COMMIT"));
        QVERIFY2(conn.lastError().message.contains(QLatin1String("none of its changes were saved")),
            qPrintable(conn.lastError().message));
    }
    QVERIFY(!conn.inTransaction());

    // The next step connects again and works; nothing of the lost transaction reached the table.
    QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (4, 'four')"), {}).ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
    db::Connection other;
    QVERIFY(test.connect(other));
    QCOMPARE(testdb::query(other, QStringLiteral("SELECT id FROM t ORDER BY id")), (QStringList { "1", "4" }));
}

QTEST_GUILESS_MAIN(TestDbReconnect)
#include "test_db_reconnect.moc"
