#include "shell/w_frame.h"

#include "browser/object_browser.h"
#include "connect/connection_profile.h"
#include "connect/sheet_logon.h"
#include "connect/w_choose_connection.h"
#include "globals/globals.h"
#include "platform/db/program_settings.h"
#include "platform/grid/data_window.h"
#include "platform/grid/export/close_while_writing.h"
#include "platform/runtime/runtime.h"
#include "shell/m_main.h"
#include "shell/program_icon.h"
#include "shell/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <utility>

VT_REGISTER_WINDOW(w_frame);

namespace {
QPointer<w_frame> g_frame;
const QString kTabbedKey = QStringLiteral("window/tabbed");
}  // namespace

w_frame::w_frame(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("w_frame"));
    setWindowTitle(tr("Vantorin (Perwick)"));
    theme::applySaved();
    setWindowIcon(programIcon());
    QApplication::setWindowIcon(programIcon());
    g_frame = this;

    m_menu = new m_main(this);
    setMenuBar(m_menu);
    m_toolbar = addToolBar(tr("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_menu->populateToolbar(m_toolbar);

    mdi_1 = new QMdiArea(this);
    mdi_1->setObjectName(QStringLiteral("mdi_1"));
    mdi_1->setAccessibleName(tr("Sheets"));
    setCentralWidget(mdi_1);

    followTheme();
    rt::setSheetArea(mdi_1);
    statusBar()->setObjectName(QStringLiteral("status_line"));
    rt::setStatusBar(statusBar());
    connect(m_menu->fileMenu(), &QMenu::aboutToShow, this,
        [this] { refreshWindowList(m_menu->fileMenu(), m_fileListActions); });
    connect(m_menu->windowMenu(), &QMenu::aboutToShow, this,
        [this] { refreshWindowList(m_menu->windowMenu(), m_windowListActions); });
    addObjectBrowser();
    showTabbed(db::programSetting(kTabbedKey, false).toBool());

    setWindowState(Qt::WindowMaximized);
}

w_frame::~w_frame()
{
    if (g_frame == this)
        g_frame = nullptr;
}

w_frame* w_frame::instance() { return g_frame; }

QWidget* w_frame::activeSheet() const { return rt::activeSheet(mdi_1); }

void w_frame::setStatusText(const QString& text) { rt::setStatusText(text); }

void w_frame::open()
{
    m_start = rt::message().takeOrEmpty<str_start>();
    rt::message().clear();
    rt::raise(this, "ue_initialize");
}

void w_frame::ue_initialize()
{
    Globals& g = globals();
    g.sqlca1 = std::make_unique<db::Connection>();
    g.sqlca2 = std::make_unique<db::Connection>();
    g.sqlca3 = std::make_unique<db::Connection>();
    rt::raise(this, "ue_logon");
}

void w_frame::forward(const char* event)
{
    if (QWidget* sheet = activeSheet())
        rt::raise(sheet, event);
}

void w_frame::ue_print() { forward("ue_print"); }
void w_frame::ue_printpreview() { forward("ue_printpreview"); }

void w_frame::ue_settings()
{
    rt::message().clear();
    rt::openModal(QStringLiteral("w_settings"), {}, this);
    rt::message().clear();
    followTheme();
}
void w_frame::ue_save() { forward("ue_save"); }
void w_frame::ue_saveas() { forward("ue_saveas"); }
void w_frame::ue_insert() { forward("ue_insert"); }
void w_frame::ue_delete() { forward("ue_delete"); }

void w_frame::ue_tile()
{
    // QMdiArea's own tiling grows the top-level window until every sheet has its minimum size, which
    // takes a maximized frame off the screen; these tiles share the area as it is. A sheet whose
    // minimum is larger than its tile keeps its minimum and overlaps the next.
    if (mdi_1->viewMode() == QMdiArea::TabbedView)
        return;
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : mdi_1->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isHidden())
            subs << sub;
    if (subs.isEmpty())
        return;
    const int count = int(subs.size());
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;
    const QRect area = mdi_1->viewport()->rect();
    const int height = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        // The last row's tiles share its width when it holds fewer.
        const int inRow = row == rows - 1 ? count - row * columns : columns;
        const int width = area.width() / inRow;
        QMdiSubWindow* sub = subs[i];
        sub->showNormal();
        sub->setGeometry(QRect(area.left() + (i % columns) * width, area.top() + row * height, width, height));
    }
}

