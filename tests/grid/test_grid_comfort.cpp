// What a grid offers every window: copying cells as a spreadsheet pastes them, sorting the rows
// held by a click on a heading (typed, NULL first), and the marks of unsaved changes, which go
// when a save commits and stay when it is refused.
#include "common/grid_test.h"
#include "common/grid_waits.h"
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"
#include "platform/runtime/status_line.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

using gridtest::ErrorBoxes;

namespace {

// The grid shown, wide enough that every heading can be clicked.
std::unique_ptr<grid::DataWindow> shownGrid(db::Connection& conn, const QString& sql)
{
    // Owned from the start, so a retrieve that fails below also destroys the grid on the way out.
    // The caller gets nullptr either way and checks it with QVERIFY.
    std::unique_ptr<grid::DataWindow> dw(gridtest::makeGrid(&conn, sql));
    if (!dw)
        return nullptr;
    // Size and show come before the retrieve because the tests click at positions taken from the
    // grid's own geometry.
    dw->resize(1200, 400);
    dw->show();
    // A negative count means the retrieve failed, while zero rows would still give a grid. The
    // move is written out because the operand of a conditional expression is not moved implicitly,
    // and a unique_ptr cannot be copied.
    return ui::retrieveWaiting(*dw) < 0 ? nullptr : std::move(dw);
}

// Uses the column's position in the description as the header's section number, so the two must
// run in the same order. The position is relative to the header's viewport, which is why the click
// goes there, 5 pixels inside the section's left edge.
void clickHeading(grid::DataWindow* dw, const QString& column)
{
    QHeaderView* header = dw->horizontalHeader();
    const int section = dw->description().columnIndex(column);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 5, 5));
}

// Walks rows from 1 to rowCount(), as the grid counts them. Values become text, so a NULL and an
// empty string look alike here; use it for columns such as id where that cannot matter.
QStringList valuesOf(const grid::DataWindow* dw, const QString& name)
{
    QStringList values;
    for (long row = 1; row <= dw->rowCount(); ++row)
        values << dw->getItem(row, name).toString();
    return values;
}

// Turns the grid's row number, counted from 1, into the model's, counted from 0: row 1 and "name"
// in "select id, name" become index (0, 1). The mark travels through the model as an int under its
// own role.
grid::RowStore::ChangeMark markOf(const grid::DataWindow* dw, long row, const QString& name)
{
    const QModelIndex index = dw->model()->index(int(row - 1), dw->description().columnIndex(name));
    return grid::RowStore::ChangeMark(index.data(grid::RowStore::ChangeMarkRole).toInt());
}

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data runs before its partner and
// fills the rows that the partner is then run with, one at a time.
class TestGridComfort : public QObject {
    Q_OBJECT
private slots:
    void copyGivesWhatASpreadsheetPastes_data();
    void copyGivesWhatASpreadsheetPastes();
    void headingClickSortsTheRowsHeld_data();
    void headingClickSortsTheRowsHeld();
    // The shared helper has to supply the QString column "backend", which the test fetches by that
    // name.
    void changeMarksLastUntilTheSaveCommits_data() { testdb::addBackendRows(); }
    void changeMarksLastUntilTheSaveCommits();
    void changedCellsCarryAMarkBesideTheTint();
    void findMovesToTheCellsHoldingTheText();
    void rowsAreChosenByMouseAndKeys_data();
    void rowsAreChosenByMouseAndKeys();
};

void TestGridComfort::copyGivesWhatASpreadsheetPastes_data()
{
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("headings");
    QTest::addColumn<QString>("expected");
    // A field holding a tab, a line break or a quote is wrapped in quotes, and inner quotes are
    // doubled. NULL (b of row 1) and empty text (b of row 3) both come out as an empty field, and
    // the last row ends with a line break too.
    const QString rows = QStringLiteral("1\tplain\t\n"
                                        "2\t\"tab\there\"\t\"line\nbreak\"\n"
                                        "3\t\"say \"\"hi\"\"\"\t\n");
    QTest::newRow("highlighted rows") << true << false << rows;
    // The heading line only holds the place: the test swaps it for the headings the grid really
    // shows.
    QTest::newRow("with headings") << true << true << QStringLiteral("Id\tA\tB\n") + rows;
    // With no row highlighted, copy falls back to the current cell, quoted by the same rule and
    // still closed with a line break.
    QTest::newRow("current cell") << false << false << QStringLiteral("\"line\nbreak\"\n");
}

