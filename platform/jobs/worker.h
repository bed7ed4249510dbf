#pragma once
// A connection's own thread. The connection's native handles, its backend and its cursors are used
// on this thread alone; the window's thread hands it tasks, which run one at a time in the order
// given, and learns their results on the application's thread (deliverToApplicationThread) or
// through a CursorChannel.
//
// Cancelling: every task carries a Ticket. The window's thread may cancel it at any time; the task
// sees that through the ticket, and a backend waiting inside the task (for a lock, a row, the
// server's answer) calls Worker::deliverInterrupts() about every 10 ms from its wait, which runs the
// ticket's interrupt there, on the worker, once. So a cancel reaches the database from the thread
// that owns the handles, and nothing of the backend is ever touched from two threads.
#include "platform/jobs/ticket.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace jobs {

class Worker {
public:
    Worker();
    // Runs what was posted before (a cancelled task ends at once), then ends the thread; later
    // posts are abandoned. The destructor does it too; run on the worker's own thread (a task held
    // the last reference), it lets the thread end by itself after what is left.
    void finish();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Any thread. task runs on the worker after everything posted before; when the worker has
    // ended already, abandoned runs instead, on the caller's thread.
    void post(std::shared_ptr<Ticket> ticket, std::function<void()> task, std::function<void()> abandoned = {});

    // On a worker, from inside a task's wait: runs the running task's interrupt if its ticket was
    // cancelled and the interrupt has not run yet. Elsewhere nothing.
    static void deliverInterrupts();
    // On a worker, inside a task: whether its ticket was cancelled. Elsewhere false.
    static bool runningTaskCancelled();
    // Whether the calling thread is a worker.
    static bool onWorkerThread();

private:
    struct Task {
        std::shared_ptr<Ticket> ticket;
        std::function<void()> run;
    };
    // What the thread shares with the object, held by both: the thread may outlive the object.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> queue;
        bool ending = false;
    };
    static void loop(const std::shared_ptr<State>& state);

    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

}  // namespace jobs
