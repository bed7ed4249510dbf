#pragma once
// What one run of vantorin_bench measures, read from its command line. The PostgreSQL password is
// read from PGPASSWORD, as psql reads it, so it never appears on a command line.
#include <QString>
#include <QStringList>

struct BenchOptions {
    // Empty for the driver; otherwise the measurement a child process makes ("fetch", "preview",
    // "describe", "stop", "save", "table", "monitor", "browser", "responsiveness", "startup", "cycles",
    // "sqlfile", "script", "completion").
    QString probe;

    // Driver: where the data is and how often each figure is taken.
    QString pgUri;  // postgresql://... without user or password
    QString pgUser;
    QString pgPassword;
    QString sqlitePath;
    QString workDir;  // scratch files (CSV exports, child output)
    int runs = 5;  // runs of the slow figures; the fast ones take more
    int quickRuns = 11;
    // The measurements to take, of "fetch", "preview", "describe", "stop", "windows", "table", "save",
    // "monitor", "browser", "floor", "find", "memory", "sqlfile", "split", "script", "four" and "completion"; all by
    // default.
    QStringList stages = allStages();
    // save: the rows of the generated grid each writer saves (Excel a tenth of them, PDF a fiftieth).
    qint64 saveRows = 1000000;

    // Probe: one statement on one server.
    QString server;  // a server name as db::Connection reads it
    // monitor: the master table; browser: the schema whose tables are listed; script: the script file
    QString sql;
    // preview: a statement to time after the stopped preview; windows: the other window's statement
    QString nextSql;
    QString table;  // table: the table clicked in the Single Table View's list
    QString csvPath;  // fetch: also save the grid as CSV here
    // fetch: how far the rows go: "cursor" (stepped through and dropped), "values" (every value read
    // and dropped), "store" (kept in a row store with no view), "hidden" (a grid not shown), "shown"
    // (a grid on screen, as the user sees it), "whole" (PostgreSQL only: libpq's whole result in one
    // piece, no grid).
    // table: "click", "preview", "stop" or "close" (see TableViewProbe).
    // responsiveness: "latency", "firstrows" or "sort" (see ResponsivenessProbe).
    // startup: "program" or "bare" (see StartupProbe).
    QString stage = QStringLiteral("shown");
    int stopAfterMs = 500;
    // save: the format (a file name suffix: "csv", "xlsx"...) and the rows of the generated grid,
    // written into workDir.
    QString format;
    qint64 rows = 0;
    // cycles: how many times a workspace retrieves and closes.
    int cycles = 20;
    // windows_at_once: how many windows retrieve at the same time. Driver: the rows each of them
    // retrieves (of t10m) in the "four" stage.
    int windows = 4;
    qint64 fourRows = 10000000;

    static QStringList allStages()
    {
        return { QStringLiteral("fetch"), QStringLiteral("preview"), QStringLiteral("describe"), QStringLiteral("stop"),
            QStringLiteral("windows"), QStringLiteral("table"), QStringLiteral("save"), QStringLiteral("monitor"),
            QStringLiteral("browser"), QStringLiteral("floor"), QStringLiteral("find"), QStringLiteral("memory"),
            QStringLiteral("sqlfile"), QStringLiteral("split"), QStringLiteral("script"), QStringLiteral("four"),
            QStringLiteral("completion") };
    }

    // Reads arguments (without the program name); error is set when they do not make sense.
    static BenchOptions fromArguments(const QStringList& arguments, QString& error);
    static const char* usage();
};