void TestGridComfort::copyGivesWhatASpreadsheetPastes()
{
    QFETCH(bool, highlight);
    QFETCH(bool, headings);
    QFETCH(QString, expected);
    // The tab and the line break are C++ escapes, so the SQL text carries the real characters and
    // the database stores them as they are.
    VT_OPEN_DB(test, testdb::kSqlite,
        QStringLiteral("create table c (id integer primary key, a text, b text);"
                       "insert into c values (1, 'plain', null), (2, 'tab\there', 'line\nbreak'),"
                       " (3, 'say \"hi\"', '');"));
    const std::unique_ptr<grid::DataWindow> dw = shownGrid(test.conn(), QStringLiteral("select id, a, b from c"));
    QVERIFY(dw);
    // Row 0 stands for every row. The other branch highlights nothing and makes column b of id 2
    // current: model index (1, 2), counted from 0.
    if (highlight)
        dw->selectRow(0, true);
    else
        dw->setCurrentIndex(dw->model()->index(1, 2));
    // Emptied first, so text left by an earlier data row cannot make this one pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(dw.get(), Qt::Key_C, headings ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    if (headings) {
        // Headings as the grid shows them, whatever their capitals.
        QStringList shown;
        for (const grid::ColumnDef& c : dw->description().columns)
            shown << c.heading;
        // Replaces everything before the first line break: in "Id\tA\tB\n" that is at position 6,
        // so six characters go and the break stays. QFETCH made a local copy, so the data table is
        // untouched.
        expected.replace(0, expected.indexOf(u'\n'), shown.join(u'\t'));
    }
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void TestGridComfort::headingClickSortsTheRowsHeld_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("ascending");  // ids; descending is the reverse
    for (const QString& backend : testdb::backends()) {
        // Makes one data row for a backend and a column, three for each backend. "3,2,1,4" is
        // split into the four ids in the order expected after an ascending sort.
        auto row = [&backend](const char* column, const char* ids) {
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(column)))
                << backend << QString::fromLatin1(column) << QString::fromLatin1(ids).split(u',');
        };
        // Sorted as text, 10 and 100 would come before 9 and give 3,1,4,2. The three expected
        // orders also differ from one another and from the retrieved 1,2,3,4, so a sort by the
        // wrong column, or none, is noticed.
        row("n", "3,2,1,4");  // NULL, 9, 10, 100: numbers as numbers
        row("d", "3,2,4,1");  // NULL, 2023-12-31, 2024-01-15, 2024-02-01
        row("t", "3,4,1,2");  // NULL, a, b, c
    }
}

void TestGridComfort::headingClickSortsTheRowsHeld()
{
    QFETCH(QString, backend);
    QFETCH(QString, column);
    QFETCH(QStringList, ascending);
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table s (id integer primary key, n numeric(8,2), d date, t varchar(5));"
                       "insert into s values (1, 10, '2024-02-01', 'b'), (2, 9, '2023-12-31', 'c'),"
                       " (3, null, null, null), (4, 100, '2024-01-15', 'a');"));
    const std::unique_ptr<grid::DataWindow> dw
        = shownGrid(test.conn(), QStringLiteral("select id, n, d, t from s order by id"));
    QVERIFY(dw);
    // The first click on a heading sorts ascending, the next on the same heading descending. For n
    // that is 3,2,1,4 and then 4,1,2,3, with NULL moving to the end. A plain reversal is right
    // only because no column holds the same value twice.
    clickHeading(dw.get(), column);
    QCOMPARE(valuesOf(dw.get(), QStringLiteral("id")), ascending);
    clickHeading(dw.get(), column);
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(valuesOf(dw.get(), QStringLiteral("id")), ascending);
    QCOMPARE(dw->rowCount(), 4L);
}

