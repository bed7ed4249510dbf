#pragma once
// The grid control of the windows (the dw_ controls): a table view over its own RowStore, created
// from a description, bound to a connection, retrieved with notifications, edited, and written back.
// Rows and columns are numbered from 1 at this interface, as the windows use them; row 0 means
// "none" (or "the current row" for deleteRow).
//
// Ownership: the control owns its RowStore (a child QObject); the connection is the caller's and
// must outlive any retrieval or save on it. Database errors during a retrieval and a save
// are shown by the facility itself (grid::showDbError; tests replace the box with setDbErrorHook).
#include "platform/db/bind_values.h"
#include "platform/grid/description.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace db {
class Connection;
class Cursor;
class RowBatch;
struct Error;
}  // namespace db
namespace jobs {
class Ticket;
}
namespace print {
class Job;
}

class QHBoxLayout;
class QTimer;

namespace grid {

class CellSearch;
class RowSource;
class RowStore;
class WriteJob;
struct RetrievalRun;
struct SaveRun;
struct SaveAsTarget;

class DataWindow : public QTableView {
    Q_OBJECT
public:
    explicit DataWindow(QWidget* parent = nullptr);
    ~DataWindow() override;

    // Creating. On failure the control keeps what it showed. Success shows the described columns
    // with no rows, and ends any sharing.
    rt::Result create(const QString& description);
    // A stored definition: a description file, usually a Qt resource (":/tables/d_rows.vdw").
    rt::Result createFromStored(const QString& path);
    QString describe() const;  // the full description text
    const Description& description() const;

    // The query in its stored form (every double quote as ~"), and its replacement for the next
    // retrieval (~" read back as a double quote).
    QString storedQuery() const;
    void setStoredQuery(const QString& text);

    // Binding. nullptr unbinds: a retrieval and a save then answer -1 and show nothing.
    void setTransObject(db::Connection* connection);
    db::Connection* transObject() const { return m_connection; }

    // Retrieval notifications. The row handler gets the number of the row just fetched (from 1) and
    // answers 1 to stop after it, 0 to go on. Handlers may delete the control or start another retrieval.
    void setRetrieveStartHandler(std::function<void()> handler) { m_onStart = std::move(handler); }
    void setRetrieveRowHandler(std::function<int(long row)> handler) { m_onRow = std::move(handler); }
    void setRetrieveEndHandler(std::function<void(long rows)> handler) { m_onEnd = std::move(handler); }

    // Drops the rows and fetches the query's rows, read ahead on the connection's worker and taken
    // here in slices of about 8 ms, between which the event loop handles user input; the rows
    // appear in batches. retrieveThen() returns at once, and done runs at the end with the rows
    // fetched, or -1 after a database error (shown in the facility's box) or when unbound (then
    // before retrieveThen() returns). done does not run when the retrieval is abandoned: the
    // control deleted or created anew, or another retrieval started on it, which first stops the
    // running one; whenAbandoned, when given, runs then instead.
    void retrieveThen(std::function<void(long rows)> done, std::function<void()> whenAbandoned = {});
    bool isRetrieving() const { return bool(m_run); }
    // The database's message for the last retrieval that failed, set before its box shows; empty
    // once another retrieval starts, and after one that did not fail.
    QString retrieveError() const { return m_retrieveError; }
    // The values the query's bind variables take in the retrievals from now on (as the retrieval
    // arguments of a query naming them); none by default.
    void setBindValues(std::vector<db::BindValue> values) { m_bindValues = std::move(values); }
    const std::vector<db::BindValue>& bindValues() const { return m_bindValues; }
    // Ends a running retrieval after the row being fetched (the same as the row handler answering 1).
    void stopRetrieve();

