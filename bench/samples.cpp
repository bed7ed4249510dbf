#include "samples.h"

#include <algorithm>

double Samples::quantile(const std::vector<double>& sorted, double share)
{
    if (sorted.empty())
        return 0;
    const double position = share * double(sorted.size() - 1);
    const size_t below = size_t(position);
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (position - double(below));
}

double Samples::median() const
{
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    return quantile(sorted, 0.5);
}

double Samples::spread() const
{
    if (m_values.size() < 2)
        return 0;
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    const double middle = quantile(sorted, 0.5);
    return middle != 0 ? (quantile(sorted, 0.75) - quantile(sorted, 0.25)) / middle : 0;
}

Samples Samples::over(const Samples& floor) const
{
    Samples ratios;
    for (size_t run = 0; run < m_values.size() && run < floor.m_values.size(); ++run) {
        if (floor.m_values[run] != 0)
            ratios.add(m_values[run] / floor.m_values[run]);
    }
    return ratios;
}

Samples Samples::plus(const Samples& other) const
{
    Samples sums;
    for (size_t run = 0; run < m_values.size() && run < other.m_values.size(); ++run)
        sums.add(m_values[run] + other.m_values[run]);
    return sums;
}