void TestGridComfort::changeMarksLastUntilTheSaveCommits()
{
    QFETCH(QString, backend);
    VT_OPEN_DB(test, backend,
        QStringLiteral("create table m (id integer primary key, name varchar(20));"
                       "insert into m values (1, 'Ann'), (2, 'Bob');"));
    // Must exist before the save that is refused, so that its error box is recorded and can be
    // counted.
    ErrorBoxes boxes;
    const std::unique_ptr<grid::DataWindow> dw
        = shownGrid(test.conn(), QStringLiteral("select id, name from m order by id"));
    QVERIFY(dw);
    using Mark = grid::RowStore::ChangeMark;
    QVERIFY(dw->setItem(1, QStringLiteral("name"), QStringLiteral("Anna")));
    // Row 0 appends, and the call returns the new row's number, here 3. Only its id is set, yet
    // the untouched name must be marked as well, because a new row is marked as a whole.
    const long added = dw->insertRow(0);
    QVERIFY(dw->setItem(added, QStringLiteral("id"), 3));
    QCOMPARE(markOf(dw.get(), 1, QStringLiteral("name")), Mark::ChangedCell);
    // In a retrieved row the mark belongs to the cell: changing the name leaves the id beside it
    // unmarked.
    QCOMPARE(markOf(dw.get(), 1, QStringLiteral("id")), Mark::None);
    QCOMPARE(markOf(dw.get(), 2, QStringLiteral("name")), Mark::None);
    QCOMPARE(markOf(dw.get(), added, QStringLiteral("name")), Mark::NewRow);
    // The tint follows the marks: the changed name in row 1 has a background of its own, the name
    // in row 2 has none.
    QVERIFY(dw->model()->index(0, 1).data(Qt::BackgroundRole).isValid());
    QVERIFY(!dw->model()->index(1, 1).data(Qt::BackgroundRole).isValid());

    // Refused: another session changed row 2 since it was retrieved; every mark stays.
    QVERIFY(dw->setItem(2, QStringLiteral("name"), QStringLiteral("Bobby")));
    const std::unique_ptr<db::Connection> other = test.connect();
    QVERIFY(other);
    // Committed before the save is tried, so the save meets changed data and not a lock held by an
    // open transaction. The grid still takes 'Bob' for the stored name, while the table now says
    // 'Robert'.
    QVERIFY(waiting::execute(*other, QStringLiteral("update m set name = 'Robert' where id = 2")).ok());
    QVERIFY(waiting::commit(*other).ok());
    QVERIFY(!ui::saveWaiting(*dw));
    QCOMPARE(boxes.reports.size(), 1);
    // Row 1 had no conflict of its own, but the save is refused as a whole, so its change is still
    // unsaved and must stay marked.
    QCOMPARE(markOf(dw.get(), 1, QStringLiteral("name")), Mark::ChangedCell);
    QCOMPARE(markOf(dw.get(), 2, QStringLiteral("name")), Mark::ChangedCell);
    QCOMPARE(markOf(dw.get(), added, QStringLiteral("id")), Mark::NewRow);

    // Saved and committed, once the other session's change is undone: the marks go.
    QVERIFY(waiting::execute(*other, QStringLiteral("update m set name = 'Bob' where id = 2")).ok());
    QVERIFY(waiting::commit(*other).ok());
    QVERIFY(ui::saveWaiting(*dw));
    // No open transaction shows that the save ended with its commit, not just with its statements
    // run.
    QVERIFY(!test.conn().inTransaction());
    for (long row = 1; row <= dw->rowCount(); ++row)
        for (const QString& name : { QStringLiteral("id"), QStringLiteral("name") })
            QCOMPARE(markOf(dw.get(), row, name), Mark::None);
}