void w_frame::ue_cascade()
{
    if (mdi_1->viewMode() == QMdiArea::SubWindowView)
        mdi_1->cascadeSubWindows();
}

void w_frame::showTabbed(bool tabbed)
{
    mdi_1->setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (tabbed) {
        mdi_1->setDocumentMode(true);
        mdi_1->setTabsClosable(true);
        mdi_1->setTabsMovable(true);
    }
    m_menu->item(QStringLiteral("m_tabbed"))->setChecked(tabbed);
    m_menu->item(QStringLiteral("m_tile"))->setEnabled(!tabbed);
    m_menu->item(QStringLiteral("m_cascade"))->setEnabled(!tabbed);
}

void w_frame::followTheme()
{
    // The area behind the sheets is the theme's, not a fixed grey that glares in the dark one.
    mdi_1->setBackground(QApplication::palette().brush(QPalette::Mid));
}

void w_frame::ue_tabbed()
{
    const bool tabbed = m_menu->item(QStringLiteral("m_tabbed"))->isChecked();
    showTabbed(tabbed);
    db::setProgramSetting(kTabbedKey, tabbed);
    // Back from tabs the sheets come back as windows inside the area, never larger than it.
    if (!tabbed)
        for (QMdiSubWindow* sub : mdi_1->subWindowList())
            if (!sub->isMaximized())
                sub->resize(sub->size().boundedTo(mdi_1->viewport()->size()));
}

std::optional<str_sqlca> w_frame::chooseConnection(bool& asked)
{
    asked = w_choose_connection::openSlots().size() > 1;
    if (!asked)
        return std::nullopt;
    QString first;
    if (QWidget* sheet = activeSheet())
        if (const SheetLogon* logon = SheetLogon::of(sheet))
            first = logon->slotName();
    return w_choose_connection::choose(this, first);
}
void w_frame::ue_next() { mdi_1->activateNextSubWindow(); }
void w_frame::ue_previous() { mdi_1->activatePreviousSubWindow(); }
void w_frame::ue_close_sheet() { mdi_1->closeActiveSubWindow(); }
// Each sheet asks about its own unsaved rows; one kept open stops nothing after it.
void w_frame::ue_close_all() { mdi_1->closeAllSubWindows(); }

void w_frame::addObjectBrowser()
{
    m_browser = new browser::ObjectBrowser(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_browser);
    // Wide enough for a column's name and type side by side.
    resizeDocks({ m_browser }, { 300 }, Qt::Horizontal);
    const QString shownKey = QStringLiteral("browser/shown");
    // Shown on the first run, where a new user looks for the tables; then as the user left it.
    m_browser->setVisible(db::programSetting(shownKey, true).toBool());
    QAction* toggle = m_browser->toggleViewAction();
    toggle->setObjectName(QStringLiteral("m_objectbrowser"));
    toggle->setText(tr("&Object Browser"));
    toggle->setShortcut(QKeySequence(Qt::Key_F8));
    QMenu* window = m_menu->windowMenu();
    window->insertAction(window->actions().value(0), toggle);
    window->insertSeparator(window->actions().value(1))->setObjectName(QStringLiteral("m_window-browser"));
    connect(toggle, &QAction::triggered, this, [this, shownKey](bool shown) {
        db::setProgramSetting(shownKey, shown);
        // F8 goes to the panel, as a key that shows a panel does.
        if (shown)
            m_browser->filterBox()->setFocus(Qt::ShortcutFocusReason);
    });
    connect(m_browser, &browser::ObjectBrowser::openTableRequested, this, &w_frame::openTable);
    connect(m_browser, &browser::ObjectBrowser::insertTextRequested, this, &w_frame::insertIntoWorkspace);
    connect(m_browser, &browser::ObjectBrowser::scriptRequested, this, [this](str_sqlca record, const QString& script) {
        record.s_sql = script;
        openSheet(QStringLiteral("w_script"), QVariant::fromValue(record), false, false);
    });
}

void w_frame::openTable(const str_sqlca& record, const QString& nameInStatement)
{
    // As the menu's Single Table View does.
    setInsertDeleteEnabled(true);
    QWidget* sheet = openSheet(QStringLiteral("w_oracle"), QVariant::fromValue(record), false, false);
    if (sheet)
        QMetaObject::invokeMethod(sheet, "showTable", Q_ARG(QString, nameInStatement));
}

