#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/data_window_p.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/row_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <utility>

namespace grid {

namespace {
long rowsOnFirstScreen(const QTableView& view)
{
    const int rowHeight = qMax(1, view.verticalHeader()->defaultSectionSize());
    return qMax(1, view.viewport()->height() / rowHeight + 1);
}
}  // namespace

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
    if (m_run->opening && m_connection)
        m_connection->cancel();
    // Waiting for the first row of a long statement: cancel it rather than wait for a row.
    if (m_run->inNext && m_run->cursor)
        m_run->cursor->stop();
}

long DataWindow::retrieve()
{
    abandonRetrieval();
    RowStore* rows = store();
    if (!m_connection || rows->description().query.isEmpty())
        return -1;
    acceptText();
    rows->clear();
    m_rowsLogon = m_connection->logonSerial();

    const auto run = std::make_shared<RetrievalRun>();
    m_run = run;
    const QPointer<DataWindow> self(this);
    const QPointer<RowStore> rowsGuard(rows);
    // After anything that can run foreign code: the control may be gone, or another retrieval may
    // have taken over; then nothing of this call's state may be touched again.
    auto gone = [&] { return run->abandoned || !self || !rowsGuard; };
    auto abandonedResult = [&]() -> long { return self ? rowCount() : -1; };

    if (m_onStart) {
        const auto handler = m_onStart;
        handler();
        if (gone())
            return abandonedResult();
    }

    const QString sql = rows->description().query;
    run->opening = true;
    run->cursor = m_connection->openCursor(sql);
    run->opening = false;
    if (gone())
        return abandonedResult();
    db::Error failure;
    long fetched = 0;
    bool fitted = false;  // the columns fitted to the first rows shown
    if (!run->cursor) {
        // Stopped before the statement opened, the open cancelled: no rows, and nothing went wrong.
        if (!run->stop) {
            failure = m_connection->lastError();
            if (failure.ok())
                failure = db::Error::failure(tr("The query could not be run."), sql);
        }
    } else {
        QElapsedTimer sinceEvents, sinceShown;  // the first rows are shown at the first turn
        sinceEvents.start();
        // The first turn comes as soon as a screen of rows is in, not a whole interval later: on
        // a big table that screen is all the user waits for.
        const long firstScreen = rowsOnFirstScreen(*this);
        for (;;) {
            run->inNext = true;
            const db::Cursor::Step step = run->cursor->next();
            run->inNext = false;
            if (gone())
                return abandonedResult();
            if (step == db::Cursor::Step::Done)
                break;
            if (step == db::Cursor::Step::Failed) {
                failure = run->cursor->error();
                if (failure.ok())
                    failure = db::Error::failure(tr("The rows could not be read."), sql);
                break;
            }
            if (!rows->appendRetrieved(*run->cursor)) {
                failure = db::Error::failure(tr("The result is too large for the grid."), sql);
                break;
            }
            ++fetched;
            if (m_onRow) {
                const auto handler = m_onRow;
                const int answer = handler(fetched);
                if (gone())
                    return abandonedResult();
                if (answer == 1)
                    break;
            }
            if (run->stop)
                break;
            const bool firstScreenIn = !fitted && fetched == firstScreen;
            if (firstScreenIn
                || (fetched % kRetrieveClockRows == 0 && sinceEvents.elapsed() >= kRetrieveEventIntervalMs)) {
                if (!sinceShown.isValid() || sinceShown.elapsed() >= kRetrieveShowIntervalMs) {
                    rows->flushPending();
                    sinceShown.start();
                    if (!std::exchange(fitted, true))
                        fitColumnsToShownRows();
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (gone())
                    return abandonedResult();
                if (run->stop)
                    break;
                sinceEvents.restart();
            }
        }
    }
    run->cursor.reset();
    m_run.reset();
    rows->flushPending();
    rows->squeeze();
    if (!fitted)
        fitColumnsToShownRows();

    const long result = failure.ok() ? fetched : -1;
    if (!failure.ok()) {
        showDbError(failure.message, failure.statement.isEmpty() ? sql : failure.statement);
        if (!self)
            return -1;
    }
    if (m_onEnd) {
        const auto handler = m_onEnd;
        handler(result);
    }
    return result;
}

}  // namespace grid
