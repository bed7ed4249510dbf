#include "platform/grid/row_store.h"

#include <utility>

namespace grid {

bool RowStore::filterByValue(qint64 row, int column)
{
    settleReader();
    flushPending();
    if (!validRow(row) || !validColumn(column))
        return false;
    const ColumnData& data = m_columns[size_t(column)];
    const quint32 reference = storedRow(row);
    const bool null = data.isNull(reference);
    const QString shown = null ? QString() : this->data(index(int(row), column), Qt::DisplayRole).toString();
    if (!isFiltered())
        m_allRows = m_order.copy();
    // A column filtered already holds another value only in a row inserted or edited since: the
    // new value takes the place of the old, rather than leaving no row at all.
    std::erase_if(m_filters, [column](const ValueFilter& filter) { return filter.term.column == column; });
    m_filters.push_back({ { column, shown, null }, data.cellCopy(reference) });
    // One pass over the rows held, each tested against the filters until one fails; a row shown
    // only because it was inserted or edited since the last change is tested as any other.
    std::vector<quint32> kept;
    for (const quint32 stored : m_allRows) {
        bool keep = true;
        for (const ValueFilter& filter : m_filters) {
            if (!m_columns[size_t(filter.term.column)].sameValue(stored, filter.value, 0)) {
                keep = false;
                break;
            }
        }
        if (keep)
            kept.push_back(stored);
    }
    changeOrder(std::move(kept), QAbstractItemModel::NoLayoutChangeHint);
    emit filterChanged();
    return true;
}

void RowStore::clearFilter()
{
    if (!isFiltered())
        return;
    settleReader();
    flushPending();
    std::vector<quint32> all = std::exchange(m_allRows, {});
    m_filters.clear();
    changeOrder(std::move(all), QAbstractItemModel::NoLayoutChangeHint);
    emit filterChanged();
}

void RowStore::dropFilter()
{
    m_filters.clear();
    m_allRows = {};
}

std::vector<RowStore::FilterTerm> RowStore::filterTerms() const
{
    std::vector<FilterTerm> terms;
    terms.reserve(m_filters.size());
    for (const ValueFilter& filter : m_filters)
        terms.push_back(filter.term);
    return terms;
}

}  // namespace grid
