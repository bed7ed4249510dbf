// The grid's row store without a database: typed cells, NULL against empty text, row states and
// original values, sorting, and the model contract (QAbstractItemModelTester throughout).
#include "platform/grid/row_store.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using grid::ColumnDef;
using grid::Description;
using grid::RowStore;
using RowState = RowStore::RowState;

Q_DECLARE_METATYPE(db::ColumnType)

namespace {

// Tests address these columns by position: 0 is the Integer, 1 the Text, 4 the Date, 5 the
// DateTime, 7 the Blob and 8 the Any column. A column can be added at the end without moving the
// others, but the expected counts of nine and the "#10" sort error depend on the total.
Description typedColumns()
{
    Description d;
    const std::pair<const char*, db::ColumnType> columns[]
        = { { "id", db::ColumnType::Integer }, { "name", db::ColumnType::Text }, { "price", db::ColumnType::Numeric },
              { "ratio", db::ColumnType::Real }, { "born", db::ColumnType::Date }, { "seen", db::ColumnType::DateTime },
              { "ok", db::ColumnType::Boolean }, { "blob", db::ColumnType::Blob }, { "any", db::ColumnType::Any } };
    for (const auto& [name, type] : columns) {
        ColumnDef c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        // The heading is derived from the name; modelContract expects "id" to come out as "Id".
        c.heading = Description::headingFor(c.name);
        d.columns.push_back(c);
    }
    return d;
}

// Rows with the given ids and names, accepted as retrieved.
void fill(RowStore& store, const QList<QPair<QVariant, QVariant>>& rows)
{
    // An invalid QVariant in a pair stores NULL. The results of setValue are dropped, so a value
    // of the wrong type would show up only as a NULL cell.
    for (const auto& [id, name] : rows) {
        // Row -1 means append, and the row number that comes back is where the new row landed.
        const qint64 row = store.insertRow(-1);
        store.setValue(row, 0, id);
        store.setValue(row, 1, name);
    }
    // Turns the new rows into Retrieved ones, makes their values the originals and empties the
    // undo history, so a test starts with no pending changes.
    store.acceptChanges();
}

QList<QVariant> column(const RowStore& store, int c)
{
    QList<QVariant> values;
    // Held rows include deleted ones that are not yet accepted, so a deleted row still appears in
    // the list at its place.
    for (qint64 r = 0; r < store.heldRowCount(); ++r)
        values.append(store.value(r, c));
    return values;
}

}  // namespace

// Each test builds its own RowStore, so no state passes from one to the next. Qt Test pairs a slot
// ending in _data with the test of the same name and runs that test once per data row.
class TestGridRowStore : public QObject {
    Q_OBJECT
private slots:
    void typedValues_data();
    void typedValues();
    void datesAgreeWithTheCalendar();
    void nullIsNotEmptyText();
    void rowStatesAndOriginals();
    void deletingNewRowsLeavesNoTrace();
    void undoRedoAndRevertInOrder();
    void timestampsReadWithASpace();
    void sortOrders_data();
    void sortOrders();
    void sortCriteriaErrors_data();
    void sortCriteriaErrors();
    void sortKeepsPersistentIndexes();
    void modelContract();
};

