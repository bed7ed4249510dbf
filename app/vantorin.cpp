/*
 * Builds the globals the library works with, then opens the frame and tells it, through the
 * runtime's message object, which file and server to start with. The constructor prepares the
 * process and publishes the globals before open runs; the destructor withdraws the pointer before
 * it releases the connection. An event filter on the application serves --quit-at-logon by
 * watching for the Logon's show event.
 */
#include "app/vantorin.h"

#include "platform/runtime/runtime.h"
#include "shell/idle_warning.h"
#include "shell/str_start.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <cstdio>

namespace {

// --quit-at-logon: the Logon, once shown, is cancelled as the user's Cancel would, which ends the
// program as a cancelled first logon does.
class QuitAtLogon : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("w_logon")) {
            auto* logon = static_cast<QWidget*>(watched);
            std::printf("vantorin: %s shown\n", qPrintable(logon->windowTitle()));
            std::fflush(stdout);
            // Queued, so that the click comes after the show event has been handled; with logon as
            // the context, Qt drops the call if the dialog is gone by then.
            QMetaObject::invokeMethod(
                logon,
                [logon] {
                    if (auto* cancel = logon->findChild<QPushButton*>(QStringLiteral("cb_cancel")))
                        cancel->click();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Whether path can be read; otherwise the user is told why, and the program goes on without it.
bool readableOrSaid(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    rt::messageBox(QStringLiteral("Vantorin"),
        vantorin::tr("Cannot open %1: %2.\r\nThe program starts without it.")
            .arg(QDir::toNativeSeparators(path), file.errorString()),
        { rt::Buttons::Ok, rt::Icon::Exclamation, {} });
    return false;
}

}  // namespace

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
    // Withdrawn first, so that the library does not hold a pointer to globals being torn down.
    setGlobals(nullptr);
    m_globals.sqlca.reset();
    m_globals.message.clear();
}

void vantorin::open(const CommandLine& commandLine)
{
    m_globals.gs_appname = QStringLiteral("Vantorin");
    m_globals.gs_version = QStringLiteral("Version " VANTORIN_VERSION);
    m_idle.arm(m_idlePeriod);
    // The second test keeps a repeated open from installing another filter, which would click
    // Cancel twice.
    if (commandLine.quitAtLogon && !m_quitAtLogon) {
        m_quitAtLogon = new QuitAtLogon(this);
        qApp->installEventFilter(m_quitAtLogon);
    }
    m_frame = rt::ClassRegistry::instance().create(QStringLiteral("w_frame"));
    if (!m_frame)
        return;
    m_frame->show();

    str_start start;
    if (!commandLine.statementFile.isEmpty() && readableOrSaid(commandLine.statementFile))
        start.s_file = commandLine.statementFile;
    if (!commandLine.databaseFile.isEmpty() && readableOrSaid(commandLine.databaseFile))
        start.s_server = commandLine.serverName;
    rt::message().clear();
    // The start values must lie in the message before the open event is raised, since the raise
    // itself passes nothing but the event's name.
    rt::message().powerObjectParm = QVariant::fromValue(start);
    rt::raise(m_frame, "open");
}

void vantorin::idle() { showIdleWarning(m_frame); }
