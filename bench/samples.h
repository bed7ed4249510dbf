#pragma once
// Repeated measurements of one figure; the median is what gets printed, as a single slow run on a
// shared machine must not move it. A figure measured against its floor is the median of the
// run-by-run ratios, both taken in the same run, with its spread: a slow moment moves both sides of
// one run, not one side of the median.
#include <vector>

class Samples {
public:
    void add(double value) { m_values.push_back(value); }
    int count() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }
    double median() const;  // 0 when empty
    // The interquartile range over the median; 0 with fewer than two values or a median of 0.
    double spread() const;
    // Each run's value over floor's value of the same run; runs whose floor is 0 are left out.
    Samples over(const Samples& floor) const;
    // Each run's value plus other's value of the same run.
    Samples plus(const Samples& other) const;

private:
    // The value below which a share of the sorted values lies, between neighbours linearly.
    static double quantile(const std::vector<double>& sorted, double share);
    std::vector<double> m_values;
};