// Each row gives a column of typedColumns(), the input, whether setValue takes it, and the text
// and typed value read back. A refused input expects empty text and an invalid QVariant, because
// the cell stays NULL.
void TestGridRowStore::typedValues_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    // Blanks around an integer are ignored, while the text column further down keeps them.
    QTest::newRow("integer text") << 0 << QVariant(QStringLiteral(" 42 ")) << true << "42" << QVariant(qint64(42));
    // The lower limit of qint64. Its magnitude is one more than the largest positive value, so
    // reading the digits as a positive number and then negating would overflow.
    QTest::newRow("integer big") << 0 << QVariant(QStringLiteral("-9223372036854775808")) << true
                                 << "-9223372036854775808" << QVariant(std::numeric_limits<qint64>::min());
    QTest::newRow("integer junk") << 0 << QVariant(QStringLiteral("4x")) << false << "" << QVariant();
    // A fraction is refused rather than rounded or cut to 2.
    QTest::newRow("integer fraction") << 0 << QVariant(2.5) << false << "" << QVariant();
    QTest::newRow("text blanks kept") << 1 << QVariant(QStringLiteral(" a ")) << true << " a "
                                      << QVariant(QStringLiteral(" a "));
    // Numeric values stay text, so the trailing zero of -12.50 and the exponent form 1e3 come back
    // exactly as entered; a double would lose both.
    QTest::newRow("numeric") << 2 << QVariant(QStringLiteral("-12.50")) << true << "-12.50"
                             << QVariant(QStringLiteral("-12.50"));
    QTest::newRow("numeric exponent") << 2 << QVariant(QStringLiteral("1e3")) << true << "1e3"
                                      << QVariant(QStringLiteral("1e3"));
    QTest::newRow("numeric junk") << 2 << QVariant(QStringLiteral("12,5")) << false << "" << QVariant();
    // A real is written with the fewest digits that read back as the same double: 0.1 here,
    // sixteen threes for 1/3 below.
    QTest::newRow("real shortest") << 3 << QVariant(QStringLiteral("0.1")) << true << "0.1" << QVariant(0.1);
    QTest::newRow("real from double") << 3 << QVariant(1.0 / 3) << true << "0.3333333333333333" << QVariant(1.0 / 3);
    QTest::newRow("date") << 4 << QVariant(QStringLiteral("2024-02-29")) << true << "2024-02-29"
                          << QVariant(QDate(2024, 2, 29));
    QTest::newRow("date invalid") << 4 << QVariant(QStringLiteral("2023-02-29")) << false << "" << QVariant();
    // A century year is a leap year only if 400 divides it: 2000 has a 29 February, 1900 does not.
    QTest::newRow("date century leap") << 4 << QVariant(QStringLiteral("2000-02-29")) << true << "2000-02-29"
                                       << QVariant(QDate(2000, 2, 29));
    QTest::newRow("date century not leap") << 4 << QVariant(QStringLiteral("1900-02-29")) << false << "" << QVariant();
    QTest::newRow("date 31 April") << 4 << QVariant(QStringLiteral("2023-04-31")) << false << "" << QVariant();
    QTest::newRow("date month 13") << 4 << QVariant(QStringLiteral("2023-13-01")) << false << "" << QVariant();
    // The calendar of QDate has no year 0; year -1 is followed directly by year 1.
    QTest::newRow("date year 0") << 4 << QVariant(QStringLiteral("0000-01-01")) << false << "" << QVariant();
    // A year before Christ is written as a minus sign and three digits, unlike the four digits of
    // later years.
    QTest::newRow("date before Christ") << 4 << QVariant(QStringLiteral("-001-12-31")) << true << "-001-12-31"
                                        << QVariant(QDate(-1, 12, 31));
    QTest::newRow("date typed") << 4 << QVariant(QDate(1999, 12, 31)) << true << "1999-12-31"
                                << QVariant(QDate(1999, 12, 31));
    // A space or a T may separate date and time on input, but text() gives the T form.
    QTest::newRow("datetime space") << 5 << QVariant(QStringLiteral("2024-01-02 03:04:05")) << true
                                    << "2024-01-02T03:04:05" << QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    QTest::newRow("datetime junk") << 5 << QVariant(QStringLiteral("yesterday")) << false << "" << QVariant();
    // Whatever spelling was entered, a boolean reads out as t or f.
    QTest::newRow("boolean") << 6 << QVariant(QStringLiteral("true")) << true << "t" << QVariant(true);
    QTest::newRow("boolean no") << 6 << QVariant(QStringLiteral("f")) << true << "f" << QVariant(false);
    QTest::newRow("boolean junk") << 6 << QVariant(QStringLiteral("perhaps")) << false << "" << QVariant();
    QTest::newRow("blob") << 7 << QVariant(QByteArray("\x01\x02", 2)) << true << "\\x0102"
                          << QVariant(QByteArray("\x01\x02", 2));
    // The doubled backslash is C++ escaping: the input is \x01ff, which is decoded to the two
    // bytes 01 and ff and written back in the same form.
    QTest::newRow("blob as text") << 7 << QVariant(QStringLiteral("\\x01ff")) << true << "\\x01ff"
                                  << QVariant(QByteArray("\x01\xff", 2));
    // An Any column keeps the type it was given: the number 7 stays a qint64 and the text "7"
    // stays text, though both read out alike.
    QTest::newRow("any number") << 8 << QVariant(qint64(7)) << true << "7" << QVariant(qint64(7));
    QTest::newRow("any text") << 8 << QVariant(QStringLiteral("7")) << true << "7" << QVariant(QStringLiteral("7"));
}

