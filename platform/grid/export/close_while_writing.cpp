#include "platform/grid/export/close_while_writing.h"

#include "platform/grid/data_window.h"
#include "platform/jobs/ticket.h"
#include "platform/runtime/runtime.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace grid {
namespace {
const char* const kWaiterName = "vt_close_after_writing";

// Lives in the window while it waits for the jobs; closes it once they have ended.
class CloseWaiter : public QObject {
public:
    CloseWaiter(QWidget* window, const QList<QPointer<DataWindow>>& grids, std::function<void()> closeAgain)
        : QObject(window)
        , m_grids(grids)
        , m_closeAgain(std::move(closeAgain))
    {
        setObjectName(QString::fromLatin1(kWaiterName));
        // Queued: the grid ends its job's business first.
        for (const QPointer<DataWindow>& dw : grids)
            connect(dw, &DataWindow::writingEnded, this, &CloseWaiter::check, Qt::QueuedConnection);
    }

private:
    void check()
    {
        const bool writing = std::any_of(
            m_grids.begin(), m_grids.end(), [](const QPointer<DataWindow>& dw) { return dw && dw->isWriting(); });
        if (writing)
            return;
        const std::function<void()> closeAgain = m_closeAgain;
        // Out of reach of the close's own question, which drops a waiter it finds.
        setObjectName(QString());
        deleteLater();
        closeAgain();
    }

    QList<QPointer<DataWindow>> m_grids;
    std::function<void()> m_closeAgain;
};

rt::Answer askAbout(const QWidget* window, const QString& what)
{
    return rt::messageBox(window->windowTitle(), DataWindow::tr("Still %1: wait, or cancel it?").arg(what),
        { rt::Buttons::YesNoCancel, rt::Icon::Question, {},
            { DataWindow::tr("&Wait"), DataWindow::tr("Cancel &It"), DataWindow::tr("&Keep Open") } });
}
}  // namespace

bool allowClosingWhileWriting(QWidget* window, std::function<void()> closeAgain)
{
    if (rt::isEnding()) {
        for (const DataWindow* dw : window->findChildren<DataWindow*>()) {
            if (const std::shared_ptr<jobs::Ticket> ticket = dw->writingTicket())
                ticket->cancel();
        }
        return true;
    }
    delete window->findChild<CloseWaiter*>(QString::fromLatin1(kWaiterName), Qt::FindDirectChildrenOnly);
    const QPointer<QWidget> alive(window);
    QList<QPointer<DataWindow>> grids;
    for (DataWindow* dw : window->findChildren<DataWindow*>())
        grids.append(dw);  // a box below may let one go
    QList<QPointer<DataWindow>> waited;
    for (const QPointer<DataWindow>& dw : std::as_const(grids)) {
        if (!dw)
            continue;
        const QString what = dw->writingWhat();
        if (what.isEmpty())
            continue;
        // The job asked about, even when another has taken its place by the answer.
        const std::shared_ptr<jobs::Ticket> ticket = dw->writingTicket();
        const rt::Answer answer = askAbout(window, what);
        if (!alive || rt::isEnding())
            return rt::isEnding();
        if (answer == rt::Answer::Cancel)
            return false;
        if (answer == rt::Answer::No)
            ticket->cancel();
        else if (dw && dw->isWriting())
            waited.append(dw);
    }
    if (waited.isEmpty())
        return true;
    new CloseWaiter(window, waited, std::move(closeAgain));
    rt::setStatusText(DataWindow::tr("Closing once the writing has ended."));
    return false;
}

}  // namespace grid