void w_frame::insertIntoWorkspace(const QString& text)
{
    QWidget* sheet = activeSheet();
    if (!sheet || sheet->metaObject()->indexOfMethod("insertText(QString)") < 0) {
        rt::setStatusText(tr("Open a SQL Workspace to put the name into it."));
        return;
    }
    QMetaObject::invokeMethod(sheet, "insertText", Q_ARG(QString, text));
    sheet->activateWindow();
}

namespace {
// Undo and Redo belong to the text being typed when the focus is in an editor outside a grid: a
// statement editor's Ctrl+Y (which the editor itself takes only as Ctrl+Shift+Z) must not undo
// rows in the grid beside it. Returns whether an editor took it.
bool editorTakes(QWidget* sheet, bool undo)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !sheet || !sheet->isAncestorOf(focus))
        return false;
    for (QWidget* w = focus; w && w != sheet; w = w->parentWidget())
        if (qobject_cast<grid::DataWindow*>(w))
            return false;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        undo ? plain->undo() : plain->redo();
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        undo ? line->undo() : line->redo();
        return true;
    }
    return false;
}
}  // namespace

void w_frame::ue_undo()
{
    if (editorTakes(activeSheet(), true))
        return;
    if (grid::DataWindow* dw = grid::DataWindow::activeIn(activeSheet()))
        (void)dw->undo();
}

void w_frame::ue_redo()
{
    if (editorTakes(activeSheet(), false))
        return;
    if (grid::DataWindow* dw = grid::DataWindow::activeIn(activeSheet()))
        (void)dw->redo();
}

void w_frame::ue_copy()
{
    if (grid::DataWindow* dw = grid::DataWindow::activeIn(activeSheet()))
        dw->copySelection();
}

void w_frame::ue_selectall()
{
    grid::DataWindow* dw = grid::DataWindow::activeIn(activeSheet());
    // A grid whose highlights its window keeps (the monitor's master) is left alone.
    if (dw && dw->mouseSelection())
        dw->selectRow(0, true);
}

QWidget* w_frame::openSheet(const QString& className, const QVariant& parm, bool layered, bool single)
{
    return rt::openSheet(mdi_1, className, parm, layered ? rt::Arrangement::Layered : rt::Arrangement::DesignedSize,
        single ? rt::Instances::Single : rt::Instances::NewEachTime);
}

static QVariant recordParm(const str_sqlca& record, bool isNull)
{
    return isNull ? QVariant() : QVariant::fromValue(record);
}

void w_frame::ue_open()
{
    bool asked = false;
    const std::optional<str_sqlca> chosen = chooseConnection(asked);
    if (asked && !chosen)
        return;
    openSheet(QStringLiteral("w_oracle"), asked ? QVariant::fromValue(*chosen) : recordParm(istr_rtn, istr_rtn_is_null),
        false, false);
}

void w_frame::setInsertDeleteEnabled(bool enabled)
{
    m_menu->setItemEnabled(QStringLiteral("m_insert"), enabled);
    m_menu->setItemEnabled(QStringLiteral("m_delete"), enabled);
}

void w_frame::ue_open_mul()
{
    setInsertDeleteEnabled(false);
    openSheet(QStringLiteral("w_tbl_sel"), recordParm(istr_rtn, istr_rtn_is_null), true, true);
}

void w_frame::ue_open_single()
{
    setInsertDeleteEnabled(true);
    rt::raise(this, "ue_open");
}

// The active sheet's own command opens the window on its connection (a workspace holding a table
// view's statement); another connection chosen opens it plainly.
void w_frame::openOnConnection(const QString& className, const char* sheetEvent, bool sheetDecides)
{
    QWidget* sheet = activeSheet();
    const QByteArray signature = QByteArray(sheetEvent) + "()";
    const bool sheetAnswers = sheet && sheet->metaObject()->indexOfMethod(signature.constData()) >= 0;
    bool asked = false;
    const std::optional<str_sqlca> chosen = chooseConnection(asked);
    if (!asked) {
        // A sheet that decides is raised the event whether it answers it or not.
        if (sheet && (sheetDecides || sheetAnswers))
            rt::raise(sheet, sheetEvent);
        else
            openSheet(className, {}, false, false);
        return;
    }
    if (!chosen)
        return;
    const SheetLogon* logon = sheet ? SheetLogon::of(sheet) : nullptr;
    if (sheetAnswers && logon && logon->slotName() == chosen->s_sqlca)
        rt::raise(sheet, sheetEvent);
    else
        openSheet(className, QVariant::fromValue(*chosen), false, false);
}

