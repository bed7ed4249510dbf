// Saving a profile that remembers its password when no keyring service answers (the test runs
// without a D-Bus session): the box says so, and nothing is saved, the password nowhere on disk.
#include "common/keyring_test.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/profile_store.h"
#include "connect/w_logon.h"
#include "connect/w_profile.h"
#include "platform/db/program_settings.h"

#include <QtTest>

class TestProfilesNoKeyring : public QObject {
    Q_OBJECT
    Globals m_globals;

private slots:
    void init()
    {
        workspace::installFreshSlots(m_globals);
        QFile::remove(db::programSettingsPath());
    }
    void cleanup() { ui::cancelPendingModals(); }

    void noKeyringSavesNothing()
    {
        const QString password = QStringLiteral("Pw-no-keyring-4c1d");
        w_logon dialog;
        dialog.show();
        dialog.sle_server->setText(QStringLiteral("sample"));
        dialog.sle_id->setText(QStringLiteral("scott"));
        dialog.sle_pwd->setText(password);
        ui::whenModal(
            [](QWidget* modal) {
                auto* profile = qobject_cast<w_profile*>(modal);
                QTest::keyClicks(profile->sle_name, QStringLiteral("Sample"));
                QVERIFY(profile->cbx_remember->isChecked());
                QTest::mouseClick(profile->cb_ok, Qt::LeftButton);
            },
            10000, [](QWidget* w) { return w->objectName() == QLatin1String("w_profile"); });
        const auto box = ui::answerBox(1);
        QTest::mouseClick(dialog.cb_save_profile, Qt::LeftButton);
        QTRY_VERIFY(box->shown);
        QCOMPARE(box->text, keyring::noKeyringText());
        QVERIFY(box->text.startsWith(QLatin1String("No keyring running")));
        QCOMPARE(dialog.lb_profiles->count(), 0);
        QVERIFY(profiles::load().isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.sle_pwd->text(), password);  // the logon goes on as typed
        QCOMPARE(keyring_test::filesHolding(password), QStringList {});
    }
};

QTEST_MAIN(TestProfilesNoKeyring)
#include "test_profiles_no_keyring.moc"
