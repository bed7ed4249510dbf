// Connection profiles through the real Logon dialog, with passwords in a real Secret Service (a
// private D-Bus session with GNOME Keyring, started by tests/connect/with_keyring), against real
// SQLite files and the private PostgreSQL server: saved, listed after a restart, used to log on,
// edited and deleted; no password in any file under the test's home; and a Production
// connection's colour in its windows and its Script window asking before a change.
#include "browser/object_tree.h"
#include "common/frame_fixture.h"
#include "common/keyring_test.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "connect/connection_profile.h"
#include "connect/connection_slots.h"
#include "connect/profile_store.h"
#include "connect/w_logon.h"
#include "connect/w_profile.h"
#include "history/history_store.h"
#include "platform/db/connection.h"
#include "platform/db/program_settings.h"
#include "platform/runtime/band.h"
#include "script/w_script.h"
#include "shell/m_main.h"
#include "shell/w_frame.h"
#include "sqlpad/w_sqlpad.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtTest>

namespace {

const QString kSqlitePassword = QStringLiteral("Pw-7f3a-remembered-only-in-the-keyring");

struct Typed {
    QString name;
    profiles::Environment environment = profiles::Environment::None;
    std::optional<bool> remember;  // as the dialog leaves it when not given
};

// Answers the next profile dialog as a user does: the name typed over, the environment chosen,
// Remember password clicked when it should change, OK.
void answerProfileDialog(const Typed& typed, std::shared_ptr<bool> rememberShown = {})
{
    ui::whenModal(
        [typed, rememberShown](QWidget* modal) {
            auto* dialog = qobject_cast<w_profile*>(modal);
            dialog->sle_name->selectAll();
            QTest::keyClicks(dialog->sle_name, typed.name);
            dialog->ddlb_environment->setCurrentIndex(int(profiles::environments().indexOf(typed.environment)));
            if (rememberShown)
                *rememberShown = dialog->cbx_remember->isChecked();
            if (typed.remember && dialog->cbx_remember->isChecked() != *typed.remember)
                QTest::mouseClick(dialog->cbx_remember, Qt::LeftButton);
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
        },
        10000, [](QWidget* w) { return w->objectName() == QLatin1String("w_profile"); });
}

// Once every entry added before is in the history file: whether one holds text.
bool historyHolds(const QString& text)
{
    auto answer = std::make_shared<std::optional<history::Found>>();
    (void)history::HistoryStore::program().search(text, [answer](const history::Found& f) { *answer = f; });
    return QTest::qWaitFor([answer] { return answer->has_value(); }, 30000) && !answer->value().entries.isEmpty();
}

QStringList listed(const w_logon& dialog)
{
    QStringList names;
    for (int row = 0; row < dialog.lb_profiles->count(); ++row)
        if (!dialog.lb_profiles->item(row)->isHidden())
            names << dialog.lb_profiles->item(row)->text();
    return names;
}

}  // namespace

