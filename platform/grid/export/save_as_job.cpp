#include "platform/grid/export/save_as_job.h"

#include "platform/grid/export/save_as.h"
#include "platform/grid/row_source.h"
#include "platform/runtime/status_line.h"

#include <QDir>
#include <QLocale>
#include <QProgressDialog>
#include <limits>

namespace grid {
namespace {
constexpr int kTickMs = 100;
constexpr qint64 kDialogAfterMs = 500;

int progressValue(qint64 rows) { return int(std::min<qint64>(rows, std::numeric_limits<int>::max())); }
}  // namespace

SaveAsJob::SaveAsJob(const RowSource& rows, SaveAsTarget target, QWidget* parent, Finished finished)
    : m_target(std::move(target))
    , m_total(rows.heldRowCount())
    , m_finished(std::move(finished))
{
    m_since.start();
    m_dialog = new QProgressDialog(parent);
    m_dialog->setObjectName(QStringLiteral("saveas_progress"));
    m_dialog->setWindowTitle(tr("Save As"));
    m_dialog->setLabelText(
        tr("Saving %1 rows to %2…").arg(QLocale().toString(m_total), QDir::toNativeSeparators(m_target.path)));
    m_dialog->setRange(0, progressValue(std::max<qint64>(m_total, 1)));
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());  // shown by showProgress
    connect(m_dialog, &QProgressDialog::canceled, this, &SaveAsJob::cancel);
    connect(m_dialog, &QDialog::rejected, this, &SaveAsJob::cancel);  // Esc
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &SaveAsJob::showProgress);
    m_ticker.start();
    rt::setStatusText(m_dialog->labelText());

    m_writer = std::thread([this, &rows] {
        const rt::Result result = saveAs(rows, m_target.format, m_target.path, &m_progress);
        QMetaObject::invokeMethod(
            this, [this, result] { ended(result); }, Qt::QueuedConnection);
    });
}

SaveAsJob::~SaveAsJob()
{
    m_progress.cancel();
    join();
    delete m_dialog;
}

void SaveAsJob::join()
{
    if (m_writer.joinable())
        m_writer.join();
}

void SaveAsJob::cancel() { m_progress.cancel(); }

void SaveAsJob::stopForChange()
{
    m_rowsChanged = true;
    m_progress.cancel();
    join();
}

void SaveAsJob::showProgress()
{
    if (!m_dialog)
        return;
    if (!m_dialog->isVisible() && m_since.elapsed() >= kDialogAfterMs)
        m_dialog->show();
    m_dialog->setValue(progressValue(std::min(m_progress.rows(), m_total)));
}

void SaveAsJob::ended(const rt::Result& result)
{
    join();
    m_ticker.stop();
    if (m_dialog)
        m_dialog->hide();
    const Outcome outcome = result.ok() ? Outcome::Saved
        : m_rowsChanged                 ? Outcome::RowsChanged
        : m_progress.isCancelled()      ? Outcome::Cancelled
                                        : Outcome::Failed;
    if (m_finished) {
        const Finished finished = m_finished;
        finished(outcome, result.ok() ? QString() : result.error());
    }
}

}  // namespace grid
