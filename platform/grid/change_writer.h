#pragma once
// Writes a grid's pending changes to its update table: deletes, then updates, then inserts, each a
// bound statement keyed by the table's primary key. An UPDATE or DELETE must touch exactly one row
// whose every column the grid read from that table still holds the value the grid read (columns
// of a type the database cannot compare, Oracle's LOBs, aside); otherwise the apply stops with
// "the row changed since it was retrieved", so no other client's change is overwritten or lost. The writer never
// commits or rolls back: the statements run in the connection's transaction, which the window ends. The grid's rows
// keep every edit either way; only the keys the database generates for new rows are written into the grid, until
// the save is committed: then each row written takes what the database holds (read back by the statement's
// RETURNING clause: a trigger's or a default's value, a CHAR's padding, a number's normal form), so that the next
// save of the row compares with what is there.
#include "platform/db/db_types.h"
#include "platform/db/row_batch.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class BatchRow;
class Connection;
}  // namespace db

namespace grid {

class RowStore;

class ChangeWriter {
public:
    ChangeWriter(RowStore& store, db::Connection& connection);

    // Writes the statements for the store's changes into changes (deletes, then updates, then
    // inserts), each keyed as the class comment says. An Error that is ok() when they could be
    // written (none, when nothing changed), else the grid's own refusal.
    [[nodiscard]] db::Error plan(std::vector<db::Change>& changes);
    // After the planned changes ran: writes the keys the database generated for new rows, returned
    // as saveAsync gives them, one entry per change, into the store.
    void takeGenerated(const std::vector<db::RowBatch>& returned);
    // After the planned changes were committed: every row written takes the values the database
    // read back for it (returned as takeGenerated's), before the store accepts its changes.
    void takeReadBack(const std::vector<db::RowBatch>& returned);

    static QString conflictMessage();
    static QString notUpdatableMessage();

private:
    struct Target {
        int column;
        QString quoted;  // the base column, quoted for the database
        QString base;
        bool key;
        // The base column as a retrieval gives its values, for non-key conditions; nullopt when the
        // database cannot compare the column's type.
        std::optional<QString> compared;
        std::vector<int> alsoShownIn;  // other grid columns showing the same base column
        bool readBack() const { return key || compared; }
    };
    // A row an update or an insert writes, whose RETURNING clause reads back the targets readBack().
    struct Written {
        size_t change;
        quint32 stored;
        bool inserted;
    };
    QString returningClause() const;
    // Calls take for each cell read back of each row written whose statement returned that row:
    // the target it stands for and its place (at) in the returned row.
    void eachReadBack(const std::vector<db::RowBatch>& returned,
        const std::function<void(const Written&, const Target&, const db::BatchRow&, int at)>& take) const;
    std::vector<db::ColumnType> returningTypes() const;

    QString where(quint32 stored, QVariantList& params) const;
    std::optional<db::Change> deleteRow(quint32 stored) const;
    std::optional<db::Change> updateRow(quint32 stored) const;
    std::optional<db::Change> insertRow(quint32 stored) const;

    RowStore& m_store;
    db::Connection& m_connection;
    QString m_table;
    std::vector<Target> m_targets;  // every updatable base column once, keys included
    std::vector<Written> m_written;  // of the last plan
};

}  // namespace grid
