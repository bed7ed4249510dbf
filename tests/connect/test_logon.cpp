// Logon, connection slots and the slots dialog, against real SQLite files and the private
// PostgreSQL server.
#include "app/vantorin.h"
#include "common/logon_driver.h"
#include "common/owning_sheet.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "connect/w_logon.h"
#include "connect/w_sqlca.h"
#include "globals/globals.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"
#include "tables/table_view_driver.h"

#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

void fillAndConfirm(QWidget* dialog, const testdb::Logon& logon)
{
    ui::fillLogon(dialog, logon.server, logon.user, logon.password);
}

// Runs the logon dialog as the frame does and returns what it handed back (null when nothing).
std::optional<str_sqlca> logOn(const testdb::Logon& logon, std::function<void(QWidget*)> slotsDialog = {})
{
    return ui::logOn(logon.server, logon.user, logon.password, std::move(slotsDialog));
}

// What a window says when asked for a database step after the logon it was opened on is gone.
QString goneText(const QString& slot)
{
    return QStringLiteral("This window's connection (%1) is closed: to go on, choose an open connection and open a "
                          "new window on it, from the File menu or the object browser.")
        .arg(slot);
}

QStringList slotRows(grid::DataWindow* dw, const QString& column)
{
    QStringList values;
    for (long row = 1; row <= dw->rowCount(); ++row)
        values << dw->getItem(row, column).toString();
    return values;
}

}  // namespace

class TestLogon : public QObject {
    Q_OBJECT
    Globals m_globals;
    QTemporaryDir m_dir;
    std::unique_ptr<ui::EndRecorder> m_ended;

    QString sqliteFile(const QString& name, const QString& label)
    {
        const QString path = m_dir.filePath(name);
        const QString error = testdb::makeSqliteFile(path,
            QStringLiteral("create table t(id integer primary key, label text);"
                           "insert into t values (1, '%1');")
                .arg(label));
        return error.isEmpty() ? QStringLiteral("sqlite:") + path : QString();
    }

    testdb::Logon target(const QString& backend, int number)
    {
        if (backend == testdb::kPostgres)
            return testdb::postgresLogon();
        return { sqliteFile(QStringLiteral("db%1.sqlite").arg(number), QStringLiteral("file %1").arg(number)),
            QStringLiteral("scott"), QStringLiteral("tiger") };
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init()
    {
        workspace::installFreshSlots(m_globals);
        m_ended = std::make_unique<ui::EndRecorder>();
    }
    void cleanup()
    {
        ui::cancelPendingModals();
        m_ended.reset();
    }

    void emptyFieldsKeepTheDialogOpen()
    {
        w_logon dialog;
        dialog.show();
        QTest::mouseClick(dialog.cb_ok, Qt::LeftButton);
        QCOMPARE(dialog.focusWidget(), dialog.sle_id);  // user ID first, even with no password
        dialog.sle_id->setText(QStringLiteral(" "));
        QTest::mouseClick(dialog.cb_ok, Qt::LeftButton);
        QCOMPARE(dialog.focusWidget(), dialog.sle_pwd);
        QVERIFY(dialog.isVisible());
        QVERIFY(!sqlca_slots::inUse(m_globals.sqlca.get()));
    }

    void labelsNameTheirFields()
    {
        w_logon dialog;
        QCOMPARE(dialog.st_1->buddy(), dialog.sle_server);
        QCOMPARE(dialog.sle_server->accessibleName(), QStringLiteral("Server Name"));
        QCOMPARE(dialog.sle_id->accessibleName(), QStringLiteral("User ID"));
        QCOMPARE(dialog.sle_pwd->accessibleName(), QStringLiteral("Password"));
        QCOMPARE(dialog.sle_pwd->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.cb_ok->isDefault());
    }

    void tabVisitsEveryControlOnce()
    {
        w_logon dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QStringList visited = ui::tabCycle(dialog.sle_server);
        QCOMPARE(visited,
            (QStringList {
                "sle_server", "sle_id", "sle_pwd", "cb_ok", "cb_cancel", "lb_profiles", "cb_save_profile" }));
        QStringList sorted = visited;
        sorted.sort();
        QCOMPARE(sorted, ui::tabbableControls(&dialog));
    }

    void fourLogonsFillTheSlotsInOrder_data() { testdb::addBackendRows(); }
    void fourLogonsFillTheSlotsInOrder()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QStringList names;
        for (int i = 1; i <= 4; ++i) {
            const testdb::Logon logon = target(backend, i);
            const auto record = logOn(logon);
            QVERIFY(record);
            QCOMPARE(record->s_sqlcode, 0L);
            QCOMPARE(record->s_uid, logon.user);
            QCOMPARE(record->s_dbms, QStringLiteral("O72 Oracle v7.2"));
            QCOMPARE(record->s_dbparm,
                QStringLiteral("DSN=Oracle72;UID=") + logon.user + QStringLiteral(";PWD=") + logon.password
                    + QLatin1Char('\''));
            names << record->s_sqlca;
        }
        QCOMPARE(names, sqlca_slots::names());
        QVERIFY(m_globals.sqlca3->isConnected());
    }