void TestGridRowStore::typedValues()
{
    QFETCH(int, column);
    QFETCH(QVariant, input);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    RowStore store;
    store.setDescription(typedColumns());
    store.insertRow(0);
    QCOMPARE(store.setValue(0, column, input), accepted);
    // The cell of a fresh row starts NULL, and a refused value must leave it so.
    QCOMPARE(store.isNull(0, column), !accepted);
    QCOMPARE(store.text(0, column), text);
    QCOMPARE(store.value(0, column), value);
    std::string utf8;
    // The UTF-8 path must agree with text(). The buffer starts empty, so its whole content is this
    // one cell.
    store.appendUtf8(0, column, utf8);
    QCOMPARE(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), text);
    // Only an accepted value counts as a change; a failed setValue must not mark the cell.
    QCOMPARE(store.isCellChanged(0, column), accepted);
}

void TestGridRowStore::datesAgreeWithTheCalendar()
{
    // Dates are read without QDate, for speed: every day of four centuries, and the days around
    // the start of the Christian era, must read as QDate's calendar has them.
    RowStore store;
    store.setDescription(typedColumns());
    store.insertRow(0);
    // Gives back the text of the first day that is refused or misread, or an empty string if all
    // agree, so a failing comparison prints the offending date.
    const auto check = [&store](QDate first, QDate last) {
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            // Qt's ISO format does not cover negative years, so these are built by hand: year -1
            // is negated to 1 and padded, giving "-001-12-31".
            const QString text = day.year() > 0
                ? day.toString(Qt::ISODate)
                : QString::asprintf("-%03d-%02d-%02d", -day.year(), day.month(), day.day());
            if (!store.setValue(0, 4, text) || store.value(0, 4) != QVariant(day))
                return text;
        }
        return QString();
    };
    // The range holds the century years 1800, 1900, 2100 and 2200, which are not leap years, and
    // 2000, which is.
    QCOMPARE(check(QDate(1800, 1, 1), QDate(2200, 12, 31)), QString());
    // Crosses from 31 December of year -1 to 1 January of year 1, where addDays skips the missing
    // year 0.
    QCOMPARE(check(QDate(-3, 1, 1), QDate(3, 12, 31)), QString());
}

