// The relation window on SQLite and PostgreSQL: opened from the frame, the master chosen and chosen
// again, related tables added and removed, the pending-relation refusal, the relation taken from a
// column-list click and from a drop-down, the focus enlargement, and OK opening one monitor.
#include "browser/object_browser.h"
#include "common/frame_fixture.h"
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "multi_driver.h"

#include <QHeaderView>
#include <QtTest>

namespace {
// emp and dept share deptno, and emp and bonus share ename, which gives the relations the tests
// build. The last table holds " = ", the separator of the relation text, in both its own name and
// its key column, and its keys 10 and 20 match emp's deptno.
const QString kSchema = QStringLiteral("create table emp(empno integer primary key, ename varchar(20), deptno integer);"
                                       "insert into emp values (1, 'King', 10), (2, 'Blake', 20);"
                                       "create table dept(deptno integer primary key, dname varchar(20));"
                                       "insert into dept values (10, 'Accounting'), (20, 'Sales');"
                                       "create table bonus(ename varchar(20), amount integer);"
                                       "create table \"Mixed Case\"(id integer primary key, \"Odd Col\" varchar(10));"
                                       "create table \" odd = names\"(\"k = x\" integer primary key, note varchar(10));"
                                       "insert into \" odd = names\" values (10, 'ten'), (20, 'twenty');");
}  // namespace

// The relation window on the backend of the test row.
#define OPEN_RELATION_WINDOW(sel)                                                                                      \
    QFETCH(QString, backend);                                                                                          \
    VT_REQUIRE_BACKEND(backend);                                                                                       \
    w_tbl_sel* sel = openOn(backend);                                                                                  \
    QVERIFY(sel)

class TestTblSel : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    // Must outlive the windows, which fetch the columns of a table only when it is clicked.
    std::unique_ptr<testdb::TestDatabase> m_db;

    // The relation window the frame opens on the backend's database, its table lists retrieved.
    w_tbl_sel* openOn(const QString& backend)
    {
        // A new database for each call; when it cannot be created or connected, the caller gets
        // nullptr and the warning tells why.
        m_db = std::make_unique<testdb::TestDatabase>();
        if (!m_db->create(backend, kSchema) || !ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA"))) {
            qWarning("%s", qPrintable(m_db->error()));
            return nullptr;
        }
        m_fx.frame->istr_rtn.s_sqlca.clear();  // an empty slot name stands for SQLCA
        m_fx.frame->istr_rtn_is_null = false;
        m_fx.frame->ue_open_mul();
        // Lets the window's posted work run before it is looked up and its retrievals are awaited.
        QCoreApplication::processEvents();
        auto* sel = qobject_cast<w_tbl_sel*>(rt::findSheet(m_fx.frame->mdi_1, QStringLiteral("w_tbl_sel")));
        if (sel)
            tableview::waitForRetrievals(sel);
        // Is nullptr when the frame opened no relation window, which the callers check first.
        return sel;
    }

    // Master emp, related dept, joined on deptno.
    static bool relateEmpDept(w_tbl_sel* sel)
    {
        // The master has to come first, because choosing one empties the related side. The steps
        // stop at the first name that is not found, and the function then returns false. On a
        // fresh window the result is dept at position 1 with the text "deptno = deptno".
        return multi::clickTable(sel->dw_tbl_1, QStringLiteral("emp")) && multi::clickTable(sel->dw_tbl_2, "dept")
            && multi::chooseItem(sel->ddlb_1, QStringLiteral("deptno"))
            && multi::clickColumn(sel->dw_col_2, QStringLiteral("deptno"));
    }

