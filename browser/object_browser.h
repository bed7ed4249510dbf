#pragma once
// The object browser: a panel of the frame listing each open connection's schemas, tables and
// views, and a table's columns, indexes and foreign keys. Enter or a double click on a table asks
// for it in a Single Table View; dragging a name, or the context menu, puts it into the active
// SQL Workspace. What opens a sheet or reaches one is the frame's: the panel only asks.
#include "connect/str_sqlca.h"

#include <QDockWidget>

class QLineEdit;
class QMenu;
class QTreeView;

namespace browser {

class ObjectFilter;
class ObjectTree;

class ObjectBrowser : public QDockWidget {
    Q_OBJECT
public:
    explicit ObjectBrowser(QWidget* parent = nullptr);

    ObjectTree* tree() const { return m_tree; }
    ObjectFilter* filter() const { return m_filter; }
    QTreeView* view() const { return tv_objects; }
    QLineEdit* filterBox() const { return sle_filter; }

    // The record a sheet on the node's connection opens with (never its password).
    static str_sqlca recordFor(const QModelIndex& index);
    // The node's context menu (Open in Single Table View, Insert Name into SQL Workspace, Refresh,
    // as they apply), owned by the panel.
    QMenu* menuFor(const QModelIndex& index);

signals:
    // A table or view to show in a Single Table View: its connection's record, and its name as a
    // statement writes it.
    void openTableRequested(const str_sqlca& record, const QString& nameInStatement);
    // A name to put into the active SQL Workspace.
    void insertTextRequested(const QString& text);
    // An object's DDL to open in a new SQL Script on the node's connection.
    void scriptRequested(const str_sqlca& record, const QString& script);

public:
    // Reads the DDL of the node's table, view or index on its connection's worker, then opens it in
    // a SQL Script or puts it on the clipboard; what the database refuses is said in a box, and
    // nothing else happens.
    enum class DdlTo { Script, Clipboard };
    void readDdl(const QModelIndex& index, DdlTo to);

private:
    void activate(const QModelIndex& index);
    void showMenu(const QPoint& at);
    void expandNewConnections(const QModelIndex& parent, int first, int last);
    void expandDefaultSchema(const QModelIndex& source);

    ObjectTree* m_tree = nullptr;
    ObjectFilter* m_filter = nullptr;
    QLineEdit* sle_filter = nullptr;
    QTreeView* tv_objects = nullptr;
};

}  // namespace browser
