/*
 * Answers from memory what a connection's catalog holds and reads, one request at a time, what is
 * missing. A lookup goes through find(): a settled entry is returned, otherwise ask() queues its
 * key. readNext() starts a read once the connection is free, DDL requests ahead of names. The
 * answer is stored and announced by arrived(), or for DDL handed to the requester. m_reading and
 * the retry timer keep a second read from starting beside the first, and followLogon() drops what
 * an earlier logon left.
 */
#include "platform/db/catalog_cache.h"

#include "platform/db/catalog.h"
#include "platform/db/connection.h"

#include <algorithm>

namespace db {

namespace {
constexpr auto kRetryInterval = std::chrono::milliseconds(250);
}

CatalogCache& CatalogCache::of(Connection& connection)
{
    ConnectionNotifier* owner = connection.notifier();
    // The constructor makes the cache a child of the notifier, so a later call finds it here and
    // makes no second one.
    if (auto* made = owner->findChild<CatalogCache*>(QString(), Qt::FindDirectChildrenOnly))
        return *made;
    return *new CatalogCache(connection, owner);
}

CatalogCache::CatalogCache(Connection& connection, QObject* owner)
    : QObject(owner)
    , m_connection(connection)
    , m_serial(connection.logonSerial())
{
    m_retry.setInterval(kRetryInterval);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &CatalogCache::readNext);
}

void CatalogCache::followLogon()
{
    if (m_connection.logonSerial() == m_serial)
        return;
    m_serial = m_connection.logonSerial();
    // m_reading is left alone: a read still out clears it when its answer comes.
    m_entries.clear();
    m_queue.clear();
    m_ddl.clear();
    m_retry.stop();
}

void CatalogCache::forget()
{
    m_entries.clear();
    m_queue.clear();
    m_retry.stop();
}

CatalogCache::Entry* CatalogCache::find(const Key& key)
{
    followLogon();
    const auto found = m_entries.find(key);
    // A failed read counts as an answer too: its lists are empty, so callers get an empty list
    // instead of nullptr, and the read is not sent again at the next lookup.
    if (found != m_entries.end() && (found->second.read || !found->second.failure.isNull()))
        return &found->second;
    ask(key);
    return nullptr;
}

const std::vector<CatalogSchema>* CatalogCache::schemas()
{
    const Entry* entry = find({ Level::Schemas, {}, {} });
    return entry ? &entry->schemas : nullptr;
}

const std::vector<CatalogObject>* CatalogCache::objects(const QString& schema)
{
    const Entry* entry = find({ Level::Objects, schema, {} });
    return entry ? &entry->objects : nullptr;
}

const QStringList* CatalogCache::columns(const QString& schema, const QString& table)
{
    const Entry* entry = find({ Level::Columns, schema, table });
    return entry ? &entry->columns : nullptr;
}

QString CatalogCache::defaultSchema()
{
    const std::vector<CatalogSchema>* known = schemas();
    if (!known)
        return {};
    const auto found = std::find_if(known->begin(), known->end(), [](const CatalogSchema& s) { return s.isDefault; });
    return found == known->end() ? QString() : found->name;
}

QString CatalogCache::failure(const QString& schema, const QString& table) const
{
    // The level follows from the names given: none means the schemas, schema "a" alone its
    // objects, "a" with table "t" the columns of t.
    const Level level = table.isEmpty() ? (schema.isEmpty() ? Level::Schemas : Level::Objects) : Level::Columns;
    const auto found = m_entries.find({ level, schema, table });
    return found == m_entries.end() ? QString() : found->second.failure;
}

void CatalogCache::ask(const Key& key)
{
    // The key being read stays in the queue until its answer, so this search also stops a second
    // request for a read under way.
    if (!m_connection.isConnected() || std::find(m_queue.begin(), m_queue.end(), key) != m_queue.end())
        return;
    m_queue.push_back(key);
    if (!m_reading && !m_retry.isActive())
        readNext();
}

// Both refusals below call done before returning; otherwise done comes later, from the answer.
void CatalogCache::readDdl(QObject* context, DdlKind kind, const QString& schema, const QString& name, DdlDone done)
{
    followLogon();
    if (!m_connection.isConnected()) {
        done(tr("The connection is closed."), {});
        return;
    }
    const QString sql = m_connection.catalog().ddl(kind, schema, name);
    if (sql.isEmpty()) {
        done(tr("This database gives no DDL for this kind of object."), {});
        return;
    }
    m_ddl.push_back({ context, sql, std::move(done) });
    if (!m_reading && !m_retry.isActive())
        readNext();
}

