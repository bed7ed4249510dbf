#include "platform/db/interrupt_poll.h"

#include "platform/jobs/worker.h"

namespace db {

void InterruptPoll::restart() { m_last = std::chrono::steady_clock::now(); }

std::chrono::milliseconds InterruptPoll::untilDue() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_last;
    if (elapsed >= kInterval)
        return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(kInterval - elapsed);
}

bool InterruptPoll::pollIfDue()
{
    if (std::chrono::steady_clock::now() - m_last < kInterval)
        return false;
    poll();
    return true;
}

void InterruptPoll::poll()
{
    jobs::Worker::deliverInterrupts();
    m_last = std::chrono::steady_clock::now();
}

}  // namespace db