void TestGridRowStore::nullIsNotEmptyText()
{
    RowStore store;
    store.setDescription(typedColumns());
    store.insertRow(0);
    store.insertRow(1);
    // Row 0 gets a text of no characters while row 1 is left untouched; the checks that follow
    // must tell the two apart.
    QVERIFY(store.setValue(0, 1, QString(QLatin1String(""))));
    QVERIFY(!store.isNull(0, 1));
    QVERIFY(store.isNull(1, 1));
    QCOMPARE(store.value(0, 1), QVariant(QString(QLatin1String(""))));
    QVERIFY(!store.value(1, 1).isValid());

    // A view sees the difference in two ways: through IsNullRole, and through DisplayRole, which
    // gives no value at all for NULL.
    const QModelIndex empty = store.index(0, 1), null = store.index(1, 1);
    QCOMPARE(empty.data(RowStore::IsNullRole).toBool(), false);
    QCOMPARE(null.data(RowStore::IsNullRole).toBool(), true);
    QVERIFY(empty.data(Qt::DisplayRole).isValid());
    QVERIFY(!null.data(Qt::DisplayRole).isValid());
    // Read out as a null of a row not yet saved.
    QCOMPARE(null.data(Qt::AccessibleTextRole).toString(), QStringLiteral("null, new"));

    // A value can be set back to NULL, and the original (NULL) is what was retrieved.
    store.acceptChanges();
    // An invalid QVariant is how a caller sets NULL.
    QVERIFY(store.setValue(0, 1, QVariant()));
    QVERIFY(store.isNull(0, 1));
    // The original is what the cell held at acceptChanges, here the empty text, even though the
    // cell is now NULL.
    QCOMPARE(store.originalValue(0, 1), QVariant(QString(QLatin1String(""))));
}

void TestGridRowStore::rowStatesAndOriginals()
{
    RowStore store;
    store.setDescription(typedColumns());
    fill(store,
        { { qint64(1), QStringLiteral("one") }, { qint64(2), QStringLiteral("two") },
            { qint64(3), QStringLiteral("three") } });
    QCOMPARE(store.rowState(0), RowState::Retrieved);
    QVERIFY(!store.hasChanges());

    QVERIFY(store.setValue(1, 1, QStringLiteral("TWO")));
    // A second edit of the same cell must not replace the original: it stays "two", not the
    // intermediate "TWO".
    QVERIFY(store.setValue(1, 1, QStringLiteral("Two")));
    QCOMPARE(store.rowState(1), RowState::Modified);
    QCOMPARE(store.originalValue(1, 1), QVariant(QStringLiteral("two")));
    QVERIFY(!store.isCellChanged(1, 0));
    // A cell that was not edited gives its current value as the original, even in a Modified row.
    QCOMPARE(store.originalValue(1, 0), QVariant(qint64(2)));

    // Inserting at 0 pushes the others down: "one" moves from row 0 to 1 and "Two" from 1 to 2.
    const qint64 added = store.insertRow(0);
    QCOMPARE(added, qint64(0));
    QCOMPARE(store.rowState(0), RowState::New);
    QVERIFY(store.deleteRow(1));  // the retrieved row "one", shown until accepted
    QCOMPARE(store.deletedCount(), qint64(1));
    // Three retrieved rows plus the new one; the deleted row is still held.
    QCOMPARE(store.heldRowCount(), qint64(4));
    QCOMPARE(store.changeMark(1, 1), RowStore::ChangeMark::DeletedRow);
    // Counts the new row and the edited row together; the deleted row is counted only by
    // deletedCount.
    QCOMPARE(store.modifiedCount(), qint64(2));
    QCOMPARE(store.storedRows(RowState::Modified).size(), size_t(1));
    QCOMPARE(store.storedRows(RowState::New).size(), size_t(1));
    // storedValue takes a stored row number, as handed out by deletedStoredRows, not the position
    // that value() takes.
    QCOMPARE(store.storedValue(store.deletedStoredRows().front(), 1), QVariant(QStringLiteral("one")));

    // Now the deleted "one" really goes, so "Two" moves up from row 2 to row 1 and becomes its own
    // original.
    store.acceptChanges();
    QVERIFY(!store.hasChanges());
    QCOMPARE(store.deletedCount(), qint64(0));
    QCOMPARE(store.rowState(0), RowState::Retrieved);
    QCOMPARE(store.originalValue(1, 1), QVariant(QStringLiteral("Two")));
}

