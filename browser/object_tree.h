#pragma once
// The object browser's tree: for each open connection its schemas, their tables and views, and a
// table's columns, indexes and foreign keys. A level is read from the database's catalog when it
// is first opened, on the connection's worker; a connection busy with another window's statement
// is waited for, never interrupted.
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <vector>

namespace browser {

enum class NodeKind {
    Connection,
    Schema,
    AllOwners,
    Table,
    View,
    Columns,
    Indexes,
    ForeignKeys,
    Column,
    Index,
    ForeignKey,
    Note
};

// Whether a node has children read from the catalog (or made, for a table's folders) when opened.
bool hasChildrenToRead(NodeKind kind);

enum Role {
    KindRole = Qt::UserRole + 1,
    SlotRole,  // the connection slot's name ("SQLCA")
    SchemaRole,  // the schema, as the catalog names it
    NameRole,  // the table's or column's own name, as the catalog names it
    NameInStatementRole,  // as a statement writes it: quoted where needed, qualified outside the default schema
    DefaultSchemaRole,  // a schema that unqualified names reach
    SerialRole,  // a connection node's logon (db::Connection::logonSerial)
    StateRole,
};

class ObjectTree : public QStandardItemModel {
    Q_OBJECT
public:
    explicit ObjectTree(QObject* parent = nullptr);

    // The connections' nodes follow the slots: a node for each open one, replaced after a new logon.
    void followConnections();
    // Reads the node's children, unless they are read or being read.
    void load(const QModelIndex& index);
    // Reads them again.
    void reload(const QModelIndex& index);
    // Whether the node's children have been read.
    bool isLoaded(const QModelIndex& index) const;

    // A level not read yet has children to show: opening it in a view reads them.
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Dragging a node gives its name as a statement writes it.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

signals:
    // A node's children are in (or its read failed, its note saying why).
    void loaded(const QModelIndex& index);

private:
    enum class State { NotRead, Reading, Waiting, Read };

    static State stateOf(const QStandardItem* node);
    QStandardItem* connectionNode(const QString& slotName) const;
    void readChildren(QStandardItem* node);
    void addFolders(QStandardItem* table);
    // The rows a read answered, into the connection's catalog cache.
    void share(const QStandardItem* node, const std::vector<QStringList>& rows) const;
    // The rows a read answered, as the node's children.
    void fill(QStandardItem* node, const std::vector<QStringList>& rows);
    void showNote(QStandardItem* node, const QString& text, State state);
    void retryWaiting();

    QTimer m_retry;
    std::vector<QPersistentModelIndex> m_waiting;
};

// Narrows the tables and views to those whose name holds the text (in any case); the levels
// around them stay.
class ObjectFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ObjectFilter(QObject* parent = nullptr);
    void setNameFilter(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_text;
};

}  // namespace browser
