#include "platform/grid/change_writer.h"

#include "platform/db/connection.h"
#include "platform/grid/row_store.h"

#include <QCoreApplication>
#include <QSet>

namespace grid {

using RowState = RowStore::RowState;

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

db::Error ChangeWriter::plan(std::vector<db::Change>& changes)
{
    changes.clear();
    m_inserts.clear();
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
        if (seen.contains(base))
            continue;
        seen.insert(base);
        const QString quoted = m_connection.quoteIdentifier(base);
        m_targets.push_back({ int(i), quoted, c.key, m_connection.asRetrieved(quoted, c.type, c.dbType) });
    }

    for (quint32 stored : m_store.deletedStoredRows())
        if (std::optional<db::Change> change = deleteRow(stored))
            changes.push_back(std::move(*change));
    for (quint32 stored : m_store.storedRows(RowState::Modified))
        if (std::optional<db::Change> change = updateRow(stored))
            changes.push_back(std::move(*change));
    for (quint32 stored : m_store.storedRows(RowState::New)) {
        std::vector<int> keyColumns;
        if (std::optional<db::Change> change = insertRow(stored, keyColumns)) {
            m_inserts.push_back({ changes.size(), stored, std::move(keyColumns) });
            changes.push_back(std::move(*change));
        }
    }
    return {};
}

void ChangeWriter::takeGenerated(const std::vector<QVariantList>& returned)
{
    for (const Insert& insert : m_inserts) {
        if (insert.change >= returned.size())
            continue;
        const QVariantList& values = returned[insert.change];
        for (size_t i = 0; i < insert.keyColumns.size() && qsizetype(i) < values.size(); ++i)
            if (!m_store.storedCellChanged(insert.stored, insert.keyColumns[i]))
                m_store.setGeneratedValue(insert.stored, insert.keyColumns[i], values[qsizetype(i)]);
    }
}

db::Error ChangeWriter::apply()
{
    std::vector<db::Change> changes;
    if (db::Error e = plan(changes); !e.ok())
        return e;
    std::vector<QVariantList> returned;
    const db::Error e = m_connection.executeChanges(changes, returned);
    // A test driver may let events run while a statement waits on a lock
    // (db::setEventsDuringWaits), and the grid may be closed meanwhile.
    if (!m_storeAlive)
        return db::Error::failure(closedMessage(), e.statement);
    if (!e.ok())
        return e;
    takeGenerated(returned);
    return {};
}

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

std::optional<db::Change> ChangeWriter::deleteRow(quint32 stored) const
{
    QVariantList params;
    const QString sql = QStringLiteral("DELETE FROM ") + m_table + where(stored, params);
    return db::Change { sql, params, conflictMessage(), false };
}

std::optional<db::Change> ChangeWriter::updateRow(quint32 stored) const
{
    QVariantList params;
    QStringList sets;
    for (const Target& t : m_targets) {
        if (!m_store.storedCellChanged(stored, t.column))
            continue;
        params.append(m_store.storedValue(stored, t.column));
        sets.append(t.quoted + QStringLiteral(" = ") + m_connection.placeholder(int(params.size())));
    }
    if (sets.isEmpty())
        return std::nullopt;
    const QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + where(stored, params);
    return db::Change { sql, params, conflictMessage(), false };
}

std::optional<db::Change> ChangeWriter::insertRow(quint32 stored, std::vector<int>& keyColumns) const
{
    QVariantList params;
    QStringList names, values, returning;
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
        return std::nullopt;
    const QString sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (")
        + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + values.join(QStringLiteral(", "))
        + QStringLiteral(") RETURNING ") + returning.join(QStringLiteral(", "));
    return db::Change { sql, params, {}, true };
}

}  // namespace grid
