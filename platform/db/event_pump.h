#pragma once
// The rhythm of a backend's wait for the database (a lock, a row, the server's answer): about
// every 10 ms the wait hands control to Worker::deliverInterrupts(), so that a Stop, a closing
// window or another statement's need reaches the call while it waits. Waits run on the
// connection's worker; whatever the interrupt did (stop, cancel, close) must be checked for when
// pump() returns.
#include <chrono>

namespace db {

class EventPump {
public:
    static constexpr std::chrono::milliseconds kInterval { 10 };

    // Starts a new interval: the next pump is due kInterval from now.
    void restart();
    // Time left until the next pump is due (zero when due).
    std::chrono::milliseconds untilDue() const;
    // Delivers interrupts when the interval has passed; answers whether it did.
    bool pumpIfDue();
    // Delivers interrupts now and starts a new interval.
    void pump();

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

}  // namespace db