    void fifthLogonReusesTheChosenSlot()
    {
        for (int i = 1; i <= 4; ++i)
            QVERIFY(logOn(target(QStringLiteral("sqlite"), i)));
        str_sqlca onSlot2;
        onSlot2.s_sqlca = QStringLiteral("SQLCA2");
        onSlot2.s_dsn = QStringLiteral("Oracle72");
        auto* pad = static_cast<w_sqlpad*>(rt::ClassRegistry::instance().create(QStringLiteral("w_sqlpad")));
        pad->istr_sqlca = onSlot2;

        QStringList listed, users, parms, interfaces, sources;
        const auto record = logOn(target(QStringLiteral("sqlite"), 5), [&](QWidget* w) {
            auto* dialog = qobject_cast<w_sqlca*>(w);
            QVERIFY(dialog);
            listed = slotRows(dialog->dw_1, QStringLiteral("es_sqlca"));
            users = slotRows(dialog->dw_1, QStringLiteral("es_uid"));
            parms = slotRows(dialog->dw_1, QStringLiteral("es_dbparm"));
            interfaces = slotRows(dialog->dw_1, QStringLiteral("es_dbms"));
            sources = slotRows(dialog->dw_1, QStringLiteral("es_dsn"));
            QCOMPARE(
                dialog->st_1->text(), QStringLiteral("You have too many connections opened.\r\nSelect one to close:"));
            emit dialog->dw_1->gridClicked(3, QStringLiteral("column"));
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
        });
        QCOMPARE(listed, sqlca_slots::names());
        QCOMPARE(users, QStringList(4, QStringLiteral("SCOTT")));
        QCOMPARE(parms.first(), QStringLiteral("DSN=ORACLE72;UID=SCOTT;PWD=********"));
        // SQLite connections by the database they are to, not by the Oracle interface the logon names.
        QCOMPARE(interfaces, QStringList(4, QStringLiteral("SQLite")));
        QVERIFY2(sources.first().endsWith(QStringLiteral("db1.sqlite")), qPrintable(sources.first()));
        QVERIFY(record);
        QCOMPARE(record->s_sqlca, QStringLiteral("SQLCA2"));
        QVERIFY(m_globals.sqlca2->isConnected());
        QVERIFY(m_globals.sqlca2->serverName().endsWith(QStringLiteral("db5.sqlite")));

        // A window that held SQLCA2 belongs to the logon that was closed: it never reaches the new one.
        pad->mle_1->setPlainText(QStringLiteral("select label from t"));
        auto refused = ui::answerBox(1);
        rt::raise(pad, "ue_retrieve");
        QVERIFY(refused->shown);
        QCOMPARE(refused->text, goneText(QStringLiteral("SQLCA2")));
        QCOMPARE(pad->dw_1->rowCount(), 0L);
        delete pad;
    }