    // Rows (while a filter is on, the rows it shows: see filterByValue).
    long rowCount() const;
    QVariant getItem(long row, const QString& column) const;  // null QVariant for NULL or no such cell
    QVariant getItem(long row, int column) const;
    // Sets a cell as the user would (the change is written by saveThen()); false when the value does
    // not fit the column or there is no such cell.
    bool setItem(long row, const QString& column, const QVariant& value);
    bool setItem(long row, int column, const QVariant& value);
    long insertRow(long before);  // 0 appends; returns the new row's number, -1 on failure
    // 0 deletes the current row; false when there is no such row, or it is deleted already. A
    // retrieved row stays shown, struck through, until a save removes it; a new row goes at once.
    bool deleteRow(long row);
    bool isDeleted(long row) const;
    void clearRows();  // drops every row and pending change, keeps the columns
    void scrollToRow(long row);  // makes the row current and visible
    long getRow() const;  // the current row, 0 when none
    long modifiedCount() const;  // new and changed rows not yet accepted
    long deletedCount() const;
    bool hasChanges() const;  // edits, new values or deletions a save would write

    // Undoing (Ctrl+Z, the frame's Edit menu) and redoing (Ctrl+Y) the edits, inserts and deletes
    // not yet saved, one at a time in order; the context menu's Revert Row and Revert All give
    // rows back what they held when retrieved (itself a step Undo takes back). Only while the rows
    // can be saved; refused, with the reason in the status line, while they are saved, retrieved
    // or written. False when nothing was done.
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    bool revertRow(long row);
    bool revertAll();

    // Retrieved rows that a save could not write (a view, a join, no primary key among the
    // columns) are read-only; with this on, a sentence at the grid's foot ("read_only_bar") says
    // why from the moment the columns are known. Off by default: lists the program fills itself
    // are read-only without saying so.
    void setReadOnlyNoteShown(bool shown);
    // That sentence, empty when the rows can be saved or come from no query.
    QString readOnlyReason() const;

    // Highlights (each control keeps its own, also when sharing rows).
    bool isSelected(long row) const;
    void selectRow(long row, bool select);  // row 0 applies to every row
    long getSelectedRow(long after) const;  // first highlighted row after the given one, 0 when none

    // Takes the text of an open cell editor into the grid, as Enter would. false, with the editor
    // left open and the reason shown, when the text does not fit its column. saveThen() does it itself.
    bool acceptText();

    // Makes the rows as they stand the retrieved state, with nothing left to save.
    void resetUpdate();
    // A window's Save in one step, without waiting: the changes are applied and committed on the
    // connection's worker (db::Connection::saveAsync) while the window goes on; meanwhile no cell
    // takes a value and Insert and Delete are refused in the status line. On success the changes
    // become the retrieved state (the keys the database generated written in); on any failure
    // everything was rolled back, every edit stays, and the facility's box says why. done runs at
    // the end with whether the changes are in the database, and after saveEnded. Refused as
    // below (its box, or nothing to save: true), done then running before saveThen returns.
    // Creating the control anew, emptying it or deleting it cancels the save, and done never runs;
    // a commit that had gone through stays.
    void saveThen(std::function<void(bool saved)> done = {});
    bool isSaving() const { return m_save != nullptr; }
    // Cancels the running save (the database's own cancel). Its end is told as any other's: saved
    // only when the commit had gone through already.
    void stopSave();

    // Sharing: other shows this control's rows (each keeps its own highlights and current row)
    // until either is created anew or this control goes away.
    void shareData(DataWindow* other);
    void shareDataOff();

    // "name A, #2 D": the criteria for sort().
    rt::Result setSort(const QString& criteria);
    void sort();

    // Whether the user highlights rows (on by default): dragging, Shift+click and Shift with the
    // arrow keys a range, Ctrl+click one row more or less, Ctrl+A every row. A plain click never
    // does: the windows decide highlights in their clicked handlers, and turn this off for grids
    // whose highlights they keep themselves.
    void setMouseSelection(bool on) { m_mouseSelection = on; }
    bool mouseSelection() const { return m_mouseSelection; }

