/*
 * Shows the open connections' objects in a dock panel and turns the user's actions on them into
 * requests. The view sits on an ObjectFilter over an ObjectTree: indexes from the view belong to
 * the filter and are mapped to the source before the tree gets them. Expanding a node makes the
 * tree load it, and the tree's loaded signal opens the default schema in turn. Tables, names and
 * scripts leave by signals, while readDdl asks the connection's catalog cache and finishes in a
 * callback.
 */
#include "browser/object_browser.h"

#include "browser/object_tree.h"
#include "connect/connection_slots.h"
#include "platform/db/catalog.h"
#include "platform/db/catalog_cache.h"
#include "platform/db/connection.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/status_line.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace browser {

namespace {
bool isTableLike(const QModelIndex& index)
{
    const auto kind = NodeKind(index.data(KindRole).toInt());
    return kind == NodeKind::Table || kind == NodeKind::View;
}

bool hasDdl(const QModelIndex& index)
{
    const auto kind = NodeKind(index.data(KindRole).toInt());
    // An index node carries its own name in NameRole; with none there is nothing to ask the
    // database for.
    return isTableLike(index) || (kind == NodeKind::Index && !index.data(NameRole).toString().isEmpty());
}

db::DdlKind ddlKindOf(const QModelIndex& index)
{
    switch (NodeKind(index.data(KindRole).toInt())) {
    case NodeKind::View:
        return db::DdlKind::View;
    case NodeKind::Index:
        return db::DdlKind::Index;
    // Callers check hasDdl first; any other node would be taken for a table here.
    default:
        return db::DdlKind::Table;
    }
}

// Down from the filter box goes into the tree, so the keyboard never has to leave the panel.
class FilterKeys : public QObject {
public:
    // The box is the parent, so the filter goes when the box does and the caller need not keep it.
    FilterKeys(QLineEdit* box, QTreeView* tree)
        : QObject(box)
        , m_tree(tree)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
            m_tree->setFocus(Qt::ShortcutFocusReason);
            // A current node is kept, so going back to the box and down again does not lose the
            // place.
            if (!m_tree->currentIndex().isValid())
                m_tree->setCurrentIndex(m_tree->model()->index(0, 0));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView* m_tree;
};
}  // namespace

ObjectBrowser::ObjectBrowser(QWidget* parent)
    : QDockWidget(tr("Object Browser"), parent)
{
    // QMainWindow saves and restores a dock's place by this name, so changing it loses the user's
    // saved layout.
    setObjectName(QStringLiteral("object_browser"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    sle_filter = new QLineEdit(body);
    sle_filter->setObjectName(QStringLiteral("sle_filter"));
    sle_filter->setPlaceholderText(tr("Filter tables and views"));
    sle_filter->setAccessibleName(tr("Filter tables and views"));
    sle_filter->setClearButtonEnabled(true);
    tv_objects = new QTreeView(body);
    tv_objects->setObjectName(QStringLiteral("tv_objects"));
    tv_objects->setAccessibleName(tr("Database objects"));
    tv_objects->setHeaderHidden(true);
    tv_objects->setUniformRowHeights(true);
    tv_objects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_objects->setDragEnabled(true);
    tv_objects->setDragDropMode(QAbstractItemView::DragOnly);
    tv_objects->setExpandsOnDoubleClick(true);
    tv_objects->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(sle_filter);
    layout->addWidget(tv_objects);
    setWidget(body);
    new FilterKeys(sle_filter, tv_objects);

    // The tree takes in the open connections as it is made, before rowsInserted is connected
    // below; the visibilityChanged handler expands those when the panel shows.
    m_tree = new ObjectTree(this);
    m_filter = new ObjectFilter(this);
    m_filter->setSourceModel(m_tree);
    tv_objects->setModel(m_filter);

    connect(sle_filter, &QLineEdit::textChanged, m_filter, &ObjectFilter::setNameFilter);
    // load leaves nodes already read or being read alone, so opening a node again costs no query.
    connect(tv_objects, &QTreeView::expanded, this,
        [this](const QModelIndex& index) { m_tree->load(m_filter->mapToSource(index)); });
    connect(tv_objects, &QTreeView::activated, this, &ObjectBrowser::activate);
    connect(tv_objects, &QWidget::customContextMenuRequested, this, &ObjectBrowser::showMenu);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &ObjectBrowser::expandNewConnections);
    connect(m_tree, &ObjectTree::loaded, this, &ObjectBrowser::expandDefaultSchema);
    // Connections opened while the panel was hidden are expanded now. With none the last row is -1
    // and the loop does not run.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown)
            expandNewConnections({}, 0, m_filter->rowCount() - 1);
    });
}

void ObjectBrowser::expandNewConnections(const QModelIndex& parent, int first, int last)
{
    // A connection shows its schemas as soon as the panel does; a hidden panel reads nothing.
    if (parent.isValid() || !isVisible())
        return;
    for (int row = first; row <= last; ++row)
        tv_objects->expand(m_filter->index(row, 0));
}

void ObjectBrowser::expandDefaultSchema(const QModelIndex& source)
{
    // The schema unqualified names reach is where the user works: its tables show with the connection.
    if (NodeKind(source.data(KindRole).toInt()) != NodeKind::Connection)
        return;
    // After a failed read the one child is a note without DefaultSchemaRole, so nothing opens.
    for (int row = 0; row < m_tree->rowCount(source); ++row) {
        const QModelIndex schema = m_tree->index(row, 0, source);
        if (schema.data(DefaultSchemaRole).toBool()) {
            tv_objects->expand(m_filter->mapFromSource(schema));
            return;
        }
    }
}