    void connectionsOpenFollowsWhatEachConnectionDoes()
    {
        for (int i = 1; i <= 4; ++i)
            QVERIFY(logOn(target(QStringLiteral("sqlite"), i)));
        // The logon's browser reads each new catalog first.
        QTRY_VERIFY(!m_globals.sqlca2->isBusy());
        QObject script;
        db::Transaction held = m_globals.sqlca2->begin(&script, QStringLiteral("SQL Script 1"));
        QVERIFY2(held.isOpen(), qPrintable(held.error().message));
        QVERIFY(waiting::execute(held, QStringLiteral("update t set label = 'pending'")).ok());

        QStringList before, after;
        const auto record = logOn(target(QStringLiteral("sqlite"), 5), [&](QWidget* w) {
            auto* dialog = qobject_cast<w_sqlca*>(w);
            QVERIFY(dialog);
            before = slotRows(dialog->dw_1, QStringLiteral("es_state"));
            // Ended while the list is open: the list says so without being opened again.
            QVERIFY(waiting::rollback(held).ok());
            after = slotRows(dialog->dw_1, QStringLiteral("es_state"));
            emit dialog->dw_1->gridClicked(3, QStringLiteral("column"));
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
        });
        QCOMPARE(before,
            QStringList({ QStringLiteral("idle"), QStringLiteral("idle"),
                QStringLiteral("transaction of SQL Script 1, changes pending"), QStringLiteral("idle") }));
        QCOMPARE(after, QStringList(4, QStringLiteral("idle")));
        QVERIFY(record);
        QCOMPARE(record->s_sqlca, QStringLiteral("SQLCA2"));
    }

