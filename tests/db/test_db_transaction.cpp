// A transaction owned by one window: while its handle is open, another owner's write, save, commit
// or transaction is refused with a sentence naming the owner; its commit or rollback makes way;
// a handle dropped while open rolls back; and the connection announces who owns what. A run of
// statements in one call stops at its first failure and keeps what ran before it.
#include "common/test_database.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QSignalSpy>
#include <QtTest>
#include <optional>

namespace {
// Starts from a table with one row, begins a transaction for one owner and then works on it
// through its handle, through the connection and through a second owner. Which rows contents()
// finds afterwards tells a commit from a rollback and shows whether a refused or failed write left
// anything behind. Ownership and pending changes are read from the connection and from its
// stateChanged signal. The tests run against the backends that the test library lists, with the
// same expectations for each.
const QString kTable = QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(40));"
                                      "INSERT INTO t VALUES (1, 'one');");
const QString kScript = QStringLiteral("SQL Script 1");
// Repeats the name in kScript, so the two must change together.
const QString kOwnerSentence = QStringLiteral("SQL Script 1 holds an open transaction on this connection");

// Reads through the connection rather than a handle, so rows of a transaction still open on it are
// seen too. Rows come as "id|v", and the ORDER BY keeps the comparison independent of storage
// order.
QStringList contents(db::Connection& conn)
{
    return testdb::query(conn, QStringLiteral("SELECT id, v FROM t ORDER BY id"));
}

// What the other owner tries: the grid's Save, a commit of its own, a transaction of its own.
db::Error otherOwnersWrite(db::Connection& conn, const QString& how, QObject* other)
{
    // "save" and "commit" go through the connection with no handle, so `other` matters just for
    // "transaction". The new row has id 3, clear of the ids 2 and 4 used by the first owner, so a
    // key clash can't be mistaken for a refusal.
    if (how == QLatin1String("save")) {
        return waiting::save(conn, { db::Change { QStringLiteral("INSERT INTO t VALUES (3, 'three')"), {}, {}, {} } });
    }
    if (how == QLatin1String("commit"))
        return waiting::commit(conn);
    db::Transaction second = conn.begin(other, QStringLiteral("Table Editor"));
    // A refused begin still returns a handle, one that is not open and carries the reason.
    if (!second.isOpen())
        return second.error();
    const db::Error e = waiting::execute(second, QStringLiteral("INSERT INTO t VALUES (3, 'three')"));
    // If the insert failed, the handle is dropped still open on return, which rolls it back.
    return e.ok() ? waiting::commit(second) : e;
}

void waitUntilIdle(db::Connection& conn)
{
    QSignalSpy changed(conn.notifier(), &db::ConnectionNotifier::stateChanged);
    // Asks again after each signal, because a state change need not mean that the work is over. A
    // timeout fails the test but returns from this helper alone; the caller carries on.
    while (conn.isBusy())
        QVERIFY(changed.wait());
}
}  // namespace

class TestDbTransaction : public QObject {
    Q_OBJECT

private slots:
    void secondOwnerRefusedUntilFirstEnds_data();
    void secondOwnerRefusedUntilFirstEnds();
    void droppedHandleRollsBack_data() { testdb::addBackendRows(); }
    void droppedHandleRollsBack();
    void stateAnnounced_data() { testdb::addBackendRows(); }
    void stateAnnounced();
    void readsGoOnBesideTheOwner_data() { testdb::addBackendRows(); }
    void readsGoOnBesideTheOwner();
    void pendingIsWhatTheServerHolds_data() { testdb::addBackendRows(); }
    void pendingIsWhatTheServerHolds();
    void eachRunsUntilTheFirstFailure_data() { testdb::addBackendRows(); }
    void eachRunsUntilTheFirstFailure();
};

void TestDbTransaction::secondOwnerRefusedUntilFirstEnds_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("firstCommits");
    // Three ways to write times two ways to end the first transaction give six rows per backend.
    for (const QString& backend : testdb::backends()) {
        for (const char* how : { "save", "commit", "transaction" }) {
            for (const bool commits : { true, false }) {
                QTest::addRow("%s: %s, first %s", qPrintable(backend), how, commits ? "commits" : "rolls back")
                    << backend << QString::fromLatin1(how) << commits;
            }
        }
    }
}

