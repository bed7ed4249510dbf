#pragma once
// Tests call the database layer's waiting forms from the test's own thread and act while they wait
// (Stop pressed, another session's lock released) from timers: the event loop runs during those
// waits in every test program that includes this. The program itself never waits on its windows'
// thread.
#include "platform/jobs/worker.h"

#include <QCoreApplication>

namespace testdb {

inline const bool kEventsRunDuringWaits = [] {
    jobs::setEventsDuringWaits([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    return true;
}();

}  // namespace testdb