void TestGridRowStore::deletingNewRowsLeavesNoTrace()
{
    RowStore store;
    store.setDescription(typedColumns());
    store.insertRow(0);
    store.setValue(0, 1, QStringLiteral("draft"));
    QVERIFY(store.hasChanges());
    // A New row was never retrieved, so deleting it removes it at once instead of keeping it as
    // deleted.
    QVERIFY(store.deleteRow(0));
    QVERIFY(!store.hasChanges());
    QCOMPARE(store.deletedCount(), qint64(0));
    // The store is empty by now, so there is no row 0 and the call must report failure.
    QVERIFY(!store.deleteRow(0));
}

// Makes six undoable steps: "uno", "one", "dos", the delete, the insert and "four". Sorting comes
// in between but is no step of its own, so six undos empty the history and six redos restore it.
void TestGridRowStore::undoRedoAndRevertInOrder()
{
    RowStore store;
    store.setDescription(typedColumns());
    fill(store,
        { { qint64(1), QStringLiteral("one") }, { qint64(2), QStringLiteral("two") },
            { qint64(3), QStringLiteral("three") } });
    QVERIFY(!store.canUndo());
    QVERIFY(store.setValue(0, 1, QStringLiteral("uno")));
    QVERIFY(store.setValue(0, 1, QStringLiteral("one")));  // typed back: no longer a change
    QCOMPARE(store.rowState(0), RowState::Retrieved);
    QVERIFY(!store.hasChanges());
    QVERIFY(store.setValue(1, 1, QStringLiteral("dos")));
    // The rows named by what they hold, whatever order a sort gives them.
    QVERIFY(store.setSortCriteria(QStringLiteral("#2 D")).ok());
    store.sortRows();
    QCOMPARE(
        column(store, 1), (QList<QVariant> { QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("dos") }));
    QVERIFY(store.deleteRow(0));
    // The deleted row 0 is still held, so the appended row becomes number 3.
    QCOMPARE(store.insertRow(-1), qint64(3));
    QVERIFY(store.setValue(3, 1, QStringLiteral("four")));
    // Holds three, one, dos, four, with the deleted "three" included; redo must bring back exactly
    // this list.
    const QList<QVariant> changed = column(store, 1);

    QVERIFY(store.undo());  // four
    QVERIFY(store.undo());  // the insert
    QCOMPARE(store.heldRowCount(), qint64(3));
    QVERIFY(store.undo());  // the delete
    QVERIFY(!store.isDeleted(0));
    QCOMPARE(store.deletedCount(), qint64(0));
    QVERIFY(store.undo());  // dos
    // Undo restores the value but does not sort again: "two" stays in row 2, although the
    // descending order would put it before "one".
    QCOMPARE(store.value(2, 1), QVariant(QStringLiteral("two")));
    QCOMPARE(store.rowState(2), RowState::Retrieved);
    QVERIFY(store.undo());  // one typed back
    // Typing the original back cleared the change mark but was still a step, so undoing it makes
    // the cell changed again.
    QCOMPARE(store.value(1, 1), QVariant(QStringLiteral("uno")));
    QVERIFY(store.isCellChanged(1, 1));
    QVERIFY(store.undo());
    QVERIFY(!store.canUndo());
    QVERIFY(!store.hasChanges());

    for (int i = 0; i < 6; ++i)
        QVERIFY(store.redo());
    QVERIFY(!store.canRedo());
    QCOMPARE(column(store, 1), changed);
    QVERIFY(store.isDeleted(0));
    // These are the edited "dos" and the new "four"; the deleted "three" is not among them.
    QCOMPARE(store.modifiedCount(), qint64(2));

    QVERIFY(store.revertRow(0));  // the deletion undone
    QVERIFY(!store.isDeleted(0));
    // Drops the inserted row and puts "two" back, while the sorted order of the remaining rows
    // stays.
    QVERIFY(store.revertAll());
    QVERIFY(!store.hasChanges());
    QCOMPARE(
        column(store, 1), (QList<QVariant> { QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("two") }));
    QVERIFY(store.undo());  // Revert All, as one step
    QCOMPARE(store.heldRowCount(), qint64(4));
    QVERIFY(store.undo());  // Revert Row
    QCOMPARE(column(store, 1), changed);
    // Removes the deleted "three" for good and clears the undo history, so nothing before this
    // point can be undone.
    store.acceptChanges();
    QVERIFY(!store.canUndo());
    QCOMPARE(
        column(store, 1), (QList<QVariant> { QStringLiteral("one"), QStringLiteral("dos"), QStringLiteral("four") }));
}

