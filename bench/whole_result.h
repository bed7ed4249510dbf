#pragma once
// The floor of a full fetch on PostgreSQL: what a plain program does that asks libpq for the whole
// result at once (PQexec into one PGresult) and reads every value once, as a grid over Qt's own
// driver does. Prints fetch_s, rows and columns as the fetch probe does.
#include "bench_options.h"

int wholeResultProbe(const BenchOptions& options);
