#pragma once
// What every probe sends the driver: "key=value" lines on standard output, and the database's
// errors on standard error, since a modal box would wait for a click that never comes.
#include "platform/grid/db_error_box.h"

#include <cstdio>

namespace probe {

inline void report(const char* key, double value)
{
    std::printf("%s=%.9g\n", key, value);
    std::fflush(stdout);
}

inline void sendDatabaseErrorsToStandardError()
{
    grid::setDbErrorHook([](const grid::DbErrorReport& r) {
        std::fprintf(stderr, "database error: %s\n%s\n", qPrintable(r.text), qPrintable(r.details));
    });
}

}  // namespace probe