void TestDbTransaction::secondOwnerRefusedUntilFirstEnds()
{
    QFETCH(QString, backend);
    QFETCH(QString, how);
    QFETCH(bool, firstCommits);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    // Plain objects serve as owners, since their address is what counts. They are declared before
    // the handle and so outlive it.
    QObject script;
    QObject editor;

    db::Transaction first = conn.begin(&script, kScript);
    QVERIFY2(first.isOpen(), qPrintable(first.error().message));
    QCOMPARE(conn.transactionOwner(), &script);
    QVERIFY(waiting::execute(first, QStringLiteral("INSERT INTO t VALUES (2, 'two')")).ok());

    const db::Error refused = otherOwnersWrite(conn, how, &editor);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.message.contains(kOwnerSentence), qPrintable(refused.message));
    // The same code is expected from each backend, so callers can tell this refusal without
    // reading the message.
    QCOMPARE(refused.sqlstate, QStringLiteral("55006"));
    // The refused attempt must leave the first owner's transaction as it was.
    QVERIFY(first.isOpen());
    QVERIFY(conn.inTransaction());

    QVERIFY((firstCommits ? waiting::commit(first) : waiting::rollback(first)).ok());
    QVERIFY(!first.isOpen());
    QCOMPARE(conn.transactionOwner(), nullptr);
    // An ended handle must refuse to run anything. Had the insert slipped through on the bare
    // connection, row 4 would turn up in the contents below.
    QVERIFY(!waiting::execute(first, QStringLiteral("INSERT INTO t VALUES (4, 'four')")).ok());

    const db::Error allowed = otherOwnersWrite(conn, how, &editor);
    QVERIFY2(allowed.ok(), qPrintable(allowed.message));
    // Row 2 depends on how the first transaction ended, row 3 on whether the other owner inserted.
    // After a rollback and a mere commit, for example, 1|one is all that remains.
    QStringList expected { QStringLiteral("1|one") };
    if (firstCommits)
        expected << QStringLiteral("2|two");
    if (how != QLatin1String("commit"))
        expected << QStringLiteral("3|three");
    QCOMPARE(contents(conn), expected);
}

void TestDbTransaction::droppedHandleRollsBack()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    QObject script;
    {
        // Declared in the outer block so that the transaction outlives the handle it was begun
        // with.
        db::Transaction moved;
        {
            db::Transaction begun = conn.begin(&script, kScript);
            QVERIFY(waiting::execute(begun, QStringLiteral("INSERT INTO t VALUES (2, 'two')")).ok());
            // The move has to leave `begun` closed, or its destructor at the inner brace would
            // roll back what `moved` now holds. The two rows read after that brace show that it
            // didn't.
            moved = std::move(begun);
            QVERIFY(!begun.isOpen());
        }
        QVERIFY(moved.isOpen());
        QCOMPARE(contents(conn), (QStringList { QStringLiteral("1|one"), QStringLiteral("2|two") }));
    }
    // The rollback set off by the destructor may still be running, so the checks wait for the
    // connection to be idle.
    waitUntilIdle(conn);
    QCOMPARE(conn.transactionOwner(), nullptr);
    QVERIFY(!conn.inTransaction());
    QCOMPARE(contents(conn), QStringList { QStringLiteral("1|one") });
    // Nothing of the dropped handle's is left for a later commit to take along.
    QVERIFY(waiting::commit(conn).ok());
    QCOMPARE(contents(conn), QStringList { QStringLiteral("1|one") });
}

void TestDbTransaction::stateAnnounced()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    QObject script;
    // Connected before begin(), so the count of 1 below means that beginning announces itself
    // exactly once.
    QSignalSpy changed(conn.notifier(), &db::ConnectionNotifier::stateChanged);
    // Needs at least one signal received, as it reads the latest one.
    const auto last = [&] { return changed.last().at(0).value<db::ConnectionState>(); };

    db::Transaction t = conn.begin(&script, kScript);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(last().owner, kScript);
    QVERIFY(!last().changesPending);
    QCOMPARE(last().words(), QStringLiteral("transaction of SQL Script 1"));

    bool sawBusyForOwner = false;
    // Being busy is over by the time execute returns, so the last signal can't show it. This
    // listener remembers whether any signal along the way named the owner as the one being worked
    // for.
    connect(conn.notifier(), &db::ConnectionNotifier::stateChanged, this,
        [&](const db::ConnectionState& s) { sawBusyForOwner |= s.busy && s.busyFor == kScript; });
    QVERIFY(waiting::execute(t, QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1")).ok());
    QVERIFY(sawBusyForOwner);
    QVERIFY(!last().busy);
    QVERIFY(last().changesPending);
    QCOMPARE(last().words(), QStringLiteral("transaction of SQL Script 1, changes pending"));
    // Asking the connection and listening to it must give the same answer.
    QCOMPARE(conn.state(), last());

    QVERIFY(waiting::commit(t).ok());
    // Compares the whole state, so an owner or a pending mark left over from the ended transaction
    // would show.
    QCOMPARE(last(), (db::ConnectionState { true, false, {}, {}, false }));
    QVERIFY(last().words().isEmpty());
}

void TestDbTransaction::readsGoOnBesideTheOwner()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    QObject script;
    db::Transaction t = conn.begin(&script, kScript);
    QVERIFY(waiting::execute(t, QStringLiteral("UPDATE t SET v = 'uno' WHERE id = 1")).ok());
    std::vector<QStringList> rows;
    // Goes through the connection, not the handle: a plain read is not refused while another owner
    // holds the transaction, and it sees the uncommitted 'uno' because both use one connection.
    const db::Error read = waiting::readRows(conn, QStringLiteral("SELECT v FROM t"), &rows);
    QVERIFY2(read.ok(), qPrintable(read.message));
    QCOMPARE(rows, std::vector<QStringList> { QStringList { QStringLiteral("uno") } });
    QVERIFY(waiting::rollback(t).ok());
}

