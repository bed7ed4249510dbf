/*
 * Turns the store's pending rows into bound SQL statements and, once they have run, carries
 * returned values back into the store. plan() first builds one target per base column; the SET and
 * insert lists, the WHERE clause and the RETURNING clause are made from that list in its order. It
 * also notes which statement wrote which stored row. takeGenerated() and takeReadBack() match
 * returned batches to rows by those notes, so they need the results of the latest plan, in the
 * order of its changes.
 */
#include "platform/grid/change_writer.h"

#include "platform/db/batch_row.h"
#include "platform/db/connection.h"
#include "platform/grid/row_store.h"

#include <QCoreApplication>
#include <QSet>

namespace grid {

using RowState = RowStore::RowState;

ChangeWriter::ChangeWriter(RowStore& store, db::Connection& connection)
    : m_store(store)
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

// Both lists are emptied before the first return, so after a refusal, or with nothing changed, no
// row is left for the take methods to fill.
db::Error ChangeWriter::plan(std::vector<db::Change>& changes)
{
    changes.clear();
    m_written.clear();
    if (!m_store.hasChanges())
        return {};
    const Description& d = m_store.description();
    if (!d.isUpdatable())
        return db::Error::failure(notUpdatableMessage());
    if (!m_connection.isConnected())
        return db::Error::failure(QCoreApplication::translate("grid::ChangeWriter", "Not connected to a database."));

    m_table = m_connection.quoteTableName(d.updateSchema, d.updateTable);
    m_targets.clear();
    // Two grid columns can show one base column, which should stand once in a statement. The first
    // becomes the target; later ones are noted with it, so that takeReadBack() refreshes them too.
    QSet<QString> seen;
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const ColumnDef& c = d.columns[i];
        if (!c.update && !c.key)
            continue;
        const QString base = c.dbColumn.isEmpty() ? c.name : c.dbColumn;
        if (seen.contains(base)) {
            for (Target& t : m_targets)
                if (t.base == base)
                    t.alsoShownIn.push_back(int(i));
            continue;
        }
        seen.insert(base);
        const QString quoted = m_connection.quoteIdentifier(base);
        m_targets.push_back({ int(i), quoted, base, c.key, m_connection.asRetrieved(quoted, c.type, c.dbType), {} });
    }

    // With deletes first, a key freed by a deleted row can be used again by an update or insert of
    // the same save.
    for (quint32 stored : m_store.deletedStoredRows())
        if (std::optional<db::Change> change = deleteRow(stored))
            changes.push_back(std::move(*change));
    for (quint32 stored : m_store.storedRows(RowState::Modified)) {
        if (std::optional<db::Change> change = updateRow(stored)) {
            // The size before the push is the index the statement is about to get: after two
            // deletes, the first update is noted as change 2.
            m_written.push_back({ changes.size(), stored, false });
            changes.push_back(std::move(*change));
        }
    }
    for (quint32 stored : m_store.storedRows(RowState::New)) {
        if (std::optional<db::Change> change = insertRow(stored)) {
            m_written.push_back({ changes.size(), stored, true });
            changes.push_back(std::move(*change));
        }
    }
    return {};
}

// returningTypes() and eachReadBack() pass over the same targets with the same test. A returned
// value is known by its place alone, so the three must stay in step.
QString ChangeWriter::returningClause() const
{
    QStringList columns;
    for (const Target& t : m_targets)
        if (t.readBack())
            columns.append(t.quoted);
    return QStringLiteral(" RETURNING ") + columns.join(QStringLiteral(", "));
}

std::vector<db::ColumnType> ChangeWriter::returningTypes() const
{
    std::vector<db::ColumnType> types;
    for (const Target& t : m_targets)
        if (t.readBack())
            types.push_back(m_store.description().columns[size_t(t.column)].type);
    return types;
}

// Statements that did not give back exactly one row are passed over. The place counts the targets
// read back, not m_targets: if the first target is not read back, the second has place 0.
void ChangeWriter::eachReadBack(const std::vector<db::RowBatch>& returned,
    const std::function<void(const Written&, const Target&, const db::BatchRow&, int)>& take) const
{
    for (const Written& written : m_written) {
        if (written.change >= returned.size() || returned[written.change].rowCount() != 1)
            continue;
        const db::BatchRow row(returned[written.change], 0);
        int at = 0;
        for (const Target& t : m_targets) {
            if (!t.readBack())
                continue;
            take(written, t, row, at);
            ++at;
        }
    }
}

// Runs before the commit, so it writes no more than keys the user left unset; a key typed in is
// what the INSERT sent.
void ChangeWriter::takeGenerated(const std::vector<db::RowBatch>& returned)
{
    eachReadBack(returned, [this](const Written& written, const Target& t, const db::BatchRow& row, int at) {
        if (written.inserted && t.key && !m_store.storedCellChanged(written.stored, t.column))
            m_store.setHeldValue(written.stored, t.column, row, at, true);
    });
}

void ChangeWriter::takeReadBack(const std::vector<db::RowBatch>& returned)
{
    eachReadBack(returned, [this](const Written& written, const Target& t, const db::BatchRow& row, int at) {
        m_store.setHeldValue(written.stored, t.column, row, at, false);
        for (int shown : t.alsoShownIn)
            m_store.setHeldValue(written.stored, shown, row, at, false);
    });
}

// Adds its values behind those already in params, since a placeholder is numbered by the list's
// size: after two SET values the first condition gets number 3. The row is sought by its original
// values, so a changed key still finds it. Non-key columns are compared null-safely, because in
// SQL a plain = with NULL is not true.
QString ChangeWriter::where(quint32 stored, QVariantList& params) const
{
    QStringList terms;
    for (const Target& t : m_targets) {
        if (!t.key && !t.compared)
            continue;
        params.append(m_store.storedOriginal(stored, t.column));
        const ColumnDef& c = m_store.description().columns[size_t(t.column)];
        const QString value = m_connection.boundAs(m_connection.placeholder(int(params.size())), c.type, c.dbType);
        terms.append(
            t.key ? m_connection.keyEquals(t.quoted, c.type, value) : m_connection.nullSafeEquals(*t.compared, value));
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

std::optional<db::Change> ChangeWriter::deleteRow(quint32 stored) const
{
    QVariantList params;
    const QString sql = QStringLiteral("DELETE FROM ") + m_table + where(stored, params);
    return db::Change { sql, params, conflictMessage(), {} };
}

// The SET values must be in params before where() adds its own. No statement is made when no
// target changed, as the SET list would be empty.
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
        + where(stored, params) + returningClause();
    return db::Change { sql, params, conflictMessage(), returningTypes() };
}

// A column left unset is not named, so that the database applies its default; a row with nothing
// set gives no statement.
std::optional<db::Change> ChangeWriter::insertRow(quint32 stored) const
{
    QVariantList params;
    QStringList names, values;
    for (const Target& t : m_targets) {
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
        + QStringLiteral(")") + returningClause();
    return db::Change { sql, params, {}, returningTypes() };
}

}  // namespace grid
