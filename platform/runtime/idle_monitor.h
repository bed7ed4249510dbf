#pragma once
// The application's idle timer: fires once after a period without keyboard or mouse input to any
// window of the program; each such input starts the period again. After firing it stays quiet
// until input arrives and a full period passes again.
#include <QObject>
#include <QTimer>
#include <chrono>

namespace rt {

class IdleMonitor : public QObject {
    Q_OBJECT
public:
    explicit IdleMonitor(QObject* parent = nullptr);
    ~IdleMonitor() override;

    // Arms the timer; a period of zero switches it off.
    void arm(std::chrono::milliseconds period);
    std::chrono::milliseconds period() const { return m_period; }
    bool isArmed() const { return m_timer.isActive(); }

signals:
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restart();

    QTimer m_timer;
    std::chrono::milliseconds m_period { 0 };
};

}  // namespace rt
