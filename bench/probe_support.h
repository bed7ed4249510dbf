#pragma once
// What every probe does the same way: "key=value" lines to the driver on standard output, the
// database's errors on standard error (a modal box would wait for a click that never comes),
// logging on as the benchmark's user, and a grid of one statement shown as in a window.
#include "bench_options.h"

#include <QString>
#include <initializer_list>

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

}  // namespace probe
