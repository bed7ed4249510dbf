#pragma once
// Start-up measured from outside: the driver times the whole child process, which ends the moment
// its first dialog is shown.
//   program  starts as the vantorin executable does, until the Logon dialog is shown
//   bare     a minimal Qt Widgets program showing a dialog with a text and a button: the floor
#include "bench_options.h"

class StartupProbe {
public:
    explicit StartupProbe(const BenchOptions& options);
    int run(int argc, char** argv);  // the exit code of the child

private:
    const BenchOptions& m_options;
};
