// Finding text in a grid whose cells take many slices to look at: next, previous, round the end,
// with case or without, as over a few rows; and a find still running ended by a new one, by Esc
// or by closing the bar leaves the current cell where the user expects it.
#include "common/grid_test.h"
#include "common/grid_waits.h"
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/status_line.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each test gets the same retrieved and shown grid from slicedGrid, starts a find and lets the
// event loop run, because the search goes on from there a slice at a time and reports its end
// through findEnded. The first test calls findText directly and waits for that signal; the second
// types into the find bar and interrupts the search before the loop gets its turns. Cells are
// one-based (row, column) points, with (0, 0) for no cell, so that at() compares directly with the
// data rows.
constexpr long kRows = 400;
// Two columns of 400 rows are 800 cells: fifty slices.
constexpr qint64 kSliceCells = 16;

// Rows "r1".."r400", except "Needle" in row 107 and "needle" in row 393.
const QString kRowsSql = QStringLiteral(
    "create table f (id integer primary key, name text);"
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 400)"
    " insert into f select i, case i when 107 then 'Needle' when 393 then 'needle' else 'r' || i end from n;");

// Retrieves to the end before any find can start, so a search always has the full 800 cells before
// it. Null means the grid was not made or the row count was not 400; callers check it with
// QVERIFY.
std::unique_ptr<grid::DataWindow> slicedGrid(db::Connection& conn)
{
    std::unique_ptr<grid::DataWindow> dw(
        gridtest::makeGrid(&conn, QStringLiteral("select id, name from f order by id")));
    if (!dw)
        return nullptr;
    dw->resize(800, 400);
    dw->show();
    if (ui::retrieveWaiting(*dw) != kRows)
        return nullptr;
    dw->setFindSliceCells(kSliceCells);
    return dw;
}

// An invalid current index has row and column -1, so no current cell comes out as (0, 0), which is
// also what QPoint::isNull tests for.
QPoint at(const grid::DataWindow* dw) { return QPoint(dw->currentIndex().row() + 1, dw->currentIndex().column() + 1); }

}  // namespace

class TestGridFind : public QObject {
    Q_OBJECT
private slots:
    void findGoesOverEveryCellInSlices_data();
    void findGoesOverEveryCellInSlices();
    void aFindEndedEarlyLeavesTheRightCell_data();
    void aFindEndedEarlyLeavesTheRightCell();
};

void TestGridFind::findGoesOverEveryCellInSlices_data()
{
    QTest::addColumn<QPoint>("from");  // row and column from 1; (0, 0) for no current cell
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QPoint>("found");  // (0, 0) for none: the current cell stays
    QTest::newRow("next from the top") << QPoint(0, 0) << "needle" << true << false << QPoint(107, 2);
    QTest::newRow("next after a match") << QPoint(107, 2) << "needle" << true << false << QPoint(393, 2);
    QTest::newRow("next round the end") << QPoint(393, 2) << "needle" << true << false << QPoint(107, 2);
    QTest::newRow("previous") << QPoint(393, 2) << "needle" << false << false << QPoint(107, 2);
    QTest::newRow("previous round the start") << QPoint(107, 2) << "needle" << false << false << QPoint(393, 2);
    // Rows 10, 100 to 106, 108 and 109 contain "r10" (107 holds "Needle"), so going backwards from
    // the end meets row 109 first.
    QTest::newRow("previous from the bottom") << QPoint(0, 0) << "r10" << false << false << QPoint(109, 2);
    QTest::newRow("with case") << QPoint(0, 0) << "needle" << true << true << QPoint(393, 2);
    QTest::newRow("with case, round the end") << QPoint(393, 2) << "Needle" << true << true << QPoint(107, 2);
    // Row 399 matches twice, as the number 399 and as "r399"; reading order must stop at column 1.
    QTest::newRow("in reading order") << QPoint(0, 0) << "399" << true << false << QPoint(399, 1);
    QTest::newRow("none") << QPoint(5, 2) << "zed" << true << false << QPoint(0, 0);
}