class TestProfiles : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    QTemporaryDir m_dir;

    testdb::Logon target(const QString& backend)
    {
        if (backend == testdb::kPostgres)
            return testdb::postgresLogon();
        const QString path = m_dir.filePath(QStringLiteral("profiles.sqlite"));
        QFile::remove(path);
        const QString error = testdb::makeSqliteFile(
            path, QStringLiteral("create table t(id integer primary key, v text); insert into t values (1, 'one');"));
        return { error.isEmpty() ? QStringLiteral("sqlite:") + path : QString(), QStringLiteral("scott"),
            kSqlitePassword };
    }

    // A Logon dialog as the frame opens it after a start: it reads the profiles saved before.
    std::unique_ptr<w_logon> openLogon()
    {
        auto dialog = std::make_unique<w_logon>();
        dialog->show();
        return dialog;
    }

    // Saves what the fields say as a profile through Save Profile; its id once listed.
    QString saveThroughDialog(w_logon& dialog, const testdb::Logon& logon, const Typed& typed)
    {
        dialog.sle_server->setText(logon.server);
        dialog.sle_id->setText(logon.user);
        dialog.sle_pwd->setText(logon.password);
        const int before = dialog.lb_profiles->count();
        answerProfileDialog(typed);
        QTest::mouseClick(dialog.cb_save_profile, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return dialog.lb_profiles->count() == before + 1; }, 30000))
            return {};
        for (const profiles::Profile& p : profiles::load())
            if (p.name == typed.name)
                return p.id;
        return {};
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init()
    {
        // Each case starts with no profile saved (the home outlives the runs).
        QFile::remove(db::programSettingsPath());
        m_fx.start();
    }
    void cleanup()
    {
        for (const QString& name : sqlca_slots::names())
            if (db::Connection* slot = sqlca_slots::byName(name); slot && sqlca_slots::inUse(slot))
                sqlca_slots::release(slot);
        m_fx.stop();
    }

    // A new profile's Remember password starts ticked, but for Production; the colour follows the
    // environment.
    void productionStartsWithRememberUnticked_data()
    {
        QTest::addColumn<profiles::Environment>("environment");
        QTest::addColumn<bool>("remember");
        QTest::addRow("none") << profiles::Environment::None << true;
        QTest::addRow("development") << profiles::Environment::Development << true;
        QTest::addRow("test") << profiles::Environment::Test << true;
        QTest::addRow("production") << profiles::Environment::Production << false;
    }
    void productionStartsWithRememberUnticked()
    {
        QFETCH(profiles::Environment, environment);
        QFETCH(bool, remember);
        w_profile dialog(profiles::Profile {});
        dialog.ddlb_environment->setCurrentIndex(int(profiles::environments().indexOf(environment)));
        QCOMPARE(dialog.cbx_remember->isChecked(), remember);
        QCOMPARE(dialog.profile().colour, profiles::defaultColour(environment));
        QCOMPARE(dialog.profile().environment, environment);
    }

    // Saved with its password remembered, listed after a restart with the focus on the list and
    // its fields filled from the keyring, Enter logs on; renamed it keeps its password, deleted
    // it takes the password out of the keyring. No file under the home holds the password.
    void profileLivesFromSaveToDelete_data() { testdb::addBackendRows(); }
    void profileLivesFromSaveToDelete()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        VT_REQUIRE_KEYRING();
        const testdb::Logon logon = target(backend);
        QVERIFY(!logon.server.isEmpty());
        QString id;
        {
            auto dialog = openLogon();
            QVERIFY(listed(*dialog).isEmpty());
            id = saveThroughDialog(*dialog, logon, { QStringLiteral("Billing"), profiles::Environment::Test, {} });
            QVERIFY(!id.isEmpty());
            QCOMPARE(listed(*dialog), QStringList { "Billing (Test)" });
            QTest::mouseClick(dialog->cb_cancel, Qt::LeftButton);
        }
        const auto saved = profiles::byId(id);
        QVERIFY(saved);
        QCOMPARE(saved->server, logon.server);
        QCOMPARE(saved->user, logon.user);
        QVERIFY(saved->rememberPassword);
        QCOMPARE(keyring_test::read(id)->password, logon.password);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(db::programSettingsPath()) & others, QFile::Permissions {});

        {
            auto dialog = openLogon();
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            QCOMPARE(listed(*dialog), QStringList { "Billing (Test)" });
            QCOMPARE(QApplication::focusWidget(), dialog->lb_profiles);
            QCOMPARE(dialog->sle_server->text(), logon.server);
            QCOMPARE(dialog->sle_id->text(), logon.user);
            QTRY_COMPARE(dialog->sle_pwd->text(), logon.password);
            QTest::keyClick(dialog->lb_profiles, Qt::Key_Return);
            QTRY_VERIFY(!dialog->isVisible());
            QVERIFY(rt::message().holds<str_sqlca>());
            const str_sqlca record = rt::message().take<str_sqlca>();
            rt::message().clear();
            QCOMPARE(record.s_sqlcode, 0L);
            db::Connection* slot = sqlca_slots::byName(record.s_sqlca);
            QVERIFY(slot->isConnected());
            QCOMPARE(connection_profile::of(slot)->id, id);
            // A statement run on it goes into the history file, which keeps no password either.
            w_sqlpad* pad = workspace::open(m_fx.frame->mdi_1, record.s_sqlca, logon.user);
            QVERIFY(pad);
            const QString sql = QStringLiteral("select 1 as profile_history_check");
            workspace::run(pad, sql);
            QVERIFY(historyHolds(sql));
            sqlca_slots::release(slot);
        }

        {
            auto dialog = openLogon();
            answerProfileDialog({ QStringLiteral("Billing live"), profiles::Environment::Production, {} });
            QTest::mouseClick(dialog->cb_edit_profile, Qt::LeftButton);
            QTRY_COMPARE(listed(*dialog), QStringList { "Billing live (Production)" });
            QCOMPARE(profiles::load().size(), 1);
            QCOMPARE(profiles::load().constFirst().id, id);
            QCOMPARE(keyring_test::read(id)->password, logon.password);  // the rename kept it

            const auto box = ui::answerBox(1);
            QTest::mouseClick(dialog->cb_delete_profile, Qt::LeftButton);
            QTRY_VERIFY(listed(*dialog).isEmpty());
            QVERIFY2(box->text.contains(QLatin1String("Billing live")), qPrintable(box->text));
            QTest::mouseClick(dialog->cb_cancel, Qt::LeftButton);
        }
        QVERIFY(profiles::load().isEmpty());
        QCOMPARE(keyring_test::read(id)->outcome, keyring::Outcome::NotFound);
        QVERIFY(keyring_test::fileCount() > 0);
        QCOMPARE(keyring_test::filesHolding(logon.password), QStringList {});
    }

    // The keyring lost the password: choosing the profile says so and the logon asks for it,
    // and logging on with it typed remembers it again.
    void lostPasswordIsAskedFor()
    {
        VT_REQUIRE_KEYRING();
        const testdb::Logon logon = target(testdb::kSqlite);
        QString id;
        {
            auto dialog = openLogon();
            id = saveThroughDialog(*dialog, logon, { QStringLiteral("Local"), profiles::Environment::Development, {} });
            QVERIFY(!id.isEmpty());
            QTest::mouseClick(dialog->cb_cancel, Qt::LeftButton);
        }
        QVERIFY(keyring_test::remove(id));
        auto dialog = openLogon();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTRY_VERIFY(dialog->st_note->isVisible());
        QVERIFY2(dialog->st_note->text().contains(QLatin1String("no longer holds the password")),
            qPrintable(dialog->st_note->text()));
        QVERIFY(dialog->sle_pwd->text().isEmpty());
        QTest::keyClick(dialog->lb_profiles, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog->sle_pwd);
        QVERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->sle_pwd, logon.password);
        QTest::keyClick(dialog->sle_pwd, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        rt::message().clear();
        QTRY_COMPARE(keyring_test::read(id)->password, logon.password);
        QCOMPARE(keyring_test::filesHolding(logon.password), QStringList {});
    }

    // Typing in the list filters it; Backspace and Esc take the filter back.
    void typingFiltersTheList()
    {
        const testdb::Logon logon = target(testdb::kSqlite);
        for (const QString& name : { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }) {
            profiles::Profile profile;
            profile.name = name;
            profile.server = logon.server;
            profile.user = name.toLower();
            profiles::save(profile);
        }
        auto dialog = openLogon();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(QApplication::focusWidget(), dialog->lb_profiles);
        QCOMPARE(dialog->sle_id->text(), QStringLiteral("alpha"));
        QTest::keyClicks(dialog->lb_profiles, QStringLiteral("mm"));
        QCOMPARE(listed(*dialog), QStringList { "Gamma" });
        QCOMPARE(dialog->sle_id->text(), QStringLiteral("gamma"));
        QCOMPARE(QApplication::focusWidget(), dialog->lb_profiles);
        QTest::keyClick(dialog->lb_profiles, Qt::Key_Backspace);
        QCOMPARE(dialog->sle_filter->text(), QStringLiteral("m"));
        QTest::keyClick(dialog->lb_profiles, Qt::Key_Escape);
        QCOMPARE(listed(*dialog), (QStringList { "Alpha", "Beta", "Gamma" }));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->cb_cancel, Qt::LeftButton);
    }

    // A Production connection: its band in the Script window, the Window menu's entry and the
    // browser's node; auto-commit cannot be switched on; an UPDATE asks first, in the band's
    // colour, and Stop leaves the row as it was.
    void productionConnectionShowsAndAsks_data() { testdb::addBackendRows(); }
    void productionConnectionShowsAndAsks()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        testdb::TestDatabase database;
        QVERIFY2(database.create(backend,
                     QStringLiteral("create table t (id integer primary key, v varchar(20));"
                                    "insert into t values (1, 'one')")),
            qPrintable(database.error()));
        profiles::Profile profile;
        profile.name = QStringLiteral("Ledger");
        profile.server = database.logon().server;
        profile.user = database.logon().user;
        profile.environment = profiles::Environment::Production;
        profile.colour = profiles::defaultColour(profile.environment);
        profiles::save(profile);

        std::optional<str_sqlca> record;
        {
            auto dialog = openLogon();
            QCOMPARE(listed(*dialog), QStringList { "Ledger (Production)" });
            QVERIFY(dialog->sle_pwd->text().isEmpty());  // not remembered: typed
            QTest::keyClicks(dialog->sle_pwd, database.logon().password);
            QTest::keyClick(dialog->sle_pwd, Qt::Key_Return);
            QTRY_VERIFY(!dialog->isVisible());
            record = rt::message().take<str_sqlca>();
            rt::message().clear();
        }
        QCOMPARE(record->s_sqlcode, 0L);
        db::Connection* slot = sqlca_slots::byName(record->s_sqlca);
        QVERIFY(connection_profile::isProduction(slot));

        auto* script = qobject_cast<w_script*>(
            rt::openSheet(m_fx.frame->mdi_1, QStringLiteral("w_script"), QVariant::fromValue(*record)));
        QVERIFY(script);
        const rt::Band* band = rt::Band::of(script);
        QVERIFY(band);
        QTRY_VERIFY(band->isVisible());
        QCOMPARE(band->text(), QStringLiteral("Production \u2014 Ledger"));
        QCOMPARE(band->colour(), profile.colour);
        QVERIFY(band->geometry().bottom() < script->mle_1->mapTo(script, QPoint(0, 0)).y());
        QVERIFY(!script->cbx_autocommit->isEnabled());
        QVERIFY(!script->cbx_autocommit->isChecked());

        QMenu* window = m_fx.frame->findChild<m_main*>()->windowMenu();
        emit window->aboutToShow();
        QAction* entry = nullptr;
        for (QAction* action : window->actions())
            if (action->objectName() == QLatin1String("window_list_item"))
                entry = action;
        QVERIFY(entry);
        QVERIFY2(entry->text().endsWith(QStringLiteral("\u2014 Production")), qPrintable(entry->text()));
        QVERIFY(!entry->icon().isNull());
        browser::ObjectTree tree;
        QVERIFY(tree.rowCount() > 0);
        QVERIFY2(tree.item(0)->text().endsWith(QStringLiteral("\u2014 Production")), qPrintable(tree.item(0)->text()));
        QCOMPARE(tree.item(0)->icon().pixmap(16, 16).toImage().pixelColor(8, 8), profile.colour);

        auto asked = std::make_shared<QStringList>();
        auto answerWith = [asked](int button) {
            ui::whenModal(
                [asked, button](QWidget* modal) {
                    const auto* box = qobject_cast<QMessageBox*>(modal);
                    const rt::Band* shown = rt::Band::of(box);
                    *asked << box->text() << (shown && shown->isVisibleTo(modal) ? shown->text() : QString());
                    box->findChild<QAbstractButton*>(QStringLiteral("button%1").arg(button))->click();
                },
                10000, [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
        };
        const QString update = QStringLiteral("update t set v = 'two' where id = 1");
        QTRY_VERIFY(!slot->isBusy());  // the object browser reads the new connection's tables first
        answerWith(3);  // Stop
        script->mle_1->setPlainText(update);
        QTest::mouseClick(script->cb_retrieve, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([script] { return !script->isRunning(); }, 60000));
        QCOMPARE(asked->size(), 2);
        QVERIFY2(asked->at(0).contains(QLatin1String("a Production connection")), qPrintable(asked->at(0)));
        QVERIFY2(asked->at(0).contains(update), qPrintable(asked->at(0)));
        QCOMPARE(asked->at(1), QStringLiteral("Production \u2014 Ledger"));
        QCOMPARE(script->pendingStatements(), 0);
        QVERIFY(!slot->state().changesPending);

        // A SELECT asks nothing, Production or not.
        asked->clear();
        script->mle_1->setPlainText(QStringLiteral("select v from t"));
        QTest::mouseClick(script->cb_retrieve, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([script] { return !script->isRunning(); }, 60000));
        QVERIFY(asked->isEmpty());
        QCOMPARE(script->dw_1->getItem(1, QStringLiteral("v")).toString(), QStringLiteral("one"));

        answerWith(1);  // Run
        script->mle_1->setPlainText(update);
        QTest::mouseClick(script->cb_retrieve, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([script] { return !script->isRunning(); }, 60000));
        QCOMPARE(asked->size(), 2);
        QCOMPARE(script->pendingStatements(), 1);

        // Closing with the change pending asks Commit, Roll Back or Cancel, in the band too.
        asked->clear();
        answerWith(2);  // Roll Back
        const QPointer<w_script> alive(script);
        m_fx.frame->mdi_1->closeAllSubWindows();
        QTRY_VERIFY(!alive);
        QCOMPARE(asked->size(), 2);
        QVERIFY2(asked->at(0).contains(QLatin1String("open transaction")), qPrintable(asked->at(0)));
        QCOMPARE(asked->at(1), QStringLiteral("Production \u2014 Ledger"));
        QTRY_VERIFY(!slot->inTransaction());
        ui::cancelPendingModals();
    }
};

QTEST_MAIN(TestProfiles)
#include "test_profiles.moc"
