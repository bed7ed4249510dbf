// The SQL Workspace end to end: started as the program starts it, driven by objectName, against
// real SQLite files, the sample database and the private PostgreSQL server.
#include "app/vantorin.h"
#include "browser/object_browser.h"
#include "common/frame_fixture.h"
#include "common/grid_test.h"
#include "common/grid_waits.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "connect/w_choose_connection.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/print/job.h"
#include "platform/runtime/runtime.h"
#include "sheets/grid_printing.h"
#include "shell/m_main.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QUrl>
#include <QtTest>
#include <map>

namespace {

// The large table, made once per program run and backend: cases only read it.
QString bigTable(const QString& backend)
{
    return QStringLiteral("create table big(id integer primary key, v text);")
        + (backend == testdb::kPostgres
                ? QStringLiteral("insert into big select i, 'row ' || i from generate_series(1, 300000) i;")
                : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000)"
                                 " insert into big select i, 'row ' || i from n;"));
}

// The table cases change, made anew for each case.
QString empTable(const QString& backend)
{
    const bool pg = backend == testdb::kPostgres;
    return QStringLiteral("drop table if exists emp;"
                          "create table emp(id %1 primary key, name text not null, salary numeric, hired date);"
                          "insert into emp(id, name, salary, hired) values (1, 'King', 5000, '1981-11-17'),"
                          " (2, 'Blake', 2850, '1981-05-01'), (3, 'O''Brien', NULL, '1990-01-02');%2")
        .arg(pg ? QStringLiteral("serial") : QStringLiteral("integer"),
            pg ? QStringLiteral("alter sequence emp_id_seq restart with 4;") : QString());
}

// Rows after which the Stop test presses Stop.
constexpr long kStopRow = 1000;

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

w_sqlpad* activePad(w_frame& frame) { return qobject_cast<w_sqlpad*>(frame.activeSheet()); }

}  // namespace