void w_frame::ue_sqlpad() { openOnConnection(QStringLiteral("w_sqlpad"), "ue_sqlpad", true); }

void w_frame::ue_script() { openOnConnection(QStringLiteral("w_script"), "ue_script", false); }

void w_frame::ue_dba()
{
    bool asked = false;
    const std::optional<str_sqlca> chosen = chooseConnection(asked);
    if (asked && !chosen)
        return;
    openSheet(QStringLiteral("w_dba"), asked ? QVariant::fromValue(*chosen) : QVariant(), false, true);
}

void w_frame::ue_logon()
{
    rt::message().clear();
    // The command line's server name and file belong to the first logon: a later New Connection
    // starts empty.
    const QString server = std::exchange(m_start.s_server, {});
    const QString file = std::exchange(m_start.s_file, {});
    if (!rt::openModal(QStringLiteral("w_logon"), server.isEmpty() ? QVariant() : QVariant(server), this))
        rt::message().clear();  // no logon dialog in this build: counts as a cancelled logon
    const rt::Message& returned = rt::message();
    istr_rtn_is_null = !returned.holds<str_sqlca>();
    istr_rtn = istr_rtn_is_null ? str_sqlca {} : returned.take<str_sqlca>();
    rt::message().clear();

    if (istr_rtn_is_null || istr_rtn.s_uid.isEmpty()) {
        if (!activeSheet())
            rt::endProgram();
        return;
    }
    QWidget* sheet = openSheet(QStringLiteral("w_sqlpad"), QVariant::fromValue(istr_rtn), false, false);
    if (sheet && !file.isEmpty())
        QMetaObject::invokeMethod(sheet, "openStatement", Q_ARG(QString, file));
}

void w_frame::closeOnceEndingSheetsGo()
{
    // Sheets still ending what the user answered on the way out (a commit) close by themselves; once
    // the last has gone, the program ends as Exit asked. A sheet the user kept keeps the program.
    const QList<QMdiSubWindow*> left = mdi_1->subWindowList();
    const bool allEnding = std::all_of(left.begin(), left.end(),
        [](const QMdiSubWindow* sub) { return sub->widget() && rt::isClosingLater(sub->widget()); });
    if (!allEnding)
        return;
    for (QMdiSubWindow* sub : left) {
        connect(sub, &QObject::destroyed, this, [this] {
            // Checked once the area has let the sheet go.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (mdi_1->subWindowList().isEmpty())
                        close();
                },
                Qt::QueuedConnection);
        });
    }
}

void w_frame::closeEvent(QCloseEvent* event)
{
    if (!grid::allowClosingWhileWriting(this, [self = QPointer<w_frame>(this)] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
    }
    mdi_1->closeAllSubWindows();
    // A sheet whose unsaved edits the user chose to keep is still open: the program goes on.
    if (!rt::isEnding() && !mdi_1->subWindowList().isEmpty()) {
        closeOnceEndingSheetsGo();
        event->ignore();
        return;
    }
    event->accept();
    rt::endProgram();
}

void w_frame::refreshWindowList(QMenu* menu, QList<QAction*>& listed)
{
    // The list of open sheets stands at the foot of the File and Window menus, as numbered entries.
    for (QAction* action : std::as_const(listed)) {
        menu->removeAction(action);
        action->deleteLater();
    }
    listed.clear();
    const auto sheets = mdi_1->subWindowList(QMdiArea::CreationOrder);
    if (sheets.isEmpty())
        return;
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QStringLiteral("window_list_separator"));
    listed.append(separator);
    int number = 1;
    for (QMdiSubWindow* sub : sheets) {
        QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
        action->setObjectName(QStringLiteral("window_list_item"));
        action->setCheckable(true);
        action->setChecked(sub == mdi_1->activeSubWindow());
        connection_profile::showOn(action, sub->widget());
        connect(action, &QAction::triggered, mdi_1, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                mdi_1->setActiveSubWindow(sub);
        });
        listed.append(action);
    }
}
