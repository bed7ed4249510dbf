#pragma once
// Writes a grid's pending changes to its update table: deletes, then updates, then inserts, each a
// bound statement keyed by the table's primary key. An UPDATE or DELETE must touch exactly one row
// whose every column the grid read from that table still holds the value the grid read (columns
// of a type the database cannot compare, Oracle's LOBs, aside); otherwise the apply stops with
// "the row changed since it was retrieved", so no other client's change is overwritten or lost. The writer never
// commits or rolls back: the statements run in the connection's transaction, which the window ends. The grid's rows
// keep every edit either way; only the keys the database generates for new rows are written into the grid.
#include "platform/db/db_types.h"

#include <QPointer>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace grid {

class RowStore;

class ChangeWriter {
public:
    ChangeWriter(RowStore& store, db::Connection& connection);

    // Runs the statements; an Error that is ok() on success, else the database's error or the
    // grid's own refusal, with the failing statement.
    [[nodiscard]] db::Error apply();

    static QString conflictMessage();
    static QString notUpdatableMessage();
    static QString closedMessage();

private:
    struct Target {
        int column;
        QString quoted;  // the base column, quoted for the database
        bool key;
        // The base column as a retrieval gives its values, for non-key conditions; nullopt when the
        // database cannot compare the column's type.
        std::optional<QString> compared;
    };

    QString where(quint32 stored, QVariantList& params) const;
    [[nodiscard]] db::Error runKeyed(const QString& sql, const QVariantList& params);
    // A statement may wait on a lock while events run, and the grid may be closed meanwhile.
    [[nodiscard]] db::Error checkStillOpen(const QString& sql) const;
    [[nodiscard]] db::Error deleteRow(quint32 stored);
    [[nodiscard]] db::Error updateRow(quint32 stored);
    [[nodiscard]] db::Error insertRow(quint32 stored);

    RowStore& m_store;
    QPointer<RowStore> m_storeAlive;
    db::Connection& m_connection;
    QString m_table;
    std::vector<Target> m_targets;  // every updatable base column once, keys included
};

}  // namespace grid
