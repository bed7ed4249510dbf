#pragma once
// The application object: owns the globals, opens the frame and watches for inactivity.
#include "app/command_line.h"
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

    // open: start-up sequence, doing what the command line asks (a file that cannot be read is
    // reported in a box and left out; the program goes on without it).
    void open(const CommandLine& commandLine = {});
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
    QObject* m_quitAtLogon = nullptr;  // owned by this object
};