QTEST_GUILESS_MAIN(TestDbTransaction)
#include "test_db_transaction.moc"

void TestDbTransaction::pendingIsWhatTheServerHolds()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    QObject script;
    db::Transaction held = conn.begin(&script, kScript);
    QVERIFY(held.isOpen());
    // A statement that only reads opens the transaction but leaves nothing to commit.
    QVERIFY(waiting::execute(held, QStringLiteral("SELECT count(*) FROM t")).ok());
    QVERIFY(conn.inTransaction());
    QVERIFY(!conn.state().changesPending);
    QCOMPARE(conn.state().words(), QStringLiteral("transaction of SQL Script 1"));
    // Starts at -1 so that a count that was never filled in can't pass for a real one.
    qint64 affected = -1;
    QVERIFY(waiting::execute(held, QStringLiteral("UPDATE t SET v = 'changed' WHERE id = 1"), {}, &affected).ok());
    QCOMPARE(affected, 1);
    QVERIFY(conn.state().changesPending);
    // DDL stays inside the transaction here: running it commits nothing.
    QVERIFY(!conn.commitsPendingChanges(QStringLiteral("CREATE INDEX t_v ON t (v)")));
    // The rollback must clear the pending mark as well as the change itself; the row reads 'one'
    // again below.
    QVERIFY(waiting::rollback(held).ok());
    QVERIFY(!conn.state().changesPending);
    QCOMPARE(contents(conn), QStringList { QStringLiteral("1|one") });
}

void TestDbTransaction::eachRunsUntilTheFirstFailure()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    QObject script;
    db::Transaction held = conn.begin(&script, kScript);
    QVERIFY(held.isOpen());
    // Empty until the callback runs, which tells "no answer yet" from an answer with no error. The
    // callback copies both arguments into it, so they can be examined after the call has ended.
    std::optional<std::pair<db::Error, std::vector<db::Transaction::Ran>>> answer;
    (void)held.executeEachAsync(
        { QStringLiteral("INSERT INTO t VALUES (2, 'two')"), QStringLiteral("UPDATE t SET v = 'both' WHERE id <= 2"),
            QStringLiteral("INSERT INTO t VALUES (1, 'again')"), QStringLiteral("INSERT INTO t VALUES (4, 'four')") },
        [&](const db::Error& e, const std::vector<db::Transaction::Ran>& ran) { answer.emplace(e, ran); });
    QTRY_VERIFY(answer.has_value());
    const auto& [error, ran] = *answer;
    QVERIFY(!error.ok());
    // The third statement fails because id 1 is taken. The error names that statement, and the
    // list of those that ran stops at the two before it.
    QCOMPARE(error.statement, QStringLiteral("INSERT INTO t VALUES (1, 'again')"));
    QCOMPARE(ran.size(), size_t(2));
    QCOMPARE(ran[0].affected, 1);
    // The update covers ids up to 2: the original row and the one inserted just before it by the
    // same call.
    QCOMPARE(ran[1].affected, 2);
    // The failure undid only itself: what ran before it waits in the transaction for its owner.
    QVERIFY(conn.state().changesPending);
    QVERIFY(waiting::commit(held).ok());
    // Both rows read 'both', and the missing row 4 shows that the statement after the failure was
    // not run.
    QCOMPARE(contents(conn), (QStringList { QStringLiteral("1|both"), QStringLiteral("2|both") }));
}