void TestGridRowStore::timestampsReadWithASpace()
{
    RowStore store;
    store.setDescription(typedColumns());
    store.insertRow(0);
    // The offset is kept as entered; the time is not converted.
    QVERIFY(store.setValue(0, 5, QStringLiteral("2021-01-01 00:00:00+00")));
    QCOMPARE(store.data(store.index(0, 5), Qt::DisplayRole).toString(), QStringLiteral("2021-01-01 00:00:00+00"));
    QCOMPARE(store.data(store.index(0, 5), Qt::EditRole).toString(), QStringLiteral("2021-01-01 00:00:00+00"));
    // Only the display and edit roles use the space; text() keeps the T between date and time.
    QCOMPARE(store.text(0, 5), QStringLiteral("2021-01-01T00:00:00+00"));
}

void TestGridRowStore::sortOrders_data()
{
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QList<QVariant>>("ids");
    // Rows: (3,"b") (1,NULL) (2,"a") (NULL,"b") (5,"a")
    const auto ids = [](std::initializer_list<int> list) {
        QList<QVariant> out;
        for (int v : list)
            out.append(v < 0 ? QVariant() : QVariant(qint64(v)));
        return out;
    };
    // NULL sorts below every value, so it comes first in ascending order and last in the
    // descending case that follows.
    QTest::newRow("id ascending, NULL first") << "id A" << ids({ -1, 1, 2, 3, 5 });
    QTest::newRow("id descending") << "#1 D" << ids({ 5, 3, 2, 1, -1 });
    // The second criterion decides ties in the first: NULL name (1), then the two "a" rows by
    // falling id (5, 2), then the "b" rows (3, NULL).
    QTest::newRow("name then id desc") << "name, id desc" << ids({ 1, 5, 2, 3, -1 });
    // Column names and direction letters match in either case.
    QTest::newRow("case-insensitive name") << "NAME a, ID a" << ids({ 1, 2, 5, -1, 3 });
    QTest::newRow("no criteria keeps order") << "" << ids({ 3, 1, 2, -1, 5 });
}

void TestGridRowStore::sortOrders()
{
    QFETCH(QString, criteria);
    QFETCH(QList<QVariant>, ids);
    RowStore store;
    store.setDescription(typedColumns());
    fill(store,
        { { qint64(3), QStringLiteral("b") }, { qint64(1), QVariant() }, { qint64(2), QStringLiteral("a") },
            { QVariant(), QStringLiteral("b") }, { qint64(5), QStringLiteral("a") } });
    // Comparing the message rather than ok() makes a failure print the reason.
    QCOMPARE(store.setSortCriteria(criteria).error(), QString());
    store.sortRows();
    QCOMPARE(column(store, 0), ids);
}

void TestGridRowStore::sortCriteriaErrors_data()
{
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown column") << "nope A"
                                    << "No column \"nope\" to sort on.";
    // There are nine columns and numbering starts at 1, so #10 is the first number past the end.
    QTest::newRow("number out of range") << "#10"
                                         << "No column \"#10\" to sort on.";
    QTest::newRow("bad direction") << "id up"
                                   << "Bad sort direction \"up\".";
    // A criterion has at most a column and a direction; with more words the whole criterion is
    // quoted in the message.
    QTest::newRow("too many words") << "id A B"
                                    << "Bad sort criterion \"id A B\".";
}

