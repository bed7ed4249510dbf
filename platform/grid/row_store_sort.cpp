/*
 * Turns sort criteria into column and direction keys and orders the rows by them. Setting criteria
 * only stores the keys; the rows move when sortRows() runs, which sort() does at once. Every
 * reordering ends in changeOrder(), which swaps in the new display order and carries the views'
 * persistent indexes along; the filter calls it too, so the new order may hold fewer or more rows
 * than the old.
 */
#include "platform/grid/row_store.h"

#include <algorithm>

namespace grid {

rt::Result RowStore::setSortCriteria(const QString& criteria)
{
    // Collected apart, so that a bad item leaves m_sortKeys untouched. "#2 d, #1" gives {1,
    // false}, {0, true}; an empty text gives no keys and succeeds.
    std::vector<QPair<int, bool>> keys;
    for (const QString& item : criteria.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.simplified().split(u' ');
        if (parts.isEmpty() || parts.first().isEmpty() || parts.size() > 2)
            return rt::Result::failure(tr("Bad sort criterion \"%1\".").arg(item.trimmed()));
        const QString& name = parts.first();
        int column = -1;
        if (name.startsWith(u'#')) {
            bool ok = false;
            column = name.mid(1).toInt(&ok) - 1;
            if (!ok)
                column = -1;
        } else {
            column = m_description.columnIndex(name);
            if (column < 0)
                for (int i = 0; i < columnCount() && column < 0; ++i)
                    if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
                        column = i;
        }
        if (!validColumn(column))
            return rt::Result::failure(tr("No column \"%1\" to sort on.").arg(name));
        const QString direction = parts.size() > 1 ? parts[1].toUpper() : QStringLiteral("A");
        if (direction != QLatin1String("A") && direction != QLatin1String("D") && direction != QLatin1String("ASC")
            && direction != QLatin1String("DESC"))
            return rt::Result::failure(tr("Bad sort direction \"%1\".").arg(parts[1]));
        keys.push_back({ column, direction.startsWith(u'A') });
    }
    m_sortKeys = std::move(keys);
    return rt::Result::success();
}

void RowStore::sort(int column, Qt::SortOrder order)
{
    settleReader();
    if (!validColumn(column))
        return;
    m_sortKeys = { { column, order == Qt::AscendingOrder } };
    sortRows();
}

void RowStore::sortRows()
{
    settleReader();
    flushPending();
    if (m_sortKeys.empty())
        return;
    // The first key that tells the rows apart decides. Rows equal in all keys answer false both
    // ways, as std::stable_sort requires, and so keep their present order.
    const auto before = [this](quint32 a, quint32 b) {
        for (const auto& [column, ascending] : m_sortKeys) {
            const int c = m_columns[size_t(column)].compare(a, b);
            if (c != 0)
                return ascending ? c < 0 : c > 0;
        }
        return false;
    };
    // The rows shown are a part of the full order, kept in its order: sorted stably apart, they
    // stay the part of it they were, and clearing the filter shows every row sorted.
    if (isFiltered())
        std::stable_sort(m_allRows.begin(), m_allRows.end(), before);
    // Tested only after m_allRows is sorted: a filter may show a single row while the hidden ones
    // still need ordering.
    if (m_order.size() < 2)
        return;
    std::vector<quint32> order = m_order.copy();
    std::stable_sort(order.begin(), order.end(), before);
    changeOrder(std::move(order), QAbstractItemModel::VerticalSortHint);
}

void RowStore::changeOrder(std::vector<quint32> order, QAbstractItemModel::LayoutChangeHint hint)
{
    emit layoutAboutToBeChanged({}, hint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    if (!from.isEmpty()) {
        // Stored row -> new position, so selections and the current cell follow their rows; a
        // row no longer shown loses them.
        std::vector<qint64> newPosition(m_states.size(), -1);
        for (size_t i = 0; i < order.size(); ++i)
            newPosition[order[i]] = qint64(i);
        to.reserve(from.size());
        for (const QModelIndex& index : from) {
            // Reads the old m_order, so it must run before the assign below. Going from {5, 7, 9}
            // to {9, 5}, an index on row 0 moves to row 1 and one on row 1 becomes invalid.
            const qint64 row = index.row() < m_announced ? newPosition[storedRow(index.row())] : -1;
            to.append(row < 0 ? QModelIndex() : createIndex(int(row), index.column()));
        }
    }
    m_order.assign(std::move(order));
    m_announced = qint64(m_order.size());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, hint);
}

}  // namespace grid