void TestGridFind::findGoesOverEveryCellInSlices()
{
    QFETCH(QPoint, from);
    QFETCH(QString, text);
    QFETCH(bool, forward);
    QFETCH(bool, matchCase);
    QFETCH(QPoint, found);
    VT_OPEN_DB(test, testdb::kSqlite, kRowsSql);
    const std::unique_ptr<grid::DataWindow> dw = slicedGrid(test.conn());
    QVERIFY(dw);
    // With no starting cell the current index is cleared explicitly, so a cell made current by the
    // retrieval cannot shift the start.
    dw->setCurrentIndex(from.isNull() ? QModelIndex() : dw->model()->index(from.x() - 1, from.y() - 1));
    QSignalSpy ended(dw.get(), &grid::DataWindow::findEnded);
    dw->findText(text, forward, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QVERIFY(dw->isFinding());  // more than one slice
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.constFirst().constFirst().toBool(), !found.isNull());
    QVERIFY(!dw->isFinding());
    if (found.isNull()) {
        QCOMPARE(at(dw.get()), from);
        QCOMPARE(rt::statusText(), QStringLiteral("\"%1\" is not in the rows held.").arg(text));
    } else {
        QCOMPARE(at(dw.get()), found);
        QCOMPARE(dw->getSelectedRow(0), long(found.x()));
    }
}

void TestGridFind::aFindEndedEarlyLeavesTheRightCell_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QPoint>("left");  // the current cell once it has ended
    // Esc, closing and sorting start from cell (3, 2); only the new find has a match to move to,
    // "r200" in row 200.
    QTest::newRow("a new find") << "new find" << QPoint(200, 2);
    QTest::newRow("Esc") << "Esc" << QPoint(3, 2);
    QTest::newRow("the bar closed") << "closed" << QPoint(3, 2);
    QTest::newRow("the rows sorted") << "sorted" << QPoint(3, 2);
}

void TestGridFind::aFindEndedEarlyLeavesTheRightCell()
{
    QFETCH(QString, how);
    QFETCH(QPoint, left);
    VT_OPEN_DB(test, testdb::kSqlite, kRowsSql);
    const std::unique_ptr<grid::DataWindow> dw = slicedGrid(test.conn());
    QVERIFY(dw);
    dw->setCurrentIndex(dw->model()->index(2, 1));
    QWidget* bar = ui::openFindBar(dw.get());
    QVERIFY(bar);
    auto* field = bar->findChild<QLineEdit*>(QStringLiteral("find_text"));
    QSignalSpy ended(dw.get(), &grid::DataWindow::findEnded);
    QTest::keyClicks(field, QStringLiteral("needle"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(dw->isFinding());
    auto* note = bar->findChild<QLabel*>(QStringLiteral("find_state"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Searching..."));
    QCOMPARE(at(dw.get()), QPoint(3, 2));

    if (how == u"new find") {
        // Without the selection the typed text would be added to "needle" instead of replacing it.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("r200"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.size(), 1);  // the first find never ends
        QVERIFY(ended.constFirst().constFirst().toBool());
    } else {
        if (how == u"Esc")
            QTest::keyClick(field, Qt::Key_Escape);
        else if (how == u"closed")
            bar->hide();
        else {
            // The find must end at the sort itself, before any event is processed. Descending by
            // id, row 3 moves to place 398 (400 - 3 + 1), so the final check reads the cell's text
            // and not its position.
            QVERIFY(dw->setSort(QStringLiteral("id D")).ok());
            dw->sort();
        }
        QVERIFY(!dw->isFinding());
        QVERIFY(!note->isVisible());
        // Time enough for every slice the find had left.
        for (int turn = 0; turn < 200; ++turn)
            QCoreApplication::processEvents();
        // A full search is 50 slices, so 200 turns leave ample room for a leftover one to run on
        // and emit the signal.
        QVERIFY(ended.isEmpty());
    }
    if (how == u"sorted")
        QCOMPARE(dw->currentIndex().data().toString(), QStringLiteral("r3"));  // followed to its place
    else
        QCOMPARE(at(dw.get()), left);
}

QTEST_MAIN(TestGridFind)
#include "test_grid_find.moc"
