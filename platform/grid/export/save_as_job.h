#pragma once
// Save As on a thread of its own, so the window goes on while a large grid is written: the rows
// are read where they are (the grid keeps them unchanged meanwhile, see RowStore::setReader), a
// progress dialog ("saveas_progress") counts them from half a second on, and its Cancel, or
// cancel(), stops the writer at its next row and leaves no file behind.
#include "platform/grid/export/save_as.h"
#include "platform/grid/export/write_progress.h"
#include "platform/runtime/result.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <thread>

class QProgressDialog;
class QWidget;

namespace grid {

class RowSource;

class SaveAsJob : public QObject {
    Q_OBJECT
public:
    // How a job ended, on the thread that started it: success, a failure to show, or cancelled.
    enum class Outcome { Saved, Failed, Cancelled, RowsChanged };
    using Finished = std::function<void(Outcome, const QString& error)>;

    // Starts writing rows at once; finished is called once, on this thread, unless the job is
    // destroyed first. The dialog is a child of parent.
    SaveAsJob(const RowSource& rows, SaveAsTarget target, QWidget* parent, Finished finished);
    // Cancels and waits for the writer: nothing is left of the file, finished is not called.
    ~SaveAsJob() override;

    // Stops the writer at its next row; finished then says Cancelled.
    void cancel();
    // The rows are about to change: stops the writer and waits for it; finished (soon, from the
    // event loop) says RowsChanged.
    void stopForChange();
    const SaveAsTarget& target() const { return m_target; }
    qint64 rowsWritten() const { return m_progress.rows(); }

private:
    void showProgress();
    void ended(const rt::Result& result);
    void join();

    SaveAsTarget m_target;
    qint64 m_total;
    Finished m_finished;
    WriteProgress m_progress;
    bool m_rowsChanged = false;
    QPointer<QProgressDialog> m_dialog;
    QTimer m_ticker;
    QElapsedTimer m_since;
    std::thread m_writer;
};

}  // namespace grid
