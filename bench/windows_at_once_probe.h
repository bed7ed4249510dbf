#pragma once
// Windows on connections of their own retrieving one statement each at the same time, as a user
// with several windows open does: each window's time from the common start to its last row, how
// late input was taken meanwhile, and the peak memory all of them took. With --windows 1 it is the
// same retrieval alone, the figure the others are set against.
#include "bench_options.h"

class WindowsAtOnceProbe {
public:
    explicit WindowsAtOnceProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
