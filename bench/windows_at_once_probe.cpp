/*
 * Runs one query in several grids at the same time, each on its own connection, and reports times,
 * memory growth and input delay. Connections and grids are ready and shown before the meters and
 * the clock start. The retrievals are then started one after another, and their callbacks fill in
 * the Window records while run() pumps events until the last is done.
 */
#include "windows_at_once_probe.h"

#include "memory_meter.h"
#include "probe_support.h"

#include "platform/db/connection.h"
#include "platform/grid/data_window.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Window {
    // Declared before dw, so the grid is destroyed first and its connection outlives it.
    std::unique_ptr<db::Connection> connection = std::make_unique<db::Connection>();
    std::unique_ptr<grid::DataWindow> dw = std::make_unique<grid::DataWindow>();
    Clock::time_point ended;
    long rows = -1;
    bool done = false;
};

}  // namespace

WindowsAtOnceProbe::WindowsAtOnceProbe(const BenchOptions& options)
    : m_options(options)
{
    probe::sendDatabaseErrorsToStandardError();
}

int WindowsAtOnceProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe windows_at_once: %s\n", qPrintable(what));
    return 1;
}

int WindowsAtOnceProbe::run()
{
    // At least one window, also for a count of 0 or less. The vector must keep its size from here
    // on, as the callbacks hold references to its elements.
    std::vector<Window> windows(size_t(std::max(1, m_options.windows)));
    for (Window& window : windows) {
        QString error = probe::logOn(*window.connection, m_options);
        if (error.isEmpty())
            error = probe::buildGrid(*window.connection, *window.dw, m_options.sql);
        if (!error.isEmpty())
            return fail(error);
        probe::showGrid(*window.dw);
    }

    MemoryMeter memory;
    memory.start();
    probe::InputLatency input;
    const auto start = Clock::now();
    for (Window& window : windows) {
        window.dw->retrieveThen([&window](long rows) {
            window.ended = Clock::now();
            window.rows = rows;
            window.done = true;
        });
    }
    const auto allDone
        = [&] { return std::all_of(windows.begin(), windows.end(), [](const Window& w) { return w.done; }); };
    while (!allDone())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    input.stop();
    const qint64 growthKb = memory.peakGrowthKb();

    double slowest = 0, fastest = -1, rows = 0;
    for (const Window& window : windows) {
        if (window.rows < 0)
            return fail(QStringLiteral("a retrieval failed"));
        // Counted from the common start: windows ending after 2 and 3 seconds give a fastest of 2
        // and a slowest of 3, which is also the time for the whole set.
        const double seconds = std::chrono::duration<double>(window.ended - start).count();
        slowest = std::max(slowest, seconds);
        fastest = fastest < 0 ? seconds : std::min(fastest, seconds);
        rows += double(window.rows);
    }
    probe::report("slowest_s", slowest);
    probe::report("fastest_s", fastest);
    probe::report("rows", rows);
    probe::report("rss_growth_kb", double(growthKb));
    probe::report("delay_p99_s", input.percentile(0.99));
    probe::report("delay_max_s", input.percentile(1.0));
    return 0;
}