void CatalogCache::readDdlNext()
{
    DdlRequest request = std::move(m_ddl.front());
    m_ddl.pop_front();
    // The requester has gone: the turn passes on through readNext(), which checks the connection
    // again.
    if (!request.context) {
        readNext();
        return;
    }
    m_reading = true;
    const quint64 serial = m_serial;
    // Asked with the cache as the context, so that the turn ends even when the window has gone.
    (void)m_connection.readRowsAsync(this, request.sql,
        [this, serial, context = request.context, done = std::move(request.done)](
            const Error& error, const std::vector<QStringList>& rows) {
            // Cleared before done runs, so a request made inside done can start its read at once;
            // the readNext() below then finds m_reading set and leaves.
            m_reading = false;
            if (!context) {
                readNext();
                return;
            }
            QStringList statements;
            for (const QStringList& row : rows) {
                if (!row.value(0).trimmed().isEmpty())
                    statements << row.value(0).trimmed();
            }
            if (!error.ok())
                done(error.message, {});
            else if (statements.isEmpty())
                done(tr("The database shows no such object to this logon."), {});
            else
                done({}, statements);
            if (serial == m_connection.logonSerial())
                readNext();
        });
}

void CatalogCache::readNext()
{
    followLogon();
    if ((m_queue.empty() && m_ddl.empty()) || m_reading)
        return;
    // The browser's rule: another window's call comes first, and a PostgreSQL or Oracle retrieval
    // still reading rows would end if this read went in beside it.
    if (m_connection.isBusy() || m_connection.wouldEndRetrieval()) {
        m_retry.start();
        return;
    }
    if (!m_ddl.empty()) {
        readDdlNext();
        return;
    }
    // A copy, with the original left in the queue: the queue may be cleared while the read is out,
    // and until then isLoading() has to stay true.
    const Key key = m_queue.front();
    const Catalog& catalog = m_connection.catalog();
    const QString sql = key.level == Level::Schemas ? catalog.schemas()
        : key.level == Level::Objects               ? catalog.objects(key.schema)
                                                    : catalog.columns(key.schema, key.table);
    m_reading = true;
    const quint64 serial = m_serial;
    (void)m_connection.readRowsAsync(
        this, sql, [this, key, serial](const Error& error, const std::vector<QStringList>& rows) {
            m_reading = false;
            if (serial != m_connection.logonSerial())
                return;  // what an earlier logon saw
            // Searched for, not popped: forget() may have emptied the queue meanwhile.
            const auto queued = std::find(m_queue.begin(), m_queue.end(), key);
            if (queued != m_queue.end())
                m_queue.erase(queued);
            // The substitute sentence keeps the failure from being null: find() would take such an
            // entry for unknown and ask again.
            if (error.ok())
                store(key, rows);
            else
                m_entries[key].failure = error.message.isEmpty() ? tr("The catalog could not be read.") : error.message;
            if (!m_queue.empty())
                readNext();
            emit arrived();
        });
}

// Builds a whole new entry, so an earlier failure for the key goes with the old one. value() gives
// an empty string for a column the row lacks; a schema row of "a", "Y" makes a the default schema.
void CatalogCache::store(const Key& key, const std::vector<QStringList>& rows)
{
    Entry entry;
    entry.read = true;
    for (const QStringList& row : rows) {
        switch (key.level) {
        case Level::Schemas:
            entry.schemas.push_back({ row.value(0), row.value(1) == QLatin1String("Y") });
            break;
        case Level::Objects:
            entry.objects.push_back({ row.value(0), row.value(1) == QLatin1String("view") });
            break;
        case Level::Columns:
            entry.columns.append(row.value(0));
            break;
        }
    }
    m_entries[key] = std::move(entry);
}

void CatalogCache::storeSchemas(const std::vector<QStringList>& rows)
{
    // Done before storing: rows put in under an old serial would be thrown away by the next
    // lookup.
    followLogon();
    store({ Level::Schemas, {}, {} }, rows);
    emit arrived();
}

void CatalogCache::storeObjects(const QString& schema, const std::vector<QStringList>& rows)
{
    followLogon();
    store({ Level::Objects, schema, {} }, rows);
    emit arrived();
}

void CatalogCache::storeColumns(const QString& schema, const QString& table, const std::vector<QStringList>& rows)
{
    followLogon();
    store({ Level::Columns, schema, table }, rows);
    emit arrived();
}

}  // namespace db
