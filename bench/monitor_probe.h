#pragma once
// The monitor measured in a child process of the driver: the Related Table Monitor opened on the
// master table named by --sql with t related four times over (on id, qty, code and created, each
// indexed), then master rows clicked one after another. Prints "key=value" lines: the median
// seconds from a click until the four related grids hold their rows and counts and the window has
// painted them, and the rows the last click brought.
#include "bench_options.h"

class MonitorProbe {
public:
    explicit MonitorProbe(const BenchOptions& options);
    int run();  // the exit code of the child

    // The four relations' columns, in grid order, each the same name on both sides.
    static QStringList relatedColumns();
    // The master table's values of its first row (id 1), by relation, for the anchor's statements.
    static QStringList firstRowConditions();

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
