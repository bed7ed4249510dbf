/*
 * Watches the events of the whole application and restarts a single-shot timer at user input to a
 * widget, so idle() comes only after a full period without any. The application object must exist
 * before the monitor is constructed.
 */
#include "platform/runtime/idle_monitor.h"

#include <QCoreApplication>
#include <QEvent>

namespace rt {

IdleMonitor::IdleMonitor(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &IdleMonitor::idle);
    QCoreApplication::instance()->installEventFilter(this);
}

IdleMonitor::~IdleMonitor()
{
    // The application object may already be gone when the monitor is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void IdleMonitor::arm(std::chrono::milliseconds period)
{
    m_period = period;
    restart();
}

void IdleMonitor::restart()
{
    // Starting a running timer begins its period anew; a zero or negative period stops it.
    if (m_period.count() > 0)
        m_timer.start(m_period);
    else
        m_timer.stop();
}

static bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

bool IdleMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Input reaches the application filter once per receiving object; restarting is cheap and
    // idempotent, so propagation to parents does no harm.
    if (watched->isWidgetType() && isUserInput(event->type()))
        restart();
    // The base filter returns false, so the input is only observed and still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace rt
