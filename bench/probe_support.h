#pragma once
// What every probe does the same way: "key=value" lines to the driver on standard output, the
// database's errors on standard error (a modal box would wait for a click that never comes),
// logging on as the benchmark's user, and a grid of one statement shown as in a window.
#include "bench_options.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <vector>

struct Globals;
namespace db {
class Connection;
}
namespace grid {
class DataWindow;
}

namespace probe {

inline const QString kGridStyle = QStringLiteral("style(type=grid)");

void report(const char* key, double value);
void sendDatabaseErrorsToStandardError();

// Installs globals with their four connection slots, none connected, as the program starts them.
void installGlobals(Globals& globals);
// Logs connection on to options.server as options.pgUser; the reason when it cannot, else empty.
QString logOn(db::Connection& connection, const BenchOptions& options);
// Logs the installed globals' SQLCA slot on as logOn does, and tells the windows as the logon
// dialog does; the reason when it cannot, else empty.
QString logOnSqlca(const BenchOptions& options);
// Generates the grid's description from sql, creates dw from it and binds connection; the reason
// when it cannot, else empty.
QString buildGrid(db::Connection& connection, grid::DataWindow& dw, const QString& sql);
// Shown as in a window, so rows reaching the view in batches cost what they cost on screen.
void showGrid(grid::DataWindow& dw);
// Whether a window's grid still describes its statement or takes rows: both go on while the
// window does, and end through its event loop.
bool isBusy(const grid::DataWindow* dw);
// Runs the event loop until none of grids is busy.
void waitWhileBusy(std::initializer_list<const grid::DataWindow*> grids);

// A heartbeat from the event loop every millisecond, from construction on: the longest gap between
// two beats after measureFrom() is the longest the window went unanswered.
class StallWatch {
public:
    using Clock = std::chrono::steady_clock;
    StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;
    // Gaps count from start on; the beats before it do not.
    void measureFrom(Clock::time_point start);
    // Stops the heartbeat; the longest gap, the one from the last beat to end included.
    Clock::duration longestUntil(Clock::time_point end);

private:
    QTimer m_heartbeat;
    Clock::time_point m_lastBeat = Clock::now();
    Clock::duration m_longest {};
    bool m_measuring = false;
};

}  // namespace probe

namespace probe {

// Input posted from another thread every 10 ms, as the window system's arrives, from construction
// until stop(): how late the event loop took each one.
class InputLatency : public QObject {
public:
    InputLatency();
    InputLatency(const InputLatency&) = delete;
    InputLatency& operator=(const InputLatency&) = delete;
    ~InputLatency() override;
    // Stops posting and drops what was posted and not yet taken.
    void stop();
    size_t events() const { return m_delays.size(); }
    // The delay that share (0.5, 0.99, 1.0) of the events took at most, in seconds.
    double percentile(double share) const;

protected:
    void customEvent(QEvent* event) override;

private:
    std::vector<double> m_delays;
    std::atomic<bool> m_posting { true };
    std::thread m_poster;
};

}  // namespace probe
