/*
 * Turns a flat list of name and value arguments into a BenchOptions, then checks that the
 * combination makes sense for the mode asked for. An empty probe means the driver, which is
 * checked by the stages it will take; otherwise each probe has its own short list of needed
 * options. The checks run after the last pair is read, so the order of options on the command line
 * does not matter. The error string is the only sign of failure: options are returned either way,
 * possibly half filled, so a caller must look at error before using them.
 */
#include "bench_options.h"

#include <algorithm>

// Every option takes exactly one value, and the value is taken as it stands even if it begins with
// dashes: "--sql --table" stores "--table" as the statement. When an option is repeated, the last
// one wins.
BenchOptions BenchOptions::fromArguments(const QStringList& arguments, QString& error)
{
    BenchOptions options;
    options.pgPassword = qEnvironmentVariable("PGPASSWORD");
    // Cleared first because the code below uses an empty error to mean that all is well so far.
    error.clear();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // Tested before the name is looked up, so an unknown name in last place is reported as
        // needing a value.
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return options;
        }
        // Together with the loop's own increment this moves on by a pair: for "--runs 7 --rows 3"
        // the names are read at 0 and 2, the values at 1 and 3.
        const QString value = arguments[++i];
        // Text options leave this true. The number conversions set it to false for text such as
        // "5x" and for values out of range, such as 3000000000 for an int.
        bool number = true;
        if (name == u"--probe")
            options.probe = value;
        else if (name == u"--pg")
            options.pgUri = value;
        else if (name == u"--user")
            options.pgUser = value;
        else if (name == u"--sqlite")
            options.sqlitePath = value;
        else if (name == u"--work")
            options.workDir = value;
        else if (name == u"--runs")
            options.runs = value.toInt(&number);
        else if (name == u"--quick-runs")
            options.quickRuns = value.toInt(&number);
        else if (name == u"--server")
            options.server = value;
        else if (name == u"--sql")
            options.sql = value;
        else if (name == u"--next-sql")
            options.nextSql = value;
        else if (name == u"--table")
            options.table = value;
        else if (name == u"--csv")
            options.csvPath = value;
        else if (name == u"--stage")
            options.stage = value;
        else if (name == u"--stop-after-ms")
            options.stopAfterMs = value.toInt(&number);
        else if (name == u"--stages")
            options.stages = value.split(u',', Qt::SkipEmptyParts);
        else if (name == u"--save-rows")
            options.saveRows = value.toLongLong(&number);
        else if (name == u"--format")
            options.format = value;
        else if (name == u"--rows")
            options.rows = value.toLongLong(&number);
        else if (name == u"--cycles")
            options.cycles = value.toInt(&number);
        else if (name == u"--windows")
            options.windows = value.toInt(&number);
        else if (name == u"--four-rows")
            options.fourRows = value.toLongLong(&number);
        else
            error = QStringLiteral("unknown option %1").arg(name);
        if (!number)
            error = QStringLiteral("%1 needs a number").arg(name);
        if (!error.isEmpty())
            return options;
    }
    if (options.probe.isEmpty()) {
        // Runs through the whole list, so of several unknown stages the last is the one reported.
        // Empty parts were dropped by the split: "fetch,,stop" is two stages.
        for (const QString& stage : std::as_const(options.stages)) {
            if (!allStages().contains(stage))
                error = QStringLiteral("unknown stage %1").arg(stage);
        }
        if (!error.isEmpty())
            return options;
        const bool sqlite
            = options.stages.contains(QStringLiteral("fetch")) || options.stages.contains(QStringLiteral("floor"));
        // Opening a statement file and splitting scripts need no database.
        const bool pg = std::any_of(options.stages.begin(), options.stages.end(),
            [](const QString& stage) { return stage != u"sqlfile" && stage != u"split"; });
        // What is needed follows from the stages: "split" alone needs only --work, "describe" adds
        // --pg, and "fetch" needs all three.
        if ((pg && options.pgUri.isEmpty()) || (sqlite && options.sqlitePath.isEmpty()) || options.workDir.isEmpty())
            error = QStringLiteral("--pg, --sqlite and --work are needed");
        else if (options.runs < 1 || options.quickRuns < 1 || options.saveRows < 1)
            error = QStringLiteral("run and row counts must be at least 1");
    } else if (options.probe == u"save") {
        // rows is 0 unless given, so this also catches a missing --rows.
        if (options.format.isEmpty() || options.rows < 1 || options.workDir.isEmpty())
            error = QStringLiteral("the save probe needs --format, --rows and --work");
    } else if (options.probe == u"save_cancel") {
        if (options.rows < 1 || options.workDir.isEmpty())
            error = QStringLiteral("the save_cancel probe needs --rows and --work");
    } else if (options.probe == u"table") {
        if (options.server.isEmpty() || options.table.isEmpty())
            error = QStringLiteral("the table probe needs --server and --table");
    } else if (options.probe == u"sqlfile") {
        if (options.workDir.isEmpty())
            error = QStringLiteral("the sqlfile probe needs --work");
    } else if (options.probe == u"startup") {
        // The default stage is "shown", which belongs to fetch, so this probe must be given its
        // stage explicitly.
        if (options.stage != u"program" && options.stage != u"bare")
            error = QStringLiteral("the startup probe needs --stage program or bare");
    } else if (options.server.isEmpty() || options.sql.isEmpty()) {
        // Reached by every probe name not handled above, known or not; the name itself is not
        // checked here.
        error = QStringLiteral("a probe needs --server and --sql");
    }
    return options;
}

const char* BenchOptions::usage()
{
    // The stage names are written out by hand and must be kept in step with allStages(), which
    // decides what is accepted.
    return "usage: vantorin_bench --pg URI --user NAME --sqlite FILE --work DIR [--runs N] [--quick-runs N]\n"
           "                      [--stages fetch,preview,describe,stop,windows,table,save,monitor,browser,floor,\n"
           "                                find,memory,sqlfile,split,script,four,\n"
           "                                completion]\n"
           "                      [--save-rows N] [--four-rows N]\n"
           "  URI without user or password; the password is read from PGPASSWORD.\n"
           "  Tables: t (1,000,000 rows) in both databases; t10m (10,000,000 rows) and the schema b10k\n"
           "  (10,000 tables) in PostgreSQL. The SQLite file is needed by the fetch and floor stages only,\n"
           "  the tables by fetch, preview, stop, windows, table, monitor, browser, floor, find, memory and\n"
           "  four (four windows at once, each retrieving --four-rows rows of t10m, 10,000,000 by default);\n"
           "  sqlfile (opening a statement file of 50 MB) and split (splitting scripts of 50 MB) need no\n"
           "  database, and --pg only with other stages; script (a 10,000-INSERT script through the SQL Script\n"
           "  window) makes its own table in PostgreSQL and its own SQLite file in the work folder;\n"
           "  completion (the SQL Workspace completing b10k's tables) needs b10k alone.\n"
           "  scripts/bench makes them and runs this.\n";
}
