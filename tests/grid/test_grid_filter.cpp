// Filtering a grid's rows held by the value of a cell, from its context menu: the rows shown, the
// bar that counts them, filters narrowing one another, sorting and finding within them, and a save
// from a filtered grid writing exactly the rows changed, shown or hidden.
#include "common/grid_test.h"
#include "common/grid_waits.h"
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/status_line.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kRows = QStringLiteral("create table f (id integer primary key, n numeric(8,2), t varchar(10), d date);"
                                     "insert into f values (1, 3.5, 'a', '2024-01-15'), (2, 2, 'b', '2024-01-15'),"
                                     " (3, 3.5, 'a', null), (4, null, 'a b', '2024-02-01'),"
                                     " (5, 3.5, null, '2024-01-15'), (6, 10, 'a', '2024-01-15');");

std::unique_ptr<grid::DataWindow> shownGrid(db::Connection& conn, const QString& sql)
{
    std::unique_ptr<grid::DataWindow> dw(gridtest::makeGrid(&conn, sql));
    if (!dw)
        return nullptr;
    dw->resize(900, 400);
    dw->show();
    return ui::retrieveWaiting(*dw) < 0 ? nullptr : std::move(dw);
}

QModelIndex cellOf(const grid::DataWindow* dw, long row, const QString& column)
{
    return dw->model()->index(int(row - 1), dw->description().columnIndex(column));
}

// Chooses an item of the grid's context menu by its objectName: the menu of a cell, opened as a
// right click opens it, or with no cell the current cell's, opened with Shift+F10.
bool chooseFromMenu(grid::DataWindow* dw, const QString& item, const QModelIndex& cell = {})
{
    bool chosen = false;
    QTimer::singleShot(0, dw, [item, &chosen] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!shown)
            return;
        auto* action = shown->findChild<QAction*>(item);
        shown->close();
        if (action && action->isEnabled()) {
            chosen = true;
            action->trigger();
        }
    });
    if (cell.isValid()) {
        const QPoint at = dw->visualRect(cell).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, dw->viewport()->mapToGlobal(at));
        QApplication::sendEvent(dw->viewport(), &event);
    } else {
        QTest::keyClick(dw, Qt::Key_F10, Qt::ShiftModifier);
    }
    return chosen;
}

bool filterOn(grid::DataWindow* dw, long row, const QString& column)
{
    return chooseFromMenu(dw, QStringLiteral("filter_by_value"), cellOf(dw, row, column));
}

QStringList idsShown(const grid::DataWindow* dw)
{
    QStringList ids;
    for (long row = 1; row <= dw->rowCount(); ++row)
        ids << dw->getItem(row, QStringLiteral("id")).toString();
    return ids;
}

QString heading(const grid::DataWindow* dw, const QString& column)
{
    return dw->description().columns[size_t(dw->description().columnIndex(column))].heading;
}

QWidget* filterBar(const grid::DataWindow* dw) { return dw->findChild<QWidget*>(QStringLiteral("filter_bar")); }

QString filterStatus(const grid::DataWindow* dw)
{
    const QWidget* bar = filterBar(dw);
    if (!bar || !bar->isVisible())
        return {};
    return bar->findChild<QLabel*>(QStringLiteral("filter_status"))->text();
}

}  // namespace

class TestGridFilter : public QObject {
    Q_OBJECT
private slots:
    void filterShowsTheRowsHoldingTheValue_data();
    void filterShowsTheRowsHoldingTheValue();
    void filtersNarrowAndHoldThroughSortAndFind();
    void savingAFilteredGridWritesExactlyTheRowsChanged_data() { testdb::addBackendRows(); }
    void savingAFilteredGridWritesExactlyTheRowsChanged();
};

void TestGridFilter::filterShowsTheRowsHoldingTheValue_data()
{
    testdb::addBackendColumn();
    QTest::addColumn<long>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("term");  // %1 the heading, %2 the value as the cell shows it
    QTest::addColumn<QStringList>("ids");
    for (const QString& backend : testdb::backends()) {
        auto row = [&backend](const char* name, long row, const char* column, const char* term, const char* ids) {
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(name)))
                << backend << row << QString::fromLatin1(column) << QString::fromLatin1(term)
                << QString::fromLatin1(ids).split(u',');
        };
        row("number", 1, "n", "%1 = %2", "1,3,5");  // 3.5, not 3.5's row without a value
        row("text", 1, "t", "%1 = \"%2\"", "1,3,6");  // "a", not "a b"
        row("date", 2, "d", "%1 = %2", "1,2,5,6");
        row("null", 5, "t", "%1 is null", "5");
    }
}

