// The logon dialog's answers to what Oracle says at logon, through the stand-in client library
// (tests/db/oracle_standin): a password that expires soon (ORA-28002, a logon with a warning) is
// shown once the logon is made; an expired one (ORA-28001) is changed through a dialog that asks
// for the new password twice, and the logon goes on with it.
#include "common/logon_driver.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "connect/w_logon.h"
#include "connect/w_password.h"
#include "db/oracle_standin/standin_script.h"
#include "globals/globals.h"
#include "platform/db/connection.h"
#include "platform/runtime/runtime.h"

#include <QLineEdit>
#include <QtTest>

namespace {
const char* const kExpired = "ORA-28001: the password has expired";

// Runs the logon dialog as the frame does, for scott/tiger on ORCL; then runs more on the password
// dialog, if given. What it handed back, null when nothing.
std::optional<str_sqlca> logOn(std::function<void(QWidget*)> then = {})
{
    return ui::logOn(QStringLiteral("ORCL"), QStringLiteral("scott"), QStringLiteral("tiger"), std::move(then),
        [](QWidget* w) { return qobject_cast<w_password*>(w) != nullptr; });
}
}  // namespace

class TestLogonOracle : public QObject {
    Q_OBJECT
    Globals m_globals;
    std::unique_ptr<ui::EndRecorder> m_ended;
    standin::Script s;

private slots:
    void initTestCase() { VT_LOAD_STANDIN(s); }
    void init()
    {
        s.reset();
        workspace::installFreshSlots(m_globals);
        m_ended = std::make_unique<ui::EndRecorder>();
        rt::setStatusText(QString());
    }
    void cleanup()
    {
        ui::cancelPendingModals();
        m_ended.reset();
    }

    void expiringPasswordIsShownAfterTheLogon()
    {
        const QString warning = QStringLiteral("ORA-28002: the password will expire within 7 days");
        s.logonWarning(28002, warning.toUtf8().constData());
        auto box = ui::answerBox(1);
        const auto record = logOn();
        QVERIFY(record);
        QCOMPARE(record->s_sqlcode, 0L);
        QVERIFY(m_globals.sqlca->isConnected());
        QVERIFY(box->shown);
        QVERIFY2(box->text.contains(warning), qPrintable(box->text));
        QCOMPARE(rt::statusText(), warning);
        QCOMPARE(m_ended->count(), 0);
    }

    // New password typed twice: OK waits for both to agree; then the logon changes the password
    // on the server that asked and logs on, and the record carries the new password.
    void expiredPasswordIsChanged()
    {
        s.fail("OCISessionBegin", 28001, kExpired);
        bool okWhileDiffering = true;
        QString shown;
        const auto record = logOn([&](QWidget* w) {
            auto* ask = qobject_cast<w_password*>(w);
            shown = ask->st_why->text();
            QTest::keyClicks(ask->sle_new, QStringLiteral("lion"));
            QTest::keyClicks(ask->sle_confirm, QStringLiteral("lio"));
            okWhileDiffering = ask->cb_ok->isEnabled();
            QTest::keyClicks(ask->sle_confirm, QStringLiteral("n"));
            QTest::mouseClick(ask->cb_ok, Qt::LeftButton);
        });
        QVERIFY(!okWhileDiffering);
        QVERIFY2(shown.contains(QString::fromUtf8(kExpired)), qPrintable(shown));
        QVERIFY(record);
        QCOMPARE(record->s_sqlcode, 0L);
        QCOMPARE(record->s_pwd, QStringLiteral("lion"));
        QVERIFY(!record->s_dbparm.contains(QStringLiteral("tiger")));
        QCOMPARE(QString::fromUtf8(s.newPassword()), QStringLiteral("lion"));
        QVERIFY(m_globals.sqlca->isConnected());
        QCOMPARE(m_globals.sqlca->logPass(), QStringLiteral("lion"));
        const QString calls = s.logText();
        // No fallback server was tried with the expired password.
        QCOMPARE(calls.count(QStringLiteral("attach ")), 2);
        QVERIFY2(calls.contains(QStringLiteral("attach ORCL\n")), qPrintable(calls));
        QVERIFY2(calls.contains(QStringLiteral("password change scott mode=8\n")), qPrintable(calls));
        QCOMPARE(m_ended->count(), 0);
    }

    // Declining the change leaves the failed logon as it was: reported, and at start-up the end.
    void declinedChangeIsAFailedLogon()
    {
        s.fail("OCISessionBegin", 28001, kExpired);
        auto box = ui::answerBox(1);
        const auto record
            = logOn([](QWidget* w) { QTest::mouseClick(qobject_cast<w_password*>(w)->cb_cancel, Qt::LeftButton); });
        QVERIFY(box->shown);
        QCOMPARE(box->text, QStringLiteral("Connection failed: ") + QString::fromUtf8(kExpired));
        QVERIFY2(box->details.contains(QString::fromUtf8(kExpired)), qPrintable(box->details));
        QVERIFY(!m_globals.sqlca->isConnected());
        QCOMPARE(m_ended->count(), 1);
        QVERIFY(!record);
    }
};

QTEST_MAIN(TestLogonOracle)
#include "test_logon_oracle.moc"
