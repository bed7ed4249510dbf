#pragma once
// The frame's menu bar and, through the pictures of its items, the frame's toolbar. Command items
// raise the user event of their name on the owning window; Exit and About act directly.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

class m_main : public QMenuBar {
    Q_OBJECT
public:
    // owner: the window whose events the items raise and which Exit closes.
    explicit m_main(QWidget* owner);

    QAction* item(const QString& name) const;  // by object name, e.g. "m_insert"
    // An item's enabled setting. Kept apart from QAction's own state, which also turns off
    // whenever the item is hidden (as m_insert and m_delete always are).
    void setItemEnabled(const QString& name, bool enabled);
    bool isItemEnabled(const QString& name) const;
    QMenu* fileMenu() const { return m_file; }
    QMenu* windowMenu() const { return m_window; }
    // Fills a toolbar with the items that have pictures: menu order, Exit last.
    void populateToolbar(QToolBar* toolbar) const;

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& text, const char* picture,
        const QString& toolbarText, const char* event);
    // An item without a picture, kept off the toolbar.
    QAction* addCommand(
        QMenu* menu, const char* name, const QString& text, const char* event, const QList<QKeySequence>& keys);
    void addSeparator(QMenu* menu, const char* name);

    QWidget* m_owner;
    QMenu* m_file = nullptr;
    QMenu* m_window = nullptr;
    QList<QAction*> m_toolbarItems;
    QAction* m_exitItem = nullptr;
};