// The rows whose value is the cell's show, the bar says on what and how many; its Clear Filter
// shows every row again, in their order.
void TestGridFilter::filterShowsTheRowsHoldingTheValue()
{
    QFETCH(QString, backend);
    QFETCH(long, row);
    QFETCH(QString, column);
    QFETCH(QString, term);
    QFETCH(QStringList, ids);
    VT_OPEN_DB(test, backend, kRows);
    const std::unique_ptr<grid::DataWindow> dw
        = shownGrid(test.conn(), QStringLiteral("select id, n, t, d from f order by id"));
    QVERIFY(dw);
    QAbstractItemModelTester tester(dw->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!filterBar(dw.get()) || !filterBar(dw.get())->isVisible());
    const QString shown = cellOf(dw.get(), row, column).data().toString();

    QVERIFY(filterOn(dw.get(), row, column));
    QVERIFY(dw->isFiltered());
    QCOMPARE(idsShown(dw.get()), ids);
    QCOMPARE(filterStatus(dw.get()),
        QStringLiteral("Filtered on %1: %2 of 6 rows shown.")
            .arg(QString(term)
                     .replace(QLatin1String("%1"), heading(dw.get(), column))
                     .replace(QLatin1String("%2"), shown),
                QString::number(ids.size())));
    // The bar has a strip of its own: no row it shows lies under it.
    const QRect rows = dw->viewport()->geometry();
    const QRect rowsOnScreen(dw->viewport()->mapToGlobal(QPoint()), rows.size());
    const QRect barOnScreen(filterBar(dw.get())->mapToGlobal(QPoint()), filterBar(dw.get())->size());
    QVERIFY(!barOnScreen.intersects(rowsOnScreen));
    QVERIFY(barOnScreen.top() > rowsOnScreen.top());

    QTest::mouseClick(
        filterBar(dw.get())->findChild<QPushButton*>(QStringLiteral("clear_filter_button")), Qt::LeftButton);
    QVERIFY(!dw->isFiltered());
    QCOMPARE(idsShown(dw.get()), QStringLiteral("1,2,3,4,5,6").split(u','));
    QVERIFY(!filterBar(dw.get())->isVisible());
    QCOMPARE(dw->viewport()->geometry().bottom(), rows.bottom() + filterBar(dw.get())->height());
}

