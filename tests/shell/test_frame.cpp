// The frame, its menu and the routing of commands, driven through the real menu items.
#include "common/ui_driver.h"
#include "globals/globals.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "shell/m_main.h"
#include "shell/program_icon.h"
#include "shell/w_frame.h"
#include "shell/w_splash.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {
// Shared by the probe frame, the probe sheets and the tests, and emptied before each test function
// and each data row. Tests mostly compare the whole list, so a command delivered twice, or to a
// second receiver, fails just as a lost one does.
QStringList g_events;  // "receiver:event" in the order they arrived
}

// The frame with its own events observed: each records itself, then does the frame's work.
class probe_frame : public w_frame {
    Q_OBJECT
public:
    using w_frame::w_frame;
    // Q_INVOKABLE puts the method in the meta-object, where it can be found by name at run time.
    // The body only records and does not call w_frame's own handler, so a triggered command leaves
    // one entry and opens no sheet or dialog.
    Q_INVOKABLE void ue_dba() { g_events << "frame:ue_dba"; }
    Q_INVOKABLE void ue_sqlpad() { g_events << "frame:ue_sqlpad"; }
    Q_INVOKABLE void ue_script() { g_events << "frame:ue_script"; }
    Q_INVOKABLE void ue_open_single() { g_events << "frame:ue_open_single"; }
    Q_INVOKABLE void ue_open_mul() { g_events << "frame:ue_open_mul"; }
    Q_INVOKABLE void ue_logon() { g_events << "frame:ue_logon"; }
    Q_INVOKABLE void ue_save() { g_events << "frame:ue_save"; }
    Q_INVOKABLE void ue_saveas() { g_events << "frame:ue_saveas"; }
    Q_INVOKABLE void ue_print() { g_events << "frame:ue_print"; }
    Q_INVOKABLE void ue_insert() { g_events << "frame:ue_insert"; }
    Q_INVOKABLE void ue_delete() { g_events << "frame:ue_delete"; }
};

// A sheet that answers every document command.
class probe_sheet : public QWidget {
    Q_OBJECT
public:
    // The title matters to the window list test, which expects this sheet to appear there as "&1
    // Probe".
    explicit probe_sheet(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setWindowTitle(QStringLiteral("Probe"));
        // The parameter is read once, during construction, so openSheet must have put it in the
        // message before the sheet is created. A sheet that is merely raised again never runs this
        // line and keeps its first value.
        m_parm = rt::message().powerObjectParm;
    }
    QVariant m_parm;
    // Each recorded name is "ue_" plus the menu item's name without its "m_", which lets
    // documentCommandsReachTheActiveSheet compute the expected entry. Keep the pattern when adding
    // a document command.
    Q_INVOKABLE void ue_print() { g_events << "sheet:ue_print"; }
    Q_INVOKABLE void ue_printpreview() { g_events << "sheet:ue_printpreview"; }
    Q_INVOKABLE void ue_save() { g_events << "sheet:ue_save"; }
    Q_INVOKABLE void ue_saveas() { g_events << "sheet:ue_saveas"; }
    Q_INVOKABLE void ue_insert() { g_events << "sheet:ue_insert"; }
    Q_INVOKABLE void ue_delete() { g_events << "sheet:ue_delete"; }
    // The exception to that naming: the item that leads here is m_administrator, so this event has
    // a test of its own.
    Q_INVOKABLE void ue_sqlpad() { g_events << "sheet:ue_sqlpad"; }
};

// A sheet holding a grid of three rows.
class grid_sheet : public QWidget {
    Q_OBJECT
public:
    // Builds its data in memory, so the grid has rows without any database. One integer column
    // with the ids 1, 2 and 3 is enough to check both the order and the line ends of copied text.
    explicit grid_sheet(QWidget* parent = nullptr)
        : QWidget(parent)
        , dw(new grid::DataWindow(this))
    {
        setWindowTitle(QStringLiteral("Grid"));
        (void)dw->create(QStringLiteral("release 1;\nstyle(type=grid)\n"
                                        "column(name=id band=detail type=integer heading=\"Id\")\n"));
        // Row 0 asks insertRow for a row at the end, and the row it returns is the one filled, in
        // column 1. The ids therefore stand in the order 1, 2, 3 that the clipboard test expects.
        for (int id = 1; id <= 3; ++id)
            dw->setItem(dw->insertRow(0), 1, id);
        dw->resetUpdate();
        dw->resize(200, 200);
    }
    grid::DataWindow* dw;
};