    // The highlighted rows, or the current cell, to the clipboard as text a spreadsheet pastes.
    void copySelection() { copyCells(false); }
    // Finds the next cell (in reading order, round once) after the current one, or the one before,
    // whose shown text holds text, and makes it the current one; the status line says so when
    // none does. The rows shown only (see filterByValue): the database is not asked. The cells are
    // looked at in slices of a few milliseconds, so that the window answers its input meanwhile;
    // findEnded tells the outcome, emitted before this returns when the first slice decides it. A
    // new find, cancelFind(), closing the find bar or a change of the rows' order or count (rows
    // arriving at the end aside) ends a find still running, the current cell left where it is.
    void findText(const QString& text, bool forward = true, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);
    bool isFinding() const { return m_search != nullptr; }
    void cancelFind();
    // At most so many cells a slice, besides its time (for tests: a find over few rows in many slices).
    void setFindSliceCells(qint64 cells) { m_findSliceCells = cells; }
    // Ctrl+F: the find bar ("find_bar") at the grid's foot, its field focused.
    void showFindBar();
    // Filtering by value, on the rows held (the context menu's Filter by This Value and Clear
    // Filter): only the rows whose value in the column is the cell's stay shown, within any filter
    // on already; the database is not asked. Row numbers at this interface then count the rows
    // shown, as after a sort: edits, inserts and deletes go to the rows shown, rows hidden keep
    // their own edits, and a save writes every change, shown or hidden. Find, Save As and printing
    // take the rows shown; a sort keeps the filter, a retrieval or create() ends it. While a filter
    // is on, a bar at the grid's foot ("filter_bar") says on what and how many of how many rows
    // show. Refused while rows arrive or are written: false, with the reason in the status line;
    // false too for no such cell, or when an open editor's text does not fit its column.
    bool filterByValue(long row, int column);
    void clearFilter();
    bool isFiltered() const;
    // Esc in the window holding the grid, before it reaches the window: closes the find bar when it
    // is open, else clears the filter when one is on (the focus going to the rows when it was in
    // the bar). False when neither was there to close.
    bool closeFootBar();
    // The grid of the sheet a command of the frame acts on: the one holding the focus, else the
    // sheet's first; nullptr when the sheet holds none.
    static DataWindow* activeIn(QWidget* sheet);

    // Printing and saving. The margin is in layout units (1/1000 inch) above the printed grid.
    void setPrintTopMargin(int units) { m_printTopMargin = units; }
    int printTopMargin() const { return m_printTopMargin; }
    // Prints the rows into an open job, then returns.
    bool print(print::Job& job);
    // A job of its own on a thread of its own while the window goes on, as Save As writes (below):
    // opened there (print::Job::open), heading (if any) printing what goes above the rows, then the
    // rows, with a progress dialog ("print_progress") whose Cancel discards the job. At the end, on
    // this thread, the status line says where the printout went or why not ("Print error" box for a
    // failure), and done runs, whichever way it ended. Refused while the rows are retrieved or
    // written: false, with the reason in the status line, and done never run.
    bool printThen(std::function<void(print::Job&)> heading, std::function<void()> done = {});
    // A printout of more pages than this asks "Print it?" first (Yes prints, No prints nothing).
    static constexpr int kPagesToAskAbout = 500;
    // The facility's file dialog, then the rows written on a thread of their own while the window
    // goes on (see SaveAsJob): true when the writing started. Its end shows in the status line
    // ("Saved to …"), a failure in a box titled "Save As". Meanwhile the cells cannot be edited,
    // and anything that changes the rows (a retrieval, an insert) stops the writing first, leaving
    // no file, and the status line says so.
    bool saveAs();
    // True while a Save As or a print reads this control's rows on a thread of its own.
    bool isWriting() const { return m_writeJob != nullptr; }
    // What that Save As or print does, within a sentence ("saving 1,000 rows to /tmp/rows.csv",
    // "printing 1,000 rows"); empty when none runs, or it was cancelled and is ending.
    QString writingWhat() const;
    // The ticket of that Save As or print, null when none runs: cancelling it is what its progress
    // window's Cancel does, and it then ends soon, leaving no file.
    std::shared_ptr<jobs::Ticket> writingTicket() const;
    // The same, written before it returns. format: "csv", "txt", "html", "xml", "json", "sql",
    // "xlsx" or "pdf" (empty: from the suffix).
    rt::Result saveAs(const QString& path, const QString& format);

