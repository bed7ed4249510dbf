/*
 * Keeps a tree of the open connections and reads a node's children from the catalog when they are
 * first wanted. A node holds what its query needs in its roles. load and reload go to
 * readChildren, which gives a table or view its folders, puts a node aside while its connection is
 * in use, or sends the query; the callback then shares the rows with the catalog cache and has
 * fill build the children. StateRole tells where a node stands and keeps a second read from
 * starting. ObjectFilter narrows the tree by table and view name.
 */
#include "browser/object_tree.h"

#include "connect/connection_profile.h"
#include "connect/connection_slots.h"
#include "platform/db/catalog.h"
#include "platform/db/catalog_cache.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <array>
#include <utility>

namespace browser {

// Kinds answered false are leaves: they get no expand arrow, no load and no Refresh.
bool hasChildrenToRead(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Connection:
    case NodeKind::Schema:
    case NodeKind::AllOwners:
    case NodeKind::Table:
    case NodeKind::View:
    case NodeKind::Columns:
    case NodeKind::Indexes:
    case NodeKind::ForeignKeys:
        return true;
    default:
        return false;
    }
}

namespace {
constexpr auto kRetryInterval = std::chrono::milliseconds(250);

NodeKind kindOf(const QStandardItem* node) { return NodeKind(node->data(KindRole).toInt()); }

QIcon makeIcon(NodeKind kind)
{
    QStyle* style = QApplication::style();
    switch (kind) {
    case NodeKind::Connection:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case NodeKind::Schema:
    case NodeKind::AllOwners:
    case NodeKind::Columns:
    case NodeKind::Indexes:
    case NodeKind::ForeignKeys:
        return style->standardIcon(QStyle::SP_DirIcon);
    case NodeKind::Table:
        return style->standardIcon(QStyle::SP_FileIcon);
    case NodeKind::View:
        return style->standardIcon(QStyle::SP_FileLinkIcon);
    default:
        return {};
    }
}

// Looked up once a kind: a schema of ten thousand tables shares one icon.
const QIcon& iconOf(NodeKind kind)
{
    // The array is sized by Note, so Note has to stay the last kind: one added after it would
    // index past the end. The icons are made at the first call, which needs the application and
    // its style to exist.
    static const std::array<QIcon, size_t(NodeKind::Note) + 1> icons = [] {
        std::array<QIcon, size_t(NodeKind::Note) + 1> made;
        for (size_t k = 0; k < made.size(); ++k)
            made[k] = makeIcon(NodeKind(k));
        return made;
    }();
    return icons[size_t(kind)];
}

QString placeholderText() { return QObject::tr("Loading..."); }

QStandardItem* makeNode(NodeKind kind, const QString& text, const QStandardItem* parent)
{
    auto* node = new QStandardItem(iconOf(kind), text);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    node->setData(int(kind), KindRole);
    if (parent) {
        // The parent's roles are copied now, so they have to be set on it first; a later change
        // does not reach the children.
        for (int role : { int(SlotRole), int(SchemaRole), int(DefaultSchemaRole) })
            node->setData(parent->data(role), role);
        // The folders under a table or view take its name, which their queries need; the nodes
        // inside the folders do not inherit it.
        if (kindOf(parent) == NodeKind::Table || kindOf(parent) == NodeKind::View)
            node->setData(parent->data(NameRole), NameRole);
    }
    return node;
}

// Where a node's name goes into a statement: drag enabled, the text it carries.
void setNameInStatement(QStandardItem* node, const QString& text)
{
    node->setData(text, NameInStatementRole);
    node->setFlags(node->flags() | Qt::ItemIsDragEnabled);
}

QString connectionText(const QString& slotName, const db::Connection& slot)
{
    return QStringLiteral("%1 @ %2 (%3)").arg(slot.logId(), sqlca_slots::dataSource(&slot), slotName);
}

// A connection of a profile with an environment: the node in its colour, and the name said.
void showEnvironment(QStandardItem* node, const std::optional<profiles::Profile>& profile)
{
    // No profile or an empty band text leaves the node as it was. Past this return the profile is
    // present, since the text came from it.
    const QString environment = profile ? profile->bandText() : QString();
    if (environment.isEmpty())
        return;
    node->setIcon(connection_profile::swatch(profile));
    node->setText(QObject::tr("%1 \u2014 %2").arg(node->text(), environment));
    node->setToolTip(QObject::tr("%1: %2").arg(environment, profile->name));
}

QString columnText(const QStringList& row)
{
    // The row is name, type, nullable, key place: id, integer, N, 1 reads as id, then integer, not
    // null, primary key 1. A null place means outside the key.
    QStringList parts { row.value(1) };
    if (row.value(2) == QLatin1String("N"))
        parts << QObject::tr("not null");
    if (!row.value(3).isNull())
        parts << QObject::tr("primary key %1").arg(row.value(3));
    return QStringLiteral("%1  %2").arg(row.value(0), parts.join(QStringLiteral(", ")));
}

QString indexText(const QStringList& row)
{
    const QString columns = row.value(2);
    return row.value(1) == QLatin1String("Y") ? QObject::tr("%1  unique (%2)").arg(row.value(0), columns)
                                              : QObject::tr("%1  (%2)").arg(row.value(0), columns);
}

QString foreignKeyText(const QStringList& row)
{
    QString text = QStringLiteral("%1 \u2192 %2").arg(row.value(1), row.value(2));
    if (!row.value(3).isNull())
        text += QStringLiteral(" (%1)").arg(row.value(3));
    return row.value(0).isNull() ? text : QStringLiteral("%1  %2").arg(row.value(0), text);
}

QString emptyText(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Schema:
        return QObject::tr("No tables or views.");
    case NodeKind::Columns:
        return QObject::tr("No columns.");
    case NodeKind::Indexes:
        return QObject::tr("No indexes.");
    case NodeKind::ForeignKeys:
        return QObject::tr("No foreign keys.");
    default:
        return QObject::tr("No schemas.");
    }
}

