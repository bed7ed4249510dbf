// The object browser in the real frame: each level read from the catalog of SQLite and PostgreSQL
// (and from Oracle's dictionary through the stand-in), the filter, a table opened in a Single Table
// View, names put into the SQL Workspace, and a connection busy with a retrieval waited for.
#include "browser/object_browser.h"
#include "browser/object_tree.h"
#include "common/frame_fixture.h"
#include "common/waiting.h"
#include "db/oracle_standin/standin_script.h"
#include "platform/db/program_settings.h"
#include "shell/m_main.h"
#include "sqlpad/w_sqlpad.h"
#include "tables/table_view_driver.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTreeView>
#include <QtTest>

using browser::NodeKind;

namespace {
// The tests count on this schema exactly: four tables and one view make five names, orders has
// four columns and a two-part key, and customers has no foreign key. The two oddly named tables
// hold no rows. A change here means changing the expected lists below.
const QString kSchema = QStringLiteral(
    "create table customers (id integer primary key, name varchar(40) not null);"
    "create table orders (id integer, line integer, customer_id integer references customers (id), note text,"
    " primary key (id, line));"
    "create index orders_note on orders (note);"
    "create view big_orders as select * from orders where id > 100;"
    "create table \"odd.name \"\"q\"\"\" (v integer);"
    "create table \"back\\slash'q\" (w integer);"
    "insert into customers values (1, 'Ann');"
    "insert into orders values (7, 1, 1, 'first');");
// The same table name as a statement must write it: wrapped in double quotes, with each inner
// quote doubled. The tree shows it plain, as odd.name "q".
const QString kOddName = QStringLiteral("\"odd.name \"\"q\"\"\"");

// Reads the first column's text of the rows directly under parent, in the model's order. The tests
// pass the view's model, so rows the filter hides are missing from the result.
QStringList childTexts(const QAbstractItemModel* model, const QModelIndex& parent)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row)
        texts << model->index(row, 0, parent).data().toString();
    return texts;
}

// Matches the start of the text, with case, because a node may show more than its name, such as a
// column's type. The topmost match wins, so start must be long enough to tell the rows apart:
// "orders" does not find big_orders. With no match the index returned is invalid.
QModelIndex childNamed(const QAbstractItemModel* model, const QModelIndex& parent, const QString& start)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        if (child.data().toString().startsWith(start))
            return child;
    }
    return {};
}
}  // namespace

