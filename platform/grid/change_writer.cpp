/*
 * Turns a store's pending changes into DELETE, UPDATE and INSERT statements with bound values and
 * runs them on one connection. apply() first works out the quoted table name and the target
 * columns; the row methods build their SQL from these, so they depend on it having run. Deletes
 * and updates share where() for their condition and runKeyed() for their result. The first error
 * ends the run and goes back to the caller, with the earlier statements already executed.
 */
#include "platform/grid/change_writer.h"

#include "platform/db/connection.h"
#include "platform/grid/row_store.h"

#include <QCoreApplication>
#include <QSet>

namespace grid {

using RowState = RowStore::RowState;

// m_storeAlive turns null when the store is destroyed, which the plain reference cannot show. The
// connection must outlive the writer.
ChangeWriter::ChangeWriter(RowStore& store, db::Connection& connection)
    : m_store(store)
    , m_storeAlive(&store)
    , m_connection(connection)
{
}

QString ChangeWriter::conflictMessage()
{
    return QCoreApplication::translate(
        "grid::ChangeWriter", "The row changed since it was retrieved. No change was saved.");
}

QString ChangeWriter::notUpdatableMessage()
{
    return QCoreApplication::translate("grid::ChangeWriter",
        "These rows cannot be saved: the result does not come from one table "
        "together with that table's primary key.");
}

QString ChangeWriter::closedMessage()
{
    return QCoreApplication::translate("grid::ChangeWriter", "The grid was closed while its changes were saved.");
}

// Must follow every statement before m_store is touched again, because the store may be gone by
// then.
db::Error ChangeWriter::checkStillOpen(const QString& sql) const
{
    return m_storeAlive ? db::Error {} : db::Error::failure(closedMessage(), sql);
}

db::Error ChangeWriter::apply()
{
    // Nothing to save is a success even for a result that is not updatable or a closed connection,
    // so this test comes first.
    if (!m_store.hasChanges())
        return {};
    const Description& d = m_store.description();
    if (!d.isUpdatable())
        return db::Error::failure(notUpdatableMessage());
    if (!m_connection.isConnected())
        return db::Error::failure(QCoreApplication::translate("grid::ChangeWriter", "Not connected to a database."));

    m_table = m_connection.quoteTableName(d.updateSchema, d.updateTable);
    m_targets.clear();
    QSet<QString> seen;
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const ColumnDef& c = d.columns[i];
        if (!c.update && !c.key)
            continue;
        const QString base = c.dbColumn.isEmpty() ? c.name : c.dbColumn;
        // A base column selected twice is taken once, at its first position: SQL refuses a column
        // named twice in a SET or INSERT list.
        if (seen.contains(base))
            continue;
        seen.insert(base);
        const QString quoted = m_connection.quoteIdentifier(base);
        m_targets.push_back({ int(i), quoted, c.key, m_connection.asRetrieved(quoted, c.type, c.dbType) });
    }

    // Deleting first frees keys and unique values that an updated or new row may take over.
    for (quint32 stored : m_store.deletedStoredRows())
        if (db::Error e = deleteRow(stored); !e.ok())
            return e;
    for (quint32 stored : m_store.storedRows(RowState::Modified))
        if (db::Error e = updateRow(stored); !e.ok())
            return e;
    for (quint32 stored : m_store.storedRows(RowState::New))
        if (db::Error e = insertRow(stored); !e.ok())
            return e;
    return {};
}

// Binds the values as they were retrieved, so a row whose key was edited is still found by its old
// key. Placeholders are numbered on from what params already holds: after two SET values, the
// first condition is number 3. Other columns compare null-safely, since "= NULL" matches no row in
// SQL.
QString ChangeWriter::where(quint32 stored, QVariantList& params) const
{
    QStringList terms;
    for (const Target& t : m_targets) {
        if (!t.key && !t.compared)
            continue;
        params.append(m_store.storedOriginal(stored, t.column));
        const QString value = m_connection.placeholder(int(params.size()));
        terms.append(t.key ? m_connection.keyEquals(t.quoted, m_store.description().columns[t.column].type, value)
                           : m_connection.nullSafeEquals(*t.compared, value));
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

db::Error ChangeWriter::runKeyed(const QString& sql, const QVariantList& params)
{
    // Starts at -1 so that a count the connection leaves unset is not taken for one row.
    qint64 affected = -1;
    const db::Error e = m_connection.execute(sql, params, &affected);
    if (db::Error closed = checkStillOpen(sql); !closed.ok())
        return closed;
    if (!e.ok())
        return e;
    if (affected != 1)
        return db::Error::failure(conflictMessage(), sql);
    return {};
}

db::Error ChangeWriter::deleteRow(quint32 stored)
{
    QVariantList params;
    const QString sql = QStringLiteral("DELETE FROM ") + m_table + where(stored, params);
    return runKeyed(sql, params);
}

db::Error ChangeWriter::updateRow(quint32 stored)
{
    QVariantList params;
    QStringList sets;
    for (const Target& t : m_targets) {
        if (!m_store.storedCellChanged(stored, t.column))
            continue;
        params.append(m_store.storedValue(stored, t.column));
        sets.append(t.quoted + QStringLiteral(" = ") + m_connection.placeholder(int(params.size())));
    }
    // The row's changes may all lie in columns that are not targets; then there is nothing to
    // send.
    if (sets.isEmpty())
        return {};
    const QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + where(stored, params);
    return runKeyed(sql, params);
}

db::Error ChangeWriter::insertRow(quint32 stored)
{
    QVariantList params;
    QStringList names, values, returning;
    std::vector<int> keyColumns;
    for (const Target& t : m_targets) {
        if (t.key) {
            returning.append(t.quoted);
            keyColumns.push_back(t.column);
        }
        // Only cells the user set: a key the database generated for an earlier, rolled-back
        // apply is not a value of the row and must be generated again.
        if (!m_store.storedCellChanged(stored, t.column))
            continue;
        params.append(m_store.storedValue(stored, t.column));
        names.append(t.quoted);
        values.append(m_connection.placeholder(int(params.size())));
    }
    if (names.isEmpty())
        return {};
    const QString sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (")
        + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + values.join(QStringLiteral(", "))
        + QStringLiteral(") RETURNING ") + returning.join(QStringLiteral(", "));
    QVariantList returned;
    const db::Error e = m_connection.executeReturning(sql, params, returned);
    // Comes before the generated keys are written, as that needs a living store.
    if (db::Error closed = checkStillOpen(sql); !closed.ok())
        return closed;
    if (!e.ok())
        return e;
    // returned follows the order of keyColumns. With key columns a and b, where the user typed
    // only a, returned[0] is passed over and returned[1] goes into b.
    for (size_t i = 0; i < keyColumns.size() && qsizetype(i) < returned.size(); ++i)
        if (!m_store.storedCellChanged(stored, keyColumns[i]))
            m_store.setGeneratedValue(stored, keyColumns[i], returned[qsizetype(i)]);
    return {};
}

}  // namespace grid
