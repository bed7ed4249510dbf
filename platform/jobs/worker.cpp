/*
 * Runs a thread that takes tasks from a shared queue, one at a time, until it is told to end and
 * the queue is empty. While a task runs, a thread-local pointer names its ticket, which is how the
 * static functions find it without being given a worker.
 */
#include "platform/jobs/worker.h"

#include "platform/jobs/application_thread_p.h"

#include <QCoreApplication>

namespace jobs {

namespace {
// Not an owner: the task held in loop keeps the ticket alive. Null between tasks and on threads
// that are no worker.
thread_local Ticket* t_running = nullptr;
thread_local bool t_isWorker = false;
}  // namespace

Worker::Worker()
{
    // The mailbox is made here, on the thread that makes connections, before any worker needs it.
    if (QCoreApplication::instance())
        prepareApplicationThreadDelivery();
    m_thread = std::thread([state = m_state] { loop(state); });
}

Worker::~Worker() { finish(); }

void Worker::finish()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->ending = true;
    }
    m_state->wake.notify_all();
    // True when finish was called before, as when the destructor follows an explicit call.
    if (!m_thread.joinable())
        return;
    // A task's last reference may end the worker on its own thread: it then ends by itself.
    if (std::this_thread::get_id() == m_thread.get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void Worker::post(std::shared_ptr<Ticket> ticket, std::function<void()> task, std::function<void()> abandoned)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->ending || onWorkerThread()) {
            m_state->queue.push_back({ std::move(ticket), std::move(task) });
            m_state->wake.notify_one();
            return;
        }
    }
    // Runs with the mutex released, so abandoned may itself call post.
    if (abandoned)
        abandoned();
}

void Worker::loop(const std::shared_ptr<State>& state)
{
    t_isWorker = true;
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->ending || !state->queue.empty(); });
            // The wait ends with an empty queue only when ending is set, so tasks still queued at
            // finish are run first.
            if (state->queue.empty())
                return;
            task = std::move(state->queue.front());
            state->queue.pop_front();
        }
        t_running = task.ticket.get();
        task.run();
        t_running = nullptr;
    }
}

void Worker::deliverInterrupts()
{
    Ticket* ticket = t_running;
    if (!ticket || ticket->m_delivered || !ticket->cancelled())
        return;
    // Set before the call, so an interrupt that waits and comes back here does not run a second
    // time.
    ticket->m_delivered = true;
    if (ticket->m_interrupt)
        ticket->m_interrupt();
}

bool Worker::runningTaskCancelled() { return t_running && t_running->cancelled(); }

bool Worker::onWorkerThread() { return t_isWorker; }

}  // namespace jobs