// A sheet the user keeps open when asked to close it.
class kept_sheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    // An ignored close event makes QWidget::close() return false and leaves the widget open. The
    // entry is recorded first, so a test can tell a sheet that refused from one that was never
    // asked.
    void closeEvent(QCloseEvent* event) override
    {
        g_events << "kept:asked";
        event->ignore();
    }
};

// A sheet that answers none.
class mute_sheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Registration ties the class to its name, which is how the tests open it: rt::openSheet gets the
// string "probe_sheet", not a type. A new sheet class needs such a line before openSheet can
// create it by name.
VT_REGISTER_WINDOW(probe_sheet);
VT_REGISTER_WINDOW(mute_sheet);
VT_REGISTER_WINDOW(grid_sheet);
VT_REGISTER_WINDOW(kept_sheet);

// One object serves all the tests, so m_globals carries over from one to the next. A test that
// changes a global has to put it back.
class TestFrame : public QObject {
    Q_OBJECT
    Globals m_globals;

private slots:
    // Qt Test runs this once, before the first test, so the globals are in place before any frame
    // is built.
    void initTestCase()
    {
        // Only the address is handed over. m_globals is a member of the test object and so
        // outlives every frame the tests create.
        setGlobals(&m_globals);
        // A default-constructed connection that no test here connects. The tests stay clear of a
        // live database.
        m_globals.sqlca = std::make_unique<db::Connection>();
        // The expected frame title "Vantorin (Perwick)" and the About text "Vantorin Version 9.9"
        // both begin with this name, so a change here must be made there too.
        m_globals.gs_appname = QStringLiteral("Vantorin");
        m_globals.gs_version = QStringLiteral("Version 1.2");
    }
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees events left by the row before it.
    void init() { g_events.clear(); }

