#pragma once
// One run of a script through the SQL Script window, in a child process of the driver: the script
// file (--sql, a path) goes into the window's editor, Run Script runs it on --server and Commit
// ends the transaction, as a user does. Reports script_s (from the click on Run Script until the
// commit is done), run_s and commit_s apart, the statements the log shows run, and the delay of
// input posted every 10 ms meanwhile (delay_p50_s, delay_p99_s, delay_max_s, events).
#include "bench_options.h"

class ScriptProbe {
public:
    explicit ScriptProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
