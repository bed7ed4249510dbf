// The SQL Workspace on Oracle, through the stand-in client library (tests/db/oracle_standin), whose
// calls block as OCI's do: Stop and closing the window while the statement is described, while rows
// are fetched and while a save commits break the blocked call from the window's thread, leave the
// connection idle with nothing written, and free no handle that is still in use.
#include "common/frame_fixture.h"
#include "common/grid_waits.h"
#include "common/waiting.h"
#include "db/oracle_standin/standin_script.h"
#include "sqlpad/w_sqlpad.h"

#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QtTest>

namespace {
const char* const kEmpColumns = "EMPNO 2 22 4 0 0;ENAME 1 10 0 0 1;SAL 2 22 0 -127 1";
const QString kSelect = QStringLiteral("SELECT empno, ename, sal FROM emp");
// A slow call takes this long unless broken: far longer than any wait a test allows it.
constexpr int kSlowMilliseconds = 20000;
// A hang guard, not a measure: a broken call answers at once.
constexpr qint64 kPromptly = 3000;
}  // namespace

class TestSqlpadOracle : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    standin::Script s;

    db::Connection* connectSlot()
    {
        db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA"));
        slot->setDbms(QStringLiteral("O72 Oracle v7.2"));
        slot->setServerName(QStringLiteral("ORCL"));
        slot->setLogId(QStringLiteral("scott"));
        slot->setLogPass(QStringLiteral("tiger"));
        return waiting::connect(*slot).ok() ? slot : nullptr;
    }

private slots:
    void initTestCase() { VT_LOAD_STANDIN(s); }
    void init()
    {
        m_fx.start();
        s.reset();
        s.addResult("FROM EMP", kEmpColumns, "7369|SMITH|800\n7499|ALLEN|1600");
        s.addResult("ALL_TAB_COLUMNS", "COLUMN_NAME 1 128 0 0 0;NULLABLE 1 1 0 0 0", "EMPNO|N\nENAME|Y\nSAL|Y");
        s.addResult("ALL_CONSTRAINTS", "COLUMN_NAME 1 128 0 0 0", "EMPNO");
    }
    void cleanup() { m_fx.stop(); }

    void stopOrCloseWhileACallBlocks_data()
    {
        QTest::addColumn<QString>("call");  // the stand-in's log line of the call that blocks
        QTest::addColumn<bool>("close");
        for (const bool close : { false, true }) {
            const char* how = close ? "close" : "stop";
            QTest::addRow("describe %s", how) << QStringLiteral("describe SELECT") << close;
            QTest::addRow("fetch %s", how) << QStringLiteral("fetch") << close;
            QTest::addRow("commit %s", how) << QStringLiteral("commit") << close;
        }
    }
    void stopOrCloseWhileACallBlocks()
    {
        QFETCH(QString, call);
        QFETCH(bool, close);
        db::Connection* slot = connectSlot();
        QVERIFY(slot);
        QPointer<w_sqlpad> pad = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"));
        QVERIFY(pad);
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        const bool saving = call == QLatin1String("commit");
        if (saving) {
            workspace::run(pad, kSelect);
            QCOMPARE(pad->dw_1->rowCount(), 2L);
            QVERIFY(pad->dw_1->setItem(1, QStringLiteral("ENAME"), QStringLiteral("SCOTT")));
        }
        s.clearLog();
        s.slow(call.toUtf8().constData(), kSlowMilliseconds);
        auto box = ui::answerBox(2);  // "Save changes?" on closing: Discard
        if (saving) {
            m_fx.frame->ue_save();
        } else {
            pad->mle_1->setPlainText(kSelect);
            QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(s.blocked() > 0, 10000);
        QElapsedTimer sinceAction;
        sinceAction.start();
        if (close)
            sub->close();
        else
            QTest::mouseClick(pad->cb_stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!slot->isBusy() && s.blocked() == 0, 10000);
        QVERIFY2(sinceAction.elapsed() < kPromptly, qPrintable(QString::number(sinceAction.elapsed())));
        QVERIFY2(s.logText().contains(QStringLiteral("break\n")), qPrintable(s.logText()));
        QVERIFY2(!standin::misused(s.logText()), qPrintable(s.logText()));
        QVERIFY(!slot->inTransaction());
        QVERIFY2(!s.logText().contains(QStringLiteral("\ncommit\n")), qPrintable(s.logText()));
        if (close) {
            QTRY_VERIFY(sub.isNull());
        } else {
            QVERIFY(pad);
            ui::waitForSave(pad->dw_1);
            QCOMPARE(pad->dw_1->hasChanges(), saving);
        }
        QCOMPARE(rt::pointer(), rt::Pointer::Normal);
        // The session serves the next window as before.
        w_sqlpad* next = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"));
        workspace::run(next, kSelect);
        QCOMPARE(next->dw_1->rowCount(), 2L);
    }
};

QTEST_MAIN(TestSqlpadOracle)
#include "test_sqlpad_oracle.moc"
