#pragma once
// Long work over a grid's rows on a thread of its own (Save As, printing), so the window goes on
// meanwhile: the rows are read where they are (the grid keeps them unchanged, see
// RowStore::setReader), a progress dialog counts them from half a second on, and its Cancel (or
// Esc), or the job's ticket cancelled, stops the work at its next row, which then leaves no file
// behind.
#include "platform/grid/export/write_progress.h"
#include "platform/runtime/result.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>

class QProgressDialog;
class QWidget;

namespace grid {

class WriteJob : public QObject {
    Q_OBJECT
public:
    // How a job ended, on the thread that started it: success, a failure to show, or cancelled.
    enum class Outcome { Saved, Failed, Cancelled, RowsChanged };
    using Finished = std::function<void(Outcome, const QString& error)>;
    // What runs on the job's thread; it counts its rows in progress and stops once it is cancelled.
    using Work = std::function<rt::Result(WriteProgress& progress)>;
    // The progress dialog's object name, title and text, and the rows it counts up to; what says
    // what the job does within a sentence ("saving 1,000 rows to rows.csv").
    struct Display {
        QString objectName, title, text;
        qint64 rows = 0;
        QString what {};
    };

    // Starts work at once; finished is called once, on this thread, unless the job is destroyed
    // first. The dialog is a child of parent; its text shows in the status line meanwhile.
    WriteJob(Display display, Work work, QWidget* parent, Finished finished);
    // Cancels and waits for the work: nothing is left of a file, finished is not called.
    ~WriteJob() override;

    // The work's ticket, held by the job for as long as the work runs: cancelling it (from any
    // thread) stops the work at its next row, and finished then says Cancelled.
    const std::shared_ptr<jobs::Ticket>& ticket() const { return m_ticket; }
    // The rows are about to change: stops the work and waits for it; finished (soon, from the
    // event loop) says RowsChanged.
    void stopForChange();
    qint64 rowsWritten() const { return m_progress.rows(); }
    bool isCancelled() const { return m_ticket->cancelled(); }
    const QString& what() const { return m_what; }

private:
    void showProgress();
    void ended(const rt::Result& result);
    void join();

    qint64 m_total;
    QString m_what;
    Finished m_finished;
    const std::shared_ptr<jobs::Ticket> m_ticket = std::make_shared<jobs::Ticket>();
    WriteProgress m_progress { m_ticket };
    bool m_rowsChanged = false;
    QPointer<QProgressDialog> m_dialog;
    QTimer m_ticker;
    QElapsedTimer m_since;
    std::thread m_worker;
};

}  // namespace grid
