#pragma once
// The rhythm of a backend's wait for the database (a lock, a row, the server's answer) on the
// connection's worker: about every 10 ms the wait polls for an interrupt of the task it runs in
// (Worker::deliverInterrupts), so that a Stop, a closing window or another statement's need
// reaches the call while it waits. Whatever the interrupt did (stop, cancel, close) must be checked
// for when a poll returns.
#include <chrono>

namespace db {

class InterruptPoll {
public:
    static constexpr std::chrono::milliseconds kInterval { 10 };

    // Starts a new interval: the next poll is due kInterval from now.
    void restart();
    // Time left until the next poll is due (zero when due).
    std::chrono::milliseconds untilDue() const;
    // Delivers an interrupt waiting when the interval has passed; answers whether it polled.
    bool pollIfDue();
    // Delivers an interrupt waiting now and starts a new interval.
    void poll();

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

}  // namespace db
