#pragma once
// The names a connection's catalog holds (schemas, their tables and views, a table's columns), as
// far as they have been read for this logon: by the object browser or by the statement editor's
// completion, which share them. What is not known yet is read on the connection's worker under
// the browser's rule: never beside another call of the connection, never while a retrieval still
// reads rows there (it would end), so a waiting read is tried again a little later. Reads take
// turns, one at a time. Lives on the window's thread, one to a connection and gone with it; a new
// logon forgets what the last one read.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace db {

class Connection;
enum class DdlKind;

struct CatalogSchema {
    QString name;
    bool isDefault = false;  // unqualified names reach it
};

struct CatalogObject {
    QString name;
    bool isView = false;
};

class CatalogCache : public QObject {
    Q_OBJECT
public:
    // The connection's cache, made on first use (owned by the connection's notifier, so it goes
    // with the connection).
    static CatalogCache& of(Connection& connection);

    // What is known now, nullptr while it is not: the read is then asked for, and arrived() follows
    // once it is in (or failed: failed() then says so, and it is not asked again until forget()).
    const std::vector<CatalogSchema>* schemas();
    const std::vector<CatalogObject>* objects(const QString& schema);
    const QStringList* columns(const QString& schema, const QString& table);
    // The schema unqualified names reach; empty while the schemas are not known.
    QString defaultSchema();
    // Whether reading name's level failed, and why.
    QString failure(const QString& schema, const QString& table = {}) const;

    // What the browser read, in the catalog's own columns (db::Catalog).
    void storeSchemas(const std::vector<QStringList>& rows);
    void storeObjects(const QString& schema, const std::vector<QStringList>& rows);
    void storeColumns(const QString& schema, const QString& table, const std::vector<QStringList>& rows);

    // The statements that make the object (Catalog::ddl), read under the same rule. done gets, on
    // the window's thread, either the database's refusal (its own message, or a sentence saying it
    // gives no DDL for the object) or the statements; never both. Dropped once context is gone.
    using DdlDone = std::function<void(const QString& refusal, const QStringList& statements)>;
    void readDdl(QObject* context, DdlKind kind, const QString& schema, const QString& name, DdlDone done);

    // Everything read is read again when next asked for.
    void forget();
    // Whether a read is asked for and not in yet.
    bool isLoading() const { return !m_queue.empty(); }

signals:
    void arrived();

private:
    CatalogCache(Connection& connection, QObject* owner);

    enum class Level { Schemas, Objects, Columns };
    struct Key {
        Level level;
        QString schema;
        QString table;
        bool operator<(const Key& other) const
        {
            return std::tie(level, schema, table) < std::tie(other.level, other.schema, other.table);
        }
        bool operator==(const Key& other) const
        {
            return level == other.level && schema == other.schema && table == other.table;
        }
    };
    struct Entry {
        bool read = false;
        QString failure;
        std::vector<CatalogSchema> schemas;
        std::vector<CatalogObject> objects;
        QStringList columns;
    };

    // The entry, once the logon is checked: an entry of an earlier logon is dropped first.
    Entry* find(const Key& key);
    void ask(const Key& key);
    void readNext();
    void store(const Key& key, const std::vector<QStringList>& rows);
    void followLogon();

    struct DdlRequest {
        QPointer<QObject> context;
        QString sql;
        DdlDone done;
    };
    void readDdlNext();

    Connection& m_connection;
    std::deque<DdlRequest> m_ddl;
    quint64 m_serial = 0;
    std::map<Key, Entry> m_entries;
    std::deque<Key> m_queue;
    bool m_reading = false;
    QTimer m_retry;
};

}  // namespace db