    // Closing a connection whose transaction a window owns asks that window's question first, and
    // the connection closes only once its answer has ended the transaction.
    void closingAConnectionAsksItsTransactionsOwner_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QString>("labelAfter");
        QTest::newRow("commit") << 1 << QStringLiteral("SQLCA2") << QStringLiteral("pending");
        QTest::newRow("roll back") << 2 << QStringLiteral("SQLCA2") << QStringLiteral("file 3");
        QTest::newRow("cancel keeps it, another closes") << 3 << QStringLiteral("SQLCA") << QStringLiteral("file 3");
    }
    void closingAConnectionAsksItsTransactionsOwner()
    {
        QFETCH(int, button);
        QFETCH(QString, closed);
        QFETCH(QString, labelAfter);
        QStringList files;
        for (int i = 1; i <= 4; ++i) {
            const testdb::Logon logon = target(QStringLiteral("sqlite"), i);
            files << logon.server;
            QVERIFY(logOn(logon));
        }
        QTRY_VERIFY(!m_globals.sqlca2->isBusy());
        ui::OwningSheet script(*m_globals.sqlca2);
        QVERIFY(waiting::execute(script.transaction(), QStringLiteral("update t set label = 'pending'")).ok());
        script.show();

        std::shared_ptr<ui::BoxSeen> asked;
        const auto record = logOn(target(QStringLiteral("sqlite"), 5), [&](QWidget* w) {
            auto* dialog = qobject_cast<w_sqlca*>(w);
            QVERIFY(dialog);
            asked = ui::answerBox(button);
            emit dialog->dw_1->gridClicked(3, QStringLiteral("column"));
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
            QVERIFY(asked->shown);
            QCOMPARE(asked->title, QStringLiteral("SQL Script 1"));
            if (button == 3) {
                QVERIFY(dialog->isVisible());
                QVERIFY(m_globals.sqlca2->inTransaction());
                emit dialog->dw_1->gridClicked(1, QStringLiteral("column"));
                QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
            }
        });
        QVERIFY(record);
        QCOMPARE(record->s_sqlca, closed);
        db::Connection reader;
        reader.setServerName(files.at(2));
        QVERIFY(waiting::connect(reader).ok());
        QCOMPARE(testdb::query(reader, QStringLiteral("select label from t")), QStringList { labelAfter });
        QCOMPARE(script.transaction().isOpen(), button == 3);
    }

    void aWindowKeepsToTheLogonItWasOpenedOn()
    {
        w_frame frame;
        frame.show();
        for (int i = 1; i <= 4; ++i)
            QVERIFY(logOn(target(QStringLiteral("sqlite"), i)));
        w_sqlpad* old = workspace::open(frame.mdi_1, QStringLiteral("SQLCA3"));
        QVERIFY(old);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(old->parentWidget());
        QTRY_VERIFY(sub->windowTitle().endsWith(QStringLiteral("(SQLCA3)")));
        // The object browser reads the new connection's catalog first.
        QTRY_VERIFY(!m_globals.sqlca3->isBusy());
        workspace::run(old, QStringLiteral("select id, label from t"));
        QCOMPARE(old->dw_1->getItem(1, QStringLiteral("label")).toString(), QStringLiteral("file 4"));

        // A fifth logon closes SQLCA3 and takes the slot for another database.
        const auto record = logOn(target(QStringLiteral("sqlite"), 5), [](QWidget* w) {
            auto* dialog = qobject_cast<w_sqlca*>(w);
            emit dialog->dw_1->gridClicked(4, QStringLiteral("column"));
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
        });
        QVERIFY(record);
        QCOMPARE(record->s_sqlca, QStringLiteral("SQLCA3"));
        QVERIFY(m_globals.sqlca3->isConnected());
        QTRY_COMPARE(sub->windowTitle(), QStringLiteral("SQL Workspace (SQLCA3, closed)"));

        // Retrieve and Save are refused with the way out; the rows shown stay the old database's.
        auto retrieve = ui::answerBox(1);
        QTest::mouseClick(old->cb_retrieve, Qt::LeftButton);
        QVERIFY(retrieve->shown);
        QCOMPARE(retrieve->text, goneText(QStringLiteral("SQLCA3")));
        QVERIFY(!old->dw_1->isRetrieving() && !query_grid::isBuilding(old->dw_1));
        QCOMPARE(old->dw_1->getItem(1, QStringLiteral("label")).toString(), QStringLiteral("file 4"));
        QVERIFY(old->dw_1->setItem(1, QStringLiteral("label"), QStringLiteral("changed")));
        auto save = ui::answerBox(1);
        rt::raise(old, "ue_save");
        QVERIFY(save->shown);
        QCOMPARE(save->text, goneText(QStringLiteral("SQLCA3")));
        QCOMPARE(testdb::query(*m_globals.sqlca3, QStringLiteral("select label from t")),
            QStringList { QStringLiteral("file 5") });
        QVERIFY(old->dw_1->hasChanges());

        // A new workspace from the old one does not take the slot's new logon for the old one's.
        const int before = int(frame.mdi_1->subWindowList().size());
        rt::raise(old, "ue_sqlpad");
        QCOMPARE(int(frame.mdi_1->subWindowList().size()), before + 1);
        auto* fromOld = qobject_cast<w_sqlpad*>(frame.activeSheet());
        QVERIFY(fromOld && fromOld != old);
        QVERIFY(fromOld->istr_sqlca.s_sqlca.isEmpty());

        // A window opened on the new logon works on it and is titled by it.
        w_sqlpad* fresh = workspace::open(frame.mdi_1, QStringLiteral("SQLCA3"));
        const QPointer<QMdiSubWindow> freshSub = qobject_cast<QMdiSubWindow*>(fresh->parentWidget());
        QTRY_VERIFY(freshSub->windowTitle().endsWith(QStringLiteral("db5.sqlite (SQLCA3)")));
        QTRY_VERIFY(!m_globals.sqlca3->isBusy());
        workspace::run(fresh, QStringLiteral("select label from t"));
        QCOMPARE(fresh->dw_1->getItem(1, QStringLiteral("label")).toString(), QStringLiteral("file 5"));
        QCOMPARE(sub->windowTitle(), QStringLiteral("SQL Workspace (SQLCA3, closed)"));
    }

    void tableWindowsKeepToTheirLogon_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Single Table View") << QStringLiteral("w_oracle");
        QTest::newRow("Table selection") << QStringLiteral("w_tbl_sel");
    }
    void tableWindowsKeepToTheirLogon()
    {
        QFETCH(QString, window);
        w_frame frame;
        frame.show();
        for (int i = 1; i <= 4; ++i)
            QVERIFY(logOn(target(QStringLiteral("sqlite"), i)));
        str_sqlca record;
        record.s_sqlca = QStringLiteral("SQLCA3");
        record.s_dsn = QStringLiteral("Oracle72");
        QWidget* sheet = rt::openSheet(frame.mdi_1, window, QVariant::fromValue(record));
        QVERIFY(sheet);
        tableview::waitForRetrievals(sheet);
        auto* list = sheet->findChild<grid::DataWindow*>(
            window == QLatin1String("w_oracle") ? QStringLiteral("dw_tables") : QStringLiteral("dw_tbl_1"));
        QVERIFY(list);
        const long row = tableview::rowOf(list, QStringLiteral("table_name"), QStringLiteral("t"));
        QVERIFY(row > 0);
        const QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(sheet->parentWidget());

        QVERIFY(logOn(target(QStringLiteral("sqlite"), 5), [](QWidget* w) {
            auto* dialog = qobject_cast<w_sqlca*>(w);
            emit dialog->dw_1->gridClicked(4, QStringLiteral("column"));
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
        }));
        QTRY_VERIFY(sub->windowTitle().endsWith(QStringLiteral("(SQLCA3, closed)")));
        tableview::waitForRetrievals(sheet);

        // Choosing a table would read it from the database the slot holds now: refused instead.
        auto refused = ui::answerBox(1);
        emit list->gridClicked(row, QStringLiteral("column"));
        QVERIFY(refused->shown);
        QCOMPARE(refused->text, goneText(QStringLiteral("SQLCA3")));
        auto* result = sheet->findChild<grid::DataWindow*>(QStringLiteral("dw_1"));
        QVERIFY(result);
        QVERIFY(!query_grid::isBuilding(result) && !result->isRetrieving());
        QCOMPARE(result->rowCount(), 0L);
    }

    void slotsDialogWithoutSelectionAsks()
    {
        for (int i = 1; i <= 4; ++i)
            QVERIFY(logOn(target(QStringLiteral("sqlite"), i)));
        const QString slot1Server = m_globals.sqlca1->serverName();
        std::shared_ptr<ui::BoxSeen> first, second;
        int rowsAfterFirst = 0;
        const auto record = logOn(target(QStringLiteral("sqlite"), 5), [&](QWidget* w) {
            auto* dialog = qobject_cast<w_sqlca*>(w);
            emit dialog->dw_1->gridClicked(2, QStringLiteral("column"));
            emit dialog->dw_1->gridClicked(2, QStringLiteral("column"));  // a second click unselects
            first = ui::answerBox(1);
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            rowsAfterFirst = int(dialog->dw_1->rowCount());
            second = ui::answerBox(2);
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
        });
        QVERIFY(first && first->shown);
        QCOMPARE(first->title, QStringLiteral("Error"));
        QCOMPARE(first->text, QStringLiteral("Select one connection to close?"));
        QCOMPARE(rowsAfterFirst, 4);
        QVERIFY(second && second->shown);
        QVERIFY(record);
        QVERIFY(record->s_uid.isEmpty());  // as a cancelled logon
        QVERIFY(m_globals.sqlca1->isConnected());
        QCOMPARE(m_globals.sqlca1->serverName(), slot1Server);
    }

    void maskedParameterString_data()
    {
        QTest::addColumn<QString>("parm");
        QTest::addColumn<QString>("masked");
        // One mask whatever the password, so that its length never shows; the stored parameters' closing
        // quote is no part of what shows.
        QTest::newRow("five") << "DSN=ORACLE72;UID=SCOTT;PWD=TIGER'"
                              << "DSN=ORACLE72;UID=SCOTT;PWD=********";
        QTest::newRow("one blank") << "DSN=ORACLE72;UID=A;PWD= '"
                                   << "DSN=ORACLE72;UID=A;PWD=********";
        QTest::newRow("apostrophes inside") << "DSN=X;UID=A;PWD=A'B'"
                                            << "DSN=X;UID=A;PWD=********";
        QTest::newRow("long") << "DSN=X;UID=A;PWD=CORRECTHORSEBATTERYSTAPLE'"
                              << "DSN=X;UID=A;PWD=********";
        QTest::newRow("empty") << "DSN=X;UID=A;PWD='"
                               << "DSN=X;UID=A;PWD=********";
    }
    void maskedParameterString()
    {
        QFETCH(QString, parm);
        QFETCH(QString, masked);
        QCOMPARE(w_sqlca::maskedParm(parm), masked);
        QCOMPARE(w_sqlca::dataSourcePart(QStringLiteral("DSN=ORACLE72;UID=SCOTT;PWD=X'")), QStringLiteral("ORACLE72"));
        QCOMPARE(w_sqlca::userPart(QStringLiteral("DSN=ORACLE72;UID=SCOTT;PWD=X'")), QStringLiteral("SCOTT"));
    }

    void failedServerRetriesThenEndsAtStartUp()
    {
        rt::setStatusText(QString());
        auto box = ui::answerBox(1);
        const auto record = logOn({ QStringLiteral("prod_db"), QStringLiteral("scott"), QStringLiteral("tiger") });
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Error"));
        // The first attempt's reason in the box itself, the fallbacks' in the details.
        QVERIFY2(box->text.startsWith(QStringLiteral("Connection failed: ")), qPrintable(box->text));
        QVERIFY2(box->text.contains(QStringLiteral("Oracle client interface not available")), qPrintable(box->text));
        QVERIFY(!box->text.contains(QLatin1Char('\n')));
        // One entry an attempt, each naming the server it tried.
        const QStringList attempts = box->details.split(QLatin1Char('\n'));
        QCOMPARE(attempts.size(), 3);
        QVERIFY2(attempts[0].startsWith(QStringLiteral("prod_db: ")), qPrintable(attempts[0]));
        QVERIFY2(attempts[1].startsWith(QStringLiteral("the default database: ")), qPrintable(attempts[1]));
        QVERIFY2(attempts[2].startsWith(w_logon::fallbackServerName() + QStringLiteral(": ")), qPrintable(attempts[2]));
        QVERIFY(box->details.contains(QStringLiteral("Oracle client interface not available")));
        QVERIFY(!box->details.contains(QStringLiteral("tiger")));
        QCOMPARE(rt::statusText(), QStringLiteral("Connection problem, trying different server..."));
        QCOMPARE(m_globals.sqlca->serverName(), w_logon::fallbackServerName());  // third attempt
        QVERIFY(w_logon::fallbackServerName().startsWith(QStringLiteral("@TNS:")));
        QCOMPARE(m_ended->count(), 1);  // no sheet open: the program ends
        QVERIFY(!record);
    }

    // A SQLite file that is not there has no other name to try: one attempt, and no word from
    // Oracle's client.
    void missingSqliteFileIsTriedOnce()
    {
        rt::setStatusText(QString());
        auto box = ui::answerBox(1);
        const QString server = QStringLiteral("sqlite:") + QDir::temp().filePath(QStringLiteral("no-such-vantorin.db"));
        (void)logOn({ server, QStringLiteral("scott"), QStringLiteral("tiger") });
        QVERIFY(box->shown);
        QVERIFY2(box->text.startsWith(QStringLiteral("Connection failed: ")), qPrintable(box->text));
        QVERIFY2(box->text.size() > QStringLiteral("Connection failed: ").size() + 3, qPrintable(box->text));
        QVERIFY(!box->text.contains(server));
        const QStringList attempts = box->details.split(QLatin1Char('\n'));
        QCOMPARE(attempts.size(), 1);
        QVERIFY2(attempts[0].startsWith(server + QStringLiteral(": ")), qPrintable(attempts[0]));
        QVERIFY2(!box->details.contains(QStringLiteral("Oracle")), qPrintable(box->details));
        QVERIFY(rt::statusText().isEmpty());
    }

    void startUpFallbackUsesTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("settings");  // what the settings file holds; empty: there is none
        QTest::addColumn<QString>("fallback");
        QTest::newRow("no settings file") << QByteArray() << QStringLiteral("@TNS:ORCL");
        QTest::newRow("alias in the file")
            << QByteArray("[logon]\ntns_alias=PERWICK\n") << QStringLiteral("@TNS:PERWICK");
    }
    void startUpFallbackUsesTheSettingsFile()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, fallback);
        // The file the README names, in this test's own configuration folder.
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/vantorin");
        QFile file(folder + QStringLiteral("/vantorin.conf"));
        file.remove();
        if (!settings.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings);
            file.close();
        }

        // The program as main() starts it: a failed logon tries the fallback server last.
        QString lastTried;
        {
            vantorin app;
            ui::whenModal([](QWidget* dialog) {
                fillAndConfirm(dialog, { QStringLiteral("prod_db"), QStringLiteral("scott"), QStringLiteral("tiger") });
            });
            auto box = ui::answerBox(1);
            app.open();
            lastTried = app.globals().sqlca->serverName();
            delete app.frame();
            QVERIFY(box->shown);
        }
        file.remove();
        QCOMPARE(lastTried, fallback);
    }

    void failedLogonWithSheetOpenKeepsTheProgram()
    {
        w_frame frame;
        frame.show();
        rt::openSheet(frame.mdi_1, QStringLiteral("w_sqlpad"));
        auto box = ui::answerBox(1);
        const auto record = logOn({ QStringLiteral("prod_db"), QStringLiteral("scott"), QStringLiteral("tiger") });
        QVERIFY(box->shown);
        QCOMPARE(m_ended->count(), 0);
        QVERIFY(record);
        QVERIFY(record->s_uid.isEmpty());
        QVERIFY(!sqlca_slots::inUse(m_globals.sqlca.get()));  // the slot it took is free again
        QCOMPARE(frame.mdi_1->subWindowList().size(), 1);
    }

    void failedLogonOnAClosedSlotLeavesItFreeAndSaysSo()
    {
        w_frame frame;
        frame.show();
        rt::openSheet(frame.mdi_1, QStringLiteral("w_sqlpad"));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(logOn(target(QStringLiteral("sqlite"), i)));
        auto box = ui::answerBox(1);
        const auto record
            = logOn({ QStringLiteral("prod_db"), QStringLiteral("scott"), QStringLiteral("tiger") }, [](QWidget* w) {
                  auto* dialog = qobject_cast<w_sqlca*>(w);
                  emit dialog->dw_1->gridClicked(3, QStringLiteral("column"));
                  QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
              });
        QVERIFY(box->shown);
        QVERIFY2(box->text.startsWith(QStringLiteral("Connection failed: ")), qPrintable(box->text));
        QVERIFY2(box->text.endsWith(QStringLiteral("\r\nThe connection that was open in SQLCA2 was closed.")),
            qPrintable(box->text));
        QCOMPARE(m_ended->count(), 0);
        QVERIFY(record && record->s_uid.isEmpty());
        db::Connection* slot = m_globals.sqlca2.get();
        QVERIFY(!slot->isConnected());
        QVERIFY(!sqlca_slots::inUse(slot));
        QVERIFY(slot->serverName().isEmpty() && slot->logId().isEmpty() && slot->logPass().isEmpty()
            && slot->dbParm().isEmpty());
        // The next logon takes the freed slot without asking which connection to close.
        const auto next = logOn(target(QStringLiteral("sqlite"), 6));
        QVERIFY(next);
        QCOMPARE(next->s_sqlca, QStringLiteral("SQLCA2"));
    }

    void wrongPostgresPasswordShowsTheServersText()
    {
        testdb::Logon logon = testdb::postgresLogon();
        VT_REQUIRE_PG();
        logon.password += QStringLiteral("-wrong");
        auto box = ui::answerBox(1);
        logOn(logon);
        QVERIFY(box->shown);
        // The server's reason in the box itself, naming the user.
        QVERIFY2(box->text.startsWith(QStringLiteral("Connection failed: ")), qPrintable(box->text));
        QVERIFY2(box->text.contains(QStringLiteral("password authentication failed for user")), qPrintable(box->text));
        QVERIFY2(box->text.contains(logon.user), qPrintable(box->text));
        QVERIFY(!box->text.contains(logon.password));
        QVERIFY2(box->details.contains(QStringLiteral("password authentication failed")), qPrintable(box->details));
        QVERIFY2(box->details.startsWith(logon.server + QStringLiteral(": ")), qPrintable(box->details));
        QVERIFY(!box->details.contains(QLatin1Char('\n')));
        QVERIFY(!box->details.contains(logon.password));
        QCOMPARE(m_ended->count(), 1);
    }

    void slotNameRuleIsExact()
    {
        QCOMPARE(sqlca_slots::byName(QStringLiteral("SQLCA1")), m_globals.sqlca1.get());
        QVERIFY(!sqlca_slots::byName(QStringLiteral("sqlca1")));
        QVERIFY(!sqlca_slots::byName(QString()));
        QVERIFY(!sqlca_slots::byName(QStringLiteral("SQLCA4")));
    }
};

QTEST_MAIN(TestLogon)
#include "test_logon.moc"
