// The Single Table View end to end on SQLite and PostgreSQL: the list click with its count and
// preview, Retrieve with the user's texts, Stop, the frame's commands, opening on a slot, and
// names that need quoting.
#include "common/frame_fixture.h"
#include "common/grid_test.h"
#include "common/grid_waits.h"
#include "common/lock_holder.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/print/job.h"
#include "platform/runtime/runtime.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"
#include "tables/table_view_driver.h"
#include "tables/w_oracle.h"

#include <QtTest>

namespace {

constexpr long kManyRows = 2000;
constexpr long kStopRow = 1000;

QString schema(const QString& backend)
{
    const QString many = backend == testdb::kPostgres
        ? QStringLiteral("insert into many select i, 'row ' || i from generate_series(1, %1) i;")
        : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                         " insert into many select i, 'row ' || i from n;");
    return QStringLiteral("create table three(id integer primary key, name varchar(20));"
                          "insert into three values (1, 'King'), (2, 'Blake'), (3, 'Clark');"
                          "create table empty(id integer primary key, name varchar(20));"
                          "create table \"Mixed Case\"(id integer primary key, \"Odd Col\" varchar(10));"
                          "insert into \"Mixed Case\" values (1, 'a'), (2, 'b');"
                          "create table \"Emp\"(id integer primary key);"
                          "insert into \"Emp\" values (1);"
                          "create table \"say \"\"hi\"\"\"(id integer primary key);"
                          "create table x(id integer primary key, v varchar(10));"
                          "insert into x values (1, 'plain');"
                          "create table \" x\"(id integer primary key, v varchar(10));"
                          "insert into \" x\" values (1, 'leading');"
                          "create table \"x \"(id integer primary key, v varchar(10));"
                          "insert into \"x \" values (1, 'trailing');"
                          "create table many(id integer primary key, v varchar(20));")
        + many.arg(kManyRows);
}

}  // namespace