// Needs only the class declaration above, so test bodies may still follow it. The moc include has
// to stay at the end of the file because the Q_OBJECT class is declared here and not in a header.
QTEST_MAIN(TestGridComfort)
// The mark is a shape in the cell's corner, in the text's colour: on a highlighted row it still
// stands apart from the highlight, and screen readers hear it.
void TestGridComfort::changedCellsCarryAMarkBesideTheTint()
{
    VT_OPEN_DB(test, testdb::kSqlite,
        QStringLiteral("create table k (id integer primary key, name text); insert into k values (1, 'a'), (2, 'b');"));
    const std::unique_ptr<grid::DataWindow> dw = shownGrid(test.conn(), QStringLiteral("select id, name from k"));
    QVERIFY(dw);
    QVERIFY(dw->setItem(1, QStringLiteral("name"), QStringLiteral("Anna")));
    // Highlights both rows, so the unchanged second row serves as the comparison: same highlight,
    // no mark. Clearing the current index next keeps the drawing of a current cell away from the
    // corners that are measured.
    dw->selectRow(0, true);
    dw->setCurrentIndex({});
    // visualRect() below answers in viewport coordinates, so the picture is taken of the viewport
    // and not of the whole grid with its headings.
    const QImage shot = dw->viewport()->grab().toImage();
    // Takes a model row, counted from 0, and reads the pixel one to the right and one below the
    // top left of its name cell.
    const auto corner = [&](int row) {
        const QRect cell = dw->visualRect(dw->model()->index(row, 1));
        return shot.pixelColor(cell.topLeft() + QPoint(1, 1));
    };
    const QColor highlightedText = dw->palette().color(QPalette::HighlightedText);
    QCOMPARE(corner(0), highlightedText);
    QVERIFY(corner(1) != highlightedText);
    QCOMPARE(dw->model()->index(0, 1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Anna, changed"));
    QCOMPARE(dw->model()->index(1, 1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("b"));
}

// Ctrl+F finds text in the rows held, next and previous, round the end, with case or without; the
// database is not asked.
void TestGridComfort::findMovesToTheCellsHoldingTheText()
{
    VT_OPEN_DB(test, testdb::kSqlite,
        QStringLiteral("create table f (id integer primary key, name text);"
                       "insert into f values (1, 'Ann'), (2, 'bob'), (3, 'Bobby'), (4, 'Cy');"));
    const std::unique_ptr<grid::DataWindow> dw
        = shownGrid(test.conn(), QStringLiteral("select id, name from f order by id"));
    QVERIFY(dw);
    // Packs the current cell as (row, column), both counted from 1; with no current cell the index
    // is -1 and this gives (0, 0).
    const auto at = [&dw] { return QPoint(dw->currentIndex().row() + 1, dw->currentIndex().column() + 1); };
    QVERIFY(ui::findWaiting(dw.get(), QStringLiteral("bob")));
    QCOMPARE(at(), QPoint(2, 2));
    QVERIFY(ui::findWaiting(dw.get(), QStringLiteral("bob")));
    QCOMPARE(at(), QPoint(3, 2));  // "Bobby": without case
    QVERIFY(ui::findWaiting(dw.get(), QStringLiteral("bob")));
    QCOMPARE(at(), QPoint(2, 2));  // round the end
    // From row 2 the search goes on to row 3: "Bobby" holds "Bob" with that capital, "bob" does
    // not. The third argument is the direction, true for forward.
    QVERIFY(ui::findWaiting(dw.get(), QStringLiteral("Bob"), true, Qt::CaseSensitive));
    QCOMPARE(at(), QPoint(3, 2));
    // Backward from row 3 it passes "bob" and stops at "Ann", which matches "ann" because case is
    // ignored unless asked for.
    QVERIFY(ui::findWaiting(dw.get(), QStringLiteral("ann"), false));
    QCOMPARE(at(), QPoint(1, 2));
    // A miss returns false, leaves its message in the status line and does not move the current
    // cell.
    QVERIFY(!ui::findWaiting(dw.get(), QStringLiteral("zed")));
    QCOMPARE(rt::statusText(), QStringLiteral("\"zed\" is not in the rows held."));
    QCOMPARE(at(), QPoint(1, 2));

    QWidget* bar = ui::openFindBar(dw.get());
    QVERIFY(bar);
    // The field is found by its object name, so renaming it in the bar breaks this test. Return
    // searches for what was typed, and Escape closes the bar.
    auto* field = bar->findChild<QLineEdit*>(QStringLiteral("find_text"));
    QTest::keyClicks(field, QStringLiteral("cy"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(at(), QPoint(4, 2));
    QCOMPARE(dw->getSelectedRow(0), 4L);  // shown highlighted while the bar keeps the focus
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
}

void TestGridComfort::rowsAreChosenByMouseAndKeys_data()
{
    QTest::addColumn<bool>("chooses");  // the grid's setMouseSelection
    QTest::newRow("a grid of rows") << true;
    QTest::newRow("a grid whose window keeps its highlights") << false;
}

// Shift+click a range from the last row clicked, Ctrl+click one row more or less, Shift with the
// arrow keys a range from the current row, Ctrl+A every row; Copy then takes the rows chosen.
void TestGridComfort::rowsAreChosenByMouseAndKeys()
{
    QFETCH(bool, chooses);
    VT_OPEN_DB(test, testdb::kSqlite,
        QStringLiteral("create table r (id integer primary key);"
                       "insert into r values (1), (2), (3), (4), (5), (6);"));
    const std::unique_ptr<grid::DataWindow> dw = shownGrid(test.conn(), QStringLiteral("select id from r order by id"));
    QVERIFY(dw);
    dw->setMouseSelection(chooses);
    // getSelectedRow(n) gives the next highlighted row after n and 0 when there is none, so the
    // walk starts and stops at 0. Rows 2, 4 and 6 are visited as 0, 2, 4, 6, 0.
    const auto chosen = [&dw] {
        QList<long> rows;
        for (long row = dw->getSelectedRow(0); row > 0; row = dw->getSelectedRow(row))
            rows << row;
        return rows;
    };
    const auto click = [&dw](long row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = dw->visualRect(dw->model()->index(int(row - 1), 0));
        QTest::mouseClick(dw->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    const QList<long> none;
    // Highlights nothing, but sets the row from which the Shift+click below counts its range.
    click(2, {});
    QCOMPARE(chosen(), none);  // a plain click leaves the highlights to the window
    click(4, Qt::ShiftModifier);
    QCOMPARE(chosen(), chooses ? (QList<long> { 2, 3, 4 }) : none);
    // Ctrl+click turns a single row over: 6 joins 2, 3, 4 and then 3 leaves, which gives 2, 4, 6.
    click(6, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    QCOMPARE(chosen(), chooses ? (QList<long> { 2, 4, 6 }) : none);
    QApplication::clipboard()->clear();
    QTest::keyClick(dw.get(), Qt::Key_C, Qt::ControlModifier);
    if (chooses)
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2\n4\n6\n"));

    // Starts the keyboard part afresh: no highlights, and row 1 current. The plain Down moves to
    // row 2, where the range begins, and two Shift+Downs carry it to row 4.
    dw->selectRow(0, false);
    dw->scrollToRow(1);
    QTest::keyClick(dw.get(), Qt::Key_Down, Qt::NoModifier);
    QTest::keyClick(dw.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(dw.get(), Qt::Key_Down, Qt::ShiftModifier);
    // The current row moves whether or not the grid lets the user choose rows; only the highlights
    // depend on that setting.
    QCOMPARE(dw->getRow(), 4L);
    QCOMPARE(chosen(), chooses ? (QList<long> { 2, 3, 4 }) : none);
    QTest::keyClick(dw.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(chosen().size(), chooses ? 6 : 0);
}

#include "test_grid_comfort.moc"
