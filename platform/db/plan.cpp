/*
 * Works out the self times of a plan tree and writes the tree as text. computeSelfTimes() fills
 * selfMs from the totals and parent indexes, slowest() ranks the nodes by it, and asText() marks
 * the ones slowest() picks. The self times therefore have to be computed once the nodes are all
 * in, and before the other two are asked.
 */
#include "platform/db/plan.h"

#include <algorithm>
#include <numeric>

namespace db {

namespace {
QString figure(double value)
{
    if (value < 0)
        return QStringLiteral("-");
    // 12 prints as 12, and 12.5 as 12.500.
    return value == double(qint64(value)) ? QString::number(qint64(value)) : QString::number(value, 'f', 3);
}
}  // namespace

std::vector<int> Plan::slowest(int count) const
{
    std::vector<int> order(nodes.size());
    std::iota(order.begin(), order.end(), 0);
    // Drops both -1, a step that was not measured, and 0, so a plan without measures gives an
    // empty list.
    std::erase_if(order, [this](int i) { return nodes[size_t(i)].selfMs <= 0; });
    // Stable, so steps with equal times stay in plan order.
    std::stable_sort(
        order.begin(), order.end(), [this](int a, int b) { return nodes[size_t(a)].selfMs > nodes[size_t(b)].selfMs; });
    if (order.size() > size_t(std::max(0, count)))
        order.resize(size_t(std::max(0, count)));
    return order;
}

QString Plan::asText() const
{
    QStringList lines;
    const std::vector<int> slow = slowest();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const PlanNode& n = nodes[i];
        QString line
            = QString(n.depth * 2, QLatin1Char(' ')) + (n.depth ? QStringLiteral("-> ") : QString()) + n.operation;
        if (!n.detail.isEmpty())
            line += QStringLiteral(" (") + n.detail + QLatin1Char(')');
        QStringList figures;
        if (n.cost >= 0)
            figures << QStringLiteral("cost=") + figure(n.cost);
        if (n.estimatedRows >= 0)
            figures << QStringLiteral("rows=") + figure(n.estimatedRows);
        if (analyzed && n.actualRows >= 0)
            figures << QStringLiteral("actual rows=") + figure(n.actualRows)
                    << QStringLiteral("loops=") + figure(n.loops) << QStringLiteral("time=%1 ms").arg(figure(n.totalMs))
                    << QStringLiteral("self=%1 ms").arg(figure(n.selfMs));
        if (!figures.isEmpty())
            line += QStringLiteral("  [") + figures.join(QLatin1Char(' ')) + QLatin1Char(']');
        if (std::find(slow.begin(), slow.end(), int(i)) != slow.end())
            line += QStringLiteral("  << slowest");
        lines << line;
    }
    if (!notes.isEmpty())
        lines << QString() << notes;
    return lines.join(QLatin1Char('\n'));
}

void Plan::computeSelfTimes()
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        PlanNode& n = nodes[i];
        if (n.totalMs < 0)
            continue;
        double children = 0;
        for (const PlanNode& c : nodes)
            if (c.parent == int(i) && c.totalMs > 0)
                children += c.totalMs;
        // A total of 10 with children of 4 and 3 leaves 3; children that add up to more than the
        // total leave 0, not a negative time.
        n.selfMs = std::max(0.0, n.totalMs - children);
    }
}

}  // namespace db
