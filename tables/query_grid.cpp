#include "tables/query_grid.h"

#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/syntax_from_sql.h"
#include "platform/runtime/runtime.h"

#include <QPointer>

namespace query_grid {
namespace {
// Marks the grid whose build or save waits on the database, so its window's Stop cancels that call
// and no other window's.
const char* const kWaitsOnSlot = "vt_waits_on_slot";

class WaitingOnSlot {
public:
    explicit WaitingOnSlot(grid::DataWindow* dw)
        : m_dw(dw)
    {
        m_dw->setProperty(kWaitsOnSlot, true);
    }
    ~WaitingOnSlot()
    {
        if (m_dw)
            m_dw->setProperty(kWaitsOnSlot, false);
    }
    WaitingOnSlot(const WaitingOnSlot&) = delete;
    WaitingOnSlot& operator=(const WaitingOnSlot&) = delete;

private:
    QPointer<grid::DataWindow> m_dw;
};

void endFailedStep(const QString& title, const QString& text)
{
    rt::messageBox(title, text, { rt::Buttons::Ok, rt::Icon::Exclamation, {} });
    rt::setStatusText(QStringLiteral("Ready."));
    rt::setPointer(rt::Pointer::Normal);
}

void setCountText(QLabel* label, long value)
{
    label->setText(QString::number(value));
    label->setAccessibleName(label->text());
}
}  // namespace

BuildResult buildQuietly(grid::DataWindow* dw, const QString& slotName, const QString& sql)
{
    db::Connection* slot = sqlca_slots::byName(slotName);
    if (!slot) {
        dw->setTransObject(nullptr);
        (void)dw->create(QString());  // a blank description: no columns, nothing to fail
        return {};
    }
    // Describing lets events run while the database waits: the sheet may be closed meanwhile.
    const QPointer<grid::DataWindow> alive(dw);
    const WaitingOnSlot waiting(dw);
    const rt::ResultOf<QString> description = grid::syntaxFromSql(slot, sql, kStyle);
    if (!alive)
        return { BuildFailure::Closed, {} };
    if (!description.ok())
        return { BuildFailure::Describe, description.error() };
    if (const rt::Result created = dw->create(description.value()); !created.ok())
        return { BuildFailure::Create, created.error() };
    dw->setTransObject(slot);
    return {};
}

bool build(grid::DataWindow* dw, const QString& slotName, const QString& sql, const QString& boxTitle)
{
    const BuildResult built = buildQuietly(dw, slotName, sql);
    switch (built.failure) {
    case BuildFailure::None:
        return true;
    case BuildFailure::Closed:
        return false;
    case BuildFailure::Describe:
        endFailedStep(boxTitle,
            QStringLiteral("SyntaxFromSQL errors: ") + built.error + QStringLiteral("\r\n")
                + QStringLiteral("Some columns are not presentable."));
        return false;
    case BuildFailure::Create:
        endFailedStep(boxTitle, QStringLiteral("Create datawindow errors: ") + built.error);
        return false;
    }
    return false;
}

int perRowRule(const Protocol& p, long row)
{
    if (*p.ib_stop)
        return 1;
    if (*p.ib_preview) {
        p.st_preview->show();
        if (row >= kPreviewRows)
            return 1;
        setCountText(p.st_retrieved, row);
        return 0;
    }
    p.st_preview->hide();
    setCountText(p.st_retrieved, row);
    return 0;
}

void installRowRule(const Protocol& protocol)
{
    protocol.dw_1->setRetrieveStartHandler([] { rt::setPointer(rt::Pointer::Busy); });
    protocol.dw_1->setRetrieveRowHandler([protocol](long row) { return perRowRule(protocol, row); });
    protocol.dw_1->setRetrieveEndHandler([](long) { rt::setPointer(rt::Pointer::Normal); });
}

bool refusedWhileBusy(grid::DataWindow* dw, const QString& slotName)
{
    const db::Connection* slot = sqlca_slots::byName(slotName);
    if (!dw->isRetrieving() && !(slot && slot->isBusy()))
        return false;
    rt::setStatusText(kConnectionBusy);
    return true;
}

void retrieveClicked(QWidget* sheet, const Protocol& protocol, const QString& slotName)
{
    if (refusedWhileBusy(protocol.dw_1, slotName) || !confirmPendingChanges(sheet, protocol.dw_1))
        return;
    protocol.st_retrieved->clear();
    protocol.st_1->hide();
    *protocol.ib_preview = false;
    *protocol.ib_stop = false;
    rt::raise(sheet, "ue_retrieve");
}

void showCount(const Protocol& protocol, long rows)
{
    // A failed fetch keeps the rows it got on screen; the count says how many, and that it failed.
    const bool failed = rows < 0;
    setCountText(protocol.st_retrieved, failed ? protocol.dw_1->rowCount() : rows);
    if (protocol.st_1) {
        protocol.st_1->setText(failed ? QStringLiteral("rows kept; the fetch failed") : kRowsRetrieved);
        protocol.st_1->setAccessibleName(protocol.st_1->text());
    }
}

RetrievalStatus::RetrievalStatus(const QString& waitingText) { rt::setStatusText(waitingText); }

RetrievalStatus::~RetrievalStatus()
{
    rt::setStatusText(QStringLiteral("Ready."));
    rt::setPointer(rt::Pointer::Normal);
}

bool saveChanges(grid::DataWindow* dw, const QString& slotName)
{
    if (refusedWhileBusy(dw, slotName))
        return false;
    db::Connection* slot = sqlca_slots::byName(slotName);
    // Saving lets events run while the database waits: the sheet may be closed meanwhile.
    const QPointer<grid::DataWindow> alive(dw);
    const WaitingOnSlot waiting(dw);
    // A failed update() has already dropped the keys its apply wrote (applyRolledBack).
    if (dw->update() != 1 || !alive) {
        if (slot)
            (void)slot->rollback();
        return false;
    }
    if (!slot)
        return false;
    if (slot->commit() != 0) {
        if (!alive)
            return false;
        // The connection has rolled back: saving again writes every change once more, exactly once.
        const db::Error failure = slot->lastError();
        dw->applyRolledBack();
        grid::showDbError(failure.message, failure.statement);
        return false;
    }
    if (alive)
        dw->resetUpdate();
    return true;
}

void stopWaiting(grid::DataWindow* dw, const QString& slotName)
{
    dw->stopRetrieve();
    db::Connection* slot = sqlca_slots::byName(slotName);
    if (slot && slot->isBusy() && dw->property(kWaitsOnSlot).toBool())
        slot->cancel();
}

bool confirmPendingChanges(QWidget* sheet, grid::DataWindow* dw)
{
    if (rt::isEnding())
        return true;
    if (!dw->acceptText())
        return false;  // the typed value did not fit: its box was shown and the edit goes on
    if (!dw->hasChanges())
        return true;
    const QPointer<QWidget> alive(sheet);
    const int answer = rt::messageBox(sheet->windowTitle(), QStringLiteral("Save changes?"),
        { rt::Buttons::SaveDiscardCancel, rt::Icon::Question, {} });
    if (rt::isEnding())
        return true;
    if (!alive || answer == 3)
        return false;
    if (answer == 1) {
        rt::raise(sheet, "ue_save");
        return alive && !dw->hasChanges();
    }
    return true;
}

}  // namespace query_grid
