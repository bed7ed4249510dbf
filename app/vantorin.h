#pragma once
// The application object: owns the globals, opens the frame and watches for inactivity.
#include "globals/globals.h"
#include "platform/runtime/idle_monitor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>

class vantorin : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kIdleSeconds { 600 };

    // create: the application name, sqlca and message; hands the globals to the library.
    vantorin();
    // destroy: releases sqlca and message (the other slots live until the process ends).
    ~vantorin() override;

    // open: start-up sequence; the command line has no effect.
    void open(const QStringList& commandLine = {});
    // idle: the idle warning.
    void idle();

    // Tests shorten the idle period before open().
    void setIdlePeriod(std::chrono::milliseconds period) { m_idlePeriod = period; }
    rt::IdleMonitor& idleMonitor() { return m_idle; }
    Globals& globals() { return m_globals; }
    QWidget* frame() const { return m_frame; }

private:
    Globals m_globals;
    rt::IdleMonitor m_idle;
    std::chrono::milliseconds m_idlePeriod = kIdleSeconds;
    QPointer<QWidget> m_frame;
};