QString queryFor(const QStandardItem* node, const db::Catalog& catalog)
{
    const QString schema = node->data(SchemaRole).toString();
    const QString table = node->data(NameRole).toString();
    switch (kindOf(node)) {
    case NodeKind::Connection:
        return catalog.schemas();
    case NodeKind::AllOwners:
        return catalog.allOwners();
    case NodeKind::Schema:
        return catalog.objects(schema);
    case NodeKind::Columns:
        return catalog.columns(schema, table);
    case NodeKind::Indexes:
        return catalog.indexes(schema, table);
    case NodeKind::ForeignKeys:
        return catalog.foreignKeys(schema, table);
    default:
        return {};
    }
}
}  // namespace

ObjectTree::ObjectTree(QObject* parent)
    : QStandardItemModel(parent)
{
    m_retry.setInterval(kRetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &ObjectTree::retryWaiting);
    connect(&sqlca_slots::notifier(), &sqlca_slots::Notifier::changed, this, &ObjectTree::followConnections);
    followConnections();
}

QStandardItem* ObjectTree::connectionNode(const QString& slotName) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row)->data(SlotRole).toString() == slotName)
            return item(row);
    }
    return nullptr;
}

void ObjectTree::followConnections()
{
    // Counts the open connections passed so far, so a new node goes in at its place in the order
    // of names().
    int position = 0;
    for (const QString& name : sqlca_slots::names()) {
        const db::Connection* slot = sqlca_slots::byName(name);
        const bool open = slot && slot->isConnected();
        QStandardItem* existing = connectionNode(name);
        // A slot logged on again has another serial. Its old node goes with everything under it,
        // and a fresh unread one takes its place.
        if (existing && (!open || existing->data(SerialRole).toULongLong() != slot->logonSerial())) {
            removeRow(existing->row());
            existing = nullptr;
        }
        if (!open)
            continue;
        if (!existing) {
            QStandardItem* node = makeNode(NodeKind::Connection, connectionText(name, *slot), nullptr);
            // The roles are set before the node goes in: inserting it can make the panel expand it
            // at once, and the read that follows looks for its slot and serial.
            node->setData(name, SlotRole);
            node->setData(slot->logonSerial(), SerialRole);
            showEnvironment(node, connection_profile::of(slot));
            insertRow(position, node);
        }
        ++position;
    }
}

// A node never given a state reads as 0, and new nodes load only if that is NotRead.
ObjectTree::State ObjectTree::stateOf(const QStandardItem* node) { return State(node->data(StateRole).toInt()); }

bool ObjectTree::hasChildren(const QModelIndex& parent) const
{
    // A node not yet read claims children, so the view draws its arrow before anything is known of
    // them.
    return canFetchMore(parent) || QStandardItemModel::hasChildren(parent);
}

bool ObjectTree::canFetchMore(const QModelIndex& parent) const
{
    const QStandardItem* node = itemFromIndex(parent);
    // The row count matters after a failed read, which leaves a note and the state NotRead: the
    // view does not fetch again by itself, while load, called when the user expands the node
    // again, does.
    return node && hasChildrenToRead(kindOf(node)) && stateOf(node) == State::NotRead && node->rowCount() == 0;
}

void ObjectTree::fetchMore(const QModelIndex& parent) { load(parent); }

bool ObjectTree::isLoaded(const QModelIndex& index) const
{
    const QStandardItem* node = itemFromIndex(index);
    return node && stateOf(node) == State::Read;
}

