#pragma once
// Memory given back when windows close: a SQL Workspace opened in a frame on a logged-on slot,
// --sql retrieved in full and the workspace closed, --cycles times over (20 by default). Prints
// "key=value" lines for the driver: the resident size after each close (rss_close_N_kb) and the
// rows each retrieval took.
#include "bench_options.h"

class MemoryCyclesProbe {
public:
    explicit MemoryCyclesProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
