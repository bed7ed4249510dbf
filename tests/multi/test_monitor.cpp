// The monitor on SQLite and PostgreSQL: its set-up from a relation record, the conditions a master
// row gives for each type of value (quotes, decimals, reals, dates, timestamps, booleans, NULL,
// quoted names), five related tables, a table that fails, the second click, and the printout.
#include "common/frame_fixture.h"
#include "common/lock_holder.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "multi_driver.h"
#include "platform/print/job.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
// The master table m holds one row of every kind of value; the related table r holds it once and
// near misses twice, so a condition that matches exactly finds one row.
const QString kSchema = QStringLiteral(
    "create table m(id integer primary key, t varchar(20), i integer, n numeric(8,2), ni numeric(8,2),"
    " r double precision, d date, ts timestamp, b boolean, nl integer);"
    "insert into m values (3, 'x', 30, 1, 1, 1, '2021-01-01', '2021-01-01 00:00:00', false, 1),"
    " (1, 'O''Brien', 10, 12.50, 10.00, 0.1, '2020-02-29', '2020-02-29 13:45:10', true, null),"
    " (2, 'y', 20, 2, 2, 2, '2021-01-02', '2021-01-02 00:00:00', false, 2);"
    "create table r(id integer primary key, t varchar(20), i integer, n numeric(8,2), r double precision,"
    " d date, ts timestamp, b boolean, nl integer);"
    "insert into r values (1, 'O''Brien', 10, 12.50, 0.1, '2020-02-29', '2020-02-29 13:45:10', true, null),"
    " (2, 'O''''Brien', 11, 12.51, 0.30000000000000004, '2020-03-01', '2020-02-29 13:45:11', false, null),"
    " (3, 'o''brien', 9, 12.49, 0.2, '2020-02-28', '2020-02-29 13:45:09', false, 5);"
    "create index r_i on r(i);"
    "create table \"Mixed Case\"(id integer primary key, \"Odd Col\" varchar(10));"
    "insert into \"Mixed Case\" values (1, 'O''Brien'), (2, 'x');"
    "create table gone(x integer);"
    "insert into gone values (10);");

using Related = QList<QPair<QString, QString>>;
}  // namespace

