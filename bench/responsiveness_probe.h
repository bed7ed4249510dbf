#pragma once
// Measurements of what the user meets beyond the fetch itself, made like GridProbe's in a child
// process of the driver, on a grid shown as in a window:
//   latency     the full retrieval of --sql while another thread posts an event every 10 ms:
//               how late each reaches the grid's thread (every delay, for percentiles)
//   firstrows   retrieve of --sql until the first rows are in the view, then stop
//   sort        the full retrieval of --sql, then the grid's sort of the rows held on the text
//               column "name" and on the numeric column "amount"
//   find        the full retrieval of --sql, then a find of text in no cell and of text in the last
//               rows, from the top: how long each took and the longest the window went unanswered
// Prints "key=value" lines (seconds) for the driver.
#include "bench_options.h"

class ResponsivenessProbe {
public:
    explicit ResponsivenessProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int latency();
    int firstRows();
    int sort();
    int find();
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