// A second filter narrows the first; a sort orders the rows shown and keeps the filter; Find looks
// in the rows shown only; Clear Filter from the keyboard shows every row, sorted; a retrieval ends
// a filter.
void TestGridFilter::filtersNarrowAndHoldThroughSortAndFind()
{
    VT_OPEN_DB(test, testdb::kSqlite, kRows);
    const std::unique_ptr<grid::DataWindow> dw
        = shownGrid(test.conn(), QStringLiteral("select id, n, t, d from f order by id"));
    QVERIFY(dw);
    QAbstractItemModelTester tester(dw->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(filterOn(dw.get(), 1, QStringLiteral("t")));
    QCOMPARE(idsShown(dw.get()), QStringLiteral("1,3,6").split(u','));
    QVERIFY(filterOn(dw.get(), 1, QStringLiteral("d")));
    QCOMPARE(idsShown(dw.get()), QStringLiteral("1,6").split(u','));
    QCOMPARE(filterStatus(dw.get()),
        QStringLiteral("Filtered on %1 = \"a\" and %2 = 2024-01-15: 2 of 6 rows shown.")
            .arg(heading(dw.get(), QStringLiteral("t")), heading(dw.get(), QStringLiteral("d"))));

    dw->scrollToRow(2);
    dw->selectRow(2, true);
    QHeaderView* header = dw->horizontalHeader();
    for (int click = 0; click < 2; ++click)  // descending
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(idsShown(dw.get()), QStringLiteral("6,1").split(u','));
    QVERIFY(dw->isFiltered());
    QCOMPARE(dw->getRow(), 1L);  // the current row and the highlight follow row 6
    QCOMPARE(dw->getSelectedRow(0), 1L);

    QVERIFY(!ui::findWaiting(dw.get(), QStringLiteral("b")));  // only in rows 2 and 4, hidden
    QCOMPARE(rt::statusText(), QStringLiteral("\"b\" is not in the rows shown."));
    QVERIFY(ui::findWaiting(dw.get(), QStringLiteral("a")));

    dw->setFocus();
    QVERIFY(chooseFromMenu(dw.get(), QStringLiteral("clear_filter")));
    QCOMPARE(idsShown(dw.get()), QStringLiteral("6,5,4,3,2,1").split(u','));
    QCOMPARE(dw->getSelectedRow(0), 1L);

    QVERIFY(filterOn(dw.get(), 1, QStringLiteral("t")));
    QCOMPARE(dw->rowCount(), 3L);
    QCOMPARE(ui::retrieveWaiting(*dw), 6L);
    QVERIFY(!dw->isFiltered());
    QCOMPARE(dw->rowCount(), 6L);
    QVERIFY(!filterBar(dw.get())->isVisible());
}

// Row numbers while filtered are the rows shown: an edit, a delete and an insert there go to their
// own rows, a row edited before it was hidden keeps its edit, and the save writes those four rows
// and no other (another session's changes to rows shown and hidden stand). The inserted row shows
// until the filter is cleared, and then stands where it was inserted.
void TestGridFilter::savingAFilteredGridWritesExactlyTheRowsChanged()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table p (id integer primary key, kind varchar(5), price integer);"
                       "insert into p values (1, 'a', 10), (2, 'b', 20), (3, 'a', 30), (4, 'b', 40),"
                       " (5, 'a', 50), (6, 'b', 60);"));
    gridtest::ErrorBoxes boxes;
    const std::unique_ptr<grid::DataWindow> dw
        = shownGrid(test.conn(), QStringLiteral("select id, kind, price from p order by id"));
    QVERIFY(dw);
    QVERIFY(dw->setItem(2, QStringLiteral("price"), 21));
    QVERIFY(filterOn(dw.get(), 1, QStringLiteral("kind")));
    QCOMPARE(idsShown(dw.get()), QStringLiteral("1,3,5").split(u','));

    QVERIFY(dw->setItem(2, QStringLiteral("price"), 31));
    QVERIFY(dw->deleteRow(3));
    const long added = dw->insertRow(2);
    QCOMPARE(added, 2L);
    QVERIFY(dw->setItem(added, QStringLiteral("id"), 7));
    QVERIFY(dw->setItem(added, QStringLiteral("kind"), QStringLiteral("c")));
    QVERIFY(dw->setItem(added, QStringLiteral("price"), 70));
    QCOMPARE(idsShown(dw.get()), QStringLiteral("1,7,3,5").split(u','));  // 5 deleted, shown until saved
    QCOMPARE(filterStatus(dw.get()).section(u':', 1), QStringLiteral(" 4 of 7 rows shown."));
    QCOMPARE(dw->modifiedCount(), 3L);
    QCOMPARE(dw->deletedCount(), 1L);

    const std::unique_ptr<db::Connection> other = test.connect();
    QVERIFY(other);
    QVERIFY(waiting::execute(*other, QStringLiteral("update p set price = 11 where id = 1")).ok());
    QVERIFY(waiting::execute(*other, QStringLiteral("update p set price = 44 where id = 4")).ok());
    QVERIFY(waiting::commit(*other).ok());
    QVERIFY2(ui::saveWaiting(*dw), qPrintable(boxes.texts().join(u'\n')));
    QCOMPARE(testdb::query(test.conn(), QStringLiteral("select id, kind, price from p order by id")),
        QStringLiteral("1|a|11,2|b|21,3|a|31,4|b|44,6|b|60,7|c|70").split(u','));
    QVERIFY(!dw->hasChanges());
    QCOMPARE(idsShown(dw.get()), QStringLiteral("1,7,3").split(u','));

    // The kind filtered again, on the inserted row's: its value instead of the first.
    QVERIFY(filterOn(dw.get(), 2, QStringLiteral("kind")));
    QCOMPARE(idsShown(dw.get()), QStringList { QStringLiteral("7") });
    QCOMPARE(filterStatus(dw.get()),
        QStringLiteral("Filtered on %1 = \"c\": 1 of 6 rows shown.").arg(heading(dw.get(), QStringLiteral("kind"))));
    dw->clearFilter();
    QCOMPARE(idsShown(dw.get()), QStringLiteral("1,2,7,3,4,6").split(u','));
}

QTEST_MAIN(TestGridFilter)
#include "test_grid_filter.moc"