void ObjectTree::load(const QModelIndex& index)
{
    QStandardItem* node = itemFromIndex(index);
    if (node && hasChildrenToRead(kindOf(node)) && stateOf(node) == State::NotRead)
        readChildren(node);
}

void ObjectTree::reload(const QModelIndex& index)
{
    QStandardItem* node = itemFromIndex(index);
    // While a read is out its answer will refill the node, so a second one is not sent. A waiting
    // node may go on and try at once.
    if (!node || !hasChildrenToRead(kindOf(node)) || stateOf(node) == State::Reading)
        return;
    // NotRead also makes readChildren write its waiting note if the connection is busy, since it
    // does not rewrite one for a node already Waiting.
    showNote(node, placeholderText(), State::NotRead);
    readChildren(node);
}

void ObjectTree::showNote(QStandardItem* node, const QString& text, State state)
{
    // The old children go first, so the note stands alone. Its lone row also makes canFetchMore
    // answer false.
    node->removeRows(0, node->rowCount());
    QStandardItem* note = makeNode(NodeKind::Note, text, nullptr);
    note->setToolTip(text);
    node->appendRow(note);
    node->setData(int(state), StateRole);
}

void ObjectTree::addFolders(QStandardItem* table)
{
    QList<QStandardItem*> folders { makeNode(NodeKind::Columns, tr("Columns"), table) };
    if (kindOf(table) == NodeKind::Table) {
        folders << makeNode(NodeKind::Indexes, tr("Indexes"), table)
                << makeNode(NodeKind::ForeignKeys, tr("Foreign keys"), table);
    }
    table->removeRows(0, table->rowCount());
    table->appendRows(folders);
    table->setData(int(State::Read), StateRole);
    emit loaded(table->index());
}