    void frameLooksAsDesigned()
    {
        w_frame frame;
        QCOMPARE(frame.windowTitle(), QStringLiteral("Vantorin (Perwick)"));
        // The window state is a set of flags, so the maximized bit is tested on its own. The frame
        // is not shown here: the state must already be set by its construction.
        QVERIFY(frame.windowState() & Qt::WindowMaximized);
        QVERIFY(frame.findChild<QMdiArea*>(QStringLiteral("mdi_1")));
        QVERIFY(frame.statusBar());
        // The call names no frame, yet the text has to arrive in the label of this frame's status
        // bar.
        rt::setStatusText(QStringLiteral("Ready."));
        // In a label of its own, which screen readers read.
        auto* text = frame.statusBar()->findChild<QLabel*>(QStringLiteral("status_text"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Ready."));
        // The interface belongs to Qt's accessibility cache and must not be deleted. It is fetched
        // once and read again after the text changes, which shows that a screen reader already
        // holding it gets the new text.
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(text);
        QVERIFY(readable);
        QCOMPARE(readable->text(QAccessible::Name), QStringLiteral("Ready."));
        rt::setStatusText(QStringLiteral("Retrieving data, please wait..."));
        QCOMPARE(readable->text(QAccessible::Name), QStringLiteral("Retrieving data, please wait..."));
    }

    // Texts are compared with their mnemonic ampersands, tips without them. A tip cannot be left
    // to Qt's default, which derives it from the text: "Save&As" would give "SaveAs" where "Save
    // As" is expected.
    void menuTreeHasItsTexts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::newRow("dba") << "m_dbaworkspace"
                             << "DBA Workspace"
                             << "DBA Workspace";
        QTest::newRow("sqlpad") << "m_administrator"
                                << "SQL Workspace"
                                << "SQL Workspace";
        QTest::newRow("script") << "m_script"
                                << "SQL Script"
                                << "SQL Script";
        QTest::newRow("single") << "m_singlegrovena"
                                << "Single Table View"
                                << "Single Table View";
        // The item name contains a hyphen, so it can only be an object name looked up as a string,
        // not a C++ identifier. The text and the tip differ in one character and both are matched
        // exactly.
        QTest::newRow("multi") << "m_multi-grovena"
                               << "Multi-Table View"
                               << "Multi_Table View";
        QTest::newRow("logon") << "m_newdbparm"
                               << "New Connection"
                               << "New Connection";
        QTest::newRow("save") << "m_save"
                              << "&Save"
                              << "Save";
        QTest::newRow("saveas") << "m_saveas"
                                << "Save&As"
                                << "Save As";
        QTest::newRow("print") << "m_print"
                               << "Print"
                               << "Print";
        QTest::newRow("exit") << "m_exit"
                              << "E&xit"
                              << "Exit";
        QTest::newRow("insert") << "m_insert"
                                << "Insert"
                                << "Insert";
        QTest::newRow("delete") << "m_delete"
                                << "Delete"
                                << "Delete";
        QTest::newRow("about") << "m_about"
                               << "About"
                               << "About";
    }
    // Each row builds a new frame, so no row depends on what another did to the menu. The null
    // check comes first because the lines after it use the action.
    void menuTreeHasItsTexts()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        w_frame frame;
        QAction* action = frame.menu()->item(item);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->toolTip(), tip);
        QVERIFY2(!action->icon().isNull(), "every toolbar item shows a picture");
    }

    // Insert and Delete are left out through the action's own visible property, which does not
    // depend on the frame being shown. A visible separator without a name would add an empty
    // string and fail the comparison, so the order and the absence of extras are both checked.
    void toolbarFollowsMenuOrderWithExitLast()
    {
        w_frame frame;
        QStringList names;
        for (QAction* action : frame.toolbar()->actions())
            if (action->isVisible())
                names << action->objectName();
        QCOMPARE(names,
            (QStringList { "m_dbaworkspace", "m_administrator", "m_script", "m_singlegrovena", "m_multi-grovena",
                "m_newdbparm", "m_save", "m_saveas", "m_print", "m_about", "m_exit" }));
        const auto* edit = frame.menu()->findChild<QMenu*>(QStringLiteral("m_edit"));
        QVERIFY(edit);
        QVERIFY(!frame.menu()->item(QStringLiteral("m_insert"))->isVisible());
        QVERIFY(!frame.menu()->item(QStringLiteral("m_delete"))->isVisible());
    }

    // The pairs are written out because the event name does not follow from the item name:
    // m_administrator leads to ue_sqlpad and m_newdbparm to ue_logon.
    void everyMenuItemReachesItsFrameEvent_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("event");
        QTest::newRow("dba") << "m_dbaworkspace"
                             << "frame:ue_dba";
        QTest::newRow("sqlpad") << "m_administrator"
                                << "frame:ue_sqlpad";
        QTest::newRow("script") << "m_script"
                                << "frame:ue_script";
        QTest::newRow("single") << "m_singlegrovena"
                                << "frame:ue_open_single";
        QTest::newRow("multi") << "m_multi-grovena"
                               << "frame:ue_open_mul";
        QTest::newRow("logon") << "m_newdbparm"
                               << "frame:ue_logon";
        QTest::newRow("save") << "m_save"
                              << "frame:ue_save";
        QTest::newRow("saveas") << "m_saveas"
                                << "frame:ue_saveas";
        QTest::newRow("print") << "m_print"
                               << "frame:ue_print";
        QTest::newRow("insert") << "m_insert"
                                << "frame:ue_insert";
        QTest::newRow("delete") << "m_delete"
                                << "frame:ue_delete";
    }
    // No sheet is open, so the probe frame is the only possible receiver. The comparison with a
    // one-entry list also rules out a second delivery.
    void everyMenuItemReachesItsFrameEvent()
    {
        QFETCH(QString, item);
        QFETCH(QString, event);
        probe_frame frame;
        frame.menu()->item(item)->trigger();
        QCOMPARE(g_events, QStringList { event });
    }

    void documentCommandsHaveTheirKeys_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("event");
        QTest::newRow("save") << "m_save"
                              << "Ctrl+S"
                              << "frame:ue_save";
        QTest::newRow("saveas") << "m_saveas"
                                << "Ctrl+Shift+S"
                                << "frame:ue_saveas";
        QTest::newRow("print") << "m_print"
                               << "Ctrl+P"
                               << "frame:ue_print";
        QTest::newRow("script") << "m_script"
                                << "Ctrl+Shift+N"
                                << "frame:ue_script";
    }
    // Checks the key twice: as the shortcut set on the action, then as real key presses that must
    // end in the event. The second check catches a shortcut that is set correctly but never fires,
    // for example because two actions claim the same keys.
    void documentCommandsHaveTheirKeys()
    {
        QFETCH(QString, item);
        QFETCH(QString, keys);
        QFETCH(QString, event);
        probe_frame frame;
        frame.show();
        // Qt delivers a window shortcut only while its window is active, so the keys must wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QAction* action = frame.menu()->item(item);
        // A disabled action ignores its shortcut, so the item is enabled first, whatever state the
        // frame gave it.
        action->setEnabled(true);
        QCOMPARE(action->shortcut(), QKeySequence(keys));
        QTest::keySequence(&frame, QKeySequence(keys));
        QCOMPARE(g_events, QStringList { event });
    }

    void documentCommandsReachTheActiveSheet_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("print") << "m_print";
        QTest::newRow("print preview") << "m_printpreview";
        QTest::newRow("save") << "m_save";
        QTest::newRow("saveas") << "m_saveas";
        QTest::newRow("insert") << "m_insert";
        QTest::newRow("delete") << "m_delete";
    }
    // Runs one item through three states of the same frame: no sheet, an active sheet without the
    // event, and an active sheet with it. The order matters, because each newly opened sheet
    // becomes the active one.
    void documentCommandsReachTheActiveSheet()
    {
        QFETCH(QString, item);
        w_frame frame;
        frame.show();
        QAction* action = frame.menu()->item(item);
        // Triggering a disabled action does nothing. Without this line the two checks for an empty
        // list would pass without testing the routing at all.
        action->setEnabled(true);

        action->trigger();  // no sheet: nothing happens
        QVERIFY(g_events.isEmpty());

        rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
        action->trigger();  // a sheet without the event ignores it
        QVERIFY(g_events.isEmpty());

        rt::openSheet(frame.mdi_1, QStringLiteral("probe_sheet"));
        action->trigger();
        // mid(2) drops the leading "m_", so "m_saveas" becomes "saveas" and the expected entry is
        // "sheet:ue_saveas".
        const QString event = QStringLiteral("sheet:ue_") + item.mid(2);
        QCOMPARE(g_events, QStringList { event });
    }

    // The probe sheet is still open when the second trigger comes, but the mute sheet is then
    // active. The empty list shows that the command goes to the active sheet alone and does not
    // search the others for one that would answer.
    void sqlWorkspaceCommandGoesToTheActiveSheet()
    {
        w_frame frame;
        frame.show();
        rt::openSheet(frame.mdi_1, QStringLiteral("probe_sheet"));
        frame.menu()->item(QStringLiteral("m_administrator"))->trigger();
        QCOMPARE(g_events, QStringList { "sheet:ue_sqlpad" });
        g_events.clear();
        rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
        frame.menu()->item(QStringLiteral("m_administrator"))->trigger();
        QVERIFY(g_events.isEmpty());
        // Still the two sheets opened above: with a sheet active, the command opens no workspace
        // of its own.
        QCOMPARE(frame.mdi_1->subWindowList().size(), 2);
    }

    // The mute sheet in between takes the activation away from the first one, so the later check
    // on activeSheet proves that the existing sheet was raised and not just returned.
    void singleInstanceSheetsAreRaisedNotDuplicated()
    {
        w_frame frame;
        frame.show();
        QWidget* first = rt::openSheet(
            frame.mdi_1, QStringLiteral("probe_sheet"), QVariant(1), rt::Arrangement::Layered, rt::Instances::Single);
        rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
        QWidget* again = rt::openSheet(
            frame.mdi_1, QStringLiteral("probe_sheet"), QVariant(2), rt::Arrangement::Layered, rt::Instances::Single);
        QCOMPARE(again, first);
        QCOMPARE(frame.mdi_1->subWindowList().size(), 2);
        QCOMPARE(frame.activeSheet(), first);
        // The second call passed 2, but the sheet reads its parameter only when constructed, so 1
        // shows that no new sheet was built.
        QCOMPARE(static_cast<probe_sheet*>(first)->m_parm, QVariant(1));  // keeps its state

        // Without Instances::Single the same name gives another sheet: the count goes from 2 to 3
        // although a mute_sheet is already open.
        rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
        QCOMPARE(frame.mdi_1->subWindowList().size(), 3);  // new each time
    }

    void windowListStandsAtTheFootOfTheFileMenu()
    {
        w_frame frame;
        frame.show();
        rt::openSheet(frame.mdi_1, QStringLiteral("probe_sheet"));
        // The menu is never opened on screen, so the signal is sent by hand to have the list of
        // sheets built. The actions must be read after it, not before.
        emit frame.menu()->fileMenu()->aboutToShow();
        const QList<QAction*> actions = frame.menu()->fileMenu()->actions();
        QCOMPARE(actions.last()->text(), QStringLiteral("&1 Probe"));
        QVERIFY(actions.last()->isChecked());
    }

    // After Edit: Tile, Cascade, Next, Previous, Close, Close All, then the numbered sheets with the
    // active one checked.
    void windowMenuArrangesTheSheets()
    {
        w_frame frame;
        frame.show();
        QStringList menus;
        for (QAction* action : frame.menu()->actions())
            menus << action->objectName();
        QCOMPARE(menus, (QStringList { "m_file", "m_edit", "m_window", "m_help" }));
        QCOMPARE(frame.menu()->item(QStringLiteral("m_next"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F6")));
        QCOMPARE(frame.menu()->item(QStringLiteral("m_previous"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Shift+F6")));
        QCOMPARE(frame.menu()->item(QStringLiteral("m_close"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));

        // The opening order fixes the numbers: the two mute sheets are 1 and 2, and the kept sheet
        // is 3 and active. The steps below rely on this order.
        QWidget* first = rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
        QWidget* second = rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
        rt::openSheet(frame.mdi_1, QStringLiteral("kept_sheet"));
        QMenu* window = frame.menu()->windowMenu();
        emit window->aboutToShow();
        QStringList listed;
        // The object name picks out the sheet entries and passes over the fixed commands above
        // them. Each is shortened to its number plus a star if checked, so an active third sheet
        // reads "&3*".
        for (QAction* action : window->actions())
            if (action->objectName() == QLatin1String("window_list_item"))
                listed << action->text().left(2) + (action->isChecked() ? QStringLiteral("*") : QString());
        QCOMPARE(listed, (QStringList { "&1", "&2", "&3*" }));

        // The third sheet is active, so Next has to wrap round to the first. The two Previous
        // steps then go from the first back to the third and on to the second.
        frame.menu()->item(QStringLiteral("m_next"))->trigger();
        QCOMPARE(frame.activeSheet(), first);
        frame.menu()->item(QStringLiteral("m_previous"))->trigger();
        frame.menu()->item(QStringLiteral("m_previous"))->trigger();
        QCOMPARE(frame.activeSheet(), second);

        // The inner loop starts at i + 1, so each pair of sheets is compared once: three pairs for
        // three sheets. No two may overlap after tiling.
        frame.menu()->item(QStringLiteral("m_tile"))->trigger();
        const QList<QMdiSubWindow*> subs = frame.mdi_1->subWindowList();
        for (int i = 0; i < subs.size(); ++i)
            for (int j = i + 1; j < subs.size(); ++j)
                QVERIFY(!subs[i]->geometry().intersects(subs[j]->geometry()));
        frame.menu()->item(QStringLiteral("m_cascade"))->trigger();
        QVERIFY(subs[0]->geometry().topLeft() != subs[1]->geometry().topLeft());

        // The Previous steps above left a mute sheet active, and that is what lets the count drop
        // to 2. Had the kept sheet been active, it would have refused and the count would have
        // stayed at 3.
        frame.menu()->item(QStringLiteral("m_close"))->trigger();
        QCOMPARE(frame.mdi_1->subWindowList().size(), 2);
        // Each sheet is asked; the one kept stays open.
        frame.menu()->item(QStringLiteral("m_closeall"))->trigger();
        // Retries while the event loop runs, so sheets whose removal is completed only by later
        // events still count as closed.
        QTRY_COMPARE(frame.mdi_1->subWindowList().size(), 1);
        QVERIFY(g_events.contains(QStringLiteral("kept:asked")));
    }

    // The Edit menu's Copy and Select All act on the active sheet's grid.
    void editMenuCopiesTheActiveGrid()
    {
        w_frame frame;
        frame.show();
        // The cast is valid because the name passed to openSheet is the registered name of this
        // same class.
        auto* sheet = static_cast<grid_sheet*>(rt::openSheet(frame.mdi_1, QStringLiteral("grid_sheet")));
        QVERIFY(sheet);
        QCOMPARE(frame.menu()->item(QStringLiteral("m_copy"))->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(frame.menu()->item(QStringLiteral("m_selectall"))->shortcut(), QKeySequence(QKeySequence::SelectAll));
        frame.menu()->item(QStringLiteral("m_selectall"))->trigger();
        // Cleared just before Copy, so text left on the clipboard from earlier cannot make the
        // comparison pass.
        QApplication::clipboard()->clear();
        frame.menu()->item(QStringLiteral("m_copy"))->trigger();
        // Each row ends with a newline, the last one included, and the column heading "Id" is not
        // copied.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\n2\n3\n"));
    }

    // "Save changes?" answers from the keyboard: each button carries a mnemonic.
    void saveChangesButtonsCarryMnemonics()
    {
        QStringList texts;
        // Has to be set up before messageBox, which does not return until its dialog is closed.
        // The handler runs while the dialog is up, and its Escape both ends the wait and gives the
        // Cancel answer checked below.
        ui::whenModal([&texts](QWidget* dialog) {
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                texts << button->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        const rt::Answer answer = rt::messageBox(QStringLiteral("SQL Workspace"), QStringLiteral("Save changes?"),
            { rt::Buttons::SaveDiscardCancel, rt::Icon::Question, {} });
        QCOMPARE(answer, rt::Answer::Cancel);
        // The order of the buttons depends on the platform's dialog layout, so the texts are
        // sorted and only the set of them is compared.
        texts.sort();
        QCOMPARE(texts, (QStringList { "&Cancel", "&Discard", "&Save" }));
    }

    // The frame and its sheets carry the program's own icon, not the toolkit's.
    void framesAndSheetsCarryTheProgramIcon()
    {
        w_frame frame;
        frame.show();
        // QIcon has no equality operator, so the icons are compared as images drawn at the same
        // size, 32 pixels.
        const QImage own = programIcon().pixmap(32).toImage();
        QCOMPARE(frame.windowIcon().pixmap(32).toImage(), own);
        QWidget* sheet = rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
        // The mdi area wraps each sheet in a QMdiSubWindow, and it is that wrapper, the sheet's
        // parent, whose icon is checked.
        auto* sub = qobject_cast<QMdiSubWindow*>(sheet->parentWidget());
        QVERIFY(sub);
        QCOMPARE(sub->windowIcon().pixmap(32).toImage(), own);
        QCOMPARE(QApplication::windowIcon().pixmap(32).toImage(), own);
    }

    // Goes from multi to single and back to multi on one frame, so it checks that the two items
    // are switched off again and not only that they start off. The handlers are called directly,
    // without passing through the menu.
    void insertDeleteFollowTheTableViewCommands()
    {
        w_frame frame;
        m_main* menu = frame.menu();
        frame.ue_open_mul();
        QVERIFY(!menu->isItemEnabled(QStringLiteral("m_insert")));
        QVERIFY(!menu->isItemEnabled(QStringLiteral("m_delete")));
        frame.ue_open_single();
        QVERIFY(menu->isItemEnabled(QStringLiteral("m_insert")));
        QVERIFY(menu->isItemEnabled(QStringLiteral("m_delete")));
        frame.ue_open_mul();
        QVERIFY(!menu->isItemEnabled(QStringLiteral("m_insert")));
        // Visibility is checked apart from the enabled state, because an action can be disabled
        // and still be shown.
        QVERIFY(!menu->item(QStringLiteral("m_insert"))->isVisible());
    }

    void exitEndsTheProgramFromMenuAndToolbar()
    {
        // Each pass has its own recorder and its own frame, so a count of 1 means that this one
        // route ended the program exactly once.
        for (bool fromToolbar : { false, true }) {
            ui::EndRecorder ended;
            w_frame frame;
            frame.show();
            rt::openSheet(frame.mdi_1, QStringLiteral("mute_sheet"));
            QAction* exit = frame.menu()->item(QStringLiteral("m_exit"));
            // A real mouse click on the button the toolbar made for the action, so the toolbar
            // wiring is tested as well as the action itself.
            if (fromToolbar)
                QTest::mouseClick(frame.toolbar()->widgetForAction(exit), Qt::LeftButton);
            else
                exit->trigger();
            QCOMPARE(ended.count(), 1);
            QVERIFY(frame.mdi_1->subWindowList().isEmpty());
        }
    }

    void aboutFollowsTheGlobals()
    {
        w_frame frame;
        // Changed after the frame is built, so the new text can appear only if the About window
        // reads the global when it opens.
        m_globals.gs_version = QStringLiteral("Version 9.9");
        QString shown;
        // The handler fills a local variable by reference. That works because triggering the item
        // does not return until the dialog is closed, so the value is there to compare afterwards.
        ui::whenModal([&shown](QWidget* w) {
            shown = w->findChild<QLabel*>(QStringLiteral("st_app"))->text();
            QCOMPARE(w->windowTitle(), QStringLiteral("Perwick's Application"));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cb_ok")), Qt::LeftButton);
        });
        frame.menu()->item(QStringLiteral("m_about"))->trigger();
        QCOMPARE(shown, QStringLiteral("Vantorin Version 9.9"));
        // Puts back the value set in initTestCase, since the tests that follow share the same
        // globals.
        m_globals.gs_version = QStringLiteral("Version 1.2");
    }

    void cancelledLogonEndsOnlyWithoutSheets()
    {
        ui::EndRecorder ended;
        w_frame frame;
        frame.show();
        // Arranges the cancelling of one dialog, so it is called again before each logon. It has
        // to come before ue_logon, which waits on its dialog.
        auto cancelLogon = [] {
            ui::whenModal([](QWidget* w) {
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cb_cancel")), Qt::LeftButton);
            });
        };
        cancelLogon();
        frame.ue_logon();
        QCOMPARE(ended.count(), 1);
        // A cancelled logon still hands back a record: the null flag is off and the user id is
        // empty. Code that reads the result must check the id, not only the flag.
        QVERIFY(!frame.istr_rtn_is_null);
        QVERIFY(frame.istr_rtn.s_uid.isEmpty());

        rt::openSheet(frame.mdi_1, QStringLiteral("probe_sheet"));
        // A user id is planted so that the empty value checked afterwards can only come from the
        // second cancelled logon.
        frame.istr_rtn.s_uid = QStringLiteral("someone");
        cancelLogon();
        frame.ue_logon();
        // The recorder counts over the whole test, so a count still at 1 means the second cancel
        // did not end the program while a sheet was open.
        QCOMPARE(ended.count(), 1);
        QVERIFY(frame.istr_rtn.s_uid.isEmpty());  // the empty record replaces the old one
        QCOMPARE(frame.mdi_1->subWindowList().size(), 1);
    }
};

// Supplies main() with an application object and runs the private slots in the order they are
// declared. The moc output is included after it because the Q_OBJECT classes are defined in this
// source file and not in a header.
QTEST_MAIN(TestFrame)
#include "test_frame.moc"