// QtTest runs init() before and cleanup() after each test function and each of its data rows, so
// every case gets a new frame and a new database object. The helpers hand out indexes of the
// view's model, which is the filter, and map them to the source only to ask the tree about
// loading.
class TestObjectBrowser : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    // Made anew in init() without a database in it; connectFromTest() creates that. It must
    // outlive the frame, so cleanup() releases it last.
    std::unique_ptr<testdb::TestDatabase> m_db;
    standin::Script m_oracle;
    QString m_dropAfterwards;  // a schema of the test's own beside the scratch schema

    // The panel shown or hidden from the Window menu; the frame remembers which for the next run.
    browser::ObjectBrowser* showBrowser(bool shown = true)
    {
        QAction* toggle = m_fx.frame->findChild<QAction*>(QStringLiteral("m_objectbrowser"));
        // Triggering flips the action, so it is done only when the state differs; otherwise asking
        // for a visible panel would hide it. The panel is returned in both cases so that a caller
        // can check that it is hidden.
        if (toggle->isChecked() != shown)
            toggle->trigger();
        return m_fx.frame->objectBrowser();
    }

    // Opens the node as the user does, in the tree, and waits for its children.
    QModelIndex opened(browser::ObjectBrowser* panel, const QModelIndex& shown)
    {
        // Expanding starts the reading, and the wait runs the event loop until the tree reports
        // the node as loaded. A timeout only warns, and the caller's next comparison then fails.
        // Returning the same index lets calls be nested.
        panel->view()->expand(shown);
        // The tree knows only its own indexes, while the view works with the filter's, so the
        // index has to be mapped before isLoaded() is asked.
        const QModelIndex source = panel->filter()->mapToSource(shown);
        if (!QTest::qWaitFor([&] { return panel->tree()->isLoaded(source); }, 10000))
            qWarning("not read: %s", qPrintable(shown.data().toString()));
        return shown;
    }

    // The default schema's node, opened.
    QModelIndex openedSchema(browser::ObjectBrowser* panel)
    {
        const QAbstractItemModel* model = panel->view()->model();
        const QModelIndex connection = opened(panel, model->index(0, 0));
        // SQLite calls the schema of the opened file "main"; on PostgreSQL the test database has a
        // scratch schema with a name of its own.
        const QString schema = m_db->isPostgres() ? m_db->schema() : QStringLiteral("main");
        return opened(panel, childNamed(model, connection, schema));
    }

    // The database must exist before the slot can connect to it, and the change is announced last,
    // when the panel can already find a connected slot. On false the caller reports m_db->error().
    bool connectFromTest(const QString& backend)
    {
        if (!m_db->create(backend, kSchema) || !ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")))
            return false;
        sqlca_slots::announceChange();
        return true;
    }

private slots:
    void init()
    {
        m_fx.start();
        m_db = std::make_unique<testdb::TestDatabase>();
    }
    void cleanup()
    {
        // The frame goes first, so no window is left using the connection when the database is
        // dropped.
        m_fx.stop();
        // The exchange empties the member before the statement runs, so a drop that fails is not
        // tried again after the next case.
        if (!m_dropAfterwards.isEmpty())
            QVERIFY2(m_db->run(std::exchange(m_dropAfterwards, {})), qPrintable(m_db->error()));
        m_db.reset();
    }

    void shownOnTheFirstRunThenAsLeft()
    {
        // The temporary QSettings stores the removal when it is destroyed at the end of this
        // statement. The frame that init() started is already running, so a restart is needed to
        // see a first run.
        QSettings(db::programSettingsPath(), QSettings::IniFormat).remove(QStringLiteral("browser/shown"));
        m_fx.stop();
        m_fx.start();
        QVERIFY(m_fx.frame->objectBrowser()->isVisible());
        QVERIFY(m_fx.frame->findChild<QAction*>(QStringLiteral("m_objectbrowser"))->isChecked());
        QVERIFY(!showBrowser(false)->isVisible());
        m_fx.stop();
        m_fx.start();
        // The panel is asked for directly here, because showBrowser() would change the very state
        // being checked.
        QVERIFY(!m_fx.frame->objectBrowser()->isVisible());
        QVERIFY(showBrowser()->isVisible());
        m_fx.stop();
        m_fx.start();
        QVERIFY(m_fx.frame->objectBrowser()->isVisible());
    }

    void levelsReadTheCatalog_data() { testdb::addBackendRows(); }
    void levelsReadTheCatalog()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY2(connectFromTest(backend), qPrintable(m_db->error()));
        browser::ObjectBrowser* panel = showBrowser();
        QVERIFY(panel->isVisible());
        const QAbstractItemModel* model = panel->view()->model();
        // The frame has four slots but only one is connected, so a single row at the top shows
        // that slots without a connection get no node.
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(model->index(0, 0).data().toString().endsWith(QLatin1String("(SQLCA)")));

        const QModelIndex schema = openedSchema(panel);
        QVERIFY(schema.isValid());
        // Tables and views come in one list ordered by name, shown without statement quotes. The
        // first name holds a single backslash; the second one is C++ escaping.
        QCOMPARE(childTexts(model, schema),
            QStringList({ QStringLiteral("back\\slash'q"), QStringLiteral("big_orders"), QStringLiteral("customers"),
                QStringLiteral("odd.name \"q\""), QStringLiteral("orders") }));
        // A name with a backslash and a quote reaches the catalog as itself.
        const QModelIndex backslash = opened(panel, childNamed(model, schema, QStringLiteral("back")));
        // Row 0 under a table is its Columns folder. Lower-casing makes the check independent of
        // how the backend spells the type, and value(0) gives an empty text instead of failing on
        // an empty list.
        QCOMPARE(childTexts(model, opened(panel, model->index(0, 0, backslash))).value(0).toLower(),
            QStringLiteral("w  integer"));
        const QModelIndex odd = childNamed(model, schema, QStringLiteral("odd"));
        QCOMPARE(odd.data(browser::NameInStatementRole).toString(), kOddName);
        QCOMPARE(
            NodeKind(childNamed(model, schema, QStringLiteral("big")).data(browser::KindRole).toInt()), NodeKind::View);

        const QModelIndex orders = opened(panel, childNamed(model, schema, QStringLiteral("orders")));
        // This order is relied on below, where the folders are opened by row: 0 for columns, 1 for
        // indexes, 2 for foreign keys.
        QCOMPARE(childTexts(model, orders),
            QStringList({ QStringLiteral("Columns"), QStringLiteral("Indexes"), QStringLiteral("Foreign keys") }));
        const QStringList columns = childTexts(model, opened(panel, model->index(0, 0, orders)));
        // A failed comparison leaves the test, so the indexing up to columns[3] below stays within
        // the list.
        QCOMPARE(columns.size(), 4);
        // The number after "primary key" is the column's place in the key: for primary key (id,
        // line), id gets 1 and line gets 2. Only the start and end are compared, leaving the text
        // between them free to differ by backend.
        QVERIFY2(columns[0].startsWith(QLatin1String("id  integer"), Qt::CaseInsensitive)
                && columns[0].endsWith(QLatin1String("primary key 1")),
            qPrintable(columns[0]));
        QVERIFY2(columns[1].endsWith(QLatin1String("primary key 2")), qPrintable(columns[1]));
        QVERIFY2(!columns[3].contains(QLatin1String("not null")) && !columns[3].contains(QLatin1String("key")),
            qPrintable(columns[3]));
        const QStringList indexes = childTexts(model, opened(panel, model->index(1, 0, orders)));
        // Looks for one entry instead of comparing the whole list, as an index belonging to the
        // primary key may be listed too.
        QVERIFY2(indexes.contains(QStringLiteral("orders_note  (note)")), qPrintable(indexes.join(QLatin1Char('|'))));
        const QStringList keys = childTexts(model, opened(panel, model->index(2, 0, orders)));
        QCOMPARE(keys.size(), 1);
        // The schema gives the foreign key no name, so only the part after the name is checked.
        QVERIFY2(keys[0].endsWith(QStringLiteral("customer_id \u2192 customers (id)")), qPrintable(keys[0]));
        const QModelIndex customers = opened(panel, childNamed(model, schema, QStringLiteral("customers")));
        const QStringList noKeys = childTexts(model, opened(panel, model->index(2, 0, customers)));
        // A folder with nothing in it still gets one child, a line saying so, which is different
        // from a folder not yet read.
        QCOMPARE(noKeys, QStringList { QStringLiteral("No foreign keys.") });
        const QStringList nameColumn = childTexts(model, opened(panel, model->index(0, 0, customers)));
        QVERIFY2(nameColumn.value(1).contains(QLatin1String("not null")), qPrintable(nameColumn.value(1)));

        // Closing the connection takes its node away.
        sqlca_slots::release(sqlca_slots::byName(QStringLiteral("SQLCA")));
        sqlca_slots::announceChange();
        QCOMPARE(model->rowCount(), 0);
    }

    void filterNarrowsTablesAndViews()
    {
        QVERIFY2(connectFromTest(testdb::kSqlite), qPrintable(m_db->error()));
        // The panel may already be showing, and showBrowser() would then trigger nothing. Hiding
        // it first makes sure the menu item really runs and moves the focus.
        showBrowser(false);
        browser::ObjectBrowser* panel = showBrowser();
        QTRY_VERIFY(panel->filterBox()->hasFocus());  // F8 (the menu item) goes to the panel
        const QAbstractItemModel* model = panel->view()->model();
        QModelIndex schema = openedSchema(panel);
        QTest::keyClicks(panel->filterBox(), QStringLiteral("ORD"));
        // Filtering changes the rows, so the schema's index is looked up again instead of reusing
        // the one from before the typing. The connection and "main" must stay although neither has
        // to match the text.
        schema = childNamed(model, model->index(0, 0), QStringLiteral("main"));
        // "ORD" matches without regard to case and anywhere in the name, so big_orders stays while
        // customers goes.
        QCOMPARE(childTexts(model, schema), QStringList({ QStringLiteral("big_orders"), QStringLiteral("orders") }));
        // Down leaves the box for the tree.
        QTest::keyClick(panel->filterBox(), Qt::Key_Down);
        QVERIFY(panel->view()->hasFocus());
        panel->filterBox()->clear();
        QCOMPARE(model->rowCount(schema), 5);
    }

    void enterOpensTheTableInASingleTableView_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("firstRow");
        for (const QString& backend : testdb::backends()) {
            // The table column holds the start of the name shown in the tree. An empty firstRow
            // means the table is expected to have no rows.
            QTest::addRow("%s listed", qPrintable(backend))
                << backend << QStringLiteral("orders") << QStringLiteral("7");
            QTest::addRow("%s quoted", qPrintable(backend)) << backend << QStringLiteral("odd") << QString();
        }
        // A table of a schema other than the user's is not in the view's list: it is chosen by name.
        QTest::addRow("postgresql other schema")
            << testdb::kPostgres << QStringLiteral("elsewhere") << QStringLiteral("42");
    }
    void enterOpensTheTableInASingleTableView()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QString, firstRow);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY2(connectFromTest(backend), qPrintable(m_db->error()));
        browser::ObjectBrowser* panel = showBrowser();
        const QAbstractItemModel* model = panel->view()->model();
        QModelIndex node;
        QString expectedName;
        if (table == QLatin1String("elsewhere")) {
            const QString other = m_db->schema() + QStringLiteral("_other");
            // Set before the schema is created, so that cleanup() drops it even when a later check
            // ends the test early.
            m_dropAfterwards = QStringLiteral("drop schema %1 cascade").arg(other);
            QVERIFY2(m_db->run(QStringLiteral("create schema %1; create table %1.elsewhere (n integer); "
                                              "insert into %1.elsewhere values (42)")
                                   .arg(other)),
                qPrintable(m_db->error()));
            // Made after the panel listed the schemas: Refresh reads them again.
            const QModelIndex connection = opened(panel, model->index(0, 0));
            // The caller owns the menu that menuFor() returns. The action is triggered directly,
            // without the menu being shown.
            std::unique_ptr<QMenu> menu(panel->menuFor(connection));
            menu->findChild<QAction*>(QStringLiteral("m_refresh"))->trigger();
            QTRY_VERIFY(panel->tree()->isLoaded(panel->filter()->mapToSource(connection)));
            node = childNamed(model, opened(panel, childNamed(model, connection, other)), table);
            expectedName = other + QStringLiteral(".elsewhere");
        } else {
            node = childNamed(model, openedSchema(panel), table);
            expectedName = node.data(browser::NameInStatementRole).toString();
        }
        QVERIFY(node.isValid());
        // For the other schema this shows that the name carries its schema as a prefix, without
        // which a statement could not find the table.
        QCOMPARE(node.data(browser::NameInStatementRole).toString(), expectedName);
        panel->view()->setFocus();
        panel->view()->setCurrentIndex(node);
        QTest::keyClick(panel->view(), Qt::Key_Return);

        // The cast gives null if the active sheet is of another class, and the check after it
        // stops the test before the pointer is used.
        auto* view = qobject_cast<w_tbl_view*>(m_fx.frame->activeSheet());
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("w_oracle"));
        // The name arrives some time after the key press, so it is waited for first, and only then
        // the retrieval that fills the grid.
        QTRY_COMPARE_WITH_TIMEOUT(view->is_tbl_name, expectedName, 10000);
        tableview::waitForRetrievals(view);
        // The quoted table was created without rows; orders and elsewhere hold one each. Rows and
        // columns of the grid count from 1, so getItem(1, 1) is the first cell.
        QCOMPARE(view->dw_1->rowCount(), firstRow.isEmpty() ? 0L : 1L);
        if (!firstRow.isEmpty())
            QCOMPARE(view->dw_1->getItem(1, 1).toString(), firstRow);
        QVERIFY(m_fx.frame->menu()->isItemEnabled(QStringLiteral("m_insert")));
        QVERIFY(m_fx.boxes->texts().isEmpty());
    }

    void namesGoIntoTheActiveWorkspace()
    {
        QVERIFY2(connectFromTest(testdb::kSqlite), qPrintable(m_db->error()));
        w_sqlpad* pad = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"));
        QVERIFY(pad);
        pad->mle_1->setPlainText(QStringLiteral("select * from "));
        // Setting the text leaves the cursor at the start, and the name would go in front of
        // "select" without this move.
        pad->mle_1->moveCursor(QTextCursor::End);
        browser::ObjectBrowser* panel = showBrowser();
        const QAbstractItemModel* model = panel->view()->model();
        const QModelIndex odd = childNamed(model, openedSchema(panel), QStringLiteral("odd"));

        std::unique_ptr<QMenu> menu(panel->menuFor(odd));
        QAction* insert = menu->findChild<QAction*>(QStringLiteral("m_insert_name"));
        QVERIFY(insert && menu->findChild<QAction*>(QStringLiteral("m_open_table")));
        insert->trigger();
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select * from ") + kOddName);
        // One undo must take out the whole name and nothing else, so the insertion has to be a
        // single editing step on the editor's undo stack.
        pad->mle_1->undo();
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select * from "));

        // Dragging carries the same text.
        const std::unique_ptr<QMimeData> dragged(model->mimeData({ odd }));
        QVERIFY(dragged);
        QCOMPARE(dragged->text(), kOddName);
        // A column's name, unquoted where it needs no quotes; a folder has none to give.
        const QModelIndex orders = opened(panel,
            childNamed(model, childNamed(model, model->index(0, 0), QStringLiteral("main")), QStringLiteral("orders")));
        const QModelIndex firstColumn = model->index(0, 0, opened(panel, model->index(0, 0, orders)));
        QCOMPARE(firstColumn.data(browser::NameInStatementRole).toString(), QStringLiteral("id"));
        // Row 0 under the table is the Columns folder, which stands for nothing that could be
        // written in a statement.
        QVERIFY(!(model->flags(model->index(0, 0, orders)) & Qt::ItemIsDragEnabled));
    }

    void aConnectionBusyWithARetrievalIsWaitedFor()
    {
        VT_REQUIRE_BACKEND(testdb::kPostgres);
        // The panel is hidden before the connection is made, so it does not start reading the
        // catalog before the retrieval has taken the connection.
        QVERIFY(!showBrowser(false)->isVisible());
        QVERIFY2(connectFromTest(testdb::kPostgres), qPrintable(m_db->error()));
        db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA"));
        // The result is large so that the retrieval is still unfinished while the panel keeps
        // trying to read.
        std::unique_ptr<db::Cursor> retrieval
            = waiting::openCursor(*slot, QStringLiteral("select n from generate_series(1, 200000) n"));
        QVERIFY(retrieval);
        QCOMPARE(waiting::next(*retrieval), db::Cursor::Step::Row);

        // The panel, shown now, opens the connection's node at once.
        browser::ObjectBrowser* panel = showBrowser();
        const QAbstractItemModel* model = panel->view()->model();
        const QModelIndex connection = model->index(0, 0);
        // The node is expanded without a call to opened(): showing the panel does it.
        QVERIFY(panel->view()->isExpanded(connection));
        QTRY_VERIFY(model->index(0, 0, connection).data().toString().startsWith(QLatin1String("Waiting")));
        QTest::qWait(600);  // a few retries: none may go in beside the retrieval
        QVERIFY(!panel->tree()->isLoaded(panel->filter()->mapToSource(connection)));
        // Starts at 1 for the row already fetched above; the loop adds the other 199999.
        qint64 rows = 1;
        // The browser's retries go on meanwhile: none may end the retrieval.
        while (waiting::next(*retrieval) == db::Cursor::Step::Row)
            ++rows;
        QCOMPARE(rows, 200000LL);
        // The loop also ends on an error, so the cursor is asked whether it stopped at the true
        // end.
        QVERIFY2(retrieval->error().ok(), qPrintable(retrieval->error().message));
        // Destroying the cursor gives the connection free again; only after this can the panel's
        // waiting read succeed.
        retrieval.reset();
        QTRY_VERIFY_WITH_TIMEOUT(panel->tree()->isLoaded(panel->filter()->mapToSource(connection)), 10000);
        QVERIFY(childNamed(model, connection, m_db->schema()).isValid());
    }

    void oracleDictionaryIsRead()
    {
        VT_LOAD_STANDIN(m_oracle);
        m_oracle.reset();
        // Each answer is tied to a piece of statement text. In the rows, a line break parts the
        // rows and a bar parts the fields.
        m_oracle.addResult("SELECT USER, 'Y' FROM DUAL", "USER 1 30 0 0 0;D 1 1 0 0 0", "SCOTT|Y");
        m_oracle.addResult("FROM ALL_USERS", "USERNAME 1 30 0 0 0;D 1 1 0 0 0", "O'NEIL|N\nSCOTT|Y");
        m_oracle.addResult(
            "FROM ALL_TABLES WHERE OWNER = 'SCOTT'", "N 1 128 0 0 0;K 1 5 0 0 0", "DEPT|table\nEMP|table\nV_EMP|view");
        // The owner O'NEIL must arrive in the statement with its apostrophe doubled, or this
        // answer would not fit the text sent.
        m_oracle.addResult("FROM ALL_TABLES WHERE OWNER = 'O''NEIL'", "N 1 128 0 0 0;K 1 5 0 0 0", "Mixed|table");
        // The third field says whether nulls are allowed and the fourth gives the place in the
        // primary key. "N|1" thus becomes "not null, primary key 1", while "Y|~" adds nothing
        // after the type.
        m_oracle.addResult("FROM ALL_TAB_COLUMNS C WHERE C.OWNER = 'SCOTT' AND C.TABLE_NAME = 'EMP'",
            "N 1 128 0 0 0;T 1 200 0 0 0;U 1 1 0 0 0;P 2 22 0 0 1", "EMPNO|NUMBER(4)|N|1\nENAME|VARCHAR2(10)|Y|~");
        m_oracle.addResult("WHERE I.TABLE_OWNER = 'SCOTT' AND I.TABLE_NAME = 'EMP'",
            "N 1 128 0 0 0;U 1 1 0 0 0;C 1 4000 0 0 0", "PK_EMP|Y|EMPNO");
        m_oracle.addResult("WHERE F.CONSTRAINT_TYPE = 'R' AND F.OWNER = 'SCOTT' AND F.TABLE_NAME = 'EMP'",
            "N 1 128 0 0 0;C 1 4000 0 0 0;R 1 300 0 0 0;RC 1 4000 0 0 0", "FK_DEPTNO|DEPTNO|SCOTT.DEPT|DEPTNO");
        // No test database is created here, so the slot's logon is filled in by hand instead of
        // through connectFromTest().
        db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA"));
        slot->setServerName(QStringLiteral("ORCL"));
        slot->setLogId(QStringLiteral("scott"));
        slot->setLogPass(QStringLiteral("tiger"));
        QVERIFY2(waiting::connect(*slot).ok(), qPrintable(slot->lastError().message));
        sqlca_slots::announceChange();

        browser::ObjectBrowser* panel = showBrowser();
        const QAbstractItemModel* model = panel->view()->model();
        const QModelIndex connection = opened(panel, model->index(0, 0));
        // The user's own schema first; every owner on demand.
        QCOMPARE(childTexts(model, connection), QStringList({ QStringLiteral("SCOTT"), QStringLiteral("All owners") }));
        const QModelIndex scott = opened(panel, model->index(0, 0, connection));
        QCOMPARE(childTexts(model, scott),
            QStringList({ QStringLiteral("DEPT"), QStringLiteral("EMP"), QStringLiteral("V_EMP") }));
        const QModelIndex emp = opened(panel, model->index(1, 0, scott));
        QCOMPARE(emp.data(browser::NameInStatementRole).toString(), QStringLiteral("EMP"));
        QCOMPARE(childTexts(model, opened(panel, model->index(0, 0, emp))),
            QStringList({ QStringLiteral("EMPNO  NUMBER(4), not null, primary key 1"),
                QStringLiteral("ENAME  VARCHAR2(10)") }));
        // The row "PK_EMP|Y|EMPNO" becomes this text: the Y turns into "unique" and the column
        // list goes into brackets.
        QCOMPARE(childTexts(model, opened(panel, model->index(1, 0, emp))),
            QStringList { QStringLiteral("PK_EMP  unique (EMPNO)") });
        QCOMPARE(childTexts(model, opened(panel, model->index(2, 0, emp))),
            QStringList { QStringLiteral("FK_DEPTNO  DEPTNO \u2192 SCOTT.DEPT (DEPTNO)") });

        // Row 1 is "All owners"; its children are read when it is opened, not together with the
        // connection.
        const QModelIndex owners = opened(panel, model->index(1, 0, connection));
        const QModelIndex oneil = opened(panel, childNamed(model, owners, QStringLiteral("O'NEIL")));
        const QModelIndex mixed = model->index(0, 0, oneil);
        QCOMPARE(mixed.data().toString(), QStringLiteral("Mixed"));
        // Both parts need quotes, the owner for its apostrophe and the table for its small
        // letters. EMP above stays bare: it is all capitals and lies in the user's own schema.
        QCOMPARE(mixed.data(browser::NameInStatementRole).toString(), QStringLiteral("\"O'NEIL\".\"Mixed\""));
        // The test made this connection itself, outside m_db, so it also closes it.
        slot->disconnect();
    }
};

// Supplies main(), which creates the application object and runs the private slots. The .moc file
// is included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestObjectBrowser)
#include "test_object_browser.moc"