class TestSqlpad : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    ui::FrameFixture m_fx;
    std::map<QString, std::unique_ptr<testdb::TestDatabase>> m_databases;  // per backend, made on first use

    // The database of a backend as a case finds it: big as made once, emp as the script makes it.
    testdb::TestDatabase* database(const QString& backend)
    {
        std::unique_ptr<testdb::TestDatabase>& made = m_databases[backend];
        if (!made) {
            made = std::make_unique<testdb::TestDatabase>();
            if (!made->create(backend, bigTable(backend))) {
                qWarning("%s", qPrintable(made->error()));
                made.reset();
                return nullptr;
            }
        }
        if (!made->run(empTable(backend))) {
            qWarning("%s", qPrintable(made->error()));
            return nullptr;
        }
        return made.get();
    }

    // Connects a slot the way a logon leaves it, to the backend's database as a case finds it.
    bool connectSlot(const QString& name, const QString& backend)
    {
        testdb::TestDatabase* target = database(backend);
        return target && ui::connectSlotAsLogon(*target, name);
    }

    // The rows of a query on another session of the backend's database.
    QStringList seen(const QString& backend, const QString& sql)
    {
        const std::unique_ptr<db::Connection> other = m_databases.at(backend)->connect();
        return other ? testdb::query(*other, sql) : QStringList { m_databases.at(backend)->error() };
    }

    w_sqlpad* openPad(const QString& slot) { return workspace::open(m_fx.frame->mdi_1, slot, QStringLiteral("scott")); }
    static void run(w_sqlpad* pad, const QString& sql) { workspace::run(pad, sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", m_dir.filePath(QStringLiteral("docs")).toUtf8());
    }
    void init() { m_fx.start(); }
    void cleanup() { m_fx.stop(); }

    void startUpLogonToSampleOpensTheWorkspace()
    {
        m_fx.frame.reset();
        vantorin app;
        ui::whenModal([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("sle_server"))->setText(QStringLiteral("sample"));
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("sle_id")), QStringLiteral("demo"));
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("sle_pwd")), QStringLiteral("demo"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cb_ok")), Qt::LeftButton);
        });
        app.open();
        auto* frame = qobject_cast<w_frame*>(app.frame());
        QVERIFY(frame);
        QCOMPARE(m_fx.ended->count(), 0);
        w_sqlpad* pad = activePad(*frame);
        QVERIFY(pad);
        QCOMPARE(pad->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));
        QTRY_COMPARE(frame->focusWidget(), pad->mle_1);
        // The object browser, shown on a first run, reads the new connection's catalog first.
        QVERIFY(frame->objectBrowser()->isVisible());
        QTRY_VERIFY(!sqlca_slots::byName(QStringLiteral("SQLCA"))->isBusy());

        run(pad, QStringLiteral("select * from cat"));
        QVERIFY(pad->dw_1->rowCount() >= 7);
        run(pad, QStringLiteral("select * from SYSCATALOG"));
        QVERIFY(pad->dw_1->rowCount() >= 7);
        run(pad, QStringLiteral("select count(*) as n from orders"));
        QVERIFY(pad->dw_1->getItem(1, 1).toLongLong() >= 200000);
        delete frame;
    }

    void selectShowsRowsCountAndTime_data() { testdb::addBackendRows(); }
    void selectShowsRowsCountAndTime()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), backend));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        run(pad, QStringLiteral("select id, name from emp order by id"));
        QCOMPARE(pad->dw_1->rowCount(), 3L);
        QCOMPARE(pad->st_retrieved->text(), QStringLiteral("3"));
        QVERIFY(pad->st_1->isVisible());
        QCOMPARE(pad->st_1->text(), QStringLiteral("rows retrieved"));
        QVERIFY(!pad->st_result->isVisible());
        QVERIFY(pad->st_time->text().endsWith(QStringLiteral(" seconds elapsed")));
        QCOMPARE(pad->dw_1->getItem(3, QStringLiteral("name")).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);

        run(pad, QStringLiteral("select * from emp where 1 = 0"));
        QCOMPARE(pad->st_retrieved->text(), QStringLiteral("0"));
        QVERIFY(pad->st_1->isVisible());

        // Stop during a large retrieval keeps the rows fetched so far: pressed while the window
        // handles the notification of row kStopRow, it ends the retrieval after that row.
        pad->dw_1->setRetrieveRowHandler([pad](long row) {
            if (row == kStopRow)
                QTest::mouseClick(pad->cb_stop, Qt::LeftButton);
            return pad->perRowRule(row);
        });
        run(pad, QStringLiteral("select * from big"));
        QCOMPARE(pad->dw_1->rowCount(), kStopRow);
        QCOMPARE(pad->st_retrieved->text(), QString::number(kStopRow));
        // The count stays as it is; beside it, the window says the rows are not the whole answer.
        QVERIFY(pad->st_result->isVisible());
        QCOMPARE(pad->st_result->text(), QStringLiteral("Stopped: the result is partial."));
        pad->dw_1->setRetrieveRowHandler([pad](long row) { return pad->perRowRule(row); });
        run(pad, QStringLiteral("select id from emp"));
        QVERIFY(!pad->st_result->isVisible());
    }

    // Two workspaces on two connections retrieve at once: the short statement, started first,
    // ends while the long one still runs, with its own count and time, and neither waits for the
    // other.
    void twoWorkspacesRetrieveAtOnce()
    {
        VT_REQUIRE_PG();
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kPostgres));
        QVERIFY(connectSlot(QStringLiteral("SQLCA2"), testdb::kPostgres));
        w_sqlpad* shortPad = openPad(QStringLiteral("SQLCA"));
        w_sqlpad* longPad = openPad(QStringLiteral("SQLCA2"));
        shortPad->mle_1->setPlainText(QStringLiteral("select id from big, pg_sleep(0.5) where id <= 1000"));
        longPad->mle_1->setPlainText(QStringLiteral("select id from big, pg_sleep(4) where id <= 10"));
        bool longRunningAtShortEnd = false;
        shortPad->dw_1->setRetrieveEndHandler([&](long) { longRunningAtShortEnd = longPad->dw_1->isRetrieving(); });
        QTest::mouseClick(shortPad->cb_retrieve, Qt::LeftButton);
        QTest::mouseClick(longPad->cb_retrieve, Qt::LeftButton);
        // Both clicks came back at once: the statements are still under way.
        QVERIFY(query_grid::isBuilding(shortPad->dw_1) || shortPad->dw_1->isRetrieving());
        workspace::waitForRetrieval(shortPad);
        QVERIFY(longRunningAtShortEnd);
        QCOMPARE(shortPad->st_retrieved->text(), QStringLiteral("1000"));
        workspace::waitForRetrieval(longPad);
        QCOMPARE(longPad->st_retrieved->text(), QStringLiteral("10"));
        // Each window's time is its own: the short one's is not the long one's.
        const auto seconds = [](const w_sqlpad* pad) { return pad->st_time->text().section(u' ', 0, 0).toInt(); };
        QVERIFY2(seconds(longPad) >= 4, qPrintable(longPad->st_time->text()));
        QVERIFY2(seconds(shortPad) < seconds(longPad), qPrintable(shortPad->st_time->text()));
    }

    // The title bar and the window list name the connection after the window's own title, the owner
    // of its open transaction, and say when it was closed; the window's own title stays.
    void titlesNameTheConnection_data() { testdb::addBackendRows(); }
    void titlesNameTheConnection()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(QStringLiteral("SQLCA2"), backend));
        db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA2"));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA2"));
        auto* frame = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        QVERIFY(frame);
        const QString database = backend == QLatin1String("sqlite") ? QFileInfo(slot->serverName()).fileName()
                                                                    : QUrl(slot->serverName()).path();
        QTRY_VERIFY2(frame->windowTitle().startsWith(QStringLiteral("SQL Workspace - %1 @ ").arg(slot->logId())),
            qPrintable(frame->windowTitle()));
        QVERIFY2(frame->windowTitle().contains(database) && frame->windowTitle().endsWith(QStringLiteral(" (SQLCA2)")),
            qPrintable(frame->windowTitle()));
        QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace"));
        QMenu* windows = m_fx.frame->menu()->windowMenu();
        emit windows->aboutToShow();
        QVERIFY(windows->actions().last()->text().endsWith(frame->windowTitle()));

        // A transaction another window owns on the connection shows, as the connection announces it.
        {
            QObject script;
            db::Transaction owned = slot->begin(&script, QStringLiteral("SQL Script 1"));
            QVERIFY2(owned.isOpen(), qPrintable(owned.error().message));
            QVERIFY2(frame->windowTitle().endsWith(QStringLiteral(" (SQLCA2) [transaction of SQL Script 1]")),
                qPrintable(frame->windowTitle()));
        }
        QTRY_VERIFY2(frame->windowTitle().endsWith(QStringLiteral(" (SQLCA2)")), qPrintable(frame->windowTitle()));

        sqlca_slots::release(slot);
        QTRY_COMPARE(frame->windowTitle(), QStringLiteral("SQL Workspace (SQLCA2, closed)"));
    }

    void badStatementsGiveTheCautionBoxAndChangeNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("says");  // what the box says after its opening, when it shows
        for (const char* backend : { "sqlite", "postgresql" }) {
            const QString b = QString::fromLatin1(backend);
            QTest::addRow("%s invalid", backend) << b << "selec * from emp"
                                                 << "At line 1, column 1.";
            QTest::addRow("%s error on line 2", backend) << b << "select id,\n  from emp"
                                                         << "At line 2, column 3.";
            QTest::addRow("%s delete", backend) << b << "delete from emp" << QString();
            QTest::addRow("%s empty", backend) << b << ""
                                               << "the text holds no statement";
        }
        // The statement at the cursor (here the first) is the one that goes, and it is no query.
        QTest::newRow("sqlite a delete before a select") << "sqlite"
                                                         << "delete from emp; select 1" << QString();
        QTest::newRow("postgresql delete in a select")
            << "postgresql"
            << "with d as (delete from emp returning *) select * from d" << QString();
    }
    void badStatementsGiveTheCautionBoxAndChangeNothing()
    {
        QFETCH(QString, backend);
        QFETCH(QString, sql);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), backend));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        run(pad, QStringLiteral("select id from emp"));
        QCOMPARE(pad->dw_1->rowCount(), 3L);

        auto box = ui::answerBox(1);
        run(pad, sql);
        const bool refusedBeforeRunning = box->shown;
        if (refusedBeforeRunning) {
            QCOMPARE(box->title, QStringLiteral("Caution"));
            QVERIFY2(box->text.startsWith(QStringLiteral("SyntaxFromSQL errors: ")), qPrintable(box->text));
            QFETCH(QString, says);
            QVERIFY2(box->text.contains(says), qPrintable(box->text));
            QVERIFY(box->text.endsWith(QStringLiteral("\r\nSome columns are not presentable.")));
            // The editor's cursor waits where the database said the error lies.
            const QRegularExpressionMatch at
                = QRegularExpression(QStringLiteral("At line (\\d+), column (\\d+)")).match(says);
            if (at.hasMatch()) {
                const QTextCursor cursor = pad->mle_1->textCursor();
                QCOMPARE(cursor.blockNumber() + 1, at.captured(1).toInt());
                QCOMPARE(cursor.positionInBlock() + 1, at.captured(2).toInt());
            }
            QCOMPARE(pad->dw_1->rowCount(), 3L);  // the previous grid stays
            QVERIFY(pad->st_retrieved->text().isEmpty());
            QVERIFY(!pad->st_1->isVisible());
            // ...and says whose rows they are.
            QVERIFY(pad->st_result->isVisible());
            QCOMPARE(
                pad->st_result->text(), QStringLiteral("These rows are the previous statement's: this one failed."));
        } else {
            // A statement that describes as a query but writes is stopped by the read-only retrieval.
            QCOMPARE(pad->st_retrieved->text(), QStringLiteral("0"));
            QCOMPARE(pad->st_1->text(), QStringLiteral("rows kept; the fetch failed"));
            QVERIFY(!m_fx.boxes->reports.isEmpty());
        }
        QCOMPARE(seen(backend, QStringLiteral("select count(*) from emp")), QStringList { QStringLiteral("3") });
    }

    // A text holding several statements runs the one at the cursor, cut by the database's own rules
    // (a ';' inside a quote ends nothing); a failure puts the cursor where the database says, in that
    // statement.
    void statementAtTheCursorRunsAlone_data() { testdb::addBackendRows(); }
    void statementAtTheCursorRunsAlone()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), backend));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        const QString text = QStringLiteral("select id from emp where name <> 'a;b' and id = 1;\n"
                                            "select name from emp order by id;\n");
        pad->mle_1->setPlainText(text);
        QTextCursor cursor = pad->mle_1->textCursor();
        cursor.setPosition(int(text.indexOf(QStringLiteral("name from"))));
        pad->mle_1->setTextCursor(cursor);
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QCOMPARE(pad->dw_1->rowCount(), 3L);
        QCOMPARE(pad->dw_1->getItem(3, QStringLiteral("name")).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(pad->mle_1->toPlainText(), text);

        cursor.setPosition(3);
        pad->mle_1->setTextCursor(cursor);
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QCOMPARE(pad->dw_1->rowCount(), 1L);
        QCOMPARE(pad->dw_1->getItem(1, QStringLiteral("id")).toInt(), 1);

        const QString failing = QStringLiteral("select id from emp;\nselect nope from emp;");
        pad->mle_1->setPlainText(failing);
        cursor = pad->mle_1->textCursor();
        cursor.setPosition(int(failing.size()));
        pad->mle_1->setTextCursor(cursor);
        auto box = ui::answerBox(1);
        QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        workspace::waitForRetrieval(pad);
        QVERIFY(box->shown);
        QVERIFY2(box->text.contains(QLatin1String("nope")), qPrintable(box->text));
        if (backend == testdb::kPostgres) {
            // The database's position is in the statement sent: the cursor stands on the name in line 2.
            QCOMPARE(pad->mle_1->textCursor().blockNumber(), 1);
            QCOMPARE(pad->mle_1->textCursor().positionInBlock(), 7);
        }
        QCOMPARE(pad->dw_1->rowCount(), 1L);  // the previous rows stay
    }

    // What a screen reader reads: the grid as a table of its cells (NULL said as such), the count
    // with its meaning.
    void theResultReadsThroughAccessibility()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        run(pad, QStringLiteral("select id, name, salary from emp order by id"));
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(pad->dw_1);
        QVERIFY(grid && grid->tableInterface());
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Result"));
        QCOMPARE(grid->tableInterface()->rowCount(), 3);
        QCOMPARE(grid->tableInterface()->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("O'Brien"));
        QCOMPARE(grid->tableInterface()->cellAt(2, 2)->text(QAccessible::Name), QStringLiteral("null"));
        QAccessibleInterface* count = QAccessible::queryAccessibleInterface(pad->st_retrieved);
        QCOMPARE(count->text(QAccessible::Name), QStringLiteral("3"));
        QCOMPARE(count->text(QAccessible::Description), QStringLiteral("Rows retrieved"));
    }

    // Tab visits every control of the workspace once, the grid and the statement included.
    void tabVisitsEveryControlOnce()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        QVERIFY(QTest::qWaitForWindowActive(m_fx.frame.get()));
        QStringList visited = ui::tabCycle(pad->mle_1);
        const qsizetype visits = visited.size();
        visited.sort();
        visited.removeDuplicates();
        QCOMPARE(visited.size(), visits);
        QCOMPARE(visited, ui::tabbableControls(pad));
    }

    void editsAreSavedAndConflictsKeepThem_data() { testdb::addBackendRows(); }
    void editsAreSavedAndConflictsKeepThem()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(QStringLiteral("SQLCA1"), backend));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA1"));
        run(pad, QStringLiteral("select id, name, salary from emp order by id"));
        QCOMPARE(pad->dw_1->rowCount(), 3L);

        QVERIFY(pad->dw_1->setItem(1, QStringLiteral("name"), QStringLiteral("Queen")));
        pad->dw_1->scrollToRow(2);
        m_fx.frame->ue_delete();
        m_fx.frame->ue_insert();
        const long added = pad->dw_1->rowCount();
        QCOMPARE(pad->dw_1->getRow(), added);
        QVERIFY(pad->dw_1->setItem(added, QStringLiteral("name"), QStringLiteral("Ærøskøbing")));
        m_fx.frame->ue_save();
        ui::waitForSave(pad->dw_1);
        QCOMPARE(m_fx.boxes->texts(), QStringList());

        QCOMPARE(seen(backend, QStringLiteral("select name from emp where id = 1")),
            QStringList { QStringLiteral("Queen") });
        QCOMPARE(seen(backend, QStringLiteral("select count(*) from emp where id = 2")),
            QStringList { QStringLiteral("0") });
        QCOMPARE(seen(backend, QStringLiteral("select count(*) from emp where name = 'Ærøskøbing'")),
            QStringList { QStringLiteral("1") });

        // Another session changes a row this grid has edited: the save fails and loses nothing.
        QVERIFY(pad->dw_1->setItem(1, QStringLiteral("salary"), 9999));
        QVERIFY2(m_databases.at(backend)->run(QStringLiteral("update emp set salary = 1 where id = 1")),
            qPrintable(m_databases.at(backend)->error()));
        m_fx.frame->ue_save();
        ui::waitForSave(pad->dw_1);
        QCOMPARE(m_fx.boxes->reports.size(), 1);
        QVERIFY(m_fx.boxes->reports.front().text.contains(QStringLiteral("changed since it was retrieved")));
        QCOMPARE(
            seen(backend, QStringLiteral("select salary from emp where id = 1")), QStringList { QStringLiteral("1") });
        QCOMPARE(pad->dw_1->getItem(1, QStringLiteral("salary")).toLongLong(), 9999LL);
        QCOMPARE(pad->dw_1->getItem(1, QStringLiteral("name")).toString(), QStringLiteral("Queen"));
        QVERIFY(pad->dw_1->modifiedCount() >= 1);
    }

    void deleteWithoutCurrentRowAndClear()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        m_fx.frame->ue_delete();  // nothing retrieved, no current row
        run(pad, QStringLiteral("select id from emp"));
        QTest::mouseClick(pad->cb_1, Qt::LeftButton);
        QVERIFY(pad->mle_1->toPlainText().isEmpty());
        QCOMPARE(pad->dw_1->rowCount(), 3L);  // Clear leaves the grid
        // ...and can be undone.
        QTest::keyClick(pad->mle_1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select id from emp"));
    }

    // A statement goes to a .sql file and comes back; the title names the file, and an edited
    // statement is not dropped without asking.
    void statementFilesRoundTrip()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        const QString path = m_dir.filePath(QStringLiteral("report.sql"));
        const QString statement = QStringLiteral("select id, name\n  from emp -- café\n order by id");
        pad->mle_1->setPlainText(statement);
        const auto typeInto = [](const QString& typed, QDialogButtonBox::StandardButton press) {
            ui::whenModal(
                [typed, press](QWidget* w) {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(press)->click();
                },
                10000, [](QWidget* w) { return w->objectName() == QLatin1String("sql_file_dialog"); });
        };
        typeInto(path, QDialogButtonBox::Save);
        QTest::mouseClick(pad->cb_savesql, Qt::LeftButton);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), statement);
        QCOMPARE(pad->windowTitle(), QStringLiteral("SQL Workspace - report.sql"));

        // Edited, then another file asked for: Cancel keeps the edit, Discard lets it go.
        pad->mle_1->appendPlainText(QStringLiteral("-- more"));
        auto kept = ui::answerBox(3);
        QTest::mouseClick(pad->cb_open, Qt::LeftButton);
        QVERIFY(kept->shown);
        QCOMPARE(kept->text, QStringLiteral("The statement has changed. Save it to a file first?"));
        QVERIFY(pad->mle_1->toPlainText().endsWith(QStringLiteral("-- more")));
        auto dropped = ui::answerBox(2);
        typeInto(path, QDialogButtonBox::Open);
        QTest::mouseClick(pad->cb_open, Qt::LeftButton);
        QVERIFY(dropped->shown);
        QCOMPARE(pad->mle_1->toPlainText(), statement);
        QVERIFY(!pad->mle_1->document()->isModified());
    }

    void openedFromTheMenuRunsOnSqlca()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        m_fx.frame->ue_sqlpad();
        w_sqlpad* pad = activePad(*m_fx.frame);
        QVERIFY(pad);
        QVERIFY(pad->istr_sqlca.s_sqlca.isEmpty());
        run(pad, QStringLiteral("select name from emp where id = 2"));
        QCOMPARE(pad->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));
        QCOMPARE(pad->dw_1->getItem(1, 1).toString(), QStringLiteral("Blake"));
        // From then on its title names the connection it runs on, as a window opened on one does.
        const auto* sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        QTRY_VERIFY(sub->windowTitle().endsWith(QStringLiteral("(SQLCA)")));
    }

    void menuOpensAWorkspaceOnTheActiveWorkspacesConnection()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        testdb::TestDatabase other;
        QVERIFY2(other.create(testdb::kSqlite,
                     QStringLiteral("create table only_here(v text); insert into only_here values ('second');")),
            qPrintable(other.error()));
        QVERIFY(ui::connectSlotAsLogon(other, QStringLiteral("SQLCA1")));
        w_sqlpad* first = openPad(QStringLiteral("SQLCA1"));
        first->mle_1->setPlainText(QStringLiteral("select v from only_here"));
        QTRY_COMPARE(activePad(*m_fx.frame), first);
        // Two connections open: the menu asks which, the active workspace's chosen at the start.
        bool asked = false;
        ui::whenModal(
            [&asked](QWidget* modal) {
                asked = true;
                QTest::mouseClick(qobject_cast<w_choose_connection*>(modal)->cb_ok, Qt::LeftButton);
            },
            10000, [](QWidget* w) { return qobject_cast<w_choose_connection*>(w) != nullptr; });
        m_fx.frame->findChild<QAction*>(QStringLiteral("m_administrator"))->trigger();
        QVERIFY(asked);
        w_sqlpad* second = activePad(*m_fx.frame);
        QVERIFY(second && second != first);
        QCOMPARE(second->istr_sqlca.s_sqlca, QStringLiteral("SQLCA1"));
        QTRY_COMPARE(m_fx.frame->focusWidget(), second->mle_1);
        QVERIFY(second->mle_1->toPlainText().isEmpty());
        run(second, QStringLiteral("select v from only_here"));
        QCOMPARE(second->dw_1->getItem(1, 1).toString(), QStringLiteral("second"));
    }

    void recordStatementFillsTheField()
    {
        str_sqlca record;
        record.s_sqlca = QStringLiteral("SQLCA");
        record.s_sql = QStringLiteral("select * from emp");
        QWidget* w = rt::openSheet(m_fx.frame->mdi_1, QStringLiteral("w_sqlpad"), QVariant::fromValue(record));
        auto* pad = qobject_cast<w_sqlpad*>(w);
        QTRY_COMPARE(pad->mle_1->toPlainText(), QStringLiteral("select * from emp"));
        QTRY_COMPARE(m_fx.frame->focusWidget(), pad->mle_1);
    }

    void keyboard()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        pad->mle_1->setFocus();
        QTest::keyClicks(pad->mle_1, QStringLiteral("select id"));
        QTest::keyClick(pad->mle_1, Qt::Key_Return);
        QTest::keyClicks(pad->mle_1, QStringLiteral("from emp"));
        QCOMPARE(pad->mle_1->toPlainText(), QStringLiteral("select id\nfrom emp"));
        QTest::keyClick(pad->mle_1, Qt::Key_Return, Qt::ControlModifier);
        workspace::waitForRetrieval(pad);
        QCOMPARE(pad->dw_1->rowCount(), 3L);
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        QTest::keyClick(pad->mle_1, Qt::Key_Escape);
        QTRY_VERIFY(sub.isNull() || !sub->isVisible());
    }

    void saveAsEveryFormat_data()
    {
        QTest::addColumn<QString>("suffix");
        for (const char* s : { "csv", "txt", "html", "xml", "json", "sql", "xlsx", "pdf" })
            QTest::newRow(s) << s;
    }
    void saveAsEveryFormat()
    {
        QFETCH(QString, suffix);
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        run(pad, QStringLiteral("select id, name from emp order by id"));
        const QString path = m_dir.filePath(QStringLiteral("out.") + suffix);
        QFile::remove(path);
        ui::whenModal([path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            // As a user does: type the name, press Save.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            buttons->button(QDialogButtonBox::Save)->click();
        });
        m_fx.frame->ue_saveas();
        // The rows are written on a thread of their own; the status line says when they are.
        QTRY_COMPARE(rt::statusText(), QStringLiteral("Saved to %1.").arg(QDir::toNativeSeparators(path)));
        QVERIFY(QFile::exists(path));
        QString text;
        if (suffix == QLatin1String("pdf")) {
            text = pdfText(path);
        } else if (suffix == QLatin1String("xlsx")) {
            QProcess unzip;
            unzip.start(QStringLiteral("python3"),
                { QStringLiteral("-c"),
                    QStringLiteral("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]);"
                                   "print(''.join(z.read(n).decode() for n in z.namelist() if n.endswith('.xml')))"),
                    path });
            unzip.waitForFinished(30000);
            text = QString::fromUtf8(unzip.readAllStandardOutput());
        } else if (suffix == QLatin1String("json")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).array();
            QCOMPARE(rows.size(), 3);
            text = rows.at(2).toObject().value(QStringLiteral("name")).toString();
        } else if (suffix == QLatin1String("csv")) {
            QProcess py;
            py.start(QStringLiteral("python3"),
                { QStringLiteral("-c"),
                    QStringLiteral(
                        "import csv,sys; print(list(csv.reader(open(sys.argv[1], encoding='utf-8')))[3][1])"),
                    path });
            py.waitForFinished(30000);
            text = QString::fromUtf8(py.readAllStandardOutput());
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(f.readAll());
        }
        QVERIFY2(
            text.contains(QStringLiteral("O")) && text.contains(QStringLiteral("Brien")), qPrintable(text.left(400)));
    }

    void printPutsTheStatementAboveTheGrid()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        run(pad, QStringLiteral("select id, name from emp order by id"));
        const QString pdf = m_dir.filePath(QStringLiteral("print.pdf"));
        print::Job::setOutputOverride(pdf);
        m_fx.frame->ue_print();
        print::Job::setOutputOverride(QString());
        QTRY_VERIFY(!pad->dw_1->isWriting());
        const QString text = pdfText(pdf);
        const qsizetype statement = text.indexOf(QStringLiteral("select id, name from emp order by id"));
        const qsizetype heading = text.indexOf(QStringLiteral("Name"));
        const qsizetype row = text.indexOf(QStringLiteral("Blake"));
        QVERIFY2(statement >= 0 && heading > statement && row > heading, qPrintable(text));
        // Headed by the date and the connection, as the monitor's report is by its date.
        const qsizetype dated = text.indexOf(QStringLiteral("Report on: "));
        QVERIFY2(dated >= 0 && dated < statement, qPrintable(text));
        const qsizetype named = text.indexOf(QStringLiteral("(SQLCA)"));
        QVERIFY2(named > dated && named < statement, qPrintable(text));
        QCOMPARE(pad->dw_1->printTopMargin(), grid_printing::kReportTopMargin);
    }

    void printVariants()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        w_sqlpad* pad = openPad(QStringLiteral("SQLCA"));
        run(pad, QStringLiteral("select id, name from emp order by id"));
        const QString pdf = m_dir.filePath(QStringLiteral("variant.pdf"));
        print::Job::setOutputOverride(pdf);

        // Table views: the grid alone, margin untouched.
        pad->dw_1->setPrintTopMargin(0);
        grid_printing::printTableView(pad->dw_1);
        QTRY_VERIFY(!pad->dw_1->isWriting());
        QVERIFY(pdfText(pdf).contains(QStringLiteral("King")));
        QCOMPARE(pad->dw_1->printTopMargin(), 0);

        // Monitor: date line, condition line, then the clicked grid.
        grid_printing::printMonitor(QStringLiteral("dw_2"), { pad->dw_1 }, { QStringLiteral("emp.id = 7") });
        QTRY_VERIFY(!pad->dw_1->isWriting());
        QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Report on: "))
                && text.indexOf(QStringLiteral("emp.id = 7")) < text.indexOf(QStringLiteral("King")),
            qPrintable(text));
        QCOMPARE(rt::statusText(), QStringLiteral("Ready."));

        // Monitor with no related grid chosen: the box, and the job is cancelled.
        QFile::remove(pdf);
        auto box = ui::answerBox(1);
        grid_printing::printMonitor(QString(), { pad->dw_1 }, {});
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Report error"));
        QCOMPARE(box->text, QStringLiteral("Please click on the window that you want to print"));
        QVERIFY(!QFile::exists(pdf));
        print::Job::setOutputOverride(QString());

        QCOMPARE(grid_printing::reportDateLine(QDateTime(QDate(1998, 3, 9), QTime(14, 5))),
            QStringLiteral("Report on: 3/9/1998   14:05"));
    }
};

QTEST_MAIN(TestSqlpad)
#include "test_sqlpad.moc"
