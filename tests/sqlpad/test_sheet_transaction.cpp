// Closing a sheet that owns an open transaction asks what becomes of its changes: Commit commits
// them and closes, Roll Back undoes them and closes, Cancel keeps the sheet and its transaction.
// Nothing is committed without that answer.
#include "common/owning_sheet.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/grid/data_window.h"
#include "sheets/data_sheet.h"

#include <QtTest>

namespace {
// The table starts with one row and the case inserts a second inside the transaction, so the row
// count tells a commit from a rollback.
const QString kTable = QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(40));"
                                      "INSERT INTO t VALUES (1, 'one');");
}  // namespace

class TestSheetTransaction : public QObject {
    Q_OBJECT

private slots:
    void closingAsks_data();
    void closingAsks();
};

void TestSheetTransaction::closingAsks_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("rowsAfter");
    // The rows that testdb::query gives back have their columns joined by a bar, so the row (1,
    // 'one') reads "1|one".
    const QStringList committed { QStringLiteral("1|one"), QStringLiteral("2|two") };
    const QStringList rolledBack { QStringLiteral("1|one") };
    for (const QString& backend : testdb::backends()) {
        // The number after the backend is the button to press, counted from 1 in the order the box
        // lists them: Commit, Roll Back, Cancel.
        QTest::addRow("%s: commit", qPrintable(backend)) << backend << 1 << true << committed;
        QTest::addRow("%s: roll back", qPrintable(backend)) << backend << 2 << true << rolledBack;
        // Cancel expects both rows although nothing was committed, because the closing query runs
        // on the connection that holds the transaction, and that connection sees its own insert.
        QTest::addRow("%s: cancel", qPrintable(backend)) << backend << 3 << false << committed;
    }
}

void TestSheetTransaction::closingAsks()
{
    QFETCH(QString, backend);
    QFETCH(int, button);
    QFETCH(bool, closes);
    QFETCH(QStringList, rowsAfter);
    VT_OPEN_DB(test, backend, kTable);
    db::Connection& conn = test.conn();
    auto sheet = std::make_unique<ui::OwningSheet>(conn);
    QVERIFY2(sheet->transaction().isOpen(), qPrintable(sheet->transaction().error().message));
    QVERIFY(waiting::execute(sheet->transaction(), QStringLiteral("INSERT INTO t VALUES (2, 'two')")).ok());
    sheet->show();

    // The answer is set up before close(), since the box has come and gone by the time close()
    // returns; the shared record then tells what it showed.
    const std::shared_ptr<ui::BoxSeen> box = ui::answerBox(button);
    // Even Commit and Roll Back refuse this first close: the sheet goes away by itself once the
    // transaction has ended, which is why the closing rows wait below.
    QVERIFY(!sheet->close());
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("SQL Script 1"));
    QVERIFY2(box->text.contains(QLatin1String("open transaction")), qPrintable(box->text));
    QCOMPARE(box->buttons,
        (QStringList { QStringLiteral("&Commit"), QStringLiteral("&Roll Back"), QStringLiteral("Cancel") }));
    if (closes) {
        QVERIFY(QTest::qWaitFor([&] { return !sheet->isVisible(); }));
        QVERIFY(!sheet->transaction().isOpen());
        QCOMPARE(conn.transactionOwner(), nullptr);
    } else {
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->transaction().isOpen());
        QCOMPARE(conn.transactionOwner(), sheet.get());
    }
    QCOMPARE(conn.inTransaction(), !closes);
    QCOMPARE(testdb::query(conn, QStringLiteral("SELECT id, v FROM t ORDER BY id")), rowsAfter);
}

QTEST_MAIN(TestSheetTransaction)
#include "test_sheet_transaction.moc"
