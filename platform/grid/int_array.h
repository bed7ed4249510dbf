#pragma once
// The integers of a column in 32 bits while every one fits, in 64 from the first that does not:
// keys, counts and scaled decimals mostly fit, and then take half the room. Widening copies the
// column once.
#include "platform/grid/pod_array.h"

#include <limits>

namespace grid {

class IntArray {
public:
    size_t size() const { return m_wide ? m_wideValues.size() : m_narrowValues.size(); }
    qint64 operator[](size_t i) const { return m_wide ? m_wideValues[i] : qint64(m_narrowValues[i]); }

    void push_back(qint64 value)
    {
        if (!m_wide && fitsNarrow(value)) {
            m_narrowValues.push_back(qint32(value));
            return;
        }
        widen();
        m_wideValues.push_back(value);
    }
    void set(size_t i, qint64 value)
    {
        if (!m_wide && fitsNarrow(value)) {
            m_narrowValues[i] = qint32(value);
            return;
        }
        widen();
        m_wideValues[i] = value;
    }
    void reserve(size_t capacity)
    {
        if (m_wide)
            m_wideValues.reserve(capacity);
        else
            m_narrowValues.reserve(capacity);
    }
    void shrinkToFit()
    {
        shrinkSlack(m_narrowValues);
        shrinkSlack(m_wideValues);
    }
    qint64 memoryBytes() const
    {
        return qint64(m_narrowValues.capacity() * sizeof(qint32) + m_wideValues.capacity() * sizeof(qint64));
    }

private:
    static bool fitsNarrow(qint64 value)
    {
        return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
    }
    void widen()
    {
        if (m_wide)
            return;
        m_wideValues.reserve(std::max<size_t>(m_narrowValues.capacity(), 16));
        for (size_t i = 0; i < m_narrowValues.size(); ++i)
            m_wideValues.push_back(m_narrowValues[i]);
        m_narrowValues = {};
        m_wide = true;
    }

    PodArray<qint32> m_narrowValues;
    PodArray<qint64> m_wideValues;
    bool m_wide = false;
};

}  // namespace grid