void ObjectTree::readChildren(QStandardItem* node)
{
    if (kindOf(node) == NodeKind::Table || kindOf(node) == NodeKind::View) {
        addFolders(node);
        return;
    }
    const QString slotName = node->data(SlotRole).toString();
    db::Connection* slot = sqlca_slots::byName(slotName);
    const QStandardItem* owner = connectionNode(slotName);
    if (!slot || !slot->isConnected() || !owner) {
        // NotRead lets a later expand try again; loaded is sent for failures as well as for rows.
        showNote(node, tr("The connection is closed."), State::NotRead);
        emit loaded(node->index());
        return;
    }
    // Another window's statement or retrieval comes first: a PostgreSQL or Oracle retrieval would
    // end if this read went in beside it.
    if (slot->isBusy() || slot->wouldEndRetrieval()) {
        // Said once: a note rewritten at every try would take the selection and keep screen
        // readers talking.
        if (stateOf(node) != State::Waiting)
            showNote(node, tr("Waiting for the connection: another window is using it..."), State::Waiting);
        // Kept as a persistent index, since the node may be removed before its turn. No loaded is
        // sent yet; a later try does that.
        m_waiting.emplace_back(node->index());
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    const QString sql = queryFor(node, slot->catalog());
    // The state is set before the query is sent, so expanding the node meanwhile starts no second
    // read.
    showNote(node, placeholderText(), State::Reading);
    // The answer may find the tree changed. The persistent index tells whether the node still
    // stands, and the serial whether the connection is still the logon that was asked; a bare item
    // pointer could tell neither.
    const QPersistentModelIndex where(node->index());
    const quint64 serial = owner->data(SerialRole).toULongLong();
    (void)slot->readRowsAsync(
        this, sql, [this, where, serial, slotName](const db::Error& error, const std::vector<QStringList>& rows) {
            if (!where.isValid())
                return;
            QStandardItem* read = itemFromIndex(where);
            const QStandardItem* connectionNow = connectionNode(slotName);
            if (!connectionNow || connectionNow->data(SerialRole).toULongLong() != serial)
                return;  // another logon's node stands there now
            if (!error.ok()) {
                showNote(read, error.message, State::NotRead);
            } else {
                share(read, rows);
                fill(read, rows);
            }
            emit loaded(where);
        });
}

void ObjectTree::share(const QStandardItem* node, const std::vector<QStringList>& rows) const
{
    // The statement editors complete from what the browser read, without reading it again.
    db::Connection* slot = sqlca_slots::byName(node->data(SlotRole).toString());
    if (!slot)
        return;
    db::CatalogCache& cache = db::CatalogCache::of(*slot);
    // Indexes, foreign keys and the list of all owners are not stored.
    switch (kindOf(node)) {
    case NodeKind::Connection:
        cache.storeSchemas(rows);
        break;
    case NodeKind::Schema:
        cache.storeObjects(node->data(SchemaRole).toString(), rows);
        break;
    case NodeKind::Columns:
        cache.storeColumns(node->data(SchemaRole).toString(), node->data(NameRole).toString(), rows);
        break;
    default:
        break;
    }
}

void ObjectTree::fill(QStandardItem* node, const std::vector<QStringList>& rows)
{
    const db::Connection* slot = sqlca_slots::byName(node->data(SlotRole).toString());
    const NodeKind kind = kindOf(node);
    QList<QStandardItem*> children;
    children.reserve(qsizetype(rows.size()) + 1);
    for (const QStringList& row : rows) {
        QStandardItem* child = nullptr;
        switch (kind) {
        case NodeKind::Connection:
        case NodeKind::AllOwners:
            child = makeNode(NodeKind::Schema, row.value(0), node);
            child->setData(row.value(0), SchemaRole);
            child->setData(row.value(1) == QLatin1String("Y"), DefaultSchemaRole);
            break;
        case NodeKind::Schema: {
            const bool view = row.value(1) == QLatin1String("view");
            child = makeNode(view ? NodeKind::View : NodeKind::Table, row.value(0), node);
            child->setData(row.value(0), NameRole);
            QString name = slot->nameInStatement(row.value(0));
            // In the default schema the bare name is enough. Elsewhere schema and name each go
            // through nameInStatement and are joined after, so the dot stays outside any quotes:
            // table emp of hr becomes hr.emp.
            if (!node->data(DefaultSchemaRole).toBool())
                name = slot->nameInStatement(node->data(SchemaRole).toString()) + QLatin1Char('.') + name;
            setNameInStatement(child, name);
            child->setToolTip(view ? tr("View %1").arg(name) : tr("Table %1").arg(name));
            break;
        }
        case NodeKind::Columns:
            child = makeNode(NodeKind::Column, columnText(row), node);
            setNameInStatement(child, slot->nameInStatement(row.value(0)));
            break;
        case NodeKind::Indexes:
            child = makeNode(NodeKind::Index, indexText(row), node);
            child->setData(row.value(0), NameRole);  // the index's own name, for its DDL
            break;
        case NodeKind::ForeignKeys:
            child = makeNode(NodeKind::ForeignKey, foreignKeyText(row), node);
            break;
        default:
            break;
        }
        if (!child)
            continue;
        if (child->toolTip().isEmpty())
            child->setToolTip(child->text());  // a narrow panel cuts long lines short
        children.append(child);
    }
    if (kind == NodeKind::Connection && slot->catalog().listsOwnersApart())
        children.append(makeNode(NodeKind::AllOwners, tr("All owners"), node));
    // An empty answer is still an answer: the state is Read, so expanding again does not ask,
    // while Refresh does.
    if (children.isEmpty()) {
        showNote(node, emptyText(kind), State::Read);
        return;
    }
    // The placeholder goes and the children come in with one insertion, so a large schema signals
    // the view once and not for each row.
    node->removeRows(0, node->rowCount());
    node->appendRows(children);
    node->setData(int(State::Read), StateRole);
}

void ObjectTree::retryWaiting()
{
    // The list is taken over first, because readChildren puts nodes whose connection is still busy
    // back into m_waiting during the loop. The timer stops at the first tick that finds the list
    // empty.
    const std::vector<QPersistentModelIndex> due = std::exchange(m_waiting, {});
    if (due.empty())
        m_retry.stop();
    for (const QPersistentModelIndex& where : due) {
        QStandardItem* node = where.isValid() ? itemFromIndex(where) : nullptr;
        // A node can be queued twice, by a reload while it waited; once the first entry has
        // started its read, the state turns the second away.
        if (node && stateOf(node) == State::Waiting)
            readChildren(node);
    }
}

QStringList ObjectTree::mimeTypes() const { return { QStringLiteral("text/plain") }; }

QMimeData* ObjectTree::mimeData(const QModelIndexList& indexes) const
{
    QStringList names;
    for (const QModelIndex& index : indexes) {
        const QString name = index.data(NameInStatementRole).toString();
        if (!name.isEmpty())
            names << name;
    }
    // The view starts no drag when it gets no data. Names chosen together are joined, so columns
    // id and city drop as id, city.
    if (names.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(names.join(QStringLiteral(", ")));
    return data;
}

ObjectFilter::ObjectFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void ObjectFilter::setNameFilter(const QString& text)
{
    m_text = text.trimmed();
    invalidateFilter();
}

bool ObjectFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_text.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const NodeKind kind = NodeKind(index.data(KindRole).toInt());
    // Connections, schemas, folders and notes pass whatever the text is; hiding a schema would
    // hide its matching tables with it.
    if (kind != NodeKind::Table && kind != NodeKind::View)
        return true;
    // The catalog name is searched and not the form for statements, so the schema does not count:
    // emp finds EMPLOYEE, but hr does not find table emp of schema hr.
    return index.data(NameRole).toString().contains(m_text, Qt::CaseInsensitive);
}

}  // namespace browser
