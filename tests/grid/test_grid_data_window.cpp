// The grid control as a user meets it: clicks and their kinds, highlights that only the program
// sets (and mouse drags when allowed), keyboard editing with NULL kept apart from empty text,
// inserting and deleting rows, sharing rows between two grids, sorting, saving and printing.
#include "platform/grid/cell_delegate.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/row_store.h"
#include "platform/print/job.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The order counts, because tests address columns by number: id is 1, name 2, born 3. So do the
// spacing and line ends, since describe() is compared with this text exactly.
const QString kPeople = QStringLiteral("release 1;\n"
                                       "style(type=grid)\n"
                                       "column(name=id band=detail type=integer heading=\"Id\")\n"
                                       "column(name=name band=detail type=text heading=\"Name\")\n"
                                       "column(name=born band=detail type=date heading=\"Born\")\n");

// A shown grid of people: (3, "Cy", NULL), (1, "Ann", 2001-02-03), (2, NULL, NULL).
std::unique_ptr<grid::DataWindow> people()
{
    auto dw = std::make_unique<grid::DataWindow>();
    (void)dw->create(kPeople);
    // The ids are out of order on purpose of the sort tests: sorting by id gives 1, 2, 3, which
    // cannot be mistaken for the order of insertion.
    const QList<QList<QVariant>> rows = { { qint64(3), QStringLiteral("Cy"), QVariant() },
        { qint64(1), QStringLiteral("Ann"), QDate(2001, 2, 3) }, { qint64(2), QVariant(), QVariant() } };
    for (const auto& values : rows) {
        // Row 0 appends and returns the new row's number, which setItem() needs; columns count
        // from 1, hence c + 1.
        const long row = dw->insertRow(0);
        for (int c = 0; c < values.size(); ++c)
            dw->setItem(row, c + 1, values[c]);
    }
    // Makes the rows count as retrieved ones. Without it they would still be new and changed, and
    // the tests of change flags, modified counts and deletion would start from the wrong state.
    dw->resetUpdate();
    // Tall enough to leave empty space below the three rows, which clicksAndKinds() clicks on.
    dw->resize(500, 300);
    dw->show();
    return dw;
}

// Takes row and column counted from 1 and answers in viewport coordinates, so mouse events using
// it must be sent to the grid's viewport.
QPoint cellCenter(grid::DataWindow& dw, long row, int column)
{
    return dw.visualRect(dw.model()->index(int(row - 1), column - 1)).center();
}

// Joins the row and the kind carried by a gridClicked signal into one text, such as "2 column", so
// that both are compared at once.
QString click(const QList<QVariant>& arguments)
{
    return QString::number(arguments.at(0).value<long>()) + u' ' + arguments.at(1).toString();
}

// Keeps the values as QVariant, so a row without an id shows up as a null value and not as 0 or
// empty text.
QList<QVariant> ids(const grid::DataWindow& dw)
{
    QList<QVariant> out;
    for (long r = 1; r <= dw.rowCount(); ++r)
        out.append(dw.getItem(r, 1));
    return out;
}

}  // namespace

// Each test builds its own grids, most through people(), so rows, highlights and sort orders do
// not carry over from one test to the next.
class TestGridDataWindow : public QObject {
    Q_OBJECT
private slots:
    void createShowsColumnsWithoutRows();
    void clicksAndKinds();
    void highlightsBelongToTheProgram();
    void dragHighlights_data();
    void dragHighlights();
    void keyboardEditing_data();
    void keyboardEditing();
    void insertDeleteAndCurrentRow();
    void sharedRows();
    void sharedRowsOutliveTheirOwner();
    void sortThroughTheControl();
    void saveAndPrint();
};