private slots:
    void init() { m_fx.start(); }
    void cleanup()
    {
        // The frame goes before the database, so no window is left on a connection whose database
        // has been removed.
        m_fx.stop();
        m_db.reset();
    }

    void bothListsShowOneRetrieval_data() { testdb::addBackendRows(); }
    // Checks the state right after opening: both lists hold the same tables, no related table has
    // been counted, and opening the window again from the frame adds no second one.
    void bothListsShowOneRetrieval()
    {
        OPEN_RELATION_WINDOW(sel);
        QCOMPARE(sel->windowTitle(), QStringLiteral("Table selection"));
        QCOMPARE(sel->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));
        QVERIFY(tableview::rowOf(sel->dw_tbl_1, "table_name", "emp") > 0);
        QCOMPARE(multi::columnValues(sel->dw_tbl_2, "table_name"), multi::columnValues(sel->dw_tbl_1, "table_name"));
        QVERIFY(!sel->dw_1->isVisible());
        // Positions start at 1, so 0 means that no related table has been taken yet.
        QCOMPARE(sel->il_index, 0L);
        // The frame opens it once.
        m_fx.frame->ue_open_mul();
        QCOMPARE(m_fx.frame->mdi_1->subWindowList().size(), 1);
    }

    // The relation comes from a drop-down choice on one side and a column-list click on the other.
    void masterChosenAndRechosen_data() { testdb::addBackendRows(); }
    void masterChosenAndRechosen()
    {
        OPEN_RELATION_WINDOW(sel);
        QVERIFY(relateEmpDept(sel));
        const QStringList empColumns { "empno", "ename", "deptno" };
        QCOMPARE(multi::columnValues(sel->dw_col_1, "es_name"), empColumns);
        QCOMPARE(multi::items(sel->ddlb_1), empColumns);
        QCOMPARE(multi::items(sel->ddlb_2), (QStringList { "deptno", "dname" }));
        QCOMPARE(sel->istr_tables.s_tbl_master, QStringLiteral("emp"));
        QCOMPARE(sel->istr_tables.s_tables.at(1), QStringLiteral("dept"));
        QCOMPARE(sel->istr_tables.s_relation.at(1), QStringLiteral("deptno = deptno"));
        QCOMPARE(sel->il_index, 1L);
        // A later drop-down choice overwrites the text at the same position.
        QVERIFY(multi::chooseItem(sel->ddlb_2, QStringLiteral("dname")));
        QCOMPARE(sel->istr_tables.s_relation.at(1), QStringLiteral("dname = deptno"));

        // Another master empties the record and the related side; the position keeps counting.
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("dept")));
        QCOMPARE(sel->istr_tables.s_tbl_master, QStringLiteral("dept"));
        // The column lists are lists to choose from: nothing in them is marked as a new row.
        QVERIFY(sel->dw_col_1->rowCount() > 0 && !sel->dw_col_1->hasChanges());
        QCOMPARE(sel->istr_tables.s_tables.length(), 0);
        QCOMPARE(sel->dw_col_2->rowCount(), 0L);
        QCOMPARE(sel->ddlb_2->count(), 0);
        QCOMPARE(sel->dw_tbl_2->getSelectedRow(0), 0L);
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("emp")));
        QCOMPARE(sel->il_index, 2L);
        QCOMPARE(sel->istr_tables.s_tables.at(1), QString());
        QCOMPARE(sel->istr_tables.s_tables.filledPositions(), QList<int> { 2 });
        QVERIFY(multi::chooseItem(sel->ddlb_1, QStringLiteral("deptno")));
        QVERIFY(multi::clickColumn(sel->dw_col_2, QStringLiteral("deptno")));
        QCOMPARE(sel->istr_tables.s_relation.at(2), QStringLiteral("deptno = deptno"));

        // The highlighted master row: the click only removes the highlight.
        const long deptRow = tableview::rowOf(sel->dw_tbl_1, "table_name", "dept");
        tableview::clickRow(sel->dw_tbl_1, deptRow);
        QVERIFY(!sel->dw_tbl_1->isSelected(deptRow));
        QCOMPARE(sel->istr_tables.s_tbl_master, QStringLiteral("dept"));
        QCOMPARE(sel->dw_col_1->rowCount(), 2L);
    }

    void pendingRelationRefusesAndRemovingEmptiesThePosition_data() { testdb::addBackendRows(); }
    // A related table is pending until both of its columns are chosen. While dept is pending,
    // another table is refused; once it is related, bonus is taken at position 2, and removing
    // dept then leaves a gap at position 1.
    void pendingRelationRefusesAndRemovingEmptiesThePosition()
    {
        OPEN_RELATION_WINDOW(sel);
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("emp")));
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("dept")));
        // Has to be in place before the click, because the box appears while the click is still
        // being handled.
        auto box = ui::answerBox();
        // clickTable returns true because it found the row, which says nothing about the table
        // being accepted. The refusal shows in the box, the missing highlight and the unchanged
        // length.
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("bonus")));
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Error"));
        QCOMPARE(box->text, QStringLiteral("Table relation not specified"));
        // The details name the pending table and point to the drop-down as a way to complete it.
        QVERIFY2(box->details.contains(QStringLiteral("dept")) && box->details.contains(QStringLiteral("drop-down")),
            qPrintable(box->details));
        QVERIFY(!sel->dw_tbl_2->isSelected(tableview::rowOf(sel->dw_tbl_2, "table_name", "bonus")));
        QCOMPARE(sel->istr_tables.s_tables.length(), 1);

        QVERIFY(multi::chooseItem(sel->ddlb_1, QStringLiteral("deptno")));
        QVERIFY(multi::chooseItem(sel->ddlb_2, QStringLiteral("deptno")));
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("bonus")));
        QVERIFY(multi::clickColumn(sel->dw_col_2, QStringLiteral("ename")));
        // Here both columns come from the lists, the related one first, so neither the source nor
        // the order of the two choices matters.
        QVERIFY(multi::clickColumn(sel->dw_col_1, QStringLiteral("ename")));
        QCOMPARE(sel->istr_tables.s_relation.at(2), QStringLiteral("ename = ename"));

        // Removing dept empties its position; its relation text stays, the counter too.
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("dept")));
        // The second click on a highlighted related table removes it. Only the table name is
        // cleared, so a relation text alone does not mean that the position is in use.
        QCOMPARE(sel->istr_tables.s_tables.at(1), QString());
        QCOMPARE(sel->istr_tables.s_relation.at(1), QStringLiteral("deptno = deptno"));
        QCOMPARE(sel->il_index, 2L);
        QVERIFY(sel->dw_tbl_2->isSelected(tableview::rowOf(sel->dw_tbl_2, "table_name", "bonus")));

        // The monitor numbers its grids by the positions that hold a table: bonus fills dw_2.
        QTest::mouseClick(sel->cb_ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        w_monitor* monitor = multi::findMonitor(m_fx.frame->mdi_1);
        QVERIFY(monitor);
        // bonus has two columns and sits at position 2 of the record. If the grids followed the
        // positions, it would be in dw_3, which has to stay without columns.
        QCOMPARE(monitor->dw_2->rows().columnCount(), 2);
        QCOMPARE(monitor->dw_2->rows().columnName(1), QStringLiteral("amount"));
        QCOMPARE(monitor->dw_3->rows().columnCount(), 0);
        QVERIFY(sel->isVisible());  // the relation window stays open
    }

    // OK with no related table, or a related table without its column pair, opens an empty monitor.
    void okWithoutARelationOpensAnEmptyMonitor_data()
    {
        // Two rows for each backend: one with the master alone, and one with dept added but still
        // without its column pair.
        testdb::addBackendColumn();
        QTest::addColumn<bool>("addRelated");
        for (const QString& backend : testdb::backends()) {
            QTest::newRow(qPrintable(backend + ": no related table")) << backend << false;
            QTest::newRow(qPrintable(backend + ": no column pair")) << backend << true;
        }
    }
    // Both cases have to end the same way: the monitor opens and knows its master, but shows no
    // columns and no count, because there is no complete relation.
    void okWithoutARelationOpensAnEmptyMonitor()
    {
        QFETCH(QString, backend);
        QFETCH(bool, addRelated);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_sel* sel = openOn(backend);
        QVERIFY(sel);
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("emp")));
        if (addRelated)
            QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("dept")));
        QTest::keyClick(sel->dw_tbl_1, Qt::Key_Return);  // Enter is OK
        QCoreApplication::processEvents();
        w_monitor* monitor = multi::findMonitor(m_fx.frame->mdi_1);
        QVERIFY(monitor);
        QCOMPARE(monitor->windowTitle(), QStringLiteral("Related Table Monitor"));
        QCOMPARE(monitor->istr_tables.s_tbl_master, QStringLiteral("emp"));
        // No columns at all, which differs from a query that found no rows.
        QCOMPARE(monitor->dw_1->rows().columnCount(), 0);
        QVERIFY(monitor->st_1->text().isEmpty());

        // OK again raises the same monitor, which keeps its record.
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("dept")));
        // The relation window now has dept as its master, but the open monitor is reused and goes
        // on with the emp record it was opened with.
        sel->ue_ok();
        QCOMPARE(multi::findMonitor(m_fx.frame->mdi_1), monitor);
        QCOMPARE(monitor->istr_tables.s_tbl_master, QStringLiteral("emp"));
    }

    // A click on the pending related table itself takes it out again, and another can be added.
    void thePendingTableIsTakenOutByItsOwnClick_data() { testdb::addBackendRows(); }
    void thePendingTableIsTakenOutByItsOwnClick()
    {
        OPEN_RELATION_WINDOW(sel);
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("emp")));
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("dept")));
        // The refusal applies only to a different table; a click on the pending one is a removal
        // and goes through without a box.
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("dept")));
        QVERIFY(!sel->dw_tbl_2->isSelected(tableview::rowOf(sel->dw_tbl_2, "table_name", "dept")));
        QCOMPARE(sel->istr_tables.s_tables.filledPositions(), QList<int>());
        QCOMPARE(sel->dw_col_2->rowCount(), 0L);
        QCOMPARE(sel->ddlb_2->count(), 0);

        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("bonus")));
        // No refusal this time, since the pending table was taken out before.
        QVERIFY(m_fx.boxes->reports.isEmpty());
        QVERIFY(sel->dw_tbl_2->isSelected(tableview::rowOf(sel->dw_tbl_2, "table_name", "bonus")));
        // Taking dept out does not give its number back, so bonus gets position 2.
        QCOMPARE(sel->istr_tables.s_tables.filledPositions(), QList<int> { 2 });
        QCOMPARE(multi::items(sel->ddlb_2), (QStringList { "ename", "amount" }));
    }

    // OK with one related table related and the next still pending: the monitor shows the related
    // one and skips the other, without a failure on any master row.
    void okSkipsARelatedTableWithoutItsPair_data() { testdb::addBackendRows(); }
    // Position 1 is complete, while position 2 holds bonus without a relation. The monitor has to
    // leave position 2 out, because there is no condition to query it with.
    void okSkipsARelatedTableWithoutItsPair()
    {
        OPEN_RELATION_WINDOW(sel);
        QVERIFY(relateEmpDept(sel));
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("bonus")));
        QTest::mouseClick(sel->cb_ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        w_monitor* monitor = multi::findMonitor(m_fx.frame->mdi_1);
        QVERIFY(monitor);
        QCOMPARE(monitor->dw_3->rows().columnCount(), 0);
        // Blake has deptno 20, which is Sales in dept.
        QVERIFY(multi::clickValue(monitor->dw_1, QStringLiteral("ename"), QStringLiteral("Blake")));
        QVERIFY2(m_fx.boxes->reports.isEmpty(), qPrintable(m_fx.boxes->texts().join('\n')));
        QCOMPARE(monitor->dw_2->getItem(1, QStringLiteral("dname")).toString(), QStringLiteral("Sales"));
        QCOMPARE(rt::statusText(), QStringLiteral("Ready"));
    }

    // Names as the catalog gives them, " = " inside a column name and a blank leading a table's,
    // reach the monitor's statement intact.
    void namesHoldingTheRelationSignReachTheMonitor_data() { testdb::addBackendRows(); }
    // Goes through the real window, since the helper that builds records from text splits at " = "
    // and would store no relation for such a column name.
    void namesHoldingTheRelationSignReachTheMonitor()
    {
        OPEN_RELATION_WINDOW(sel);
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("emp")));
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral(" odd = names")));
        QCOMPARE(sel->istr_tables.s_tables.at(1), QStringLiteral(" odd = names"));
        QVERIFY(multi::chooseItem(sel->ddlb_1, QStringLiteral("deptno")));
        QVERIFY(multi::clickColumn(sel->dw_col_2, QStringLiteral("k = x")));
        // The text can no longer be split clearly: cutting at the first " = " would give "k" and
        // "x = deptno". The monitor has to arrive at the two names "k = x" and "deptno" all the
        // same.
        QCOMPARE(sel->istr_tables.s_relation.at(1), QStringLiteral("k = x = deptno"));
        sel->ue_ok();
        QCoreApplication::processEvents();
        w_monitor* monitor = multi::findMonitor(m_fx.frame->mdi_1);
        QVERIFY(monitor);
        QVERIFY(multi::clickValue(monitor->dw_1, QStringLiteral("ename"), QStringLiteral("Blake")));
        QVERIFY2(m_fx.boxes->reports.isEmpty(), qPrintable(m_fx.boxes->texts().join('\n')));
        QCOMPARE(monitor->st_2->text(), QStringLiteral("1"));
        // Blake's deptno 20 finds the row noted "twenty", which proves that the table and column
        // names reached the query unchanged.
        QCOMPARE(monitor->dw_2->getItem(1, QStringLiteral("note")).toString(), QStringLiteral("twenty"));
    }

    void okOpensTheMonitorOnTheRelation_data() { testdb::addBackendRows(); }
    // The plain path from start to end: relate two tables, press OK, click a master row and see
    // its related row. Afterwards the relation window closes without taking the monitor along.
    void okOpensTheMonitorOnTheRelation()
    {
        OPEN_RELATION_WINDOW(sel);
        QVERIFY(relateEmpDept(sel));
        QTest::mouseClick(sel->cb_ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        w_monitor* monitor = multi::findMonitor(m_fx.frame->mdi_1);
        QVERIFY(monitor);
        QCOMPARE(monitor->istr_tables.s_sqlca, QStringLiteral("SQLCA"));
        // The number of rows in emp, shown before any master row is clicked.
        QCOMPARE(monitor->st_1->text(), QStringLiteral("2"));
        QVERIFY(multi::clickValue(monitor->dw_1, QStringLiteral("ename"), QStringLiteral("Blake")));
        QCOMPARE(monitor->st_2->text(), QStringLiteral("1"));
        QCOMPARE(monitor->dw_2->getItem(1, QStringLiteral("dname")).toString(), QStringLiteral("Sales"));

        // Cancel closes the relation window; the monitor stays.
        QTest::mouseClick(sel->cb_cancel, Qt::LeftButton);
        // The closing is completed by the event loop, so the window is looked up only after the
        // events have run.
        QCoreApplication::processEvents();
        QVERIFY(!rt::findSheet(m_fx.frame->mdi_1, QStringLiteral("w_tbl_sel")));
        QCOMPARE(multi::findMonitor(m_fx.frame->mdi_1), monitor);
    }

    void aTableThatCannotBeReadLeavesItsColumnsEmpty()
    {
        w_tbl_sel* sel = openOn(testdb::kSqlite);
        QVERIFY(sel);
        QVERIFY(m_db->run(QStringLiteral("create view broken as select * from gone")));
        // The lists were retrieved before the view existed: fetch them again.
        (void)ui::retrieveWaiting(*sel->dw_tbl_1);
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("emp")));
        QCOMPARE(sel->dw_col_1->rowCount(), 3L);
        auto box = ui::answerBox();
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("broken")));
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Error"));
        QCOMPARE(box->text, QStringLiteral("Error reading the table"));
        QCOMPARE(sel->istr_tables.s_tbl_master, QStringLiteral("broken"));
        QCOMPARE(sel->dw_col_1->rowCount(), 0L);
        QCOMPARE(sel->ddlb_1->count(), 0);
    }

    void theFocusedListGrowsOverItsHeadingAndDropDown()
    {
        // The window fills the frame's client area as on a screen of the designed size: the
        // offscreen screen is too narrow for the object browser beside it.
        m_fx.frame->objectBrowser()->hide();
        w_tbl_sel* sel = openOn(testdb::kSqlite);
        QVERIFY(sel);
        QVERIFY(QTest::qWaitForWindowExposed(m_fx.frame.get()));
        const int designed = sel->dw_tbl_2->height();
        QCOMPARE(designed, sel->h2);
        // Room for eight tables at once, not five.
        QVERIFY(sel->dw_tbl_2->viewport()->height() >= 8 * sel->dw_tbl_2->verticalHeader()->defaultSectionSize());
        sel->dw_tbl_2->setFocus();
        QTRY_COMPARE(sel->dw_tbl_2->height(), qRound(designed * 1.5));
        QVERIFY(sel->st_2->isHidden() && sel->ddlb_2->isHidden());
        QVERIFY(!sel->st_1->isHidden());
        // A related table taken: the list shrinks back while it keeps the focus.
        QVERIFY(multi::clickTable(sel->dw_tbl_1, QStringLiteral("emp")));
        QVERIFY(multi::clickTable(sel->dw_tbl_2, QStringLiteral("dept")));
        QCoreApplication::processEvents();
        QVERIFY(sel->dw_tbl_2->hasFocus());
        QCOMPARE(sel->dw_tbl_2->height(), designed);
        QVERIFY(!sel->st_2->isHidden() && !sel->ddlb_2->isHidden());
        sel->cb_ok->setFocus();
        QTRY_VERIFY(!sel->dw_tbl_2->hasFocus());
        QCOMPARE(sel->dw_tbl_2->height(), designed);
    }
};

// These tests need a full application object, because they show windows and move the focus.
QTEST_MAIN(TestTblSel)
#include "test_tbl_sel.moc"
