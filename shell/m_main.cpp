#include "shell/m_main.h"

#include "platform/runtime/events.h"
#include "platform/runtime/sheets.h"
#include "shell/stock_icons.h"

m_main::m_main(QWidget* owner)
    : QMenuBar(owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("m_main"));

    m_file = addMenu(tr("&File"));
    m_file->setObjectName(QStringLiteral("m_file"));
    m_file->menuAction()->setObjectName(QStringLiteral("m_file"));

    QMenu* open = m_file->addMenu(tr("&Open..."));
    open->setObjectName(QStringLiteral("m_open"));
    open->menuAction()->setObjectName(QStringLiteral("m_open"));
    addItem(open, "m_dbaworkspace", tr("DBA Workspace"), "Preview!", tr("DBA Workspace"), "ue_dba");
    addItem(open, "m_administrator", tr("SQL Workspace"), "Custom082!", tr("SQL Workspace"), "ue_sqlpad");
    addItem(open, "m_script", tr("SQL Script"), "Script!", tr("SQL Script"), "ue_script")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    addItem(open, "m_singlegrovena", tr("Single Table View"), "Custom050!", tr("Single Table View"), "ue_open_single");
    addItem(open, "m_multi-grovena", tr("Multi-Table View"), "Sort!", tr("Multi_Table View"), "ue_open_mul");
    addItem(open, "m_newdbparm", tr("New Connection"), "Database!", tr("New Connection"), "ue_logon");
    addSeparator(m_file, "m_-");
    // The keys every desktop program uses for its document commands, shown beside the items.
    addItem(m_file, "m_save", tr("&Save"), "Save!", tr("Save"), "ue_save")->setShortcut(QKeySequence::Save);
    addItem(m_file, "m_saveas", tr("Save&As"), "SaveAs!", tr("Save As"), "ue_saveas")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    addSeparator(m_file, "m_-1");
    addItem(m_file, "m_print", tr("Print"), "Print!", tr("Print"), "ue_print")->setShortcut(QKeySequence::Print);
    // Beside Print, which prints at once: the same job shown first, where a printer or a PDF is chosen.
    addCommand(m_file, "m_printpreview", tr("Print Pre&view..."), "ue_printpreview", {});
    addSeparator(m_file, "m_-3");
    addCommand(m_file, "m_settings", tr("Se&ttings..."), "ue_settings", {});
    addSeparator(m_file, "m_-2");
    m_exitItem = addItem(m_file, "m_exit", tr("E&xit"), "Exit!", tr("Exit"), nullptr);
    connect(m_exitItem, &QAction::triggered, owner, &QWidget::close);

    QMenu* edit = addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("m_edit"));
    edit->menuAction()->setObjectName(QStringLiteral("m_edit"));
    addItem(edit, "m_insert", tr("Insert"), "Insert5!", tr("Insert"), "ue_insert")->setVisible(false);
    addItem(edit, "m_delete", tr("Delete"), "Clear!", tr("Delete"), "ue_delete")->setVisible(false);
    addCommand(edit, "m_undo", tr("&Undo"), "ue_undo", { QKeySequence::Undo });
    addCommand(edit, "m_redo", tr("&Redo"), "ue_redo", { QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo });
    addCommand(edit, "m_copy", tr("&Copy"), "ue_copy", { QKeySequence::Copy });
    addCommand(edit, "m_selectall", tr("Select &All"), "ue_selectall", { QKeySequence::SelectAll });

    m_window = addMenu(tr("&Window"));
    m_window->setObjectName(QStringLiteral("m_window"));
    m_window->menuAction()->setObjectName(QStringLiteral("m_window"));
    addCommand(m_window, "m_tile", tr("&Tile"), "ue_tile", {});
    addCommand(m_window, "m_cascade", tr("&Cascade"), "ue_cascade", {});
    // The sheets as tabs, as a browser shows its pages; the frame remembers the choice.
    QAction* tabbed = addCommand(m_window, "m_tabbed", tr("Ta&bbed"), "ue_tabbed", {});
    tabbed->setCheckable(true);
    addSeparator(m_window, "m_window-");
    // Qt's MDI area moves between sheets with Ctrl+Tab itself; these are the keys of the menu.
    addCommand(m_window, "m_next", tr("&Next"), "ue_next", { QKeySequence(Qt::CTRL | Qt::Key_F6) });
    addCommand(
        m_window, "m_previous", tr("&Previous"), "ue_previous", { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6) });
    addSeparator(m_window, "m_window-1");
    addCommand(m_window, "m_close", tr("C&lose"), "ue_close_sheet", { QKeySequence(Qt::CTRL | Qt::Key_F4) });
    addCommand(m_window, "m_closeall", tr("Close &All"), "ue_close_all", {});

    QMenu* help = addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("m_help"));
    help->menuAction()->setObjectName(QStringLiteral("m_help"));
    QAction* about = addItem(help, "m_about", tr("About"), "Help!", tr("About"), nullptr);
    connect(about, &QAction::triggered, this, [] { rt::openModal(QStringLiteral("w_splash")); });
}

QAction* m_main::addItem(QMenu* menu, const char* name, const QString& text, const char* picture,
    const QString& toolbarText, const char* event)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setIcon(stockIcon(QString::fromLatin1(picture)));
    action->setIconVisibleInMenu(false);
    action->setToolTip(toolbarText);
    action->setIconText(toolbarText);
    if (event) {
        connect(action, &QAction::triggered, this, [this, event] { rt::raise(m_owner, event); });
    }
    if (qstrcmp(name, "m_exit") != 0)
        m_toolbarItems.append(action);
    return action;
}

QAction* m_main::addCommand(
    QMenu* menu, const char* name, const QString& text, const char* event, const QList<QKeySequence>& keys)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, [this, event] { rt::raise(m_owner, event); });
    return action;
}

void m_main::addSeparator(QMenu* menu, const char* name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

QAction* m_main::item(const QString& name) const { return findChild<QAction*>(name); }

void m_main::setItemEnabled(const QString& name, bool enabled)
{
    QAction* action = item(name);
    action->setProperty("itemEnabled", enabled);
    action->setEnabled(enabled);
}

bool m_main::isItemEnabled(const QString& name) const
{
    const QVariant setting = item(name)->property("itemEnabled");
    return setting.isValid() ? setting.toBool() : true;
}

void m_main::populateToolbar(QToolBar* toolbar) const
{
    for (QAction* action : m_toolbarItems)
        toolbar->addAction(action);
    toolbar->addAction(m_exitItem);
}
