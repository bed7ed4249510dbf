#pragma once
// Waits for what a grid does on its connection's worker, or in slices, while the window goes on;
// and the grid's find bar opened as a user opens it.
#include "platform/grid/data_window.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace ui {

// Until the grid's save has ended (written and committed, or rolled back with its box shown), or
// the grid is gone.
inline void waitForSave(const grid::DataWindow* dw)
{
    const QPointer<const grid::DataWindow> alive(dw);
    QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isSaving(), 60000);
}

// Whether the grid's find of text found a cell (made the current one), waited for over its slices.
inline bool findWaiting(grid::DataWindow* dw, const QString& text, bool forward = true,
    Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive)
{
    QSignalSpy ended(dw, &grid::DataWindow::findEnded);
    dw->findText(text, forward, sensitivity);
    if (ended.isEmpty() && !ended.wait(60000))
        return false;
    return ended.constFirst().constFirst().toBool();
}

// Opens the find bar of a grid shown in a window of its own as a user does: Ctrl+F in the grid. The
// bar when it shows, else null.
inline QWidget* openFindBar(grid::DataWindow* dw)
{
    dw->activateWindow();
    dw->setFocus();
    QTest::keyClick(dw, Qt::Key_F, Qt::ControlModifier);
    auto* bar = dw->findChild<QWidget*>(QStringLiteral("find_bar"));
    return bar && bar->isVisible() ? bar : nullptr;
}

}  // namespace ui
