// Waiting for a lock another session holds: the event loop runs during the wait, a second statement
// on the busy connection is refused, cancel() ends the wait with an error, and disconnecting or
// destroying the connection during the wait ends it too; the connection (or a new one) then works.
#include "common/lock_holder.h"
#include "common/test_database.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>

namespace {
const QString kTables = QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                                       "INSERT INTO parent VALUES (1);"
                                       "CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(20), "
                                       "p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED);"
                                       "INSERT INTO t VALUES (1, 'one', 1);");

// Generous: only there so that a wait that never ends fails the test instead of hanging it.
constexpr int kHangGuardMs = 30000;

QString lockFor(const QString& backend, const QString& operation)
{
    if (backend == QLatin1String("sqlite")) {
        return operation == QLatin1String("commit") ? QStringLiteral("BEGIN; SELECT count(*) FROM t;")
                                                    : QStringLiteral("BEGIN IMMEDIATE");
    }
    // The commit's deferred foreign key check reads parent; everything else waits on t itself.
    return operation == QLatin1String("commit") ? QStringLiteral("LOCK TABLE parent IN ACCESS EXCLUSIVE MODE NOWAIT")
                                                : QStringLiteral("LOCK TABLE t IN ACCESS EXCLUSIVE MODE NOWAIT");
}

// Runs the operation of a test row on conn; its error, and a note on what it returned.
db::Error runOperation(db::Connection& conn, const QString& operation, QString& outcome)
{
    if (operation == QLatin1String("describe")) {
        db::ResultDescription description;
        const db::Error e = conn.describe(QStringLiteral("SELECT * FROM t"), description);
        outcome = QString::number(description.columns.size()) + QStringLiteral(" columns");
        return e;
    }
    if (operation == QLatin1String("open cursor")) {
        const std::unique_ptr<db::Cursor> cursor = conn.openCursor(QStringLiteral("SELECT v FROM t"));
        const db::Error e = conn.lastError();
        outcome = cursor ? testdb::readAll(*cursor).join(QLatin1Char(',')) : QString();
        return e;
    }
    if (operation == QLatin1String("execute")) {
        qint64 affected = -1;
        const db::Error e = conn.execute(QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1"), {}, &affected);
        outcome = QString::number(affected) + QStringLiteral(" rows");
        return e;
    }
    (void)conn.commit();
    outcome = QString::number(conn.sqlCode());
    return conn.lastError();
}
}  // namespace

class TestDbWaits : public QObject {
    Q_OBJECT

private slots:
    void waitRunsEvents_data();
    void waitRunsEvents();
    void closeDuringWait_data();
    void closeDuringWait();
};

void TestDbWaits::waitRunsEvents_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("action");  // what the event during the wait does: cancel, or release the lock
    QTest::addColumn<QString>("outcome");  // what the operation returns when the lock is released
    QTest::addColumn<QStringList>("rows");  // the table afterwards, once the lock is released
    const QStringList unchanged { "1|one" };
    const struct {
        const char* backend;
        const char* operation;
        const char* outcome;
        QStringList rows;
    } cases[] = {
        { "sqlite", "execute", "1 rows", { "1|uno" } },
        { "sqlite", "commit", "0", { "1|one", "2|two" } },
        { "postgresql", "describe", "3 columns", unchanged },
        { "postgresql", "open cursor", "one", unchanged },
        { "postgresql", "execute", "1 rows", { "1|uno" } },
        { "postgresql", "commit", "0", { "1|one", "2|two" } },
    };
    for (const auto& c : cases) {
        for (const char* action : { "cancel", "release" }) {
            QTest::addRow("%s %s %s", c.backend, c.operation, action)
                << QString::fromLatin1(c.backend) << QString::fromLatin1(c.operation) << QString::fromLatin1(action)
                << QString::fromLatin1(c.outcome)
                << (QLatin1String(action) == QLatin1String("cancel") ? unchanged : c.rows);
        }
    }
}

