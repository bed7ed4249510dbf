// The grid control's Save in one step on the connection's worker: apply, then commit, or roll back
// and say why.
#include "platform/db/connection.h"
#include "platform/grid/change_writer.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/row_store.h"
#include "platform/runtime/status_line.h"

namespace grid {

// One save of saveThen(), shared with the connection's answer, which may come after the control
// went away.
struct SaveRun {
    QPointer<RowStore> rows;
    std::unique_ptr<ChangeWriter> writer;
    std::shared_ptr<jobs::Ticket> ticket;
    std::function<void(bool)> done;
    size_t changedRows = 0;  // one statement a row
};

bool DataWindow::refusedSave()
{
    if (!acceptText())
        return true;
    if (m_run) {
        showGridMessage(tr("Cannot Save"), tr("Rows are still being retrieved. Save when the retrieval has ended."));
        return true;
    }
    if (!m_connection) {
        showGridMessage(
            tr("Cannot Save"), tr("These rows are not bound to a database connection. Retrieve them before saving."));
        return true;
    }
    // A slot closed and logged on anew may reach another database: the edits were made to rows of
    // the old one, and writing them into the new one would change unrelated rows.
    if (hasChanges() && m_connection->logonSerial() != m_rowsLogon) {
        showGridMessage(tr("Cannot Save"),
            tr("This window's connection was closed since the rows were retrieved; retrieve again."));
        return true;
    }
    return false;
}

bool DataWindow::refusedWhileSaving() const
{
    if (!store()->isSaving())
        return false;
    rt::setStatusText(tr("The changes are still being saved: wait for the save to end, or press Stop."));
    return true;
}

void DataWindow::saveThen(std::function<void(bool saved)> done)
{
    if (refusedWhileSaving()) {
        if (done)
            done(false);
        return;
    }
    if (refusedSave()) {
        if (done)
            done(false);
        return;
    }
    auto run = std::make_shared<SaveRun>();
    run->rows = store();
    run->writer = std::make_unique<ChangeWriter>(*store(), *m_connection);
    run->done = std::move(done);
    std::vector<db::Change> changes;
    if (const db::Error refused = run->writer->plan(changes); !refused.ok()) {
        rt::setStatusText(tr("The changes were not saved."));
        showDbError(refused.message, refused.statement);
        if (run->done)
            run->done(false);
        return;
    }
    if (changes.empty()) {
        store()->acceptChanges();  // what is left (a new row with no value set) writes nothing
        rt::setStatusText(tr("Nothing to save."));
        if (run->done)
            run->done(true);
        return;
    }
    run->changedRows = changes.size();
    m_save = run;
    store()->setSaving(true);
    // A lock another session holds can keep the save waiting for long: the status line says so.
    rt::setStatusText(tr("Saving changes, waiting for the database..."));
    run->ticket = m_connection->saveAsync(
        this, std::move(changes), [this, run](const db::Error& error, const std::vector<db::RowBatch>& returned) {
            saveFinished(run, error, returned);
        });
}

void DataWindow::saveFinished(
    const std::shared_ptr<SaveRun>& run, const db::Error& error, const std::vector<db::RowBatch>& returned)
{
    if (m_save != run)
        return;  // abandoned: the rows it saved are no longer shown
    m_save.reset();
    if (run->rows)
        run->rows->setSaving(false);
    const bool saved = error.ok();
    if (saved && run->rows) {
        run->writer->takeReadBack(returned);
        run->rows->acceptChanges();
        rt::setStatusText(run->changedRows == 1 ? tr("1 row saved.") : tr("%1 rows saved.").arg(run->changedRows));
    }
    const QPointer<DataWindow> self(this);
    emit saveEnded(saved);
    if (!saved && self) {
        rt::setStatusText(tr("The changes were not saved."));
        showDbError(error.message, error.statement);
    }
    if (run->done)
        run->done(saved);
}

void DataWindow::stopSave()
{
    if (m_save && m_save->ticket)
        m_save->ticket->cancel();
}

void DataWindow::abandonSave()
{
    const std::shared_ptr<SaveRun> run = std::exchange(m_save, nullptr);
    if (!run)
        return;
    if (run->ticket)
        run->ticket->cancel();
    if (run->rows)
        run->rows->setSaving(false);
}

}  // namespace grid
