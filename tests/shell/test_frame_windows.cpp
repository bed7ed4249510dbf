// The frame's sheets as windows or tabs, inside the screen, opened on the connection the user
// chooses; the settings dialog and its themes; the idle warning's place. Through the real windows,
// on SQLite files and the private PostgreSQL server.
#include "common/frame_fixture.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "connect/w_choose_connection.h"
#include "platform/db/program_settings.h"
#include "shell/idle_warning.h"
#include "shell/m_main.h"
#include "shell/theme.h"
#include "shell/w_frame.h"
#include "shell/w_settings.h"
#include "sqlpad/w_sqlpad.h"

#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QtTest>

class TestFrameWindows : public QObject {
    Q_OBJECT
    ui::FrameFixture m_fx;
    std::vector<std::unique_ptr<testdb::TestDatabase>> m_databases;

    // A database of backend, connected in slotName as a logon leaves it.
    bool connectSlot(const QString& slotName, const QString& backend)
    {
        auto database = std::make_unique<testdb::TestDatabase>();
        if (!database->create(backend,
                QStringLiteral("create table t(id integer primary key, label text);"
                               "insert into t values (1, 'one');"))) {
            qWarning("%s", qPrintable(database->error()));
            return false;
        }
        const bool connected = ui::connectSlotAsLogon(*database, slotName) != nullptr;
        m_databases.push_back(std::move(database));
        return connected;
    }

    static void clearSetting(const QString& key)
    {
        QSettings(db::programSettingsPath(), QSettings::IniFormat).remove(key);
    }

    static void clearSettings()
    {
        for (const char* key :
            { "window/tabbed", "appearance/theme", "history/enabled", "logon/tns_alias", "grid/font" })
            clearSetting(QString::fromLatin1(key));
    }

private slots:
    void initTestCase() { clearSettings(); }
    void init() { m_fx.start(); }
    void cleanup()
    {
        m_fx.stop();
        m_databases.clear();
        clearSettings();
        theme::apply(QStringLiteral("desktop"));
    }

