#pragma once
// One measurement of the object browser, in a child process of the driver: the panel shown on a
// connected slot, the node of the schema options.sql opened, until its tables are listed and on
// screen. Reports browser_s, the tables listed, and the longest the event loop went unanswered
// meanwhile (stall_s), which shows whether the window stayed responsive.
#include "bench_options.h"

class BrowserProbe {
public:
    explicit BrowserProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
