#pragma once
// The frame as start-up leaves it (four fresh slots, the frame shown), with the program's end and
// its database-error boxes recorded instead of acted on: the set-up of every test that drives sheets.
#include "common/grid_test.h"
#include "common/test_database.h"
#include "common/ui_driver.h"
#include "common/workspace_driver.h"
#include "connect/connection_slots.h"
#include "globals/globals.h"
#include "platform/runtime/runtime.h"
#include "shell/w_frame.h"

#include <memory>

namespace ui {

class FrameFixture {
public:
    Globals globals;
    std::unique_ptr<EndRecorder> ended;
    std::unique_ptr<w_frame> frame;
    std::unique_ptr<gridtest::ErrorBoxes> boxes;

    // For a test's init().
    void start()
    {
        workspace::installFreshSlots(globals);
        ended = std::make_unique<EndRecorder>();
        frame = std::make_unique<w_frame>();
        frame->show();
        boxes = std::make_unique<gridtest::ErrorBoxes>();
    }

    // For a test's cleanup(): a failed case may leave a box open or the pointer busy.
    void stop()
    {
        cancelPendingModals();
        frame.reset();
        ended.reset();
        boxes.reset();
        rt::setPointer(rt::Pointer::Normal);
    }
};

// The slot named slotName connected to database as a logon leaves it; null, with a warning, when
// the connection fails.
inline db::Connection* connectSlotAsLogon(testdb::TestDatabase& database, const QString& slotName)
{
    db::Connection* slot = sqlca_slots::byName(slotName);
    slot->setDbms(QStringLiteral("O72 Oracle v7.2"));
    if (database.connect(*slot))
        return slot;
    qWarning("%s", qPrintable(database.error()));
    return nullptr;
}

}  // namespace ui
