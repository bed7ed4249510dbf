#pragma once
// The grid's display order: display position -> stored row. Until rows are sorted, inserted,
// deleted or left out, the order is the order of storage and no list is kept; the first such change
// writes the list out once. A million retrieved rows so cost nothing here instead of 4 MB.
#include "platform/grid/pod_array.h"

#include <QtGlobal>

#include <algorithm>
#include <numeric>
#include <vector>

namespace grid {

class RowOrder {
public:
    size_t size() const { return m_identity ? m_count : m_list.size(); }
    quint32 operator[](size_t position) const { return m_identity ? quint32(position) : m_list[position]; }

    // Appends a stored row at the end: the next stored row keeps the order of storage.
    void push_back(quint32 stored)
    {
        if (m_identity && stored == m_count) {
            ++m_count;
            return;
        }
        list().push_back(stored);
    }
    void insert(size_t position, quint32 stored)
    {
        if (m_identity && position == m_count && stored == m_count) {
            ++m_count;
            return;
        }
        std::vector<quint32>& l = list();
        l.insert(l.begin() + qptrdiff(position), stored);
    }
    void erase(size_t position)
    {
        std::vector<quint32>& l = list();
        l.erase(l.begin() + qptrdiff(position));
    }
    // Positions first to last, both included.
    void erase(size_t first, size_t last)
    {
        std::vector<quint32>& l = list();
        l.erase(l.begin() + qptrdiff(first), l.begin() + qptrdiff(last) + 1);
    }
    void clear()
    {
        m_list = {};
        m_count = 0;
        m_identity = true;
    }
    // -1 when the stored row is in no position.
    qint64 positionOf(quint32 stored) const
    {
        if (m_identity)
            return stored < m_count ? qint64(stored) : -1;
        const auto it = std::find(m_list.begin(), m_list.end(), stored);
        return it == m_list.end() ? -1 : qint64(it - m_list.begin());
    }
    // The order as a list of its own, to be reordered or narrowed and assigned back.
    std::vector<quint32> copy() const
    {
        if (!m_identity)
            return m_list;
        std::vector<quint32> out(m_count);
        std::iota(out.begin(), out.end(), quint32(0));
        return out;
    }
    // A whole new order (a sort's, a filter's), without writing the old one out first.
    void assign(std::vector<quint32> order)
    {
        m_list = std::move(order);
        m_count = 0;
        m_identity = false;
    }
    void squeeze() { shrinkSlack(m_list); }
    qint64 memoryBytes() const { return qint64(m_list.capacity() * sizeof(quint32)); }

private:
    // The list itself, written out when it is not yet: a change other than at the end needs it.
    std::vector<quint32>& list()
    {
        if (m_identity) {
            m_list = copy();
            m_identity = false;
        }
        return m_list;
    }

    std::vector<quint32> m_list;  // when not m_identity
    size_t m_count = 0;  // when m_identity
    bool m_identity = true;
};

}  // namespace grid