void TestDbWaits::waitRunsEvents()
{
    QFETCH(QString, backend);
    QFETCH(QString, operation);
    QFETCH(QString, action);
    QFETCH(QString, outcome);
    QFETCH(QStringList, rows);
    VT_OPEN_DB(test, backend, kTables);
    db::Connection& conn = test.conn();
    if (operation == QLatin1String("commit"))
        QVERIFY(conn.execute(QStringLiteral("INSERT INTO t VALUES (2, 'two', 1)"), {}).ok());
    testdb::LockHolder holder;
    QVERIFY(holder.take(test, lockFor(backend, operation)));

    // The timer can only fire while the operation waits if the wait lets the event loop run; it
    // stands for the user pressing Stop, or for the other session ending its transaction.
    int ticks = 0;
    db::Error refused;
    bool busyDuringWait = false;
    QTimer timer;
    timer.setInterval(50);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (++ticks == 1) {
            busyDuringWait = conn.isBusy();
            refused = conn.execute(QStringLiteral("DELETE FROM t"), {});
        } else if (ticks == 3) {
            timer.stop();
            if (action == QLatin1String("cancel"))
                conn.cancel();
            else
                holder.release();
        }
    });
    timer.start();
    const QDeadlineTimer hangGuard(kHangGuardMs);
    QString result;
    const db::Error e = runOperation(conn, operation, result);
    QVERIFY(!hangGuard.hasExpired());
    QCOMPARE(ticks, 3);
    QVERIFY(busyDuringWait);
    QCOMPARE(refused.sqlstate, QStringLiteral("55006"));
    QVERIFY(refused.code < 0);

    if (action == QLatin1String("cancel")) {
        QVERIFY(!e.ok());
        QVERIFY(conn.sqlCode() < 0);
        QCOMPARE(e.sqlstate, QStringLiteral("57014"));
        QVERIFY2(e.message.contains(QLatin1String("cancel")), qPrintable(e.message));
        QVERIFY(!conn.inTransaction());
        holder.release();
    } else {
        QVERIFY2(e.ok(), qPrintable(e.message));
        QCOMPARE(result, outcome);
        QCOMPARE(conn.commit().code, 0L);
    }
    QVERIFY(!conn.isBusy());

    // The connection works as before, and the statement refused during the wait changed nothing.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT id, v FROM t ORDER BY id")), rows);
    QVERIFY(conn.execute(QStringLiteral("UPDATE t SET v = 'again' WHERE id = 1"), {}).ok());
    QCOMPARE(conn.commit().code, 0L);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringList { "again" });
}

void TestDbWaits::closeDuringWait_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("how");
    for (const char* backend : { "sqlite", "postgresql" }) {
        for (const char* how : { "disconnect", "destroy" })
            QTest::addRow("%s %s", backend, how) << QString::fromLatin1(backend) << QString::fromLatin1(how);
    }
}

void TestDbWaits::closeDuringWait()
{
    QFETCH(QString, backend);
    QFETCH(QString, how);
    VT_OPEN_DB(test, backend, kTables);
    auto conn = std::make_unique<db::Connection>();
    QVERIFY(test.connect(*conn));
    const QStringList pid
        = test.isPostgres() ? testdb::query(*conn, QStringLiteral("SELECT pg_backend_pid()")) : QStringList();
    testdb::LockHolder holder;
    QVERIFY(holder.take(test, lockFor(backend, QStringLiteral("execute"))));

    // Closing the window during the wait: its connection is disconnected, or destroyed.
    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [&] {
        fired = true;
        if (how == QLatin1String("disconnect"))
            QCOMPARE(conn->disconnect().code, 0L);
        else
            conn.reset();
    });
    timer.start(100);
    const QDeadlineTimer hangGuard(kHangGuardMs);
    db::Connection* raw = conn.get();
    const db::Error e = raw->execute(QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1"), {});
    QVERIFY(!hangGuard.hasExpired());
    QVERIFY(fired);
    QVERIFY(!e.ok());
    if (conn) {
        QVERIFY(!conn->isConnected());
        QVERIFY(!conn->isBusy());
    }

    if (test.isPostgres()) {
        // The server stopped the waiting statement and ended the session while the lock is still
        // held: nothing of ours stays queued behind it.
        db::Connection& other = test.conn();
        const QString gone = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid.value(0));
        QStringList left;
        while ((left = testdb::query(other, gone)) != QStringList { "0" } && !hangGuard.hasExpired())
            QTest::qWait(20);
        QCOMPARE(left, QStringList { "0" });
    }
    holder.release();
    db::Connection& after = test.conn();
    QVERIFY(after.execute(QStringLiteral("UPDATE t SET v = 'later' WHERE id = 1"), {}).ok());
    QCOMPARE(after.commit().code, 0L);
    QCOMPARE(testdb::query(after, QStringLiteral("SELECT v FROM t")), QStringList { "later" });
}

QTEST_GUILESS_MAIN(TestDbWaits)
#include "test_db_waits.moc"
