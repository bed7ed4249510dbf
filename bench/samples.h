#pragma once
// Repeated measurements of one figure; the median is what gets printed, as a single slow run on a
// shared machine must not move it.
#include <vector>

class Samples {
public:
    void add(double value) { m_values.push_back(value); }
    int count() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }
    double median() const;  // 0 when empty

private:
    std::vector<double> m_values;
};
