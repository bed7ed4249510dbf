// The idle warning and its countdown window, with shortened timer lengths.
#include "app/vantorin.h"
#include "common/owning_sheet.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "connect/connection_slots.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "shell/idle_warning.h"
#include "shell/n_cst_message.h"
#include "shell/w_frame.h"
#include "shell/w_message.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
w_message* findWarning()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<w_message*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

w_message* openCountdown(int time, const QString& text = QStringLiteral("text"))
{
    auto carrier = std::make_shared<n_cst_message>();
    carrier->of_set_title(QStringLiteral("Title"));
    carrier->of_set_message(text);
    carrier->of_set_time(time);
    rt::message().powerObjectParm = QVariant::fromValue(carrier);
    auto* window = static_cast<w_message*>(rt::ClassRegistry::instance().create(QStringLiteral("w_message")));
    rt::message().clear();
    window->show();
    return window;
}
}  // namespace

class TestIdle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { w_message::setTickLength(20ms); }

    void warningOpensAfterIdlePeriodAndOnlyResumeStopsIt()
    {
        ui::EndRecorder ended;
        vantorin app;
        QWidget target;
        target.show();
        app.idleMonitor().arm(100ms);

        QTRY_VERIFY_WITH_TIMEOUT(findWarning() != nullptr, 5000);
        w_message* warning = findWarning();
        QCOMPARE(warning->windowTitle(), QStringLiteral("Idle warning"));
        QCOMPARE(warning->st_1->text(),
            QStringLiteral("This application has been idle for 10 minutes.\r\n"
                           "It will be closed in one minute."));
        QCOMPARE(warning->n_msg.use_count(), 1L);  // the handler let go of the carrier

        const int before = warning->ii_time;
        QTest::keyClick(&target, Qt::Key_A);
        QTest::mouseClick(&target, Qt::LeftButton);
        QTRY_VERIFY(warning->ii_time < before - 2);  // input elsewhere does not stop the count
        QVERIFY(warning->isVisible());

        QPointer<w_message> guard(warning);
        QTest::keyClick(warning, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull() || !guard->isVisible());
        QCOMPARE(ended.count(), 0);
    }

    void countdownStaysAnswerableAboveAModalDialog()
    {
        ui::EndRecorder ended;
        vantorin app;
        QDialog dialog;
        bool onTop = false, resumed = false;
        auto* poll = new QTimer(&dialog);
        connect(poll, &QTimer::timeout, &dialog, [&] {
            w_message* warning = findWarning();
            if (!warning)
                return;
            poll->stop();
            onTop = QApplication::activeModalWidget() == warning;
            QPointer<w_message> guard(warning);
            QTest::keyClick(warning, Qt::Key_Escape);
            resumed = guard.isNull() || !guard->isVisible();
            dialog.accept();
        });
        poll->start(10);
        app.idleMonitor().arm(100ms);
        dialog.exec();
        QVERIFY(onTop);
        QVERIFY(resumed);
        QCOMPARE(ended.count(), 0);
    }

    // The countdown says how many windows hold changes that closing will lose.
    void countdownCountsTheWindowsWithUnsavedChanges()
    {
        vantorin app;  // the slots the countdown looks at
        QMdiArea area;
        rt::setSheetArea(&area);
        const char* const description = "release 1;\nstyle(type=grid)\ncolumn(name=id band=detail type=integer)\n";
        for (int i = 0; i < 3; ++i) {
            auto* sheet = new QWidget;
            auto* dw = new grid::DataWindow(sheet);
            (void)dw->create(QString::fromLatin1(description));
            if (i > 0)
                dw->setItem(dw->insertRow(0), 1, i);
            area.addSubWindow(sheet);
        }
        QPointer<QWidget> warning = showIdleWarning(nullptr);
        QVERIFY(warning);
        QVERIFY2(static_cast<w_message*>(warning.data())
                     ->st_1->text()
                     .endsWith(QStringLiteral("\r\nThe unsaved changes of 2 windows will be lost.")),
            qPrintable(static_cast<w_message*>(warning.data())->st_1->text()));
        delete warning;
        rt::setSheetArea(nullptr);
    }

    // Changes a window holds uncommitted are rolled back when the countdown ends, and it says so
    // beforehand; the end commits nothing.
    void countdownSaysPendingChangesAreRolledBack()
    {
        vantorin app;  // the slots the countdown looks at
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.db"));
        QCOMPARE(
            testdb::makeSqliteFile(file, QStringLiteral("create table t (v text); insert into t values ('kept');")),
            QString());
        db::Connection* slot = sqlca_slots::byName(QStringLiteral("SQLCA"));
        slot->setServerName(QStringLiteral("sqlite:") + file);
        QVERIFY(waiting::connect(*slot).ok());
        auto script = std::make_unique<ui::OwningSheet>(*slot);
        QVERIFY(waiting::execute(script->transaction(), QStringLiteral("update t set v = 'pending'")).ok());

        QPointer<QWidget> warning = showIdleWarning(nullptr);
        QVERIFY(warning);
        const QString said = static_cast<w_message*>(warning.data())->st_1->text();
        QVERIFY2(
            said.endsWith(QStringLiteral("\r\nThe changes not committed on SQLCA (SQL Script 1) will be rolled back.")),
            qPrintable(said));
        delete warning;
        // The end drops the window's handle, which rolls back.
        script.reset();
        QTRY_VERIFY(!slot->inTransaction());
        QCOMPARE(testdb::query(*slot, QStringLiteral("select v from t")), QStringList { QStringLiteral("kept") });
        (void)slot->disconnect();
    }

    void inputRestartsTheIdlePeriod()
    {
        vantorin app;
        QWidget target;
        target.show();
        app.idleMonitor().arm(300ms);
        for (int i = 0; i < 6; ++i) {
            QTest::qWait(100);
            QTest::mouseMove(&target, QPoint(10 + i, 10));
        }
        QVERIFY(findWarning() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(findWarning() != nullptr, 5000);
        findWarning()->cb_no->click();
    }

    void countdownEdgeCases_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("ends");
        QTest::newRow("zero counts from 60") << 0 << 3 << "57 seconds left" << false;
        QTest::newRow("one ends at the first tick") << 1 << 1 << "0 seconds left" << true;
        QTest::newRow("negative never ends") << -1 << 5 << "-6 seconds left" << false;
    }
    void countdownEdgeCases()
    {
        QFETCH(int, time);
        QFETCH(int, ticks);
        QFETCH(QString, shown);
        QFETCH(bool, ends);
        ui::EndRecorder ended;
        w_message::setTickLength(std::chrono::hours(1));  // the test makes the ticks itself
        w_message* window = openCountdown(time);
        QVERIFY(window->st_time->text().isEmpty());  // empty during the first second
        for (int i = 0; i < ticks; ++i)
            rt::raise(window, "timer");
        w_message::setTickLength(20ms);
        QCOMPARE(window->ii_time, (time == 0 ? 60 : time) - ticks);
        if (!ends)
            window->cb_no->click();
        QCOMPARE(window->st_time->text(), shown);
        QCOMPARE(ended.count(), ends ? 1 : 0);
        if (ends)
            window->close();
    }

    // A Save As still running when the countdown ends is cancelled, leaving no file, and the
    // countdown says so beforehand. Last: the program's own end runs, and stays ended.
    void countdownEndCancelsARunningSaveAs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        vantorin app;  // the globals the frame reads
        w_frame frame;
        frame.show();
        auto* sheet = new QWidget;
        auto* dw = new grid::DataWindow(sheet);
        QVERIFY(dw->create(QStringLiteral("release 1;\nstyle(type=grid)\ncolumn(name=id band=detail type=integer)\n"))
                    .ok());
        constexpr int kRows = 60000;
        for (int i = 1; i <= kRows; ++i)
            dw->setItem(dw->insertRow(0), 1, i);
        frame.mdi_1->addSubWindow(sheet)->show();
        const QString path = dir.filePath(QStringLiteral("rows.pdf"));
        ui::saveAsTo(path);
        QVERIFY(dw->saveAs());
        const QPointer<grid::DataWindow> writing(dw);
        QVERIFY(writing->isWriting());

        w_message::setTickLength(1ms);
        auto* warning = static_cast<w_message*>(showIdleWarning(&frame));
        QVERIFY(warning);
        const QString said = warning->st_1->text();
        QVERIFY2(said.endsWith(QStringLiteral("\r\nSaving %1 rows to %2 will be cancelled.")
                                   .arg(QLocale().toString(kRows), QDir::toNativeSeparators(path))),
            qPrintable(said));
        QTRY_VERIFY(rt::isEnding());
        QVERIFY(!frame.isVisible());
        QTRY_VERIFY(!writing || !writing->isWriting());
        QVERIFY(!QFileInfo::exists(path));
        w_message::setTickLength(20ms);
    }
};

QTEST_MAIN(TestIdle)
#include "test_idle.moc"
