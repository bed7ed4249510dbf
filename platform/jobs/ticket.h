#pragma once
// What a task of a Worker (or any long work: a save to a file, a print) is cancelled through. Whoever
// started the work holds it; the work looks at it between steps, and a backend waiting inside a
// worker's task has its interrupt delivered there (Worker::deliverInterrupts).
#include <atomic>
#include <functional>

namespace jobs {

class Ticket {
public:
    // interrupt runs on the worker, inside a wait of the task, once the ticket is cancelled.
    // immediate runs on the cancelling thread, within cancel(), for a database whose client
    // blocks inside its calls and offers a cancel that is safe from another thread (OCIBreak).
    explicit Ticket(std::function<void()> interrupt = {}, std::function<void()> immediate = {})
        : m_interrupt(std::move(interrupt))
        , m_immediate(std::move(immediate))
    {
    }
    // Any thread; the immediate interrupt runs once, on the first cancel.
    void cancel()
    {
        if (!m_cancelled.exchange(true, std::memory_order_acq_rel) && m_immediate)
            m_immediate();
    }
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    friend class Worker;
    std::atomic<bool> m_cancelled { false };
    bool m_delivered = false;  // worker only
    std::function<void()> m_interrupt;
    const std::function<void()> m_immediate;
};

}  // namespace jobs
