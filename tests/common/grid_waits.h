#pragma once
// Waits for what a grid does on its connection's worker while the window goes on.
#include "platform/grid/data_window.h"

#include <QPointer>
#include <QTest>

namespace ui {

// Until the grid's save has ended (written and committed, or rolled back with its box shown), or
// the grid is gone.
inline void waitForSave(const grid::DataWindow* dw)
{
    const QPointer<const grid::DataWindow> alive(dw);
    QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isSaving(), 60000);
}

}  // namespace ui
