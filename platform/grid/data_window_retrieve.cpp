#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/data_window_p.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/row_store.h"
#include "platform/jobs/application_thread.h"
#include "platform/jobs/worker.h"
#include "platform/runtime/status_line.h"

#include <QHeaderView>
#include <QScrollBar>
#include <utility>

namespace grid {

namespace {
long rowsOnFirstScreen(const QTableView& view)
{
    const int rowHeight = qMax(1, view.verticalHeader()->defaultSectionSize());
    return qMax(1, view.viewport()->height() / rowHeight + 1);
}
}  // namespace

void DataWindow::watchLayout(RowStore* rows)
{
    for (const QMetaObject::Connection& c : std::exchange(m_layoutWatch, {}))
        disconnect(c);
    m_appendedOutOfSight = false;
    const auto wholeLayout = [this] { m_appendedOutOfSight = false; };
    m_layoutWatch = { connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, wholeLayout),
        connect(rows, &QAbstractItemModel::columnsAboutToBeInserted, this, wholeLayout),
        connect(rows, &QAbstractItemModel::columnsAboutToBeRemoved, this, wholeLayout),
        connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this, wholeLayout) };
}

int DataWindow::topRowInSight() const
{
    // Every row has the default height (the row headings are hidden, rows are never resized), so
    // the scroll bar's pixels tell the rows in sight without asking the heading for a position,
    // which after each append means summing a million sections' sizes again.
    return verticalScrollBar()->value() / qMax(1, verticalHeader()->defaultSectionSize());
}

void DataWindow::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    const int top = topRowInSight();
    // The row cut by the viewport's foot counts as in sight.
    const int lastInSight = top + viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize());
    const bool appendedBelow = !parent.isValid() && end == model()->rowCount() - 1 && start > lastInSight;
    if (!appendedBelow) {
        m_appendedOutOfSight = false;
        return;
    }
    // A second append keeps the mark only when nothing else moved in between.
    if (!m_appendedOutOfSight || m_topInSight == top) {
        m_appendedOutOfSight = true;
        m_topInSight = top;
    }
}

void DataWindow::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    m_appendedOutOfSight = false;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void DataWindow::reset()
{
    m_appendedOutOfSight = false;
    QTableView::reset();
}

void DataWindow::doItemsLayout()
{
    if (std::exchange(m_appendedOutOfSight, false) && topRowInSight() == m_topInSight) {
        updateGeometries();
        return;
    }
    QTableView::doItemsLayout();
}

void DataWindow::abandonRetrieval()
{
    if (m_run) {
        m_run->abandon();
        m_run.reset();
    }
}

void DataWindow::stopRetrieve()
{
    if (!m_run)
        return;
    m_run->stop = true;
    // Waiting for the statement to open (a lock another session holds on its table, a long plan):
    // cancel that call rather than wait for it.
    if (m_run->opening)
        m_run->opening->cancel();
    // Waiting for rows of a long statement: the cursor stops, and the rows held so far stand.
    if (m_run->cursor) {
        m_run->cursor->stop();
        postPump(m_run);
    }
}

void DataWindow::retrieveThen(std::function<void(long)> done, std::function<void()> whenAbandoned)
{
    abandonRetrieval();
    m_retrieveError.clear();
    RowStore* rows = store();
    if (!m_connection || rows->description().query.isEmpty()) {
        done(-1);
        return;
    }
    acceptText();
    rows->clear();
    m_rowsLogon = m_connection->logonSerial();

    const auto run = std::make_shared<RetrievalRun>();
    run->owner = this;
    run->sql = rows->description().query;
    run->done = std::move(done);
    run->whenAbandoned = std::move(whenAbandoned);
    m_run = run;
    if (m_onStart) {
        const auto handler = m_onStart;
        handler();
        // The control may be gone, or another retrieval may have taken over.
        if (run->abandoned || !run->owner)
            return;
    }
    const std::weak_ptr<RetrievalRun> weak = run;
    const std::shared_ptr<jobs::Ticket> opening = m_connection->openCursorAsync(
        this, run->sql, m_bindValues, [weak](std::unique_ptr<db::Cursor> cursor, const db::Error& error) {
            const std::shared_ptr<RetrievalRun> opened = weak.lock();
            if (opened && !opened->abandoned && opened->owner)
                opened->owner->cursorOpened(opened, std::move(cursor), error);
        });
    // A refused call has answered already, and ended the run.
    if (m_run == run)
        run->opening = opening;
}

void DataWindow::cursorOpened(
    const std::shared_ptr<RetrievalRun>& run, std::unique_ptr<db::Cursor> cursor, const db::Error& error)
{
    run->opening.reset();
    if (!cursor) {
        // Stopped before the statement opened, the open cancelled: no rows, and nothing went wrong.
        db::Error failure;
        if (!run->stop) {
            failure = error;
            if (failure.ok())
                failure = db::Error::failure(tr("The query could not be run."), run->sql);
        }
        finishRetrieval(run, failure);
        return;
    }
    run->cursor = std::move(cursor);
    run->firstScreen = rowsOnFirstScreen(*this);
    const std::weak_ptr<RetrievalRun> weak = run;
    run->cursor->notifyWhenReady([weak] {
        jobs::deliverToApplicationThread([weak] {
            if (const std::shared_ptr<RetrievalRun> arrived = weak.lock(); arrived && arrived->owner)
                arrived->owner->pumpRows(arrived);
        });
    });
    pumpRows(run);
}