class TestMonitor : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;

    w_monitor* monitorOn(const QString& backend, const Related& related)
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        if (!m_db->create(backend, kSchema) || !ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA"))) {
            qWarning("%s", qPrintable(m_db->error()));
            return nullptr;
        }
        return multi::openMonitor(m_fx.frame->mdi_1, multi::record(QStringLiteral("m"), related));
    }

    // Clicks the master row whose id is given.
    static bool clickMaster(w_monitor* monitor, int id)
    {
        return multi::clickValue(monitor->dw_1, QStringLiteral("id"), QString::number(id));
    }

    static QStringList counts(const w_monitor* monitor)
    {
        return { monitor->st_2->text(), monitor->st_3->text(), monitor->st_4->text(), monitor->st_5->text() };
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
        print::Job::setOutputOverride(QString());
        m_fx.stop();
        m_db.reset();
    }

    void valuesMatchExactly_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("condition");  // empty: not compared
        const auto row = [](const char* name, const QString& table, const QString& relation, const QString& rows,
                             const QString& condition) {
            for (const QString& backend : testdb::backends())
                QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(name)))
                    << backend << table << relation << rows << condition;
        };
        row("quote in text", "r", "t = t", "1", "r.T = 'O''Brien'");
        row("integer", "r", "i = i", "1", "r.I = '10'");
        row("decimal", "r", "n = n", "1", "r.N = '12.5'");
        row("decimal master, integer related", "r", "i = ni", "1", "r.I = '10'");
        row("real", "r", "r = r", "1", "r.R = '0.1'");
        row("date", "r", "d = d", "1", "r.D = '2020-02-29'");
        row("timestamp", "r", "ts = ts", "1", {});
        row("boolean", "r", "b = b", "1", "r.B = '1'");
        row("null master value", "r", "nl = nl", "0", "r.NL = NULL");
        row("quoted names", "Mixed Case", "Odd Col = t", "1", R"("Mixed Case"."Odd Col" = 'O''Brien')");
    }
    void valuesMatchExactly()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QString, relation);
        QFETCH(QString, condition);
        VT_REQUIRE_BACKEND(backend);
        w_monitor* monitor = monitorOn(backend, { { table, relation } });
        QVERIFY(monitor);
        QVERIFY(monitor->dw_2->rows().columnCount() > 0);
        QCOMPARE(monitor->dw_2->rowCount(), 0L);
        QVERIFY(clickMaster(monitor, 1));
        QTEST(monitor->st_2->text(), "rows");
        if (!condition.isEmpty())
            QCOMPARE(monitor->is_relation.at(1), condition);
        QVERIFY2(m_fx.boxes->reports.isEmpty(), qPrintable(m_fx.boxes->texts().join('\n')));
        QCOMPARE(rt::statusText(), QStringLiteral("Ready"));
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
        if (monitor->dw_2->rowCount() == 1)
            QCOMPARE(monitor->dw_2->getItem(1, QStringLiteral("id")).toLongLong(), 1LL);
    }

    // Five related tables, the second position removed: four grids by the filled positions, the
    // fifth table queried and shown nowhere. The master is sorted on its first column.
    void fiveRelatedTablesShowTheFirstFour_data() { testdb::addBackendRows(); }
    void fiveRelatedTablesShowTheFirstFour()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_monitor* monitor = monitorOn(backend,
            { { "r", "i = i" }, { "", "t = t" }, { "Mixed Case", "Odd Col = t" }, { "r", "t = t" }, { "r", "nl = nl" },
                { "r", "b = b" } });
        QVERIFY(monitor);
        QCOMPARE(monitor->st_1->text(), QStringLiteral("3"));
        QCOMPARE(multi::columnValues(monitor->dw_1, "id"), (QStringList { "1", "2", "3" }));
        QVERIFY(!monitor->dw_1->mouseSelection());
        QCOMPARE(monitor->dw_3->rows().columnName(1), QStringLiteral("Odd Col"));
        // Each grid's table is named above it, the related ones in the record's order.
        QCOMPARE(monitor->st_table_2->text(), QStringLiteral("r"));
        QCOMPARE(monitor->st_table_3->text(), QStringLiteral("Mixed Case"));
        QCOMPARE(monitor->st_table_4->text(), QStringLiteral("r"));
        QCOMPARE(monitor->st_table_5->text(), QStringLiteral("r"));
        QVERIFY(!monitor->st_table_1->text().isEmpty());
        QCOMPARE(monitor->dw_3->accessibleName(), QStringLiteral("Mixed Case"));

        QVERIFY(clickMaster(monitor, 1));
        QCOMPARE(counts(monitor), (QStringList { "1", "1", "1", "0" }));
        QCOMPARE(monitor->is_relation.length(), 4);
        QCOMPARE(monitor->is_relation.at(3), QStringLiteral("r.T = 'O''Brien'"));
        QVERIFY(!monitor->dw_2->mouseSelection());
        QVERIFY(m_fx.boxes->reports.isEmpty());
        QCOMPARE(rt::statusText(), QStringLiteral("Ready"));
    }

    // A master row clicked while the related grids are still being built (another session's lock
    // holds up the first build): the fill waits for the builds, so that no build's statement ends a
    // related grid's retrieval under way, as it did on PostgreSQL, which streams one statement at a
    // time.
    void aClickWhileTheRelatedGridsAreBuilt()
    {
        VT_REQUIRE_PG();
        m_db = std::make_unique<testdb::TestDatabase>();
        QVERIFY2(m_db->create(testdb::kPostgres,
                     kSchema
                         + QStringLiteral("create table many(id integer primary key, i integer);"
                                          "insert into many select g, 10 from generate_series(1, 50000) g;")),
            qPrintable(m_db->error()));
        QVERIFY(ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA")));
        testdb::LockHolder holder;
        QVERIFY(holder.take(*m_db, QStringLiteral("LOCK TABLE many IN ACCESS EXCLUSIVE MODE NOWAIT")));
        QWidget* sheet = rt::openSheet(m_fx.frame->mdi_1, QStringLiteral("w_monitor"),
            QVariant::fromValue(
                multi::record(QStringLiteral("m"), { { "many", "i = i" }, { "r", "i = i" }, { "r", "id = id" } })),
            rt::Arrangement::Layered, rt::Instances::Single);
        auto* monitor = qobject_cast<w_monitor*>(sheet);
        QVERIFY(monitor);
        QTRY_VERIFY(
            monitor->dw_1->rowCount() == 3 && !monitor->dw_1->isRetrieving() && query_grid::isBuilding(monitor->dw_2));
        // The click alone: what it starts waits for the lock.
        const long row = tableview::rowOf(monitor->dw_1, QStringLiteral("id"), QStringLiteral("1"));
        QVERIFY(row > 0);
        QTest::mouseClick(monitor->dw_1->viewport(), Qt::LeftButton, {},
            monitor->dw_1->visualRect(monitor->dw_1->model()->index(int(row - 1), 0)).center());
        holder.release();
        tableview::waitForRetrievals(monitor);
        QTRY_COMPARE(counts(monitor), (QStringList { "50000", "1", "1", "" }));
        QVERIFY2(m_fx.boxes->reports.isEmpty(), qPrintable(m_fx.boxes->texts().join('\n')));
        QCOMPARE(rt::statusText(), QStringLiteral("Ready"));
    }

    // A table dropped after the monitor was built: the box names it, the grids before it are
    // refilled, and neither it nor the ones after it keep the rows of the master row highlighted
    // before; the pointer is normal again.
    void aFailingRelatedTable_data() { testdb::addBackendRows(); }
    void aFailingRelatedTable()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_monitor* monitor = monitorOn(backend, { { "r", "i = i" }, { "gone", "x = i" }, { "r", "t = t" } });
        QVERIFY(monitor);
        QVERIFY(clickMaster(monitor, 1));
        QCOMPARE(counts(monitor), (QStringList { "1", "1", "1", "" }));
        QVERIFY(m_db->run(QStringLiteral("drop table gone")));
        auto box = ui::answerBox();
        QVERIFY(clickMaster(monitor, 3));
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Error"));
        QCOMPARE(box->text, QStringLiteral("Error reading table gone"));
        QCOMPARE(counts(monitor), (QStringList { "0", "", "", "" }));
        QCOMPARE(monitor->dw_3->rowCount(), 0L);
        QCOMPARE(monitor->dw_4->rowCount(), 0L);
        QCOMPARE(monitor->is_relation.at(3), QString());
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
        QCOMPARE(rt::statusText(), QStringLiteral("Please wait..."));
    }

    void theSecondClickOnlyRemovesTheHighlight_data() { testdb::addBackendRows(); }
    void theSecondClickOnlyRemovesTheHighlight()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_monitor* monitor = monitorOn(backend, { { "r", "i = i" } });
        QVERIFY(monitor);
        QVERIFY(clickMaster(monitor, 1));
        QCOMPARE(monitor->st_2->text(), QStringLiteral("1"));
        QVERIFY(m_db->run(QStringLiteral("insert into r (id, i) values (4, 10)")));
        QVERIFY(clickMaster(monitor, 1));
        QCOMPARE(monitor->dw_1->getSelectedRow(0), 0L);
        QCOMPARE(monitor->st_2->text(), QStringLiteral("1"));
        QCOMPARE(monitor->dw_2->rowCount(), 1L);
        QVERIFY(clickMaster(monitor, 1));
        QCOMPARE(monitor->dw_1->getSelectedRow(0), 1L);
        QCOMPARE(monitor->st_2->text(), QStringLiteral("2"));
    }

    void thePrintoutNamesTheDateAndTheCondition_data() { testdb::addBackendRows(); }
    void thePrintoutNamesTheDateAndTheCondition()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        w_monitor* monitor = monitorOn(backend, { { "r", "i = i" }, { "r", "t = t" } });
        QVERIFY(monitor);
        QVERIFY(clickMaster(monitor, 1));
        tableview::clickRow(monitor->dw_3, 1);
        QCOMPARE(monitor->is_dw, QStringLiteral("dw_3"));
        QCOMPARE(monitor->dw_3->getSelectedRow(0), 0L);  // choosing the grid highlights nothing
        const QString pdf = m_dir.filePath(QStringLiteral("monitor.pdf"));
        print::Job::setOutputOverride(pdf);
        const QDateTime before = QDateTime::currentDateTime();
        m_fx.frame->ue_print();
        const QDateTime after = QDateTime::currentDateTime();
        QTRY_VERIFY(!monitor->dw_3->isWriting());
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);

        const QString text = tableview::pdfText(pdf);
        static const QRegularExpression dateLine(
            QStringLiteral("Report on: (\\d{1,2}/\\d{1,2}/\\d{4})\\s+(\\d\\d:\\d\\d)"));
        const QRegularExpressionMatch date = dateLine.match(text);
        QVERIFY2(date.hasMatch(), qPrintable(text));
        const QString printed = date.captured(1) + QStringLiteral(" ") + date.captured(2);
        const QString format = QStringLiteral("M/d/yyyy HH:mm");
        QVERIFY2(printed == before.toString(format) || printed == after.toString(format), qPrintable(printed));
        QVERIFY2(text.indexOf(QStringLiteral("r.T = 'O''Brien'")) > date.capturedEnd(), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("O'Brien")) && text.contains(QStringLiteral("12.5")), qPrintable(text));
        QCOMPARE(monitor->dw_3->printTopMargin(), 250);
    }

    void printingWithoutAChosenGridIsRefused()
    {
        w_monitor* monitor = monitorOn(testdb::kSqlite, { { "r", "i = i" } });
        QVERIFY(monitor);
        QVERIFY(clickMaster(monitor, 1));
        tableview::clickRow(monitor->dw_1, 2);  // the master grid is never the one printed
        const QString pdf = m_dir.filePath(QStringLiteral("refused.pdf"));
        print::Job::setOutputOverride(pdf);
        auto box = ui::answerBox();
        QTest::mouseClick(monitor->cb_report, Qt::LeftButton);
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Report error"));
        QCOMPARE(box->text, QStringLiteral("Please click on the window that you want to print"));
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
    }
};

QTEST_MAIN(TestMonitor)
#include "test_monitor.moc"
