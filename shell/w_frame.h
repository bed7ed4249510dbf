#pragma once
// The program's main window: an MDI frame that runs the start-up chain, opens sheets for the
// menu's commands and forwards the document commands to the active sheet by name.
#include "connect/str_sqlca.h"
#include "shell/str_start.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <optional>

class m_main;
class QToolBar;

namespace browser {
class ObjectBrowser;
}

class w_frame : public QMainWindow {
    Q_OBJECT
public:
    explicit w_frame(QWidget* parent = nullptr);
    ~w_frame() override;

    // The one frame of the program (null before it opens and after it closes).
    static w_frame* instance();

    QMdiArea* mdi_1 = nullptr;
    m_main* menu() const { return m_menu; }
    QToolBar* toolbar() const { return m_toolbar; }
    browser::ObjectBrowser* objectBrowser() const { return m_browser; }
    QWidget* activeSheet() const;
    void setStatusText(const QString& text);

    str_sqlca istr_rtn;
    bool istr_rtn_is_null = true;

    // Open handling: raised by whoever opens the frame, once it is shown; reads a str_start from
    // the message, if any.
    Q_INVOKABLE void open();

    Q_INVOKABLE void ue_initialize();
    Q_INVOKABLE void ue_print();
    Q_INVOKABLE void ue_save();
    Q_INVOKABLE void ue_saveas();
    Q_INVOKABLE void ue_insert();
    Q_INVOKABLE void ue_delete();
    Q_INVOKABLE void ue_open();
    Q_INVOKABLE void ue_open_mul();
    Q_INVOKABLE void ue_open_single();
    Q_INVOKABLE void ue_sqlpad();
    // File > Open > SQL Script: on the active sheet's connection when it offers one, else as a
    // workspace opens with no window active.
    Q_INVOKABLE void ue_script();
    Q_INVOKABLE void ue_dba();
    Q_INVOKABLE void ue_logon();
    // The Edit menu's Copy and Select All, on the active sheet's grid.
    // The active sheet's grid undoes or redoes its last change not yet saved.
    Q_INVOKABLE void ue_undo();
    Q_INVOKABLE void ue_redo();
    Q_INVOKABLE void ue_copy();
    Q_INVOKABLE void ue_selectall();
    // The Window menu.
    Q_INVOKABLE void ue_tile();
    Q_INVOKABLE void ue_cascade();
    Q_INVOKABLE void ue_next();
    Q_INVOKABLE void ue_previous();
    Q_INVOKABLE void ue_close_sheet();
    Q_INVOKABLE void ue_close_all();
    // Window > Tabbed: the sheets as tabs or as windows, as the item's check says; remembered.
    Q_INVOKABLE void ue_tabbed();
    // File > Print Preview...: the active sheet's printout, shown before it goes to a printer or PDF.
    Q_INVOKABLE void ue_printpreview();
    // File > Settings...: the program's settings, the theme among them.
    Q_INVOKABLE void ue_settings();

protected:
    void closeEvent(QCloseEvent* event) override;
    // After a close the sheets held up: the frame closes again once those still ending what the
    // user answered have gone.
    void closeOnceEndingSheetsGo();

private:
    void forward(const char* event);
    void setInsertDeleteEnabled(bool enabled);
    QWidget* openSheet(const QString& className, const QVariant& parm, bool layered, bool single);
    void refreshWindowList(QMenu* menu, QList<QAction*>& listed);
    void addObjectBrowser();
    void showTabbed(bool tabbed);
    void followTheme();
    // The record a window opened from File > Open works with: with several connections open the
    // user chooses one, the active sheet's first; nullopt when the user gave up. With fewer, the
    // caller does as before, which is why asked says whether there was a choice.
    std::optional<str_sqlca> chooseConnection(bool& asked);
    void openOnConnection(const QString& className, const char* sheetEvent, bool sheetDecides);
    // The object browser's requests: a table in a new Single Table View, a name into the active
    // SQL Workspace.
    void openTable(const str_sqlca& record, const QString& nameInStatement);
    void insertIntoWorkspace(const QString& text);

    m_main* m_menu = nullptr;
    QToolBar* m_toolbar = nullptr;
    browser::ObjectBrowser* m_browser = nullptr;
    QList<QAction*> m_fileListActions;
    QList<QAction*> m_windowListActions;
    str_start m_start;  // for the first logon only
};
