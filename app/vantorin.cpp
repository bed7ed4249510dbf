/*
 * Prepares the process and its globals, then opens the frame window; an idle signal shows the
 * warning for that frame.
 */
#include "app/vantorin.h"

#include "platform/runtime/runtime.h"
#include "shell/idle_warning.h"

#include <QCoreApplication>

vantorin::vantorin()
{
    rt::prepareProcess();
    QCoreApplication::setApplicationName(QStringLiteral("vantorin"));
    m_globals.sqlca = std::make_unique<db::Connection>();
    m_globals.message.clear();
    setGlobals(&m_globals);
    connect(&m_idle, &rt::IdleMonitor::idle, this, &vantorin::idle);
}

vantorin::~vantorin()
{
    // Withdrawn first, so that the library holds no pointer to the globals while their slots are
    // released.
    setGlobals(nullptr);
    m_globals.sqlca.reset();
    m_globals.message.clear();
}

void vantorin::open(const QStringList&)
{
    m_globals.gs_appname = QStringLiteral("Vantorin");
    m_globals.gs_version = QStringLiteral("Version 1.2");
    // Armed before the frame exists; m_frame is null until create returns.
    m_idle.arm(m_idlePeriod);
    m_frame = rt::ClassRegistry::instance().create(QStringLiteral("w_frame"));
    if (!m_frame)
        return;
    m_frame->show();
    rt::raise(m_frame, "open");
}

void vantorin::idle() { showIdleWarning(m_frame); }
