#pragma once
// Lets the Qt event loop run at a fixed rate while the database layer waits for a statement, so
// the window stays responsive and a Stop button can be pressed. One thread only: the events run
// on the caller's stack, so whatever they do (stop, disconnect, destroy a cursor) must be checked
// for when pump() returns.
#include <chrono>

namespace db {

class EventPump {
public:
    static constexpr std::chrono::milliseconds kInterval { 30 };

    // Starts a new interval: the next pump is due kInterval from now.
    void restart();
    // Time left until the next pump is due (zero when due).
    std::chrono::milliseconds untilDue() const;
    // Runs pending events when the interval has passed; answers whether it did.
    bool pumpIfDue();
    // Runs pending events now and starts a new interval.
    void pump();

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

}  // namespace db
