#pragma once
// One measurement of the Single Table View, made like GridProbe's in a child process of the driver:
// the window opened as a sheet on a connected slot, then one of
//   click   a click on the table in the list, until the count and the preview are on screen
//   preview the window's preview step alone (the five-row retrieval of the chosen table)
//   stop    a click on the table, Stop pressed while it is counted: time from the press to the end
//   close   the same, the window closed instead
// Prints "key=value" lines (seconds, rows) for the driver.
#include "bench_options.h"

class TableViewProbe {
public:
    explicit TableViewProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