void TestGridDataWindow::createShowsColumnsWithoutRows()
{
    grid::DataWindow dw;
    // Attached before create(), so the tester also watches the model's signals while the columns
    // appear, and reports a broken model rule as a test failure.
    QAbstractItemModelTester tester(dw.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dw.create(kPeople).error(), QString());
    QCOMPARE(dw.model()->columnCount(), 3);
    QCOMPARE(dw.rowCount(), 0L);
    QCOMPARE(dw.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(dw.describe(), kPeople);

    // A bad description leaves the grid as it was.
    const QString error = dw.create(QStringLiteral("column(name=x type=text)")).error();
    QVERIFY(error.startsWith(QLatin1String("line 1: ")));
    QCOMPARE(dw.describe(), kPeople);
}

void TestGridDataWindow::clicksAndKinds()
{
    auto dw = people();
    QVERIFY(QTest::qWaitForWindowExposed(dw.get()));
    QSignalSpy clicks(dw.get(), &grid::DataWindow::gridClicked);
    QTest::mouseClick(dw->viewport(), Qt::LeftButton, {}, cellCenter(*dw, 2, 2));
    // Section 1 is the Name heading, as sections count from 0. A heading belongs to no row, so the
    // signal carries row 0 and the kind "text".
    QTest::mouseClick(dw->horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(dw->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    // Five pixels above the bottom edge lies below the last row, so this click also reports row 0,
    // but with the kind "datawindow".
    QTest::mouseClick(dw->viewport(), Qt::LeftButton, {}, QPoint(5, dw->viewport()->height() - 5));
    QCOMPARE(clicks.size(), 3);
    QCOMPARE(click(clicks[0]), QStringLiteral("2 column"));
    QCOMPARE(click(clicks[1]), QStringLiteral("0 text"));
    QCOMPARE(click(clicks[2]), QStringLiteral("0 datawindow"));
    // The clicks on the heading and on the empty space reported row 0 but did not move the current
    // row, which is still the one clicked first.
    QCOMPARE(dw->getRow(), 2L);

    // Space on the current row is the keyboard's click.
    QTest::keyClick(dw.get(), Qt::Key_Space);
    QCOMPARE(clicks.size(), 4);
    QCOMPARE(click(clicks[3]), QStringLiteral("2 column"));
}

void TestGridDataWindow::highlightsBelongToTheProgram()
{
    auto dw = people();
    QVERIFY(QTest::qWaitForWindowExposed(dw.get()));
    // A click does not highlight: the windows' clicked handlers decide.
    QTest::mouseClick(dw->viewport(), Qt::LeftButton, {}, cellCenter(*dw, 1, 1));
    QVERIFY(!dw->isSelected(1));

    // Highlighted in the order 3, 1 but read back by row number: getSelectedRow() looks for the
    // next highlighted row after its argument, so 0 gives 1, 1 gives 3, and 3 gives 0 for no more.
    dw->selectRow(3, true);
    dw->selectRow(1, true);
    QVERIFY(dw->isSelected(1) && !dw->isSelected(2) && dw->isSelected(3));
    QCOMPARE(dw->getSelectedRow(0), 1L);
    QCOMPARE(dw->getSelectedRow(1), 3L);
    QCOMPARE(dw->getSelectedRow(3), 0L);
    dw->selectRow(1, false);
    QCOMPARE(dw->getSelectedRow(0), 3L);
    // Row 0 means every row, both for setting the highlight and for removing it.
    dw->selectRow(0, true);
    QVERIFY(dw->isSelected(1) && dw->isSelected(2) && dw->isSelected(3));
    dw->selectRow(0, false);
    QCOMPARE(dw->getSelectedRow(0), 0L);
    // A row beyond the last is ignored: it neither becomes highlighted itself nor counts as every
    // row.
    dw->selectRow(99, true);
    QVERIFY(!dw->isSelected(99));
    QCOMPARE(dw->getSelectedRow(0), 0L);
}

void TestGridDataWindow::dragHighlights_data()
{
    QTest::addColumn<bool>("mouseSelection");
    QTest::newRow("mouse selection on") << true;
    QTest::newRow("mouse selection off") << false;
}

void TestGridDataWindow::dragHighlights()
{
    QFETCH(bool, mouseSelection);
    auto dw = people();
    QVERIFY(QTest::qWaitForWindowExposed(dw.get()));
    dw->setMouseSelection(mouseSelection);
    QTest::mousePress(dw->viewport(), Qt::LeftButton, {}, cellCenter(*dw, 1, 2));
    // Built by hand so that the event says the left button is held, which is what makes a move a
    // drag. The button argument is NoButton because a move is not caused by a button.
    QMouseEvent move(QEvent::MouseMove, cellCenter(*dw, 3, 2), dw->viewport()->mapToGlobal(cellCenter(*dw, 3, 2)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dw->viewport(), &move);
    QTest::mouseRelease(dw->viewport(), Qt::LeftButton, {}, cellCenter(*dw, 3, 2));
    // Row 2 got no event of its own, so with mouse selection on it is highlighted only if the drag
    // covers the whole range from 1 to 3.
    for (long r = 1; r <= 3; ++r)
        QCOMPARE(dw->isSelected(r), mouseSelection);
}

void TestGridDataWindow::keyboardEditing_data()
{
    QTest::addColumn<long>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");  // after F2, behind the cell's text; empty types nothing
    QTest::addColumn<int>("endKey");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("refused");  // Enter keeps the editor open and says why; Esc then gives up
    // An invalid QVariant stands for NULL, which is different from a QVariant holding an empty
    // text.
    const QVariant null;
    QTest::newRow("text, Enter commits") << 1L << 2 << "d" << int(Qt::Key_Return) << QVariant(QStringLiteral("Cyd"))
                                         << true << false;
    QTest::newRow("text, Esc cancels") << 1L << 2 << "zzz" << int(Qt::Key_Escape) << QVariant(QStringLiteral("Cy"))
                                       << false << false;
    // Opening and closing the editor on a NULL must not turn it into empty text, nor mark the cell
    // as changed.
    QTest::newRow("NULL left empty stays NULL") << 3L << 2 << "" << int(Qt::Key_Return) << null << false << false;
    QTest::newRow("NULL given a text") << 3L << 2 << "Bo" << int(Qt::Key_Return) << QVariant(QStringLiteral("Bo"))
                                       << true << false;
    // Row 2 holds id 1, so typing 0 behind it gives 10, stored as a number and not as the text
    // "10".
    QTest::newRow("integer appended") << 2L << 1 << "0" << int(Qt::Key_Return) << QVariant(qint64(10)) << true << false;
    // "1x" is no integer: the id stays 1, the cell stays unchanged, and exactly one report is
    // expected.
    QTest::newRow("integer junk refused")
        << 2L << 1 << "x" << int(Qt::Key_Return) << QVariant(qint64(1)) << false << true;
    QTest::newRow("NULL date left empty") << 1L << 3 << "" << int(Qt::Key_Return) << null << false << false;
    QTest::newRow("NULL date set") << 1L << 3 << "2020-01-31" << int(Qt::Key_Return) << QVariant(QDate(2020, 1, 31))
                                   << true << false;
}

void TestGridDataWindow::keyboardEditing()
{
    QFETCH(long, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    QFETCH(QVariant, expected);
    QFETCH(bool, changed);
    QFETCH(bool, refused);
    QList<grid::DbErrorReport> reports;
    const grid::DbErrorHook previous = grid::setDbErrorHook([&](const grid::DbErrorReport& r) { reports.append(r); });
    // A failed check returns from the function at once, so the guard is what puts the old hook
    // back on each way out. The hook refers to the local list and must not outlive it.
    const auto restore = qScopeGuard([&] { grid::setDbErrorHook(previous); });
    auto dw = people();
    // Key events and the editor's focus depend on the window being active, so the test waits for
    // that before it opens the editor.
    dw->activateWindow();
    dw->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(dw.get()));
    dw->setCurrentIndex(dw->model()->index(int(row - 1), column - 1));
    QTest::keyClick(dw.get(), Qt::Key_F2);
    auto* editor = dw->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // An item view selects the whole text when it opens a line editor. Moving to the end without
    // selecting keeps it, so "d" makes "Cyd" and does not replace "Cy".
    editor->end(false);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key(endKey));
    // Checked straight after the key, so a refusal has to be reported while the key is handled and
    // not later from the event loop.
    QCOMPARE(reports.size(), refused ? 1 : 0);
    if (refused) {
        // Lets pending events run, so an editor that was about to close would be gone by now. It
        // must still be open, with Escape left to give up the entry.
        QCoreApplication::processEvents();
        QVERIFY(editor->isVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    // The editor commits from the event loop, after it had the key itself.
    QTRY_VERIFY(!dw->viewport()->findChild<QLineEdit*>());
    QCOMPARE(dw->getItem(row, column), expected);
    // The row store counts rows and columns from 0, the grid from 1.
    QCOMPARE(dw->rowStore()->isCellChanged(row - 1, column - 1), changed);
}

void TestGridDataWindow::insertDeleteAndCurrentRow()
{
    auto dw = people();
    QVERIFY(!dw->deleteRow(0));  // no current row yet
    // Row 0 appends, a row number inserts before that row, and a number past the end gives -1 and
    // adds nothing. Two of the three calls succeed, which makes five rows.
    QCOMPARE(dw->insertRow(0), 4L);
    QCOMPARE(dw->insertRow(1), 1L);
    QCOMPARE(dw->insertRow(9), -1L);
    QCOMPARE(dw->rowCount(), 5L);
    QCOMPARE(ids(*dw), (QList<QVariant> { QVariant(), qint64(3), qint64(1), qint64(2), QVariant() }));
    // Also makes row 3 current, and deleteRow(0) acts on the current row: here the one with id 1.
    dw->scrollToRow(3);
    QCOMPARE(dw->getRow(), 3L);
    QVERIFY(dw->deleteRow(0));
    // Shown, struck through, until a save removes it.
    QCOMPARE(ids(*dw), (QList<QVariant> { QVariant(), qint64(3), qint64(1), qint64(2), QVariant() }));
    QVERIFY(dw->isDeleted(3));
    // A row already marked as deleted cannot be deleted again, so the count stays at 1.
    QVERIFY(!dw->deleteRow(3));
    QCOMPARE(dw->deletedCount(), 1L);
    // The two inserted rows count as modified although no value was set in them; the deleted row
    // is counted apart.
    QCOMPARE(dw->modifiedCount(), 2L);
    QVERIFY(dw->deleteRow(1));  // a new row: gone without a trace
    QCOMPARE(dw->deletedCount(), 1L);
    // Forgets the pending deletion along with the rows, unlike deleteRow(), which keeps a
    // retrieved row until a save.
    dw->clearRows();
    QCOMPARE(dw->rowCount(), 0L);
    QCOMPARE(dw->deletedCount(), 0L);
}

void TestGridDataWindow::sharedRows()
{
    auto primary = people();
    grid::DataWindow secondary;
    secondary.show();
    // The secondary has no description of its own yet and takes over the primary's with the rows,
    // which is why a column can be looked up by name on it.
    primary->shareData(&secondary);
    QCOMPARE(secondary.rowCount(), 3L);
    QCOMPARE(secondary.getItem(2, QStringLiteral("name")), QVariant(QStringLiteral("Ann")));

    // Each keeps its own highlights; rows, edits and sorting are common.
    primary->selectRow(1, true);
    secondary.selectRow(2, true);
    QVERIFY(primary->isSelected(1) && !primary->isSelected(2));
    QVERIFY(secondary.isSelected(2) && !secondary.isSelected(1));
    QVERIFY(secondary.setItem(1, 2, QStringLiteral("Cyril")));
    QCOMPARE(primary->getItem(1, 2), QVariant(QStringLiteral("Cyril")));
    // setSort() only checks and stores the order; the rows move when sort() is called, and then in
    // both grids.
    QCOMPARE(primary->setSort(QStringLiteral("id A")).error(), QString());
    primary->sort();
    QCOMPARE(ids(secondary), (QList<QVariant> { qint64(1), qint64(2), qint64(3) }));
    QVERIFY(primary->isSelected(3));  // the highlight followed its row ("Cyril", id 3)
    QCOMPARE(secondary.insertRow(0), 4L);
    QCOMPARE(primary->rowCount(), 4L);

    // Creating the secondary anew ends the sharing; the primary keeps its rows.
    QCOMPARE(secondary.create(QStringLiteral("column(name=other band=detail type=text)")).error(), QString());
    QCOMPARE(secondary.rowCount(), 0L);
    QCOMPARE(primary->rowCount(), 4L);
}

void TestGridDataWindow::sharedRowsOutliveTheirOwner()
{
    grid::DataWindow secondary;
    // Watches the secondary's model through both changes, to the shared rows and back, so each
    // must be announced properly to the views.
    QAbstractItemModelTester tester(secondary.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(secondary.create(QStringLiteral("column(name=mine band=detail type=text)")).ok());
    {
        auto primary = people();
        primary->shareData(&secondary);
        QCOMPARE(secondary.rowCount(), 3L);
        QCOMPARE(secondary.description().columns.size(), size_t(3));
    }
    // Falls back to the description it had before the sharing, without rows, and works as a grid
    // of its own again: the first insert gives row 1.
    QCOMPARE(secondary.rowCount(), 0L);
    QCOMPARE(secondary.description().columns.front().name, QStringLiteral("mine"));
    QCOMPARE(secondary.insertRow(0), 1L);
}

void TestGridDataWindow::sortThroughTheControl()
{
    auto dw = people();
    QCOMPARE(dw->setSort(QStringLiteral("name D")).error(), QString());
    dw->sort();
    // Descending puts "Cy" before "Ann" and leaves NULL last, the mirror of NULL first when
    // ascending.
    QCOMPARE(ids(*dw), (QList<QVariant> { qint64(3), qint64(1), qint64(2) }));
    // Refused with a text, and the order set before stays in force, so sorting again gives the
    // same rows.
    QVERIFY(!dw->setSort(QStringLiteral("#4")).error().isEmpty());
    dw->sort();
    QCOMPARE(ids(*dw), (QList<QVariant> { qint64(3), qint64(1), qint64(2) }));
}

void TestGridDataWindow::saveAndPrint()
{
    auto dw = people();
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("people.csv"));
    const rt::Result saved = dw->saveAs(csv, QStringLiteral("csv"));
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first line holds the column names, not the headings "Id" and "Name". NULL becomes an
    // empty field, so row 3 is "2,,", and dates are written year first.
    QCOMPARE(file.readAll(), QByteArray("id,name,born\n3,Cy,\n1,Ann,2001-02-03\n2,,\n"));
    const rt::Result unknown = dw->saveAs(dir.filePath(QStringLiteral("people.nope")), QString());
    QVERIFY(!unknown.ok());
    QVERIFY(!unknown.error().isEmpty());

    const QString pdf = dir.filePath(QStringLiteral("people.pdf"));
    // The override is static and holds for every job until it is cleared, so it is set before the
    // job opens and emptied again after the job closes.
    print::Job::setOutputOverride(pdf);
    print::Job job;
    QVERIFY(job.open() > 0);
    dw->setPrintTopMargin(250);
    QVERIFY(dw->print(job));
    // The job is closed before the PDF is read, so that the file is complete.
    QVERIFY(job.close());
    print::Job::setOutputOverride({});
    QProcess text;
    // Needs the pdftotext tool on the machine; the "-" sends the text to standard output. If the
    // tool cannot start, waitForFinished() returns false and the test fails.
    text.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    QVERIFY(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // Looks for one heading and one value, so both the heading line and the rows must have been
    // printed; on failure the text found is shown.
    QVERIFY2(printed.contains(QLatin1String("Name")) && printed.contains(QLatin1String("Ann")), qPrintable(printed));
}

QTEST_MAIN(TestGridDataWindow)
#include "test_grid_data_window.moc"
