#pragma once
// One measurement of the SQL Workspace opening a large statement file, in a child process of the
// driver: a .sql file of about 50 MB (an INSERT script with comments) is written into the work
// folder and opened through the workspace's Open... dialog as a user opens it. Reports open_s (from
// the dialog's Open until the whole statement is in the editor and painted), the characters read
// and the longest the event loop went unanswered meanwhile (stall_s).
#include "bench_options.h"

class StatementFileProbe {
public:
    explicit StatementFileProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
