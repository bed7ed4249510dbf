#include "platform/db/event_pump.h"

#include "platform/jobs/worker.h"

namespace db {

void EventPump::restart() { m_last = std::chrono::steady_clock::now(); }

std::chrono::milliseconds EventPump::untilDue() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_last;
    if (elapsed >= kInterval)
        return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(kInterval - elapsed);
}

bool EventPump::pumpIfDue()
{
    if (std::chrono::steady_clock::now() - m_last < kInterval)
        return false;
    pump();
    return true;
}

void EventPump::pump()
{
    jobs::Worker::deliverInterrupts();
    m_last = std::chrono::steady_clock::now();
}

}  // namespace db