str_sqlca ObjectBrowser::recordFor(const QModelIndex& index)
{
    str_sqlca record;
    record.s_sqlca = index.data(SlotRole).toString();
    // With the connection gone the record holds the slot name and nothing else.
    if (const db::Connection* slot = sqlca_slots::byName(record.s_sqlca)) {
        record.s_dbms = slot->dbms();
        // An empty server name (Oracle's default database) would read as no record at all.
        record.s_dsn = slot->serverName().isEmpty() ? sqlca_slots::dataSource(slot) : slot->serverName();
        record.s_uid = slot->logId();
    }
    return record;
}

void ObjectBrowser::activate(const QModelIndex& index)
{
    if (isTableLike(index))
        emit openTableRequested(recordFor(index), index.data(NameInStatementRole).toString());
}

QMenu* ObjectBrowser::menuFor(const QModelIndex& index)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("object_menu"));
    // The menu outlives no change of the tree: what its items act on is taken now.
    const QString name = index.data(NameInStatementRole).toString();
    if (isTableLike(index)) {
        const str_sqlca record = recordFor(index);
        QAction* open = menu->addAction(
            tr("&Open in Single Table View"), this, [this, record, name] { emit openTableRequested(record, name); });
        open->setObjectName(QStringLiteral("m_open_table"));
    }
    // Tables, views and columns carry a name for statements; the other nodes get no such item.
    if (!name.isEmpty()) {
        QAction* insert = menu->addAction(
            tr("&Insert Name into SQL Workspace"), this, [this, name] { emit insertTextRequested(name); });
        insert->setObjectName(QStringLiteral("m_insert_name"));
    }
    if (hasDdl(index)) {
        // The index is persistent because the tree may change while the menu is open: if the node
        // goes, it turns invalid and the action does nothing.
        const QPersistentModelIndex at(index);
        QAction* script = menu->addAction(tr("Open &DDL in SQL Script"), this, [this, at] {
            if (at.isValid())
                readDdl(at, DdlTo::Script);
        });
        script->setObjectName(QStringLiteral("m_ddl_script"));
        QAction* copy = menu->addAction(tr("&Copy DDL"), this, [this, at] {
            if (at.isValid())
                readDdl(at, DdlTo::Clipboard);
        });
        copy->setObjectName(QStringLiteral("m_ddl_copy"));
    }
    // reload belongs to the tree and needs the tree's own index, not the filter's. If the node is
    // removed before the click, the index is invalid and reload returns.
    const QPersistentModelIndex source(m_filter->mapToSource(index));
    if (hasChildrenToRead(NodeKind(index.data(KindRole).toInt()))) {
        QAction* refresh = menu->addAction(tr("&Refresh"), this, [this, source] { m_tree->reload(source); });
        refresh->setObjectName(QStringLiteral("m_refresh"));
    }
    return menu;
}

void ObjectBrowser::readDdl(const QModelIndex& index, DdlTo to)
{
    const str_sqlca record = recordFor(index);
    db::Connection* slot = sqlca_slots::byName(record.s_sqlca);
    if (!slot || !hasDdl(index))
        return;
    // An index node has no name for statements, so the messages show its own name.
    const QString shown = index.data(NameInStatementRole).toString().isEmpty()
        ? index.data(NameRole).toString()
        : index.data(NameInStatementRole).toString();
    rt::setStatusText(tr("Reading the DDL of %1...").arg(shown));
    // The answer comes after this returns, so the record and the name are captured as copies and
    // the node is not looked at again.
    db::CatalogCache::of(*slot).readDdl(this, ddlKindOf(index), index.data(SchemaRole).toString(),
        index.data(NameRole).toString(),
        [this, record, shown, to](const QString& refusal, const QStringList& statements) {
            rt::setStatusText({});
            if (!refusal.isEmpty()) {
                rt::MessageBoxOptions options;
                options.icon = rt::Icon::StopSign;
                rt::messageBox(tr("DDL"), tr("The database gave no DDL for %1:\n\n%2").arg(shown, refusal), options);
                return;
            }
            // Semicolons go between the statements and after the last one: A and B become A; then
            // a blank line, then B; and a line end.
            const QString script = statements.join(QStringLiteral(";\n\n")) + QStringLiteral(";\n");
            if (to == DdlTo::Clipboard) {
                QApplication::clipboard()->setText(script);
                rt::setStatusText(tr("The DDL of %1 is on the clipboard.").arg(shown));
            } else {
                emit scriptRequested(record, script);
            }
        });
}

void ObjectBrowser::showMenu(const QPoint& at)
{
    const QModelIndex pointed = tv_objects->indexAt(at);
    // Over empty space the menu is for the current node; with no current node either, there is no
    // menu.
    const QModelIndex index = pointed.isValid() ? pointed : tv_objects->currentIndex();
    if (!index.isValid())
        return;
    QMenu* menu = menuFor(index);
    // popup returns at once, so the menu cannot be deleted here; it deletes itself on closing. The
    // position is in the viewport's coordinates, hence the mapping through it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(tv_objects->viewport()->mapToGlobal(at));
}

}  // namespace browser
