// The embedded sample database: built on first use in the user's data folder, complete or not at
// all, with the schema, keys and rows the windows rely on.
#include "common/test_database.h"

#include "platform/db/sample_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

// Connects to the server name "sample" and inspects the file and the rows that appear. The tests
// share no members, but they do share that file on disk: initTestCase removes it, builtOnFirstUse
// makes the first connect that creates it again, and the later tests open what is there. Qt Test
// runs slots in the order of their declaration, so builtOnFirstUse has to stay ahead of the other
// slots that connect. Rows committed by one test stay in the file for the next.
class TestDbSample : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void builtOnFirstUse();
    void reusedAfterwards();
    void retrievalDoesNotHoldUpCommit();
    void needsUserAndPassword_data();
    void needsUserAndPassword();
    void keysAndTexts();

private:
    bool connectSample(db::Connection& conn);
};

void TestDbSample::initTestCase()
{
    // Keeps the sample of this test out of the real user's data folder.
    QStandardPaths::setTestModeEnabled(true);
    // Test mode has to be on before the path is asked for, or this would delete the real user's
    // sample. The result is ignored because having no file to remove is fine.
    QFile::remove(db::SampleDatabase::path());
}

// Leaves the reason for a failure in conn.lastError(). It also works on a Connection that was
// disconnected before, as reusedAfterwards does.
bool TestDbSample::connectSample(db::Connection& conn)
{
    conn.setServerName(QStringLiteral("sample"));
    conn.setLogId(QStringLiteral("scott"));
    conn.setLogPass(QStringLiteral("tiger"));
    return waiting::connect(conn).ok();
}

void TestDbSample::builtOnFirstUse()
{
    const QString path = db::SampleDatabase::path();
    // With a file left over, the connect below would merely open it and show nothing about
    // building.
    QVERIFY(!QFileInfo::exists(path));
    db::Connection conn;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(connectSample(conn), qPrintable(conn.lastError().message));
    qInfo("sample database built in %lld ms", clock.elapsed());
    QCOMPARE(conn.backendName(), QStringLiteral("sqlite"));
    QVERIFY(QFileInfo::exists(path));
    // No build file is left beside the finished one.
    QCOMPARE(QFileInfo(path).dir().entryList({ QStringLiteral("*building*") }, QDir::Files), QStringList {});

    const QStringList orders = testdb::query(conn, QStringLiteral("SELECT count(*) FROM orders"));
    // value(0) yields an empty string when the query returned no rows, which toInt() turns into 0,
    // so a failed query fails the check instead of reading past the list.
    QVERIFY2(orders.value(0).toInt() >= 200000, qPrintable(orders.join(',')));
    QVERIFY(testdb::query(conn, QStringLiteral("SELECT count(*) FROM order_lines")).value(0).toInt() > 400000);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check")), QStringList { "0" });
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT count(*) FROM cat")), QStringList { "8" });
}

void TestDbSample::reusedAfterwards()
{
    const QDateTime built = QFileInfo(db::SampleDatabase::path()).lastModified();
    db::Connection conn;
    QVERIFY(connectSample(conn));
    QVERIFY(
        waiting::execute(conn, QStringLiteral("UPDATE departments SET location = 'Oslo' WHERE department_id = 60"), {})
            .ok());
    QCOMPARE(waiting::commit(conn).code, 0L);
    QCOMPARE(conn.disconnect().code, 0L);
    QVERIFY(connectSample(conn));
    // The committed change is read back after a disconnect and a second connect; a sample built
    // anew would have lost it.
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT location FROM departments WHERE department_id = 60")),
        QStringList { "Oslo" });
    QVERIFY(QFileInfo(db::SampleDatabase::path()).lastModified() >= built);
}

void TestDbSample::retrievalDoesNotHoldUpCommit()
{
    db::Connection reader, writer;
    QVERIFY(connectSample(reader));
    QVERIFY(connectSample(writer));
    // The cursor stays open after its first row, with a long table still to read, so the commit
    // below meets a retrieval that is really under way.
    std::unique_ptr<db::Cursor> orders = waiting::openCursor(reader, QStringLiteral("SELECT order_id FROM orders"));
    QVERIFY(orders);
    QCOMPARE(waiting::next(*orders), db::Cursor::Step::Row);

    QVERIFY(
        waiting::execute(writer, QStringLiteral("UPDATE orders SET remarks = 'checked' WHERE order_id = 7"), {}).ok());
    QCOMPARE(waiting::commit(writer).code, 0L);
    QCOMPARE(waiting::next(*orders), db::Cursor::Step::Row);
    // The reader sees the change once its retrieval, and with it its snapshot, has ended.
    orders.reset();
    QCOMPARE(testdb::query(reader, QStringLiteral("SELECT remarks FROM orders WHERE order_id = 7")),
        QStringList { "checked" });
}

void TestDbSample::needsUserAndPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // The rows must stream long values such as 0L, since Qt Test checks a value's type against its
    // column.
    QTest::addColumn<long>("code");
    QTest::newRow("both") << QStringLiteral("x") << QStringLiteral("y") << 0L;
    // A single blank counts as given; the refused rows below have an empty string.
    QTest::newRow("blank ones") << QStringLiteral(" ") << QStringLiteral(" ") << 0L;
    QTest::newRow("no user") << QString() << QStringLiteral("y") << -1L;
    QTest::newRow("no password") << QStringLiteral("x") << QString() << -1L;
}

void TestDbSample::needsUserAndPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(long, code);
    db::Connection conn;
    conn.setServerName(QStringLiteral("sample"));
    conn.setLogId(user);
    conn.setLogPass(password);
    QCOMPARE(waiting::connect(conn).code, code);
}

void TestDbSample::keysAndTexts()
{
    db::Connection conn;
    QVERIFY(connectSample(conn));
    db::ResultDescription d;
    QVERIFY(waiting::describe(conn, QStringLiteral("SELECT * FROM order_lines"), d).ok());
    QCOMPARE(d.updateTable, QStringLiteral("order_lines"));
    QCOMPARE(d.keyColumns, (QStringList { "order_id", "line_no" }));
    // The same d is filled a second time, so the keys found before must be replaced: one name is
    // expected here, not three.
    QVERIFY(waiting::describe(conn, QStringLiteral("SELECT * FROM orders"), d).ok());
    QCOMPARE(d.keyColumns, QStringList { "order_id" });
    // Counts from 0, so this is the fourth column of orders and depends on the table's column
    // order.
    QCOMPARE(d.columns.at(3).type, db::ColumnType::Date);

    const QStringList names { "O'Brien & Sons Ltd", "Ærøskøbing Havn ApS", "Müller & Söhne GmbH", "東京商事株式会社" };
    QCOMPARE(
        testdb::query(conn, QStringLiteral("SELECT name FROM customers WHERE customer_id <= 4 ORDER BY customer_id")),
        names);
    QVERIFY(
        testdb::query(conn, QStringLiteral("SELECT count(*) FROM employees WHERE commission IS NULL")).value(0).toInt()
        > 0);
}

QTEST_GUILESS_MAIN(TestDbSample)
#include "test_db_sample.moc"
