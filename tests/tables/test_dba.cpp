// The DBA Workspace on SQLite and PostgreSQL: every creator's tables from SYSCATALOG, a click
// counting and previewing creator.table, and the workspace closing by itself when the catalog
// lists nothing, cannot be read, or the connection is closed.
#include "common/frame_fixture.h"
#include "common/grid_test.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/runtime/runtime.h"
#include "shell/w_frame.h"
#include "tables/table_view_driver.h"
#include "tables/w_dba.h"

#include <QtTest>

namespace {
const QString kTables = QStringLiteral("create table three(id integer primary key, name varchar(20));"
                                       "insert into three values (1, 'King'), (2, 'Blake'), (3, 'Clark');"
                                       "create table \"Mixed Case\"(id integer primary key);");
}  // namespace

class TestDba : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    std::unique_ptr<testdb::TestDatabase> m_db;

    db::Connection* connectSlot(const QString& backend, const QString& script)
    {
        m_db = std::make_unique<testdb::TestDatabase>();
        if (!m_db->create(backend, script)) {
            qWarning("%s", qPrintable(m_db->error()));
            return nullptr;
        }
        return ui::connectSlotAsLogon(*m_db, QStringLiteral("SQLCA"));
    }

    QPointer<w_tbl_view> openDba()
    {
        m_fx.frame->ue_dba();
        // Taken before the open handling runs, which may close the sheet again.
        const QPointer<w_tbl_view> view
            = qobject_cast<w_tbl_view*>(rt::findSheet(m_fx.frame->mdi_1, QStringLiteral("w_dba")));
        QCoreApplication::processEvents();
        tableview::waitForRetrievals(view);
        return view;
    }

private slots:
    void init() { m_fx.start(); }
    void cleanup()
    {
        m_fx.stop();
        m_db.reset();
    }

    void listsCreatorTables_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<long>("count");
        for (const QString& backend : testdb::backends()) {
            QTest::newRow(qPrintable(backend + QStringLiteral(": plain"))) << backend << QStringLiteral("three") << 3L;
            QTest::newRow(qPrintable(backend + QStringLiteral(": quoted")))
                << backend << QStringLiteral("Mixed Case") << 0L;
        }
    }
    void listsCreatorTables()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(long, count);
        VT_REQUIRE_BACKEND(backend);
        db::Connection* slot = connectSlot(backend, kTables);
        QVERIFY(slot);
        w_tbl_view* view = openDba();
        QVERIFY(view);
        QCOMPARE(view->windowTitle(), QStringLiteral("DBA Workspace"));
        QCOMPARE(view->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));

        const QString creator = m_db->isPostgres() ? m_db->schema() : QStringLiteral("MAIN");
        long row = 0;
        for (long r = 1; r <= view->dw_tables->rowCount() && !row; ++r)
            if (view->dw_tables->getItem(r, QStringLiteral("creator")).toString() == creator
                && view->dw_tables->getItem(r, QStringLiteral("tname")).toString() == table)
                row = r;
        QVERIFY(row > 0);
        tableview::clickRow(view->dw_tables, row);
        const QString qualified = slot->nameInStatement(creator) + QLatin1Char('.') + slot->nameInStatement(table);
        QCOMPARE(view->istr_sqlca.s_sql, QStringLiteral("select * from ") + qualified);
        QCOMPARE(view->dw_rows->getItem(1, QStringLiteral("tbl_rows")).toLongLong(), qlonglong(count));
        QCOMPARE(view->dw_1->rowCount(), count);
        QVERIFY(m_fx.boxes->reports.isEmpty());
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
    }

    void closesByItself_data()
    {
        testdb::addBackendColumn();
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("closeConnection");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("errorBoxes");
        const QString empty = QStringLiteral(
            "create table syscatalog(creator varchar(20), tname varchar(20), tabletype varchar(20), remarks text);");
        const QString unreadable[] = {
            QStringLiteral("create table src(v varchar(5));"
                           "create view syscatalog as select v as creator, v as tname, v as tabletype, v as remarks"
                           " from src;"
                           "drop table src;"),
            QStringLiteral("create table src(v varchar(5)); insert into src values ('x');"
                           "create view syscatalog as select v as creator, v as tname, v as tabletype, v as remarks"
                           " from src where cast(v as integer) = 1;"),
        };
        int i = 0;
        for (const QString& backend : testdb::backends()) {
            QTest::newRow(qPrintable(backend + QStringLiteral(": empty catalog")))
                << backend << empty << false << QStringLiteral("Ready.") << 0;
            QTest::newRow(qPrintable(backend + QStringLiteral(": unreadable catalog")))
                << backend << unreadable[i++] << false << QStringLiteral("Ready.") << 1;
            QTest::newRow(qPrintable(backend + QStringLiteral(": closed connection")))
                << backend << kTables << true << QStringLiteral("Error in connection.") << 0;
        }
    }
    void closesByItself()
    {
        QFETCH(QString, backend);
        QFETCH(QString, script);
        QFETCH(bool, closeConnection);
        VT_REQUIRE_BACKEND(backend);
        db::Connection* slot = connectSlot(backend, script);
        QVERIFY(slot);
        if (closeConnection)
            QCOMPARE(slot->disconnect().code, 0L);
        QPointer<w_tbl_view> view = openDba();
        QTRY_VERIFY(!view);
        QVERIFY(m_fx.frame->mdi_1->subWindowList().isEmpty());
        QTEST(rt::statusText(), "status");
        QTEST(int(m_fx.boxes->reports.size()), "errorBoxes");
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
    }
};

QTEST_MAIN(TestDba)
#include "test_dba.moc"
