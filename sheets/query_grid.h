#pragma once
// The query grid builder's shared steps: build a result grid from a SELECT on a slot without
// waiting, refuse a command while the connection works, save, stop, and settle unsaved edits
// before a sheet closes or retrieves anew.
#include <QString>
#include <functional>

class DataSheet;
class QWidget;

namespace grid {
class DataWindow;
}

namespace query_grid {

// Rows a preview retrieval shows.
constexpr long kPreviewRows = 5;
inline const QString kStyle = QStringLiteral("style(type=grid)");

// What st_1 says beside the count of a finished retrieval.
inline const QString kRowsRetrieved = QStringLiteral("rows retrieved");

// The step of a build that failed, for the windows that word the failure themselves.
enum class BuildFailure { None, Describe, Create };
struct BuildResult {
    BuildFailure failure = BuildFailure::None;
    QString error;  // the facility's error text
    bool ok() const { return failure == BuildFailure::None; }
};
// Generates the description of sql on the slot without waiting for the database, creates dw from
// it and binds it to the slot: returns at once, and done runs once the statement is described and
// the grid created (at once when there is nothing to describe). On a failure buildThen() shows the
// box (title boxTitle, the builder's texts), puts "Ready." on the status line and the pointer back
// to normal, and the grid keeps what it showed; done gets whether the grid was built.
// buildQuietlyThen() leaves the reporting to its caller, with the result. When the grid goes away
// meanwhile (buildThen: also while its box holds the user), done never runs. Meanwhile isBuilding(dw) is true and
// stopWaiting() cancels the describe. A slot name that selects no slot skips the database steps:
// the grid is emptied and left unbound.
void buildThen(grid::DataWindow* dw, const QString& slotName, const QString& sql, std::function<void(bool built)> done,
    const QString& boxTitle = QStringLiteral("Caution"));
void buildQuietlyThen(
    grid::DataWindow* dw, const QString& slotName, const QString& sql, std::function<void(const BuildResult&)> done);
bool isBuilding(const grid::DataWindow* dw);
// What buildThen() does with a result: for a failure its box (title boxTitle), "Ready." and the
// normal pointer; answers whether the grid was built. For a caller of
// buildQuietlyThen() that looks at the result before the box holds the user.
bool reportBuild(const BuildResult& built, const QString& boxTitle = QStringLiteral("Caution"));

// The sentence the status line shows when a command needs a connection that is still working.
inline const QString kConnectionBusy
    = QStringLiteral("The connection is still working: wait for it to end, or press Stop.");

// Whether dw's connection is working now for a window (dw's retrieval, or any window's call
// waiting on the database): then a command that needs it is refused, and the status line says so
// (kConnectionBusy) instead of a database error box.
bool refusedWhileBusy(grid::DataWindow* dw, const QString& slotName);

// Lives as long as one retrieval of a window: puts the waiting text on the status line and,
// however the retrieval ends (finished, stopped, failed, the window closed meanwhile, the program
// ending), leaves "Ready." and the normal pointer.
class RetrievalStatus {
public:
    explicit RetrievalStatus(const QString& waitingText = QStringLiteral("Retrieving data, please wait..."));
    ~RetrievalStatus();
    // The status line says how the step ended, from now on and after the end, instead of "Ready.".
    void keep(const QString& outcome);
    RetrievalStatus(const RetrievalStatus&) = delete;
    RetrievalStatus& operator=(const RetrievalStatus&) = delete;

private:
    bool m_kept = false;
};

// The Save command of a data window: applies dw's changes on the slot and commits them in one step
// without waiting (grid::DataWindow::saveThen); refused while the connection works
// (refusedWhileBusy), which keeps every edit. While another window's grid still reads rows on a
// connection where the save would end that retrieval (PostgreSQL, Oracle), the user is asked,
// naming that window: stop its retrieval and save, or cancel the save (its edits kept); SQLite
// saves beside the retrieval. On any failure the slot is rolled back and every
// edit stays in the grid, with a box saying why (the grid facility's). done, when given, runs at
// the end with whether the changes are in the database. A slot name that selects no slot skips
// the database steps: done(false).
void saveChanges(grid::DataWindow* dw, const QString& slotName, std::function<void(bool saved)> done = {});

// The sheet holding widget (an open sheet, else its window), for naming it to the user.
QWidget* sheetOf(const QWidget* widget);

// The Stop button and closing a sheet: ends dw's retrieval and cancels the database call dw's
// build or save waits for (a lock another session holds, a long describe). A call of another
// window on the same slot is left alone.
void stopWaiting(grid::DataWindow* dw);

// Before a sheet closes or retrieves anew: when dw holds changes not yet saved, asks "Save
// changes?" (Save, Discard, Cancel). Save runs the sheet's ue_save, waits for the save in a small
// modal window ("Saving changes...", with Stop) and goes on only when nothing is left unsaved. Answers whether the
// caller may go on and drop the grid's rows. Never asks while the program is ending.
bool confirmPendingChanges(DataSheet* sheet, grid::DataWindow* dw);

}  // namespace query_grid