void TestGridRowStore::sortCriteriaErrors()
{
    QFETCH(QString, criteria);
    QFETCH(QString, error);
    RowStore store;
    store.setDescription(typedColumns());
    // The ids are entered in falling order, so row 0 holds 1 at the end only if the sort by id
    // really took place.
    fill(store, { { qint64(2), QStringLiteral("x") }, { qint64(1), QStringLiteral("y") } });
    QCOMPARE(store.setSortCriteria(QStringLiteral("id")).error(), QString());
    QCOMPARE(store.setSortCriteria(criteria).error(), error);
    store.sortRows();  // the earlier criteria still hold
    QCOMPARE(store.value(0, 0), QVariant(qint64(1)));
}

void TestGridRowStore::sortKeepsPersistentIndexes()
{
    RowStore store;
    // Attached while the store is still empty, so it checks the model's signals for every change
    // that follows and reports violations as test failures.
    QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
    store.setDescription(typedColumns());
    fill(store,
        { { qint64(3), QStringLiteral("c") }, { qint64(1), QStringLiteral("a") }, { qint64(2), QStringLiteral("b") } });
    // A persistent index must follow its row through a sort. With id 3, "c" goes to row 2 in
    // ascending order and back to row 0 in descending order.
    const QPersistentModelIndex first(store.index(0, 1));  // "c"
    QVERIFY(store.setSortCriteria(QStringLiteral("id")).ok());
    store.sortRows();
    QCOMPARE(first.row(), 2);
    QCOMPARE(first.data().toString(), QStringLiteral("c"));
    store.sort(0, Qt::DescendingOrder);  // the model's own sort, as a view's header would ask
    QCOMPARE(first.row(), 0);
    QCOMPARE(first.data().toString(), QStringLiteral("c"));
}

void TestGridRowStore::modelContract()
{
    RowStore store;
    QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&store, &QAbstractItemModel::rowsInserted);
    store.setDescription(typedColumns());
    QCOMPARE(store.columnCount(QModelIndex()), 9);
    QCOMPARE(store.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Id"));
    for (int i = 0; i < 20; ++i) {
        // Seven of the twenty rows go in at the top (i = 0, 3, up to 18) and thirteen at the end,
        // so the tester sees both kinds of insertion.
        const qint64 row = store.insertRow(i % 3 == 0 ? 0 : -1);
        // Every fourth row is all NULL. The others offer the same digits to every column type, and
        // a refused value merely leaves its cell as it was.
        for (int c = 0; c < 9; ++c)
            store.setValue(row, c, i % 4 == 0 ? QVariant() : QVariant(QString::number(i)));
    }
    // One signal for each insertRow; storing values must not announce rows.
    QCOMPARE(inserted.size(), 20);
    QVERIFY(store.setSortCriteria(QStringLiteral("#1 D, #2")).ok());
    store.sortRows();
    // No row here was accepted, so each delete removes its row at once and the later ones move up.
    // The calls name rows 1, 3, 5, 7 and 9, which were rows 1, 4, 7, 10 and 13 before the loop.
    for (int i = 0; i < 5; ++i)
        store.deleteRow(2 * i + 1);
    QVERIFY(store.setData(store.index(0, 1), QStringLiteral("edited"), Qt::EditRole));
    // Editing through the model passes the same type check as setValue, so text that is no number
    // is refused in the Integer column.
    QVERIFY(!store.setData(store.index(0, 0), QStringLiteral("not a number"), Qt::EditRole));
    QVERIFY(!(store.flags(store.index(0, 7)) & Qt::ItemIsEditable));  // blobs are not edited as text
    QCOMPARE(
        store.data(store.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    // Clearing removes the rows but keeps the description, so all nine columns remain.
    store.clear();
    QCOMPARE(store.rowCount(QModelIndex()), 0);
    QCOMPARE(store.columnCount(QModelIndex()), 9);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGridRowStore)
#include "test_grid_row_store.moc"