void DataWindow::postPump(const std::shared_ptr<RetrievalRun>& run)
{
    if (std::exchange(run->pumpPosted, true))
        return;
    const std::weak_ptr<RetrievalRun> weak = run;
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (const std::shared_ptr<RetrievalRun> due = weak.lock(); due && due->owner) {
                due->pumpPosted = false;
                due->owner->pumpRows(due);
            }
        },
        Qt::QueuedConnection);
}

void DataWindow::showRowsSoFar(RetrievalRun& run)
{
    store()->flushPending();
    run.sinceShown.start();
    if (!std::exchange(run.fitted, true))
        fitColumnsToShownRows();
}

bool DataWindow::showDue(const RetrievalRun& run) const
{
    // Rows held that the view has not been told of, a while since it last was.
    return run.fitted && run.sinceShown.isValid() && run.sinceShown.elapsed() >= kRetrieveShowIntervalMs
        && store()->heldRowCount() > store()->rowCount(QModelIndex());
}

bool DataWindow::atPointToAct(const std::shared_ptr<RetrievalRun>& run, const QElapsedTimer& slice)
{
    // The first screen of rows shows as soon as it is in: on a big table it is all the user waits for.
    const long fetched = run->fetched;
    const bool firstScreenIn = !run->fitted && fetched == run->firstScreen;
    if (!firstScreenIn && !(fetched % kRetrieveClockRows == 0 && slice.elapsed() >= kRetrieveEventIntervalMs))
        return false;
    // Later rows show at the start of a slice of their own (showDue): the view's layout would
    // lengthen this one, and input would wait for both.
    if (firstScreenIn)
        showRowsSoFar(*run);
    run->pumping = false;
    postPump(run);
    return true;
}

void DataWindow::pumpRows(const std::shared_ptr<RetrievalRun>& run)
{
    if (run->abandoned || run != m_run || !run->cursor || run->pumping)
        return;
    run->pumping = true;
    RowStore* rows = store();
    const QPointer<RowStore> rowsGuard(rows);
    // After anything that can run foreign code: the control may be gone, or another retrieval may
    // have taken over; then nothing of this run may be touched again.
    auto gone = [&] { return run->abandoned || !run->owner || !rowsGuard; };
    if (showDue(*run)) {
        showRowsSoFar(*run);
        run->pumping = false;
        postPump(run);
        return;
    }
    QElapsedTimer slice;
    slice.start();
    db::Error failure;
    bool ended = false;
    while (run->cursor->rowReady()) {
        // Without a row handler the rows up to the next point to act on go in at once, column
        // by column.
        if (!m_onRow) {
            const long fetched = run->fetched;
            long most = kRetrieveClockRows - fetched % kRetrieveClockRows;
            if (!run->fitted && fetched < run->firstScreen)
                most = qMin(most, run->firstScreen - fetched);
            const db::Cursor::Rows arrived = run->cursor->nextRows(size_t(most));
            if (arrived.batch) {
                const size_t stored = rows->appendRetrieved(*arrived.batch, arrived.first, arrived.count);
                run->fetched += long(stored);
                if (stored < arrived.count) {
                    failure = db::Error::failure(tr("The result is too large for the grid."), run->sql);
                    ended = true;
                    break;
                }
                if (run->stop) {
                    ended = true;
                    break;
                }
                if (atPointToAct(run, slice))
                    return;
                continue;
            }
        }
        const db::Cursor::Step step = run->cursor->next();
        if (step != db::Cursor::Step::Row) {
            if (step == db::Cursor::Step::Failed) {
                failure = run->cursor->error();
                if (failure.ok())
                    failure = db::Error::failure(tr("The rows could not be read."), run->sql);
            }
            ended = true;
            break;
        }
        if (!rows->appendRetrieved(*run->cursor)) {
            failure = db::Error::failure(tr("The result is too large for the grid."), run->sql);
            ended = true;
            break;
        }
        const long fetched = ++run->fetched;
        if (m_onRow) {
            const auto handler = m_onRow;
            const int answer = handler(fetched);
            if (gone())
                return;
            if (answer == 1) {
                ended = true;
                break;
            }
        }
        if (run->stop) {
            ended = true;
            break;
        }
        if (atPointToAct(run, slice))
            return;
    }
    run->pumping = false;
    if (ended) {
        finishRetrieval(run, failure);
        return;
    }
    // Waiting for rows: what is in shows now and then, the rest when the cursor says more arrived.
    // Before the first row nothing shows: the columns are fitted to the first rows, and those show
    // the moment they are in.
    if (run->fetched > 0 && (!run->sinceShown.isValid() || run->sinceShown.elapsed() >= kRetrieveShowIntervalMs))
        showRowsSoFar(*run);
}

void DataWindow::finishRetrieval(const std::shared_ptr<RetrievalRun>& run, const db::Error& failure)
{
    RowStore* rows = store();
    run->cursor.reset();
    run->whenAbandoned = {};
    m_run.reset();
    rows->flushPending();
    rows->squeeze();
    if (!run->fitted)
        fitColumnsToShownRows();

    const long result = failure.ok() ? run->fetched : -1;
    const QPointer<DataWindow> self(this);
    if (!failure.ok()) {
        m_retrieveError = failure.message;
        // The rows stopped here: the time and the status line are the retrieval's, not the box's.
        emit retrieveFinishing(result);
        rt::setStatusText(tr("The retrieval failed."));
        showDbError(failure.message, failure.statement.isEmpty() ? run->sql : failure.statement);
        if (!self) {
            run->done(-1);
            return;
        }
    }
    if (m_onEnd) {
        const auto handler = m_onEnd;
        handler(result);
    }
    run->done(result);
}

}  // namespace grid
