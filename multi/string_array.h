#pragma once
// An unbounded array of strings as the relation record and the monitor keep them: positions count
// from 1, assigning beyond the end grows the array, a position never assigned reads as "", and a
// position emptied again stands for an entry that was removed, which every reader skips.
#include <QList>
#include <QString>
#include <QStringList>

class string_array {
public:
    // The highest position assigned so far (0 when none was).
    int length() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // "" for a position never assigned, below 1 or beyond the end.
    QString at(int position) const { return position >= 1 ? m_items.value(position - 1) : QString(); }

    // Positions below 1 are ignored; the array grows to reach the position.
    void set(int position, const QString& value)
    {
        if (position < 1)
            return;
        while (m_items.size() < position)
            m_items.append(QString());
        m_items[position - 1] = value;
    }

    // Empties every position that holds value; the length stays.
    void clearValue(const QString& value)
    {
        for (QString& item : m_items)
            if (item == value)
                item.clear();
    }

    // The positions that hold an entry, ascending: what the readers walk.
    QList<int> filledPositions() const
    {
        QList<int> positions;
        for (int i = 0; i < m_items.size(); ++i)
            if (!m_items[i].isEmpty())
                positions.append(i + 1);
        return positions;
    }

    bool operator==(const string_array&) const = default;

private:
    QStringList m_items;
};
