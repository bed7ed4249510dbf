#pragma once
// One measurement of the grid facility, made in a child process of the driver so that its memory
// peak and its start are its own. Prints "key=value" lines (seconds of wall or processor time, KiB,
// counts) for the driver.
//   fetch     connect, generate and create the grid, time the retrieval of every row and the peak
//             memory it took; with a CSV path also time Save As CSV. Earlier stages of the same
//             fetch (the cursor stepping alone, the cursor reading every value, the row store with
//             no view) show where its time goes.
//   preview   connect, generate, create and retrieve until the row handler stops at row 5 (as the
//             windows' preview does), each step timed; then time a next statement on the connection
//   describe  time generating a grid from the statement (described, never run)
//   stop      retrieve every row; a timer asks to stop meanwhile: time from the request to return
//   windows   retrieve sql in one grid, alone or (with --next-sql) while a second grid on a
//             connection of its own retrieves that statement: the time from the first grid's
//             retrieve to its end
//   save      Save As of a generated grid (no database) in one format into the work folder: the
//             time it took and the bytes it wrote
#include "bench_options.h"

#include <memory>

namespace db {
class Connection;
}
namespace grid {
class DataWindow;
class Description;
}  // namespace grid

class GridProbe {
public:
    explicit GridProbe(const BenchOptions& options);
    ~GridProbe();

    int run();  // the exit code of the child

private:
    int fetch();
    int fetchWithoutGrid(const grid::Description& description);
    int preview();
    int describe();
    int stop();
    int twoWindows();
    int save();
    int saveCancel();

    // Both fail() and answer false when they cannot (see probe::logOn and probe::buildGrid).
    bool connect();
    bool build(grid::DataWindow& dw, const QString& sql);
    int fail(const QString& what);

    const BenchOptions& m_options;
    std::unique_ptr<db::Connection> m_connection;
};
