#include "sheets/query_grid.h"

#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/syntax_from_sql.h"
#include "platform/runtime/runtime.h"
#include "sheets/data_sheet.h"

#include <QPointer>
#include <QProgressDialog>
#include <algorithm>

namespace query_grid {
namespace {
void endFailedStep(const QString& title, const QString& text)
{
    // The outcome behind the box, not the step's "please wait" that it ended.
    rt::setStatusText(QStringLiteral("The statement failed."));
    rt::setPointer(rt::Pointer::Normal);
    rt::messageBox(title, text, { rt::Buttons::Ok, rt::Icon::Exclamation, {} });
}
}  // namespace

namespace {
const char* const kPendingDescribe = "vt_pending_describe";

// The describe a grid's build waits for: Stop cancels it, and no other window's call.
class PendingDescribe : public QObject {
public:
    explicit PendingDescribe(grid::DataWindow* dw)
        : QObject(dw)
    {
        setObjectName(QString::fromLatin1(kPendingDescribe));
    }
    std::shared_ptr<jobs::Ticket> ticket;
};

PendingDescribe* pendingDescribe(const grid::DataWindow* dw)
{
    return dw->findChild<PendingDescribe*>(QString::fromLatin1(kPendingDescribe), Qt::FindDirectChildrenOnly);
}

// A grid nothing can be described for: no columns, unbound.
void buildUnbound(grid::DataWindow* dw)
{
    dw->setTransObject(nullptr);
    (void)dw->create(QString());  // a blank description: no columns, nothing to fail
}

// The grid made from a description of the slot's, bound to the slot.
BuildResult finishBuild(grid::DataWindow* dw, db::Connection* slot, const rt::ResultOf<QString>& description)
{
    if (!description.ok())
        return { BuildFailure::Describe, description.error() };
    if (const rt::Result created = dw->create(description.value()); !created.ok())
        return { BuildFailure::Create, created.error() };
    dw->setTransObject(slot);
    return {};
}
}  // namespace

bool reportBuild(const BuildResult& built, const QString& boxTitle)
{
    switch (built.failure) {
    case BuildFailure::None:
        return true;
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

void buildQuietlyThen(
    grid::DataWindow* dw, const QString& slotName, const QString& sql, std::function<void(const BuildResult&)> done)
{
    db::Connection* slot = sqlca_slots::byName(slotName);
    if (!slot) {
        buildUnbound(dw);
        done({});
        return;
    }
    const QPointer<PendingDescribe> pending = new PendingDescribe(dw);
    std::shared_ptr<jobs::Ticket> ticket = grid::syntaxFromSqlThen(
        dw, slot, sql, kStyle, [dw, pending, slot, done = std::move(done)](const rt::ResultOf<QString>& description) {
            delete pending.data();
            done(finishBuild(dw, slot, description));
        });
    if (pending)
        pending->ticket = std::move(ticket);
}

void buildThen(grid::DataWindow* dw, const QString& slotName, const QString& sql, std::function<void(bool built)> done,
    const QString& boxTitle)
{
    buildQuietlyThen(dw, slotName, sql, [dw, boxTitle, done = std::move(done)](const BuildResult& built) {
        // The failure's box holds the user: the grid may go meanwhile, and then its answer with it.
        const QPointer<grid::DataWindow> shown(dw);
        const bool ok = reportBuild(built, boxTitle);
        if (shown)
            done(ok);
    });
}

bool isBuilding(const grid::DataWindow* dw) { return pendingDescribe(dw) != nullptr; }

bool refusedWhileBusy(grid::DataWindow* dw, const QString& slotName)
{
    const db::Connection* slot = sqlca_slots::byName(slotName);
    if (!dw->isRetrieving() && !(slot && slot->isBusy()))
        return false;
    rt::setStatusText(kConnectionBusy);
    return true;
}

RetrievalStatus::RetrievalStatus(const QString& waitingText) { rt::setStatusText(waitingText); }

RetrievalStatus::~RetrievalStatus()
{
    if (!m_kept)
        rt::setStatusText(QStringLiteral("Ready."));
    rt::setPointer(rt::Pointer::Normal);
}

void RetrievalStatus::keep(const QString& outcome)
{
    m_kept = true;
    rt::setStatusText(outcome);
}

QWidget* sheetOf(const QWidget* widget)
{
    const QList<QWidget*> sheets = rt::openSheets();
    const auto holder = std::find_if(
        sheets.begin(), sheets.end(), [widget](const QWidget* sheet) { return sheet->isAncestorOf(widget); });
    return holder == sheets.end() ? widget->window() : *holder;
}

namespace {
// Another window's grid reading rows on the connection, that a change on it would end.
grid::DataWindow* otherReader(const grid::DataWindow* dw, const db::Connection* slot)
{
    if (!slot->wouldEndRetrieval())
        return nullptr;
    for (QWidget* sheet : rt::openSheets()) {
        for (grid::DataWindow* other : sheet->findChildren<grid::DataWindow*>()) {
            if (other != dw && other->transObject() == slot && other->isRetrieving())
                return other;
        }
    }
    return nullptr;
}

// The reading window is asked through the user, never overruled: false keeps the save for later.
bool readerStopped(grid::DataWindow* dw, const db::Connection* slot)
{
    const QPointer<grid::DataWindow> reader = otherReader(dw, slot);
    if (!reader)
        return true;
    const QPointer<grid::DataWindow> saving(dw);
    const QString readerTitle = sheetOf(reader)->windowTitle();
    const rt::Answer answer = rt::messageBox(sheetOf(dw)->windowTitle(),
        QStringLiteral("\"%1\" is still retrieving rows on this connection, and saving now would end its "
                       "retrieval.\r\nStop its retrieval and save, or cancel the save?")
            .arg(readerTitle),
        { rt::Buttons::YesNo, rt::Icon::Question, {},
            { QStringLiteral("&Stop It and Save"), QStringLiteral("&Cancel the Save") } });
    if (!saving || answer != rt::Answer::Yes) {
        rt::setStatusText(
            QStringLiteral("The changes were not saved: save again when \"%1\" has its rows.").arg(readerTitle));
        return false;
    }
    if (reader)
        reader->stopRetrieve();
    return true;
}
}  // namespace

void saveChanges(grid::DataWindow* dw, const QString& slotName, std::function<void(bool saved)> done)
{
    const QPointer<grid::DataWindow> alive(dw);
    db::Connection* slot = sqlca_slots::byName(slotName);
    // The question about another window's retrieval waits for the user: the grid may go and the
    // connection start other work meanwhile, so both are looked at again after it.
    if (refusedWhileBusy(dw, slotName) || !slot || !readerStopped(dw, slot) || !alive
        || refusedWhileBusy(dw, slotName)) {
        if (done)
            done(false);
        return;
    }
    dw->saveThen(std::move(done));
}

void stopWaiting(grid::DataWindow* dw)
{
    dw->stopRetrieve();
    dw->stopSave();
    if (const PendingDescribe* pending = pendingDescribe(dw); pending && pending->ticket)
        pending->ticket->cancel();
}

namespace {
// What follows "Save changes?" (closing, retrieving anew) needs the save settled first: a small
// modal window waits for it, with Stop for a save that waits on another session's lock.
void waitForSave(QWidget* sheet, grid::DataWindow* dw)
{
    if (!dw->isSaving())
        return;
    QProgressDialog waiting(QStringLiteral("Saving changes..."), QStringLiteral("&Stop"), 0, 0, sheet);
    waiting.setObjectName(QStringLiteral("save_progress"));
    waiting.setWindowTitle(sheet->windowTitle());
    waiting.setWindowModality(Qt::ApplicationModal);
    waiting.setAutoReset(false);
    waiting.setAutoClose(false);
    waiting.setMinimumDuration(0);
    QObject::connect(dw, &grid::DataWindow::saveEnded, &waiting, &QDialog::accept);
    QObject::connect(&waiting, &QProgressDialog::canceled, dw, &grid::DataWindow::stopSave);
    const QPointer<grid::DataWindow> alive(dw);
    while (alive && alive->isSaving())
        waiting.exec();
}
}  // namespace

bool confirmPendingChanges(DataSheet* sheet, grid::DataWindow* dw)
{
    if (rt::isEnding())
        return true;
    if (!dw->acceptText())
        return false;  // the typed value did not fit: its box was shown and the edit goes on
    if (!dw->hasChanges())
        return true;
    const QPointer<QWidget> alive(sheet);
    const rt::Answer answer = rt::messageBox(sheet->windowTitle(), QStringLiteral("Save changes?"),
        { rt::Buttons::SaveDiscardCancel, rt::Icon::Question, {} });
    if (rt::isEnding())
        return true;
    if (!alive || answer == rt::Answer::Cancel)
        return false;
    if (answer == rt::Answer::Save) {
        const QPointer<grid::DataWindow> rows(dw);
        sheet->ue_save();
        if (alive && rows)
            waitForSave(sheet, rows);
        return alive && rows && !rows->hasChanges();
    }
    return true;
}

}  // namespace query_grid