    // Tile shares the area among the sheets: a maximized frame stays maximized and on the screen,
    // however large the sheets' smallest sizes are.
    void tileKeepsTheFrameOnTheScreen_data() { testdb::addBackendRows(); }
    void tileKeepsTheFrameOnTheScreen()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), backend));
        w_frame* frame = m_fx.frame.get();
        QTRY_VERIFY(frame->isMaximized());
        const QRect screen = frame->screen()->availableGeometry();
        for (int i = 0; i < 4; ++i)
            QVERIFY(workspace::open(frame->mdi_1, QStringLiteral("SQLCA")));
        frame->menu()->item(QStringLiteral("m_tile"))->trigger();
        QCoreApplication::processEvents();
        QVERIFY(frame->isMaximized());
        QVERIFY2(screen.contains(frame->geometry()),
            qPrintable(QStringLiteral("frame %1x%2 on a screen of %3x%4")
                           .arg(frame->width())
                           .arg(frame->height())
                           .arg(screen.width())
                           .arg(screen.height())));
        const QRect area = frame->mdi_1->viewport()->rect();
        for (QMdiSubWindow* sub : frame->mdi_1->subWindowList()) {
            QVERIFY(sub->geometry().left() >= area.left() && sub->geometry().top() >= area.top());
            QVERIFY(sub->geometry().left() < area.right() && sub->geometry().top() < area.bottom());
        }
    }

    // A sheet opens no larger than the area, so its buttons at the foot are on the screen.
    void aSheetOpensInsideTheArea()
    {
        w_frame* frame = m_fx.frame.get();
        QTRY_VERIFY(frame->isMaximized());
        w_sqlpad* pad = workspace::open(frame->mdi_1, QStringLiteral("SQLCA"));
        QVERIFY(pad);
        auto* sub = qobject_cast<QMdiSubWindow*>(pad->parentWidget());
        const QSize room = frame->mdi_1->viewport()->size();
        QVERIFY2(sub->width() <= qMax(room.width(), sub->minimumWidth()), qPrintable(QString::number(sub->width())));
        QVERIFY2(
            sub->height() <= qMax(room.height(), sub->minimumHeight()), qPrintable(QString::number(sub->height())));
        QVERIFY(sub->geometry().bottom() <= qMax(room.height(), sub->minimumHeight()));
    }

    // Window > Tabbed shows the sheets as tabs and back; the next frame opens as the last was left.
    void tabbedIsRememberedAndUndone()
    {
        w_frame* frame = m_fx.frame.get();
        QAction* tabbed = frame->menu()->item(QStringLiteral("m_tabbed"));
        QVERIFY(tabbed && tabbed->isCheckable() && !tabbed->isChecked());
        QCOMPARE(frame->mdi_1->viewMode(), QMdiArea::SubWindowView);
        workspace::open(frame->mdi_1, QStringLiteral("SQLCA"));
        workspace::open(frame->mdi_1, QStringLiteral("SQLCA"));
        tabbed->trigger();
        QCOMPARE(frame->mdi_1->viewMode(), QMdiArea::TabbedView);
        QVERIFY(!frame->menu()->item(QStringLiteral("m_tile"))->isEnabled());
        auto* bar = frame->mdi_1->findChild<QTabBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->count(), 2);
        m_fx.frame.reset();
        m_fx.frame = std::make_unique<w_frame>();
        m_fx.frame->show();
        QCOMPARE(m_fx.frame->mdi_1->viewMode(), QMdiArea::TabbedView);
        QVERIFY(m_fx.frame->menu()->item(QStringLiteral("m_tabbed"))->isChecked());
        m_fx.frame->menu()->item(QStringLiteral("m_tabbed"))->trigger();
        QCOMPARE(m_fx.frame->mdi_1->viewMode(), QMdiArea::SubWindowView);
        QVERIFY(!db::programSetting(QStringLiteral("window/tabbed")).toBool());
    }

    // With two connections open, File > Open > SQL Workspace asks which: the active sheet's first.
    // The new workspace is named after the one chosen from the start, the focus in its editor.
    void openAsksForTheConnection_data() { testdb::addBackendRows(); }
    void openAsksForTheConnection()
    {
        QFETCH(QString, backend);
        VT_REQUIRE_BACKEND(backend);
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        QVERIFY(connectSlot(QStringLiteral("SQLCA1"), backend));
        w_frame* frame = m_fx.frame.get();
        w_sqlpad* active = workspace::open(frame->mdi_1, QStringLiteral("SQLCA1"));
        QVERIFY(active);
        QStringList listed;
        ui::whenModal(
            [&listed](QWidget* modal) {
                auto* dialog = qobject_cast<w_choose_connection*>(modal);
                for (int i = 0; i < dialog->lb_connections->count(); ++i)
                    listed << dialog->lb_connections->item(i)->text();
                dialog->lb_connections->setCurrentRow(1);
                QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
            },
            10000, [](QWidget* w) { return qobject_cast<w_choose_connection*>(w) != nullptr; });
        frame->menu()->item(QStringLiteral("m_administrator"))->trigger();
        QCOMPARE(listed.size(), 2);
        QVERIFY2(listed[0].endsWith(QStringLiteral("(SQLCA1)")), qPrintable(listed.join(QLatin1Char('|'))));
        QVERIFY2(listed[1].endsWith(QStringLiteral("(SQLCA)")), qPrintable(listed.join(QLatin1Char('|'))));
        QVERIFY(listed[1].startsWith(QStringLiteral("tester @ ")));
        QCOMPARE(frame->mdi_1->subWindowList().size(), 2);
        auto* opened = qobject_cast<w_sqlpad*>(frame->activeSheet());
        QVERIFY(opened && opened != active);
        QCOMPARE(opened->istr_sqlca.s_sqlca, QStringLiteral("SQLCA"));
        QTRY_VERIFY(frame->mdi_1->activeSubWindow()->windowTitle().endsWith(QStringLiteral("(SQLCA)")));
        // The editor is the frame's focus, and has the keys as soon as the frame is the active window.
        QTRY_COMPARE(frame->focusWidget(), opened->mle_1);

        // Cancel opens nothing.
        ui::whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }, 10000,
            [](QWidget* w) { return qobject_cast<w_choose_connection*>(w) != nullptr; });
        frame->menu()->item(QStringLiteral("m_script"))->trigger();
        QCOMPARE(frame->mdi_1->subWindowList().size(), 2);
    }

    // One connection open: nothing to choose, the window opens as before.
    void oneConnectionAsksNothing()
    {
        QVERIFY(connectSlot(QStringLiteral("SQLCA"), testdb::kSqlite));
        QCOMPARE(w_choose_connection::openSlots(), QStringList { QStringLiteral("SQLCA") });
        m_fx.frame->menu()->item(QStringLiteral("m_script"))->trigger();
        QCOMPARE(m_fx.frame->mdi_1->subWindowList().size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The settings dialog writes the keys the README names and shows the theme at once.
    void settingsWriteTheirKeysAndTheThemeShows()
    {
        const QColor before = QApplication::palette().color(QPalette::Window);
        ui::whenModal([](QWidget* modal) {
            auto* dialog = qobject_cast<w_settings*>(modal);
            QVERIFY(dialog);
            dialog->ddlb_theme->setCurrentIndex(int(theme::names().indexOf(QStringLiteral("dark"))));
            dialog->cbx_history->setChecked(false);
            dialog->sle_tns_alias->setText(QStringLiteral("PERWICK"));
            dialog->em_gridsize->setValue(13);
            QTest::mouseClick(dialog->cb_ok, Qt::LeftButton);
        });
        m_fx.frame->menu()->item(QStringLiteral("m_settings"))->trigger();
        QCOMPARE(theme::current(), QStringLiteral("dark"));
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
        // The syntax colours and the warnings' stand out from the editor's ground in the dark.
        const QPalette dark = QApplication::palette();
        for (const QPalette::ColorRole role : { QPalette::Link, QPalette::LinkVisited, QPalette::PlaceholderText })
            QVERIFY(qAbs(dark.color(role).lightness() - dark.color(QPalette::Base).lightness()) > 60);
        QVERIFY(
            qAbs(dark.color(QPalette::ToolTipText).lightness() - dark.color(QPalette::ToolTipBase).lightness()) > 100);
        QCOMPARE(db::programSetting(QStringLiteral("appearance/theme")).toString(), QStringLiteral("dark"));
        QCOMPARE(db::programSetting(QStringLiteral("history/enabled")).toBool(), false);
        QCOMPARE(db::programSetting(QStringLiteral("logon/tns_alias")).toString(), QStringLiteral("PERWICK"));
        QCOMPARE(theme::gridFont().pointSize(), 13);
        w_sqlpad* pad = workspace::open(m_fx.frame->mdi_1, QStringLiteral("SQLCA"));
        QCOMPARE(pad->dw_1->font().pointSize(), 13);

        theme::apply(QStringLiteral("desktop"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), before);
    }

    // The idle warning opens over the middle of the frame, in the theme's colours for notes.
    void idleWarningOpensCentredAndReadable()
    {
        w_frame* frame = m_fx.frame.get();
        QTRY_VERIFY(frame->isMaximized());
        QWidget* warning = showIdleWarning(frame);
        QVERIFY(warning);
        const QPoint off = warning->frameGeometry().center() - frame->frameGeometry().center();
        QVERIFY2(off.manhattanLength() < 40, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        const QPalette colours = warning->palette();
        QVERIFY(
            qAbs(colours.color(QPalette::WindowText).lightness() - colours.color(QPalette::Window).lightness()) > 100);
        QVERIFY(colours.color(QPalette::Window) != QColor(128, 128, 0));
        delete warning;
    }
};

QTEST_MAIN(TestFrameWindows)
#include "test_frame_windows.moc"
