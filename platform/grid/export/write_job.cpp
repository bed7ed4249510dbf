/*
 * Runs work on a thread of its own while a timer on the starting thread copies the shared row
 * count into a progress dialog. Cancelling goes through the ticket that the progress object shares
 * with the work. When the work returns, its result is delivered to the application thread, where
 * ended() removes the dialog and reports the outcome.
 */
#include "platform/grid/export/write_job.h"

#include "platform/jobs/application_thread.h"
#include "platform/jobs/worker.h"
#include "platform/runtime/status_line.h"

#include <QProgressDialog>
#include <limits>

namespace grid {
namespace {
constexpr int kTickMs = 100;
constexpr qint64 kDialogAfterMs = 500;

int progressValue(qint64 rows) { return int(std::min<qint64>(rows, std::numeric_limits<int>::max())); }
}  // namespace

WriteJob::WriteJob(Display display, Work work, QWidget* parent, Finished finished)
    : m_total(display.rows)
    , m_what(display.what)
    , m_finished(std::move(finished))
{
    m_since.start();
    m_dialog = new QProgressDialog(parent);
    m_dialog->setObjectName(display.objectName);
    m_dialog->setWindowTitle(display.title);
    m_dialog->setLabelText(display.text);
    // The maximum is at least 1, because a range of 0 to 0 would show as a busy indicator.
    m_dialog->setRange(0, progressValue(std::max<qint64>(m_total, 1)));
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());  // shown by showProgress
    const auto cancel = [ticket = m_ticket] { ticket->cancel(); };
    connect(m_dialog, &QProgressDialog::canceled, this, cancel);
    connect(m_dialog, &QDialog::rejected, this, cancel);  // Esc
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &WriteJob::showProgress);
    m_ticker.start();
    rt::setStatusText(display.text);

    // The job may be gone when the delivered call runs, so that call checks this pointer. The work
    // uses m_progress directly, which stays alive because the destructor joins first.
    const QPointer<WriteJob> self(this);
    m_worker = std::thread([this, self, work = std::move(work)] {
        const rt::Result result = work(m_progress);
        jobs::deliverToApplicationThread([self, result] {
            if (self)
                self->ended(result);
        });
    });
}

WriteJob::~WriteJob()
{
    m_ticket->cancel();
    join();
    delete m_dialog;
}

void WriteJob::join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void WriteJob::stopForChange()
{
    m_rowsChanged = true;
    m_ticket->cancel();
    join();
}

void WriteJob::showProgress()
{
    if (!m_dialog)
        return;
    if (!m_dialog->isVisible() && m_since.elapsed() >= kDialogAfterMs)
        m_dialog->show();
    // The total only grows: a printout of 1,000 rows in three bands moves it from 1,000 to 3,000.
    if (const qint64 total = m_progress.rowsToWrite(); total > m_total) {
        m_total = total;
        m_dialog->setMaximum(progressValue(total));
    }
    m_dialog->setValue(progressValue(std::min(m_progress.rows(), m_total)));
}

void WriteJob::ended(const rt::Result& result)
{
    join();
    m_ticker.stop();
    // Gone, not hidden: a progress dialog shows itself some seconds after it was made, which
    // would put it behind a failure's box, or over the window after the job.
    delete m_dialog.data();
    // Success comes first: work that finished despite a late cancel counts as saved. The row
    // change is tested before the ticket, since stopForChange() cancels that too.
    const Outcome outcome = result.ok() ? Outcome::Saved
        : m_rowsChanged                 ? Outcome::RowsChanged
        : m_ticket->cancelled()         ? Outcome::Cancelled
                                        : Outcome::Failed;
    if (m_finished) {
        // The callback runs from a copy, so it may destroy the job and m_finished with it.
        const Finished finished = m_finished;
        finished(outcome, result.ok() ? QString() : result.error());
    }
}

}  // namespace grid