    const RowSource& rows() const;
    RowStore* rowStore() const;

signals:
    // The user clicked (or pressed Space on) the grid: row from 1, 0 when none; kind "column" for a
    // cell, "text" for a heading, "datawindow" for the empty area. (Named apart from the view's own
    // clicked(QModelIndex), so connecting needs no overload cast.)
    void gridClicked(long row, const QString& objectKind);
    // Ctrl+Insert or Ctrl+Delete, or the context menu, asked for a new row or for deleting the
    // current one (only while the rows can be saved and none arrive). The grid changes nothing
    // itself: the window holding it decides, as for its Edit menu's Insert and Delete.
    void insertRequested();
    void deleteRequested();
    // A save of saveThen() ended, the changes stored or not.
    void saveEnded(bool saved);
    // A retrieval failed (rows -1): sent as its rows stop, before the database's error box.
    void retrieveFinishing(long rows);
    // A Save As or a print ended, however, and what it told the user (its box) is done with.
    void writingEnded();
    // A find of findText() ended: found (the cell found is the current one) or not; not emitted
    // for a find that was cancelled.
    void findEnded(bool found);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A cell too large to edit says so when the user tries, rather than ignoring the key.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Copy, Copy with Headings, Filter by This Value, Clear Filter, Insert Row and Delete Row, for
    // the cell clicked, or the current one from the keyboard (the menu key, Shift+F10).
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The bars at the grid's foot keep a strip of their own as the grid lays itself out.
    void updateGeometries() override;
    // ... and as it moves, shows, hides or goes into another widget.
    bool event(QEvent* event) override;
    // Rows arriving below the last one in sight change only the scroll bar: the view is not
    // laid out and painted again for them (a million-row retrieval would repaint it every batch).
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void doItemsLayout() override;
    int topRowInSight() const;

private:
    // The highlighted rows' cells, or the current cell when no row is highlighted, as text a
    // spreadsheet pastes; "" when there is neither.
    QString copiedText(bool withHeadings) const;
    void copyCells(bool withHeadings);
    // Shift+click, Ctrl+click and Shift with a key that moves the current row, as setMouseSelection says.
    void extendSelection(long row, Qt::KeyboardModifiers modifiers);
    bool selectionKey(QKeyEvent* event);
    // Esc in the find bar closes it.
    bool findBarKey(QObject* watched, QEvent* event);
    // The running find's next slice, then its end or its next slice posted.
    void continueFind();
    void endFind(bool found);
    // The find bar's note of a find running ("Searching..."), empty when none runs.
    void showFindState(const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Sorts the rows held on the column, ascending, or descending when it was the last one sorted
    // ascending by its heading. Not while rows arrive.
    void sortByHeading(int column);
    // printThen's work on the job's thread; largeAsked once the user said Yes to a long printout.
    void startPrinting(std::function<void(print::Job&)> heading, std::function<void()> done, bool largeAsked);
    bool confirmLargePrintout(int pages);
    bool canInsertOrDelete() const;
    // Ctrl+C, Ctrl+Shift+C, Ctrl+Insert, Ctrl+Delete, Ctrl+F and Shift+F10; true when the key was one of them.
    bool comfortKey(QKeyEvent* event);
    void installComforts();
    // Fits the columns without a described width to their headings and the rows on screen.
    void fitColumnsToShownRows();
    // The filter bar as the rows' filter is now: hidden when none is on.
    void showFilterState();
    void showReadOnlyNote();
    // Rows as compact as the desktop's own lists: a line of the grid's font and a little air.
    void fitRowHeight();
    bool refusedUndo();
    QString filterStatusText() const;
    // The filter bar at the very foot, the find bar above it.
    // A bar at the grid's foot (the find bar, the filter bar), made into bar: its layout, for its controls.
    QHBoxLayout* addFootBar(QWidget*& bar, const char* objectName);
    // Where the strip of foot bars goes: the widget holding the grid, or the grid itself when it is
    // a window of its own.
    QWidget* footHost();
    bool footBarShownOrHidden(QObject* watched, QEvent* event);
    void placeFootBars();
    int footBarHeight(const QWidget* bar) const;
    // Keeps the filter bar told of the rows' filter and counts.
    void watchFilter(RowStore* rows);
    // Any change of the rows but an append needs the view's whole layout.
    void watchLayout(RowStore* rows);
    static constexpr int kFittedCharsAtMost = 40;

    RowStore* store() const;  // the rows shown, never null
    void useStore(RowStore* store);
    void applyColumnWidths();
    void abandonRetrieval();
    void cursorOpened(
        const std::shared_ptr<RetrievalRun>& run, std::unique_ptr<db::Cursor> cursor, const db::Error& error);
    // Takes the rows that have arrived, in a slice of about kRetrieveEventIntervalMs, then returns
    // to the event loop; the cursor's notice or a posted call brings it back.
    void pumpRows(const std::shared_ptr<RetrievalRun>& run);
    // After the rows so far, at a point to act on (the first screen in, a slice's time up): shows
    // the first screen, posts the rest of the pump and answers true.
    bool atPointToAct(const std::shared_ptr<RetrievalRun>& run, const QElapsedTimer& slice);
    // Whether rows the view has not been told of are due to show (they get a slice of their own).
    bool showDue(const RetrievalRun& run) const;
    void postPump(const std::shared_ptr<RetrievalRun>& run);
    void showRowsSoFar(RetrievalRun& run);
    void finishRetrieval(const std::shared_ptr<RetrievalRun>& run, const db::Error& failure);
    // Refuses, in the status line, long work over rows that are being retrieved or written.
    bool refusedWhileRowsBusy();
    // Refuses, in the status line, a change of the rows while their save runs.
    bool refusedWhileSaving() const;
    void startSaveAs(const SaveAsTarget& target);
    // job reads the rows shown until endWriting().
    void startWriting(std::unique_ptr<WriteJob> job);
    // The rows are no longer read by the write job. Now: it is destroyed at once, its work stopped
    // if it still runs; Ended: it has ended and called here, and goes once that call returns.
    enum class Ending { Now, Ended };
    void endWriting(Ending ending);
    bool validRow(long row) const { return row >= 1 && row <= rowCount(); }
    // saveThen()'s refusals (a value that does not fit, a retrieval still running, no connection
    // bound), each with its box: false when the save can go ahead.
    bool refusedSave();
    // The running save stops mattering: cancelled, and its end changes nothing here.
    void abandonSave();
    void saveFinished(
        const std::shared_ptr<SaveRun>& run, const db::Error& error, const std::vector<db::RowBatch>& returned);

    RowStore* m_ownStore = nullptr;  // child of this control
    QPointer<RowStore> m_store;  // the rows shown: own, or another control's when sharing
    QList<QPointer<DataWindow>> m_sharers;  // controls showing this control's rows
    db::Connection* m_connection = nullptr;
    quint64 m_rowsLogon = 0;  // the connection's logon when the rows were bound or last retrieved
    std::function<void()> m_onStart;
    std::function<int(long)> m_onRow;
    std::function<void(long)> m_onEnd;
    std::shared_ptr<RetrievalRun> m_run;  // set while a retrieval runs; shared with its callbacks
    QString m_retrieveError;
    std::vector<db::BindValue> m_bindValues;
    std::shared_ptr<SaveRun> m_save;  // set while saveThen's save runs
    std::unique_ptr<WriteJob> m_writeJob;  // set while a Save As or a print reads the rows
    QPointer<RowStore> m_writtenRows;  // the rows it reads: own, or another control's when sharing
    bool m_mouseSelection = true;
    long m_pressRow = 0;
    long m_anchorRow = 0;  // where a range of highlighted rows starts
    // The bars (children of the strip) and their strip, a child of footHost(): outside this
    // control, so it goes with it (see the destructor).
    QWidget* m_findBar = nullptr;
    std::unique_ptr<CellSearch> m_search;  // set while a find runs
    QTimer* m_findSlices = nullptr;  // child of this control: the next slice of the find
    std::vector<QMetaObject::Connection> m_findWatch;  // to the rows the find looks at
    qint64 m_findSliceCells = std::numeric_limits<qint64>::max();
    QWidget* m_filterBar = nullptr;
    QWidget* m_readOnlyBar = nullptr;
    bool m_readOnlyNoteShown = false;
    QPointer<QWidget> m_footStrip;
    std::vector<QMetaObject::Connection> m_filterWatch;  // to the rows shown
    std::vector<QMetaObject::Connection> m_layoutWatch;  // to the rows shown
    // Set while the only layout asked for since the last is for rows appended out of sight;
    // m_topInSight is the row at the top then.
    bool m_appendedOutOfSight = false;
    int m_topInSight = -1;
    int m_printTopMargin = 0;
    int m_headingSortColumn = -1;  // the column last sorted by a click on its heading
    bool m_headingSortDescending = false;
};

}  // namespace grid