class TestOracleView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;

    // The backend's database, connected on slot SQLCA as a logon leaves it.
    db::Connection* connectSlot(const QString& backend)
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        if (!m_db->create(backend, schema(backend))) {
            qWarning("%s", qPrintable(m_db->error()));
            return nullptr;
        }
        return ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA"));
    }

    w_tbl_view* openView(const QString& dsn = QStringLiteral("test"), const QString& slot = QStringLiteral("SQLCA"))
    {
        str_sqlca record;
        record.s_dsn = dsn;
        record.s_sqlca = slot;
        return tableview::open(m_fx.frame->mdi_1, QStringLiteral("w_oracle"), QVariant::fromValue(record));
    }

    // A view on the backend's database with the table clicked in its list.
    w_tbl_view* viewOn(const QString& backend, const QString& table)
    {
        if (!connectSlot(backend))
            return nullptr;
        w_tbl_view* view = openView();
        return view && tableview::clickTable(view, QStringLiteral("table_name"), table) ? view : nullptr;
    }

    QString seen(const QString& sql)
    {
        const std::unique_ptr<db::Connection> other = m_db->connect();
        return other ? testdb::query(*other, sql).value(0) : m_db->error();
    }

    static void expectReady()
    {
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DOCUMENTS_DIR", m_dir.filePath(QStringLiteral("docs")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup()
    {
        m_fx.stop();
        m_db.reset();
    }

    void listClickCountsAndPreviews_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sqliteStatement");
        QTest::addColumn<QString>("postgresStatement");
        QTest::addColumn<long>("count");
        QTest::addColumn<QString>("countLine");
        const auto row = [](const char* name, const QString& table, const QString& lite, const QString& pg, long count,
                             const QString& line) {
            for (const QString& backend : testdb::backends())
                QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(name)))
                    << backend << table << lite << pg << count << line;
        };
        row("whole table", "three", "select * from three", "select * from three", 3, "3 rows retrieved");
        row("preview", "many", "select * from many", "select * from many", kManyRows, "First 5 rows retrieved");
        row("empty", "empty", "select * from empty", "select * from empty", 0, "0 rows retrieved");
        row("blank in name", "Mixed Case", R"(select * from "Mixed Case")", R"(select * from "Mixed Case")", 2,
            "2 rows retrieved");
        row("mixed case", "Emp", "select * from Emp", R"(select * from "Emp")", 1, "1 rows retrieved");
        row("quotes in name", R"(say "hi")", R"(select * from "say ""hi""")", R"(select * from "say ""hi""")", 0,
            "0 rows retrieved");
    }
    void listClickCountsAndPreviews()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(long, count);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, table);
        QVERIFY(view);
        QFETCH(QString, sqliteStatement);
        QFETCH(QString, postgresStatement);
        const QString statement = backend == testdb::kPostgres ? postgresStatement : sqliteStatement;
        QCOMPARE(view->istr_sqlca.s_sql, statement);
        QCOMPARE(view->dw_rows->getItem(1, QStringLiteral("tbl_rows")).toLongLong(), qlonglong(count));
        QCOMPARE(view->dw_1->rowCount(), qMin(count, 5L));
        QTEST(tableview::countLine(view), "countLine");
        QVERIFY(m_fx.boxes->reports.isEmpty());
        expectReady();
    }

    void headingAndBlankAreaChangeNothing_data() { testdb::addBackendRows(); }
    void headingAndBlankAreaChangeNothing()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("three"));
        QVERIFY(view);
        view->sle_1->setText(QStringLiteral("name"));
        tableview::clickHeading(view->dw_tables);
        tableview::clickBelowRows(view->dw_tables);
        QCOMPARE(view->is_tbl_name, QStringLiteral("three"));
        QCOMPARE(view->sle_1->text(), QStringLiteral("name"));
        QCOMPARE(tableview::countLine(view), QStringLiteral("3 rows retrieved"));
        QVERIFY(view->dw_tables->isSelected(tableview::rowOf(view->dw_tables, "table_name", "three")));
    }

    // Each count rewrites the table its query really names, also after a choice was cleared.
    void clickingTheSelectedRowDeselects_data() { testdb::addBackendRows(); }
    void clickingTheSelectedRowDeselects()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("Mixed Case"));
        QVERIFY(view);
        QVERIFY(tableview::clickTable(view, "table_name", "Mixed Case"));
        QVERIFY(view->is_tbl_name.isEmpty());
        QCOMPARE(view->dw_tables->getSelectedRow(0), 0L);
        QCOMPARE(view->dw_1->rowCount(), 2L);

        auto box = ui::answerBox();
        tableview::clickRetrieve(view);
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Caution"));
        QVERIFY2(box->text.startsWith(QStringLiteral("SyntaxFromSQL errors: ")), qPrintable(box->text));
        QCOMPARE(view->istr_sqlca.s_sql, QStringLiteral("select * from "));
        expectReady();

        QVERIFY(tableview::clickTable(view, "table_name", "three"));
        QCOMPARE(view->dw_rows->getItem(1, QStringLiteral("tbl_rows")).toLongLong(), 3LL);
        QVERIFY(tableview::clickTable(view, "table_name", "many"));
        QCOMPARE(view->dw_rows->getItem(1, QStringLiteral("tbl_rows")).toLongLong(), qlonglong(kManyRows));
    }

    void retrieveTakesColumnsCriteriaAndSort_data() { testdb::addBackendRows(); }
    void retrieveTakesColumnsCriteriaAndSort()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("many"));
        QVERIFY(view);
        view->sle_1->setText(QStringLiteral("id, v"));
        view->sle_restriction->setText(QStringLiteral("id > 1990"));
        view->sle_sort->setText(QStringLiteral("id desc"));
        tableview::clickRetrieve(view);
        QCOMPARE(view->istr_sqlca.s_sql, QStringLiteral("select id, v from many where id > 1990 order by id desc"));
        QCOMPARE(view->dw_1->rowCount(), 10L);
        QCOMPARE(view->dw_1->getItem(1, QStringLiteral("id")).toLongLong(), 2000LL);
        QCOMPARE(tableview::countLine(view), QStringLiteral("10 rows retrieved"));

        // Enter in Criteria starts a full retrieval.
        view->sle_restriction->setText(QStringLiteral("id <= 7"));
        QTest::keyClick(view->sle_restriction, Qt::Key_Return);
        tableview::waitForRetrievals(view);
        QCOMPARE(view->dw_1->rowCount(), 7L);
        QCOMPARE(tableview::countLine(view), QStringLiteral("7 rows retrieved"));
        expectReady();

        // The next list click clears the three texts.
        QVERIFY(tableview::clickTable(view, "table_name", "three"));
        QVERIFY(view->sle_1->text().isEmpty() && view->sle_restriction->text().isEmpty()
            && view->sle_sort->text().isEmpty());
    }

    void stopEndsAFullRetrieval_data() { testdb::addBackendRows(); }
    void stopEndsAFullRetrieval()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("many"));
        QVERIFY(view);
        view->dw_1->setRetrieveRowHandler([view](long row) {
            if (row == kStopRow)
                QTest::mouseClick(view->cb_stop, Qt::LeftButton);
            return view->perRowRule(row);
        });
        tableview::clickRetrieve(view);
        QCOMPARE(view->dw_1->rowCount(), kStopRow);
        QCOMPARE(tableview::countLine(view), QString::number(kStopRow) + QStringLiteral(" rows retrieved"));
        expectReady();
    }

    // A count waiting on another session's lock: Stop ends it with no preview under the newly
    // chosen name; closing the window ends it and nothing more runs.
    void stopOrCloseEndsTheCount_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("stop") << false;
        QTest::newRow("close") << true;
    }
    void stopOrCloseEndsTheCount()
    {
        QFETCH(bool, close);
        VT_REQUIRE_BACKEND(testdb::kPostgres);
        QVERIFY(connectSlot(testdb::kPostgres));
        const QPointer<w_tbl_view> view = openView();
        QVERIFY(view);
        QVERIFY(tableview::clickTable(view, QStringLiteral("table_name"), QStringLiteral("three")));
        QCOMPARE(view->dw_1->rowCount(), 3L);
        testdb::LockHolder holder;
        QVERIFY(holder.take(*m_db, QStringLiteral("LOCK TABLE many IN ACCESS EXCLUSIVE MODE NOWAIT")));
        QTimer::singleShot(200, view, [view, close] {
            if (close)
                view->parentWidget()->close();
            else
                QTest::mouseClick(view->cb_stop, Qt::LeftButton);
        });
        const long many = tableview::rowOf(view->dw_tables, QStringLiteral("table_name"), QStringLiteral("many"));
        QVERIFY(many > 0);
        if (close)
            tableview::pressRow(view->dw_tables, many);
        else
            tableview::clickRow(view->dw_tables, many);
        QCOMPARE(m_fx.boxes->texts(), QStringList());
        expectReady();
        if (close) {
            QTRY_VERIFY(!view);
            return;
        }
        QCOMPARE(view->dw_rows->rowCount(), 0L);
        QCOMPARE(view->dw_1->rowCount(), 0L);
        QCOMPARE(tableview::countLine(view), QString());
        // Stop ended the wait itself, not the other session giving up its lock.
        QVERIFY(holder.holds());
        holder.release();
        QVERIFY(tableview::clickTable(view, QStringLiteral("table_name"), QStringLiteral("three")));
        QCOMPARE(view->dw_1->rowCount(), 3L);
    }

    // Tab visits every control of the view once, the fields in the order they read: Column(s),
    // Criteria, Sort, then Retrieve.
    void tabVisitsEveryControlOnce()
    {
        QVERIFY(connectSlot(testdb::kSqlite));
        w_tbl_view* view = openView();
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowActive(m_fx.frame.get()));
        QStringList visited = ui::tabCycle(view->dw_tables);
        const qsizetype columns = visited.indexOf(QStringLiteral("sle_1"));
        QVERIFY(columns >= 0);
        QCOMPARE(visited.mid(columns, 4), (QStringList { "sle_1", "sle_restriction", "sle_sort", "cb_retrieve" }));
        const qsizetype visits = visited.size();
        visited.sort();
        visited.removeDuplicates();
        QCOMPARE(visited.size(), visits);
        QCOMPARE(visited, ui::tabbableControls(view));
    }

    void editsAreSavedAndAConflictIsRefused_data() { testdb::addBackendRows(); }
    void editsAreSavedAndAConflictIsRefused()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("three"));
        QVERIFY(view);
        const long king = tableview::rowOf(view->dw_1, "name", "King");
        QVERIFY(view->dw_1->setItem(king, QStringLiteral("name"), QStringLiteral("Queen")));
        m_fx.frame->ue_save();
        ui::waitForSave(view->dw_1);
        QVERIFY(m_fx.boxes->reports.isEmpty());
        QCOMPARE(seen(QStringLiteral("select name from three where id = 1")), QStringLiteral("Queen"));

        const long blake = tableview::rowOf(view->dw_1, "name", "Blake");
        QVERIFY(view->dw_1->setItem(blake, QStringLiteral("name"), QStringLiteral("Mine")));
        QVERIFY(m_db->run(QStringLiteral("update three set name = 'Theirs' where id = 2")));
        m_fx.frame->ue_save();
        ui::waitForSave(view->dw_1);
        QCOMPARE(m_fx.boxes->reports.size(), qsizetype(1));
        QVERIFY(m_fx.boxes->reports.front().text.contains(QStringLiteral("changed since it was retrieved")));
        QVERIFY(view->dw_1->hasChanges());
        QCOMPARE(seen(QStringLiteral("select name from three where id = 2")), QStringLiteral("Theirs"));
    }

    // A blank at either end belongs to the name: the view shows, and saves into, that very table,
    // never the table named without it.
    void blanksAtTheEndsBelongToTheName_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("value");
        for (const QString& backend : testdb::backends()) {
            QTest::newRow(qPrintable(backend + QStringLiteral(": leading"))) << backend << " x"
                                                                             << "leading";
            QTest::newRow(qPrintable(backend + QStringLiteral(": trailing"))) << backend << "x "
                                                                              << "trailing";
        }
    }
    void blanksAtTheEndsBelongToTheName()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QString, value);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, table);
        QVERIFY(view);
        QCOMPARE(view->dw_1->getItem(1, QStringLiteral("v")).toString(), value);
        QVERIFY(view->dw_1->setItem(1, QStringLiteral("v"), QStringLiteral("edited")));
        m_fx.frame->ue_save();
        ui::waitForSave(view->dw_1);
        QVERIFY2(m_fx.boxes->reports.isEmpty(), qPrintable(m_fx.boxes->texts().join('\n')));
        QCOMPARE(seen(QStringLiteral("select v from \"%1\"").arg(table)), QStringLiteral("edited"));
        QCOMPARE(seen(QStringLiteral("select v from x")), QStringLiteral("plain"));
    }

    void insertOnAnEmptyGridAndDeleteWithoutACurrentRow_data() { testdb::addBackendRows(); }
    void insertOnAnEmptyGridAndDeleteWithoutACurrentRow()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_tbl_view* view = viewOn(backend, QStringLiteral("three"));
        QVERIFY(view);
        QCOMPARE(view->dw_1->getRow(), 0L);
        m_fx.frame->ue_delete();
        QCOMPARE(view->dw_1->rowCount(), 3L);
        QVERIFY(!view->dw_1->hasChanges());

        QVERIFY(tableview::clickTable(view, "table_name", "empty"));
        QCOMPARE(view->dw_1->rowCount(), 0L);
        m_fx.frame->ue_insert();
        QCOMPARE(view->dw_1->rowCount(), 1L);
        QCOMPARE(view->dw_1->getRow(), 1L);
    }

    void printWritesTheGrid()
    {
        w_tbl_view* view = viewOn(testdb::kSqlite, QStringLiteral("three"));
        QVERIFY(view);
        const QString pdf = m_dir.filePath(QStringLiteral("table.pdf"));
        print::Job::setOutputOverride(pdf);
        m_fx.frame->ue_print();
        print::Job::setOutputOverride(QString());
        QTRY_VERIFY(!view->dw_1->isWriting());
        const QString text = tableview::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Blake")) && text.contains(QStringLiteral("Clark")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("select")));
    }

    void sqlWorkspaceCarriesTheLastStatement()
    {
        w_tbl_view* view = viewOn(testdb::kSqlite, QStringLiteral("three"));
        QVERIFY(view);
        view->sle_restriction->setText(QStringLiteral("id = 2"));
        tableview::clickRetrieve(view);
        m_fx.frame->ue_sqlpad();
        QCoreApplication::processEvents();
        auto* pad = qobject_cast<w_sqlpad*>(m_fx.frame->activeSheet());
        QVERIFY(pad);
        QCOMPARE(pad->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select * from three where id = 2"));
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QCOMPARE(pad->dw_1->rowCount(), 1L);
    }

    // A failed statement leaves the connection healthy; only a closed one keeps the view from opening.
    void openingChecksTheConnection_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<bool>("closeIt");
        for (const QString& backend : testdb::backends()) {
            QTest::newRow(qPrintable(backend + QStringLiteral(": after a failed statement"))) << backend << false;
            QTest::newRow(qPrintable(backend + QStringLiteral(": closed"))) << backend << true;
        }
    }
    void openingChecksTheConnection()
    {
        QFETCH(QString, backend);
        QFETCH(bool, closeIt);
        VT_REQUIRE_BACKEND(backend);
        db::Connection* slot = connectSlot(backend);
        QVERIFY(slot);
        QVERIFY(!waiting::openCursor(*slot, QStringLiteral("select * from no_such_table")));
        QVERIFY(slot->sqlCode() != 0);
        if (closeIt)
            QCOMPARE(slot->disconnect().code, 0L);
        QPointer<w_tbl_view> view = openView();
        QVERIFY(view);
        if (closeIt) {
            QCOMPARE(rt::statusText(), QStringLiteral("Error in connection."));
            QTRY_VERIFY(!view);
            QVERIFY(m_fx.frame->mdi_1->subWindowList().isEmpty());
        } else {
            QVERIFY(view->isVisible());
            QVERIFY(tableview::rowOf(view->dw_tables, "table_name", "three") > 0);
            expectReady();
        }
    }

    void openingTakesTheRecord_data()
    {
        QTest::addColumn<QVariant>("record");
        QTest::addColumn<QString>("title");
        const auto record = [](const QString& dsn, const QString& slot) {
            str_sqlca r;
            r.s_dsn = dsn;
            r.s_sqlca = slot;
            r.s_uid = QStringLiteral("scott");
            return QVariant::fromValue(r);
        };
        QTest::newRow("none") << QVariant() << QStringLiteral("Grovena Oracle");
        QTest::newRow("data source, no slot") << record("ORCL", "") << QStringLiteral("Grovena ORCL");
        QTest::newRow("slot, no data source") << record("", "SQLCA2") << QStringLiteral("Grovena Oracle");
    }
    void openingTakesTheRecord()
    {
        QFETCH(QVariant, record);
        QVERIFY(connectSlot(testdb::kSqlite));
        w_tbl_view* view = tableview::open(m_fx.frame->mdi_1, QStringLiteral("w_oracle"), record);
        QVERIFY(view);
        QTEST(view->windowTitle(), "title");
        QCOMPARE(view->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));
    }

    void listsTheSampleDatabase()
    {
        db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA"));
        slot->setServerName(QStringLiteral("sample"));
        slot->setLogId(QStringLiteral("scott"));
        slot->setLogPass(QStringLiteral("tiger"));
        QCOMPARE(waiting::connect(*slot).code, 0L);
        w_tbl_view* view = openView(QStringLiteral("sample"));
        QVERIFY(view);
        QVERIFY(tableview::clickTable(view, "table_name", "employees"));
        QVERIFY(view->dw_1->rowCount() > 0);
        QVERIFY(view->dw_rows->getItem(1, QStringLiteral("tbl_rows")).toLongLong() > 0);
    }
};

QTEST_MAIN(TestOracleView)
#include "test_oracle_view.moc"
