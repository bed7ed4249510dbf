// vantorin_bench: the grid facility measured against psql and sqlite3; see BenchDriver and GridProbe.
// Without --probe it is the driver (scripts/bench runs it so); with --probe it is one measurement in
// a process of its own, started by the driver.
#include "bench_driver.h"
#include "bench_options.h"
#include "browser_probe.h"
#include "completion_probe.h"
#include "grid_probe.h"
#include "memory_cycles_probe.h"
#include "monitor_probe.h"
#include "responsiveness_probe.h"
#include "script_probe.h"
#include "startup_probe.h"
#include "statement_file_probe.h"
#include "table_view_probe.h"
#include "windows_at_once_probe.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Headless by default: the grid is a widget and needs a platform, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const BenchOptions options = BenchOptions::fromArguments(arguments, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "vantorin_bench: %s\n%s", qPrintable(error), BenchOptions::usage());
        return 2;
    }
    if (options.probe == u"startup")
        return StartupProbe(options).run(argc, argv);
    if (options.probe == u"table") {
        QApplication app(argc, argv);
        return TableViewProbe(options).run();
    }
    if (!options.probe.isEmpty()) {
        QApplication app(argc, argv);
        if (options.probe == u"browser")
            return BrowserProbe(options).run();
        if (options.probe == u"completion")
            return CompletionProbe(options).run();
        if (options.probe == u"monitor")
            return MonitorProbe(options).run();
        if (options.probe == u"cycles")
            return MemoryCyclesProbe(options).run();
        if (options.probe == u"responsiveness")
            return ResponsivenessProbe(options).run();
        if (options.probe == u"script")
            return ScriptProbe(options).run();
        if (options.probe == u"sqlfile")
            return StatementFileProbe(options).run();
        if (options.probe == u"windows_at_once")
            return WindowsAtOnceProbe(options).run();
        return GridProbe(options).run();
    }
    QCoreApplication app(argc, argv);
    return BenchDriver(options).run();
}
