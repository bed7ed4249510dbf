#include "app/command_line.h"
#include "app/vantorin.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(CommandLine::helpText()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "vantorin: %s. Try 'vantorin --help'.\n", qPrintable(commandLine.refusal));
        return 2;
    case CommandLine::Action::Start:
        break;
    }

    QApplication application(argc, argv);
    // The desktop entry's name, by which a Wayland desktop finds the program's icon and entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantorin.Vantorin"));
    QApplication::setQuitOnLastWindowClosed(false);
    vantorin app;
    // The frame opens inside the event loop, so that ending the program from the start-up logon
    // leaves the loop like any later end.
    QTimer::singleShot(0, &app, [&app, &commandLine] { app.open(commandLine); });
    return QApplication::exec();
}
