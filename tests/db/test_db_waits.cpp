// A call waiting for a lock another session holds: the window's events go on meanwhile, a second
// call on the busy connection takes its turn after it, cancel() ends both with an error, and
// disconnecting or destroying the connection during the wait ends it too; the connection (or a new
// one) then works.
#include "common/lock_holder.h"
#include "common/test_database.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>
#include <optional>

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
        const db::Error e = waiting::describe(conn, QStringLiteral("SELECT * FROM t"), description);
        outcome = QString::number(description.columns.size()) + QStringLiteral(" columns");
        return e;
    }
    if (operation == QLatin1String("open cursor")) {
        const std::unique_ptr<db::Cursor> cursor = waiting::openCursor(conn, QStringLiteral("SELECT v FROM t"));
        const db::Error e = conn.lastError();
        outcome = cursor ? testdb::readAll(*cursor).join(QLatin1Char(',')) : QString();
        return e;
    }
    if (operation == QLatin1String("execute")) {
        qint64 affected = -1;
        const db::Error e
            = waiting::execute(conn, QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1"), {}, &affected);
        outcome = QString::number(affected) + QStringLiteral(" rows");
        return e;
    }
    (void)waiting::commit(conn);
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
        QVERIFY(waiting::execute(conn, QStringLiteral("INSERT INTO t VALUES (2, 'two', 1)"), {}).ok());
    testdb::LockHolder holder;
    QVERIFY(holder.take(test, lockFor(backend, operation)));

    // The timer fires while the operation waits, as the window's events go on; it stands for the
    // user pressing Stop, or for the other session ending its transaction. Before that it makes a
    // second call, which must wait its turn behind the one under way. Not beside a PostgreSQL
    // retrieval: a second statement ends it there, as test_db_cursor shows.
    const bool secondCall = !(test.isPostgres() && operation == QLatin1String("open cursor"));
    int ticks = 0;
    bool busyDuringWait = false;
    QObject second;
    std::optional<db::Error> secondAnswer;
    bool secondAnsweredDuringWait = true;
    QTimer timer;
    timer.setInterval(50);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (++ticks == 1) {
            busyDuringWait = conn.isBusy();
            if (!secondCall)
                return;
            (void)conn.describeAsync(&second, QStringLiteral("SELECT id FROM t"),
                [&](const db::Error& e, const db::ResultDescription&) { secondAnswer = e; });
        } else if (ticks == 3) {
            timer.stop();
            secondAnsweredDuringWait = secondAnswer.has_value();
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
    if (secondCall) {
        QVERIFY(!secondAnsweredDuringWait);
        QTRY_VERIFY_WITH_TIMEOUT(secondAnswer.has_value(), kHangGuardMs);
        // Stop ends every call the connection has under way, the second one too.
        if (action == QLatin1String("cancel"))
            QCOMPARE(secondAnswer->sqlstate, QStringLiteral("57014"));
        else
            QVERIFY2(secondAnswer->ok(), qPrintable(secondAnswer->message));
    }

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
        QCOMPARE(waiting::commit(conn).code, 0L);
    }
    QVERIFY(!conn.isBusy());

    // The connection works as before.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT id, v FROM t ORDER BY id")), rows);
    QVERIFY(waiting::execute(conn, QStringLiteral("UPDATE t SET v = 'again' WHERE id = 1"), {}).ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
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
    const db::Error e = waiting::execute(*raw, QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1"), {});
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
    QVERIFY(waiting::execute(after, QStringLiteral("UPDATE t SET v = 'later' WHERE id = 1"), {}).ok());
    QCOMPARE(waiting::commit(after).code, 0L);
    QCOMPARE(testdb::query(after, QStringLiteral("SELECT v FROM t")), QStringList { "later" });
}

QTEST_GUILESS_MAIN(TestDbWaits)
#include "test_db_waits.moc"
