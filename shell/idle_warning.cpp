#include "shell/idle_warning.h"

#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "shell/n_cst_message.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace {
// How many sheets hold changes that closing the program would lose, as the countdown says it.
QString unsavedWarning()
{
    qsizetype unsaved = 0;
    for (QWidget* sheet : rt::openSheets()) {
        const QList<grid::DataWindow*> grids = sheet->findChildren<grid::DataWindow*>();
        unsaved += std::any_of(grids.begin(), grids.end(), [](const grid::DataWindow* dw) { return dw->hasChanges(); });
    }
    if (unsaved == 0)
        return {};
    return unsaved == 1 ? QStringLiteral("\r\nThe unsaved changes of 1 window will be lost.")
                        : QStringLiteral("\r\nThe unsaved changes of %1 windows will be lost.").arg(unsaved);
}

// The connections holding changes not committed yet: the end of the program rolls them back, and
// never commits them.
QString pendingWarning()
{
    QString warning;
    for (const QString& name : sqlca_slots::names()) {
        const db::Connection* slot = sqlca_slots::byName(name);
        if (!slot)
            continue;
        const db::ConnectionState state = slot->state();
        if (!state.changesPending)
            continue;
        warning += state.owner.isEmpty()
            ? QStringLiteral("\r\nThe changes not committed on %1 will be rolled back.").arg(name)
            : QStringLiteral("\r\nThe changes not committed on %1 (%2) will be rolled back.").arg(name, state.owner);
    }
    return warning;
}

// The Save As and printouts still running, which the end of the program cancels (no file is left).
QString writingWarning()
{
    QString warning;
    for (QWidget* sheet : rt::openSheets()) {
        for (const grid::DataWindow* dw : sheet->findChildren<grid::DataWindow*>()) {
            QString what = dw->writingWhat();
            if (what.isEmpty())
                continue;
            what[0] = what[0].toUpper();
            warning += QStringLiteral("\r\n%1 will be cancelled.").arg(what);
        }
    }
    return warning;
}
}  // namespace

QWidget* showIdleWarning(QWidget* parent)
{
    auto carrier = std::make_shared<n_cst_message>();
    carrier->of_set_title(QStringLiteral("Idle warning"));
    carrier->of_set_message(QStringLiteral("This application has been idle for 10 minutes.\r\n"
                                           "It will be closed in one minute.")
        + unsavedWarning() + pendingWarning() + writingWarning());
    carrier->of_set_time(60);
    rt::message().powerObjectParm = QVariant::fromValue(carrier);
    QWidget* window = rt::ClassRegistry::instance().create(QStringLiteral("w_message"), parent);
    rt::message().powerObjectParm.clear();
    carrier.reset();  // from here on the window alone holds the carrier
    if (!window)
        return nullptr;
    // A modal dialog left open blocks input to every other window; the countdown has to stay
    // answerable above it, or the program ends although the user is back.
    if (QApplication::activeModalWidget())
        window->setWindowModality(Qt::ApplicationModal);
    // Over the middle of the frame, where the user looks when back, not in a corner of the screen.
    if (const QWidget* over = parent ? parent->window() : QApplication::activeWindow()) {
        const QRect frame = over->frameGeometry();
        window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    return window;
}
