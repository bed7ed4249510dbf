#pragma once
// Completion in the SQL Workspace on a schema of 10,000 tables (options.sql names it), in a child
// process of the driver: "select * from SCHEMA." typed, the '.' opening the list of its tables.
// Cold, with nothing cached: cold_answer_s (from the key to the list shown, "Loading..." in it),
// cold_s (until the tables are listed and painted) and the longest the event loop went unanswered
// meanwhile (cold_stall_s). Then with the catalog cached: cached_s, the median over repeated keys
// from the key to the list of 10,000 painted, and the tables listed.
#include "bench_options.h"

class CompletionProbe {
public:
    explicit CompletionProbe(const BenchOptions& options);
    int run();  // the exit code of the child

private:
    int fail(const QString& what) const;

    const BenchOptions& m_options;
};
