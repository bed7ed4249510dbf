/*
 * Runs the benchmark stages asked for and prints their figures on standard output, with progress
 * and errors on standard error. A stage repeats its measurement, gathers the runs in Samples and
 * prints medians. The program's figures come mostly from probe, which starts this same executable
 * with --probe and reads name=value lines; those to compare with come from anchor, which times
 * psql or sqlite3. Goals missed are noted on the way and listed at the end of run. A probe or tool
 * that fails ends its stage and sets m_failed, while later stages still run.
 */
#include "bench_driver.h"

#include "monitor_probe.h"
#include "script_split_bench.h"

#include "platform/db/connection.h"
#include "tests/common/waiting.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Turns kilobytes into megabytes and, squared, bytes into megabytes: 2,097,152 / (1024 * 1024) is
// 2.0.
constexpr double kKiBPerMiB = 1024.0;
// Passed to the fetch probe as --stage, one at a time. The order matters: fetchStages keeps the
// times of stage i at index i, printStages labels them by the same index, and kValuesStage points
// at the second.
const QStringList kStages { QStringLiteral("cursor"), QStringLiteral("values"), QStringLiteral("store"),
    QStringLiteral("hidden") };
constexpr size_t kValuesStage = 1;
const QString kSelect1m = QStringLiteral("select * from t");
const QString kSelect10m = QStringLiteral("select * from t10m");

}  // namespace

// applicationFilePath needs a QCoreApplication, so one has to be created before the driver. The
// path is kept because probe runs it anew for each measurement, which gives each a process with
// memory of its own.
BenchDriver::BenchDriver(const BenchOptions& options)
    : m_options(options)
    , m_self(QCoreApplication::applicationFilePath())
{
}

// The stages run in a fixed order, whatever order they were asked in, and one that fails does not
// keep the next from running. The result is 1 when a probe, a tool or a count failed; a missed
// goal or an unsteady figure is listed in the output and leaves the result at 0.
int BenchDriver::run()
{
    print("runs", m_options.runs, 0);
    print("quick_runs", m_options.quickRuns, 0);
    // These stages read t or t10m on PostgreSQL, and the row counts are printed so that their
    // times can be judged against the size of the tables. A count that fails prints 0 and sets
    // m_failed, but the stages are still tried.
    if (wants("fetch") || wants("preview") || wants("stop") || wants("windows") || wants("table") || wants("floor")
        || wants("find") || wants("memory") || wants("four")) {
        print("rows_pg_t", double(countRows(m_options.pgUri, QStringLiteral("t"))), 0);
        print("rows_pg_t10m", double(countRows(m_options.pgUri, QStringLiteral("t10m"))), 0);
    }
    if (wants("fetch")) {
        const QString sqliteServer = QStringLiteral("sqlite:") + m_options.sqlitePath;
        print("rows_sqlite_t", double(countRows(sqliteServer, QStringLiteral("t"))), 0);
        pgFullFetch();
        sqliteFullFetch();
    }
    if (wants("preview"))
        preview();
    if (wants("describe"))
        describeSleep();
    if (wants("stop"))
        stopLatency();
    if (wants("windows"))
        twoWindows();
    if (wants("table"))
        tableView();
    if (wants("save"))
        saveAsWriters();
    if (wants("monitor"))
        monitorClick();
    if (wants("browser"))
        browserTables();
    if (wants("completion"))
        completion();
    if (wants("floor"))
        floors();
    if (wants("find"))
        findStall();
    if (wants("memory"))
        memoryCycles();
    if (wants("sqlfile"))
        statementFileOpen();
    if (wants("split"))
        scriptSplit();
    if (wants("script"))
        scriptInserts();
    if (wants("four"))
        fourWindows();
    print("goals_missed", m_missed.isEmpty() ? QStringLiteral("none") : m_missed.join(u' '));
    print("figures_unsteady", m_unsteady.isEmpty() ? QStringLiteral("none") : m_unsteady.join(u' '));
    return m_failed ? 1 : 0;
}

// Each run times, one after another, psql reading t, the program's fetch with a CSV export, psql's
// \copy to a file, the fetch at each stage and the stage named whole. Mixing the tools within a
// run lets a slow spell of the machine fall on both sides of a ratio. Any failure returns before
// the first print, so no medians appear from fewer runs than were asked for.
void BenchDriver::pgFullFetch()
{
    const QString gridCsv = QDir(m_options.workDir).filePath(QStringLiteral("grid.csv"));
    const QString copyCsv = QDir(m_options.workDir).filePath(QStringLiteral("copy.csv"));
    // psql reads the file name inside single quotes, where a quote is written twice: a folder
    // named it's becomes it''s.
    const QString copyCommand = QStringLiteral("\\copy (select * from t) to '%1' csv header")
                                    .arg(QString(copyCsv).replace(QLatin1Char('\''), QStringLiteral("''")));
    Samples ours, theirs, oursCpu, theirCpu, growth, theirRss, save, copy, wholeResult;
    std::vector<Samples> stages(size_t(kStages.size()));
    Values last;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("PostgreSQL full fetch, run %1 of %2").arg(run).arg(m_options.runs));
        ChildProcess::Outcome psqlRun, copyRun;
        Values values;
        if (!anchor(psql(QStringLiteral("select * from t")), psqlRun))
            return;
        // One probe serves both the fetch and the export: fetch_s and csv_s come from the same
        // process, and grid.csv is left for the byte comparison after the loop.
        if (!probe(pgProbe(QStringLiteral("fetch"), kSelect1m) << QStringLiteral("--csv") << gridCsv, values))
            return;
        if (!anchor(psql(copyCommand), copyRun) || !fetchStages(m_options.pgUri, stages))
            return;
        Values whole;
        if (!probe(pgProbe(QStringLiteral("fetch"), kSelect1m) << QStringLiteral("--stage") << QStringLiteral("whole"),
                whole))
            return;
        wholeResult.add(whole.value(QStringLiteral("fetch_s")));
        theirs.add(psqlRun.wallSeconds);
        theirCpu.add(psqlRun.cpuSeconds);
        oursCpu.add(values.value(QStringLiteral("fetch_cpu_s")));
        theirRss.add(double(psqlRun.maxRssKb));
        copy.add(copyRun.wallSeconds);
        ours.add(values.value(QStringLiteral("fetch_s")));
        growth.add(values.value(QStringLiteral("rss_growth_kb")));
        save.add(values.value(QStringLiteral("csv_s")));
        // Rows, columns, bytes held and the peak_reset flag are read from the last run; the times
        // go through medians.
        last = values;
    }
    // psql with next to nothing to fetch: its memory shows how much of psql_full_fetch_max_rss_mb
    // is the tool itself and not the result.
    ChildProcess::Outcome idle;
    if (!anchor(psql(QStringLiteral("select 1")), idle))
        return;

    const double rows = last.value(QStringLiteral("rows"));
    const double columns = last.value(QStringLiteral("columns"));
    print("pg_rows", rows, 0);
    print("pg_columns", columns, 0);
    print("pg_full_fetch_runs", ours.count(), 0);
    print("pg_full_fetch_s", ours.median(), 3);
    print("psql_full_fetch_s", theirs.median(), 3);
    ratio("pg_full_fetch_vs_psql", ours, theirs, 0.45);
    print("pg_full_fetch_cpu_s", oursCpu.median(), 3);
    print("psql_full_fetch_cpu_s", theirCpu.median(), 3);
    print("pg_fetch_rss_growth_mb", growth.median() / kKiBPerMiB, 1);
    const bool peakReset = last.value(QStringLiteral("peak_reset")) != 0;
    print("pg_fetch_peak_reset", peakReset ? QStringLiteral("yes") : QStringLiteral("no"));
    print("psql_full_fetch_max_rss_mb", theirRss.median() / kKiBPerMiB, 1);
    print("psql_select1_max_rss_mb", double(idle.maxRssKb) / kKiBPerMiB, 1);
    // The two sides differ in kind: ours is the growth the probe reports for its fetch, psql's is
    // the peak of the whole process.
    ratio("pg_fetch_rss_vs_psql", growth, theirRss, 0.6);
    const double bytes = last.value(QStringLiteral("memory_bytes"));
    print("rowstore_mb", bytes / (kKiBPerMiB * kKiBPerMiB), 1);
    // A table without rows has no cells, and 0 is printed in place of a division by zero. With
    // 1,000,000 rows of 10 columns in 96,000,000 bytes the figure is 9.60, which keeps the goal of
    // 12.
    const double perCell = rows * columns > 0 ? bytes / (rows * columns) : 0;
    print("bytes_per_cell", perCell, 2);
    checkGoal("bytes_per_cell", perCell, 12);
    print("csv_export_s", save.median(), 3);
    print("psql_copy_s", copy.median(), 3);
    ratio("csv_export_vs_copy", save, copy, 1.0);
    print("csv_bytes", double(QFileInfo(gridCsv).size()), 0);
    print("copy_csv_bytes", double(QFileInfo(copyCsv).size()), 0);
    // The comparison and the two sizes above need the files, so they come before the removal. A
    // difference counts as a missed goal and not as a failure, so it does not change the result of
    // run.
    const bool same = sameBytes(gridCsv, copyCsv);
    print("csv_same_bytes_as_copy", same ? QStringLiteral("yes") : QStringLiteral("no"));
    if (!same)
        m_missed << QStringLiteral("csv_same_bytes_as_copy");
    QFile::remove(gridCsv);
    QFile::remove(copyCsv);
    printStages("pg", stages);
    // Shows what the row store and the grid add to a cursor that reads each value; the goal allows
    // 5% on top. The figure after it divides by the stepping alone and has no goal.
    ratio("pg_fetch_vs_cursor", ours, stages[kValuesStage], 1.05);
    print("pg_fetch_vs_cursor_stepping", ours.median() / stages.front().median(), 2);
    print("pg_stage_whole_result_s", wholeResult.median(), 3);
    ratio("pg_full_fetch_vs_whole_result", ours, wholeResult, 1.0);
}

// The SQLite counterpart of pgFullFetch, set against the sqlite3 program, without the CSV export
// and without the memory of the processes. The probes open the file through a server name made of
// sqlite: and the path, while sqlite3 takes the bare path.
void BenchDriver::sqliteFullFetch()
{
    const QString server = QStringLiteral("sqlite:") + m_options.sqlitePath;
    Samples ours, theirs, oursCpu, theirCpu;
    std::vector<Samples> stages(size_t(kStages.size()));
    Values last;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("SQLite full fetch, run %1 of %2").arg(run).arg(m_options.runs));
        ChildProcess::Outcome cli;
        Values values;
        if (!anchor({ QStringLiteral("sqlite3"), QStringLiteral("-batch"), m_options.sqlitePath, kSelect1m }, cli))
            return;
        if (!probe(probeArguments(QStringLiteral("fetch"), server, kSelect1m), values))
            return;
        if (!fetchStages(server, stages))
            return;
        theirs.add(cli.wallSeconds);
        theirCpu.add(cli.cpuSeconds);
        ours.add(values.value(QStringLiteral("fetch_s")));
        oursCpu.add(values.value(QStringLiteral("fetch_cpu_s")));
        last = values;
    }
    const double rows = last.value(QStringLiteral("rows"));
    const double cells = rows * last.value(QStringLiteral("columns"));
    print("sqlite_rows", rows, 0);
    print("sqlite_full_fetch_runs", ours.count(), 0);
    print("sqlite_full_fetch_s", ours.median(), 3);
    print("sqlite3_full_fetch_s", theirs.median(), 3);
    ratio("sqlite_full_fetch_vs_sqlite3", ours, theirs, 0.6);
    print("sqlite_full_fetch_cpu_s", oursCpu.median(), 3);
    print("sqlite3_full_fetch_cpu_s", theirCpu.median(), 3);
    // Bytes per cell as in pgFullFetch, with the same goal; a table without cells gives 0 here
    // too.
    const double perCell = cells > 0 ? last.value(QStringLiteral("memory_bytes")) / cells : 0;
    print("sqlite_bytes_per_cell", perCell, 2);
    checkGoal("sqlite_bytes_per_cell", perCell, 12);
    printStages("sqlite", stages);
    ratio("sqlite_fetch_vs_cursor", ours, stages[kValuesStage], 1.05);
    print("sqlite_fetch_vs_cursor_stepping", ours.median() / stages.front().median(), 2);
}

// Fetches t once for each entry of kStages and adds the time to the series of the same index, so
// times must come in with at least as many series as there are stages. A failure part way leaves
// the earlier series one sample longer than the rest, and both callers then return without
// printing them.
bool BenchDriver::fetchStages(const QString& server, std::vector<Samples>& times)
{
    for (qsizetype i = 0; i < kStages.size(); ++i) {
        Values values;
        const QStringList arguments = probeArguments(QStringLiteral("fetch"), server, kSelect1m)
            << QStringLiteral("--stage") << kStages[i];
        if (!probe(arguments, values))
            return false;
        times[size_t(i)].add(values.value(QStringLiteral("fetch_s")));
    }
    return true;
}

// The labels run parallel to kStages: index 0, the stage cursor, is printed as pg_stage_cursor_s
// under the prefix pg. A stage added there needs its label here, or the loop stops short of it.
void BenchDriver::printStages(const char* prefix, const std::vector<Samples>& times)
{
    // The same fetch stopped at each stage: the cursor stepping alone, the cursor reading every
    // value, rows kept in a row store with no view, a grid not shown; the full figure is a grid on
    // screen.
    const char* names[] = { "_stage_cursor_s", "_stage_cursor_values_s", "_stage_rowstore_s", "_stage_hidden_grid_s" };
    for (size_t i = 0; i < times.size() && i < std::size(names); ++i)
        print((QByteArray(prefix) + names[i]).constData(), times[i].median(), 3);
}

// Times a five-row preview on t and on the larger t10m, beside psql's select with limit 5. The
// goal of 1.2 between the two holds when a preview costs about the same whatever the size of the
// table; reading the table to its end would make the larger one take far longer.
void BenchDriver::preview()
{
    Samples small, large, build, retrieve, endEarly, connect, withConnect, child, theirs, next;
    for (int run = 1; run <= m_options.quickRuns; ++run) {
        progress(QStringLiteral("Five-row previews, run %1 of %2").arg(run).arg(m_options.quickRuns));
        ChildProcess::Outcome psqlRun, childRun;
        Values values1m, values10m;
        if (!anchor(psql(QStringLiteral("select * from t limit 5")), psqlRun))
            return;
        // The third argument catches the outcome of the child process, whose wall time also holds
        // its start, connect and exit; preview_s is what the probe timed inside.
        if (!probe(pgProbe(QStringLiteral("preview"), kSelect1m), values1m, &childRun))
            return;
        // next_s, printed as stop_then_next_statement_ms, comes from this probe, since the one on
        // t is given no further statement.
        const QStringList arguments = pgProbe(QStringLiteral("preview"), kSelect10m)
            << QStringLiteral("--next-sql") << QStringLiteral("select 1");
        if (!probe(arguments, values10m))
            return;
        theirs.add(psqlRun.wallSeconds);
        child.add(childRun.wallSeconds);
        small.add(values1m.value(QStringLiteral("preview_s")));
        build.add(values1m.value(QStringLiteral("build_s")));
        retrieve.add(values1m.value(QStringLiteral("retrieve_s")));
        endEarly.add(values1m.value(QStringLiteral("end_early_s")));
        connect.add(values1m.value(QStringLiteral("connect_s")));
        // Added up within the run, before the median is taken, because a median of sums is not the
        // sum of two medians. psql's wall time includes its connect, so this sum and not preview_s
        // alone is held against it.
        withConnect.add(values1m.value(QStringLiteral("connect_s")) + values1m.value(QStringLiteral("preview_s")));
        large.add(values10m.value(QStringLiteral("preview_s")));
        next.add(values10m.value(QStringLiteral("next_s")));
    }
    print("preview_runs", small.count(), 0);
    print("preview_1m_ms", small.median() * 1000, 1);
    print("preview_1m_generate_create_ms", build.median() * 1000, 1);
    print("preview_1m_retrieve_ms", retrieve.median() * 1000, 1);
    print("preview_1m_end_early_ms", endEarly.median() * 1000, 1);
    print("preview_10m_ms", large.median() * 1000, 1);
    ratio("preview_10m_vs_1m", large, small, 1.2);
    print("preview_connect_ms", connect.median() * 1000, 1);
    print("preview_1m_with_connect_ms", withConnect.median() * 1000, 1);
    print("preview_child_process_ms", child.median() * 1000, 1);
    print("psql_limit5_ms", theirs.median() * 1000, 1);
    ratio("preview_vs_psql_limit5", withConnect, theirs, 1.0);
    print("stop_then_next_statement_ms", next.median() * 1000, 1);
}

void BenchDriver::describeSleep()
{
    Samples times;
    for (int run = 1; run <= m_options.quickRuns; ++run) {
        progress(QStringLiteral("Describing a sleeping statement, run %1 of %2").arg(run).arg(m_options.quickRuns));
        Values values;
        // The sleep is what makes the figure telling: a describe that ran the statement would take
        // ten seconds or more, against a goal of 100 ms.
        if (!probe(pgProbe(QStringLiteral("describe"), QStringLiteral("select pg_sleep(10), 1 as x")), values))
            return;
        times.add(values.value(QStringLiteral("describe_s")));
    }
    print("describe_runs", times.count(), 0);
    print("describe_sleep_ms", times.median() * 1000, 1);
    checkGoal("describe_sleep_ms", times.median() * 1000, 100);
}

// Each run retrieves from t10m, and pgProbe already passes on stopAfterMs, the delay before the
// stop is asked for. The rows held at that moment are printed beside the latency, since a number
// near 0 would mean that the stop came before rows were flowing.
void BenchDriver::stopLatency()
{
    Samples latency, rows;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Stopping a full retrieval, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        if (!probe(pgProbe(QStringLiteral("stop"), kSelect10m), values))
            return;
        latency.add(values.value(QStringLiteral("stop_latency_s")));
        rows.add(values.value(QStringLiteral("rows_at_request")));
    }
    print("stop_runs", latency.count(), 0);
    print("stop_after_ms", m_options.stopAfterMs, 0);
    print("stop_rows_at_request", rows.median(), 0);
    print("stop_latency_ms", latency.median() * 1000, 1);
    checkGoal("stop_latency_ms", latency.median() * 1000, 100);
}

// Times the same short query alone and beside a select on t10m, given as --next-sql. Half a second
// of the query is spent waiting, so the goal of 1.3 leaves room for a delay of roughly 150 ms
// caused by the neighbour: 0.65 / 0.5 = 1.3.
void BenchDriver::twoWindows()
{
    // Waits half a second on the server, then returns 1,000 rows.
    const QString shortQuery = QStringLiteral(
        "select g as id, 'name ' || g as name, g * 1.5 as amount from pg_sleep(0.5), generate_series(1, 1000) as g");
    Samples alone, together;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("A short query beside a long one, run %1 of %2").arg(run).arg(m_options.runs));
        Values single, beside;
        // Both probes must succeed before either time is added, so that the two series stay paired
        // run by run.
        if (!probe(pgProbe(QStringLiteral("windows"), shortQuery), single)
            || !probe(
                pgProbe(QStringLiteral("windows"), shortQuery) << QStringLiteral("--next-sql") << kSelect10m, beside))
            return;
        alone.add(single.value(QStringLiteral("retrieve_s")));
        together.add(beside.value(QStringLiteral("retrieve_s")));
    }
    print("two_windows_runs", alone.count(), 0);
    print("short_query_alone_ms", alone.median() * 1000, 1);
    print("short_query_beside_10m_ms", together.median() * 1000, 1);
    ratio("two_windows_short_vs_alone", together, alone, 1.3);
}

// Works in two parts: first the click and the previews beside psql's own count and select, then a
// stop and a close asked for while the count is running. A failure in the first part returns
// before the second is reached.
void BenchDriver::tableView()
{
    Samples click, count, limit5, preview1m, preview10m;
    for (int run = 1; run <= m_options.quickRuns; ++run) {
        progress(QStringLiteral("Single Table View, run %1 of %2").arg(run).arg(m_options.quickRuns));
        ChildProcess::Outcome countRun, limitRun;
        Values clicked, small, large;
        if (!anchor(psql(QStringLiteral("select count(*) from t10m")), countRun)
            || !anchor(psql(QStringLiteral("select * from t10m limit 5")), limitRun)
            || !probe(tableProbe(QStringLiteral("click"), QStringLiteral("t10m")), clicked)
            || !probe(tableProbe(QStringLiteral("preview"), QStringLiteral("t")), small)
            || !probe(tableProbe(QStringLiteral("preview"), QStringLiteral("t10m")), large))
            return;
        count.add(countRun.wallSeconds);
        limit5.add(limitRun.wallSeconds);
        click.add(clicked.value(QStringLiteral("click_s")));
        preview1m.add(small.value(QStringLiteral("preview_s")));
        preview10m.add(large.value(QStringLiteral("preview_s")));
    }
    print("table_runs", click.count(), 0);
    print("table_click_10m_ms", click.median() * 1000, 1);
    print("psql_count_10m_ms", count.median() * 1000, 1);
    print("psql_limit5_10m_ms", limit5.median() * 1000, 1);
    // The click is held against psql's count and its limit 5 taken together, with a tenth on top:
    // 400 ms of count and 10 ms of select allow 451 ms.
    ratio("table_click_10m_vs_psql", click, count.plus(limit5), 1.1);
    print("table_preview_1m_ms", preview1m.median() * 1000, 1);
    print("table_preview_10m_ms", preview10m.median() * 1000, 1);
    ratio("table_preview_10m_vs_1m", preview10m, preview1m, 1.2);

    // Asked early in the count, which on ten million rows takes far longer.
    const QString askAfterMs = QStringLiteral("100");
    // The word serves as the probe's stage, in the progress text and in the printed name, which
    // becomes table_count_stop_ms or table_count_close_ms. Renaming it changes all three.
    for (const QString& how : { QStringLiteral("stop"), QStringLiteral("close") }) {
        Samples latency;
        for (int run = 1; run <= m_options.runs; ++run) {
            progress(QStringLiteral("Single Table View, %1 during the count, run %2 of %3")
                         .arg(how)
                         .arg(run)
                         .arg(m_options.runs));
            Values values;
            // tableProbe sends no --stop-after-ms, unlike probeArguments, so the delay is added
            // here, and stopAfterMs from the options plays no part.
            if (!probe(
                    tableProbe(how, QStringLiteral("t10m")) << QStringLiteral("--stop-after-ms") << askAfterMs, values))
                return;
            latency.add(values.value(QStringLiteral("count_stop_s")));
        }
        const QByteArray name = "table_count_" + how.toLatin1() + "_ms";
        print(name.constData(), latency.median() * 1000, 1);
        checkGoal(name.constData(), latency.median() * 1000, 100);
    }
}

// Three parts share the work folder: each format written by the program, rows of the same make
// copied out by psql, and a PDF save that is cancelled. CSV is written with the full saveRows, as
// psql's copy is, which is why csvSeconds can be divided by psql's time further down.
void BenchDriver::saveAsWriters()
{
    // The text formats take every row; Excel and PDF, far slower by nature, a share of them.
    struct Writer {
        const char* format;
        qint64 divisor;
    };
    // CSV must stay ahead of XML, because the XML goal divides by the rate that CSV left in
    // csvMbPerSecond. With XML first, that rate would still be 0 and the goal would count as
    // missed.
    const Writer writers[] = { { "csv", 1 }, { "txt", 1 }, { "json", 1 }, { "sql", 1 }, { "html", 1 }, { "xml", 1 },
        { "xlsx", 10 }, { "pdf", 50 } };
    double csvSeconds = 0, csvMbPerSecond = 0;
    for (const Writer& writer : writers) {
        // With saveRows at 1,000,000, Excel gets 100,000 rows and PDF 20,000. At 30 rows the
        // division for PDF gives 0, and qMax raises it to 1 so that there is still a row to write.
        const qint64 rows = qMax<qint64>(1, m_options.saveRows / writer.divisor);
        const QString format = QString::fromLatin1(writer.format);
        Samples seconds, cpu;
        double bytes = 0;
        for (int run = 1; run <= m_options.runs; ++run) {
            progress(QStringLiteral("Save As %1, run %2 of %3").arg(format).arg(run).arg(m_options.runs));
            Values values;
            const QStringList arguments { QStringLiteral("--probe"), QStringLiteral("save"), QStringLiteral("--format"),
                format, QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--work"), m_options.workDir };
            if (!probe(arguments, values))
                return;
            seconds.add(values.value(QStringLiteral("save_s")));
            cpu.add(values.value(QStringLiteral("save_cpu_s")));
            bytes = values.value(QStringLiteral("bytes"));
        }
        if (format == QLatin1String("csv"))
            csvSeconds = seconds.median();
        const QByteArray name = QByteArray("save_") + writer.format;
        const double mebibytes = bytes / (kKiBPerMiB * kKiBPerMiB);
        print((name + "_rows").constData(), double(rows), 0);
        print((name + "_s").constData(), seconds.median(), 3);
        print((name + "_cpu_s").constData(), cpu.median(), 3);
        print((name + "_mb").constData(), mebibytes, 1);
        // A median of 0 gives a rate of 0 instead of a division by zero, and so a missed goal for
        // the formats that have one.
        const double mbPerSecond = seconds.median() > 0 ? mebibytes / seconds.median() : 0;
        const double rowsPerSecond = seconds.median() > 0 ? double(rows) / seconds.median() : 0;
        print((name + "_rows_per_s").constData(), rowsPerSecond, 0);
        print((name + "_mb_per_s").constData(), mbPerSecond, 1);
        // The slow formats' goals: XML at half CSV's rate, Excel and PDF in rows a second.
        if (format == QLatin1String("csv"))
            csvMbPerSecond = mbPerSecond;
        else if (format == QLatin1String("xml"))
            checkAtLeast("save_xml_vs_csv_mb_per_s", csvMbPerSecond > 0 ? mbPerSecond / csvMbPerSecond : 0, 0.5, 2);
        else if (format == QLatin1String("xlsx"))
            checkAtLeast("save_xlsx_rows_per_s", rowsPerSecond, 250000, -1);
        else if (format == QLatin1String("pdf"))
            checkAtLeast("save_pdf_rows_per_s", rowsPerSecond, 100000, -1);
    }

    // The same rows as GeneratedRows makes, generated by PostgreSQL and copied out by psql.
    const QString copyCsv = QDir(m_options.workDir).filePath(QStringLiteral("generated.csv"));
    // generate_series includes both ends, hence saveRows - 1. For i = 1 the row has id 2, qty 37,
    // price 1.25, day 2024-02-11 and ratio 0.25. The modulo signs are followed by a space, so arg
    // finds no place marker but %1. The doubled backslashes reach the server as \t, \n and \\,
    // which its E string turns into a tab, a line break and a backslash.
    const QString query
        = QStringLiteral("select i + 1 as id, (i * 37) % 1000 as qty, (i % 10000) + case when i % 2 = 1 then 0.25 "
                         "else 0.50 end as price, 'name ' || i as name, i % 3 <> 0 as flag, make_date(2024, 1 + i "
                         "% 9, 10 + i % 10) as day, i / 4.0::float8 as ratio, case when i % 7 = 0 then null when "
                         "i % 10 = 0 then 'O''Brien said \"hi\", <b>&</b>' when i % 10 = 5 then E'tab\\there, "
                         "line\\nbreak \\\\ back' else 'plain note' end as note from generate_series(0, %1) as i")
              .arg(m_options.saveRows - 1);
    // Both markers are filled in one call, so that nothing inside the query can be taken for the
    // second. The command has to stay on one line, because psql ends a \copy at the end of the
    // line.
    const QString copyCommand = QStringLiteral("\\copy (%1) to '%2' csv header")
                                    .arg(query, QString(copyCsv).replace(QLatin1Char('\''), QStringLiteral("''")));
    Samples copy;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("psql \\copy of generated rows, run %1 of %2").arg(run).arg(m_options.runs));
        ChildProcess::Outcome outcome;
        if (!anchor(psql(copyCommand), outcome))
            return;
        copy.add(outcome.wallSeconds);
    }
    print("psql_copy_generated_rows", double(m_options.saveRows), 0);
    print("psql_copy_generated_s", copy.median(), 3);
    print("psql_copy_generated_mb", double(QFileInfo(copyCsv).size()) / (kKiBPerMiB * kKiBPerMiB), 1);
    print("save_csv_vs_psql_copy_generated", copy.median() > 0 ? csvSeconds / copy.median() : 0, 2);
    QFile::remove(copyCsv);

    // The cancel is timed on the full saveRows and not on the fiftieth that the PDF writer above
    // gets, which leaves more work outstanding when it comes.
    Samples cancel;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Save As PDF cancelled, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        const QStringList arguments { QStringLiteral("--probe"), QStringLiteral("save_cancel"),
            QStringLiteral("--rows"), QString::number(m_options.saveRows), QStringLiteral("--work"),
            m_options.workDir };
        if (!probe(arguments, values))
            return;
        cancel.add(values.value(QStringLiteral("save_cancel_s")));
    }
    print("save_as_cancel_ms", cancel.median() * 1000, 1);
}

// The psql statements are made from the probe's own firstRowConditions, which keeps them in step
// with it. psql is started anew for each one, so its total holds a start and a connect for every
// select, and the goal of 4.0 is measured against that total.
void BenchDriver::monitorClick()
{
    QStringList statements;
    for (const QString& condition : MonitorProbe::firstRowConditions())
        statements << QStringLiteral("select * from t where ") + condition;
    Samples ours, theirs;
    double related = 0;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Monitor clicks, run %1 of %2").arg(run).arg(m_options.runs));
        double psqlSeconds = 0;
        for (const QString& statement : std::as_const(statements)) {
            ChildProcess::Outcome outcome;
            if (!anchor(psql(statement), outcome))
                return;
            psqlSeconds += outcome.wallSeconds;
        }
        Values values;
        // The --sql slot carries the name monitor_master here, not a statement.
        if (!probe(pgProbe(QStringLiteral("monitor"), QStringLiteral("monitor_master")), values))
            return;
        theirs.add(psqlSeconds);
        ours.add(values.value(QStringLiteral("click_s")));
        // Kept from the last run as a check on the work done: a click that brought no related rows
        // would be quick for the wrong reason.
        related = values.value(QStringLiteral("related_rows"));
    }
    print("monitor_runs", ours.count(), 0);
    print("monitor_last_click_related_rows", related, 0);
    print("monitor_click_ms", ours.median() * 1000, 1);
    checkGoal("monitor_click_ms", ours.median() * 1000, 100);
    print("psql_four_selects_ms", theirs.median() * 1000, 1);
    ratio("monitor_click_vs_psql_four_selects", ours, theirs, 4.0);
}

// The --sql slot carries the name b10k rather than a statement. The goal of 1000 ms lies on the
// whole listing, and the longest stall is printed without one. The number of tables is printed
// first, since a list that came out short would make the time meaningless.
void BenchDriver::browserTables()
{
    Samples listed, stalls;
    double tables = 0;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Object browser, 10,000 tables, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        if (!probe(pgProbe(QStringLiteral("browser"), QStringLiteral("b10k")), values))
            return;
        listed.add(values.value(QStringLiteral("browser_s")));
        stalls.add(values.value(QStringLiteral("stall_s")));
        tables = values.value(QStringLiteral("tables"));
    }
    print("browser_tables_listed", tables, 0);
    print("browser_10k_tables_ms", listed.median() * 1000, 1);
    checkGoal("browser_10k_tables_ms", listed.median() * 1000, 1000);
    print("browser_10k_longest_stall_ms", stalls.median() * 1000, 1);
}

// The goal of 16 ms is set three times: on the cached completion, on the cold answer and on the
// longest stall while cold. The whole cold time, cold_s, is printed but not judged. The two cold
// goals are separate because an answer can come quickly and the window still stall afterwards.
void BenchDriver::completion()
{
    Samples cached, cold, answer, stalls;
    double tables = 0;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Completion on 10,000 tables, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        if (!probe(pgProbe(QStringLiteral("completion"), QStringLiteral("b10k")), values))
            return;
        cached.add(values.value(QStringLiteral("cached_s")));
        cold.add(values.value(QStringLiteral("cold_s")));
        answer.add(values.value(QStringLiteral("cold_answer_s")));
        stalls.add(values.value(QStringLiteral("cold_stall_s")));
        tables = values.value(QStringLiteral("tables"));
    }
    print("completion_tables_listed", tables, 0);
    print("completion_10k_tables_ms", cached.median() * 1000, 2);
    checkGoal("completion_10k_tables_ms", cached.median() * 1000, 16);
    print("completion_cold_ms", cold.median() * 1000, 1);
    print("completion_cold_answer_ms", answer.median() * 1000, 2);
    checkGoal("completion_cold_answer_ms", answer.median() * 1000, 16);
    print("completion_cold_longest_stall_ms", stalls.median() * 1000, 2);
    checkGoal("completion_cold_longest_stall_ms", stalls.median() * 1000, 16);
}

// The probe is given the work folder and no server. The goal is set on the longest stall and not
// on the time to open, which is printed for information: a slow open is accepted, a window that
// stops responding is not.
void BenchDriver::statementFileOpen()
{
    Samples opened, stalls;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Opening a 50 MB statement file, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        if (!probe(
                { QStringLiteral("--probe"), QStringLiteral("sqlfile"), QStringLiteral("--work"), m_options.workDir },
                values))
            return;
        opened.add(values.value(QStringLiteral("open_s")));
        stalls.add(values.value(QStringLiteral("stall_s")));
    }
    print("open_50mb_sql_ms", opened.median() * 1000, 1);
    print("open_50mb_sql_longest_stall_ms", stalls.median() * 1000, 1);
    checkGoal("open_50mb_sql_longest_stall_ms", stalls.median() * 1000, 16);
}

// Measured inside this process, without a probe. Each dialect's script is built once, outside the
// timing, and split in each run. Every dialect's rate is printed, but the goal is judged on the
// slowest: rates of 180, 150 and 210 give 150, which keeps the goal of 100.
void BenchDriver::scriptSplit()
{
    constexpr double kGoalMBPerSecond = 100;
    const struct {
        const char* name;
        const char* statements;
        QString server;
    } dialects[] = {
        { "script_split_sqlite_mb_per_s", "script_split_sqlite_statements", QStringLiteral("sqlite:split.db") },
        { "script_split_postgres_mb_per_s", "script_split_postgres_statements",
            QStringLiteral("postgresql://localhost/split") },
        { "script_split_oracle_mb_per_s", "script_split_oracle_statements", QStringLiteral("ORCL") },
    };
    // Negative means that no dialect has been measured yet; starting at 0 would leave 0 as the
    // smallest for good.
    double slowest = -1;
    for (const auto& dialect : dialects) {
        progress(QStringLiteral("Splitting a 50 MB script as %1 does").arg(dialect.server));
        const QString script = ScriptSplitBench::script(dialect.server);
        Samples seconds;
        qsizetype statements = 0;
        for (int run = 1; run <= m_options.runs; ++run)
            seconds.add(ScriptSplitBench::secondsToSplit(dialect.server, script, statements));
        // Megabytes of the script as UTF-8, which is what a .sql file of it holds.
        const double mbPerSecond = double(script.toUtf8().size()) / 1e6 / seconds.median();
        // These are megabytes of 1,000,000 bytes, while the save figures divide by 1024 twice: a
        // script of 50,000,000 bytes split in 0.25 s gives 200.0.
        print(dialect.name, mbPerSecond, 1);
        print(dialect.statements, double(statements), 0);
        slowest = slowest < 0 ? mbPerSecond : std::min(slowest, mbPerSecond);
    }
    print("script_split_mb_per_s", slowest, 1);
    if (slowest < kGoalMBPerSecond)
        m_missed << QStringLiteral("script_split_mb_per_s");
}

namespace {

// Also the number that the table and the probe must both report in scriptInserts before a time is
// accepted.
constexpr int kScriptInserts = 10000;
// writeInsertScript spells this name out in its statements, so a change here has to be made there
// too.
const QString kScriptTable = QStringLiteral("script_bench");

// INSERTs of one table as a hand-written or exported script holds them: names of varied length,
// now and then one holding a quote, amounts with cents, dates, some NULLs; one statement a line,
// text both PostgreSQL and SQLite take.
bool writeInsertScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (int row = 1; row <= kScriptInserts; ++row) {
        // A multiple of 97 gets a name with a quote, written twice as SQL asks. Row 1 gives 7919,
        // which is 63z in base 36, repeated 1 + 1 % 4 = 2 times: name 63z63z. Values below 100003
        // take at most four digits, so four repeats and the prefix stay well within the column's
        // 80 characters.
        QByteArray name = row % 97 == 0 ? QByteArray("O''Brien ") : QByteArray("name ");
        name += QByteArray::number(qint64(row) * 7919 % 100003, 36).repeated(1 + row % 4);
        // Row 1 gives 104729 % 2000000 - 1000000 = -895271, written as -8952.71. The qint64
        // matters if kScriptInserts grows: from row 20506 on, the product no longer fits a 32-bit
        // int.
        const QByteArray amount = row % 13 == 0
            ? QByteArray("null")
            : QByteArray::number(double(qint64(row) * 104729 % 2000000 - 1000000) / 100.0, 'f', 2);
        // Row 1 falls 37 days after 1 January 2000, on 2000-02-07. The quotes are added here and
        // not in the statement below, because null has to stand without them.
        const QByteArray created = row % 11 == 0
            ? QByteArray("null")
            : "'" + QDate(2000, 1, 1).addDays(row * 37 % 9000).toString(Qt::ISODate).toLatin1() + "'";
        text += "insert into script_bench (id, name, amount, created) values (" + QByteArray::number(row) + ", '" + name
            + "', " + amount + ", " + created + ");\n";
    }
    // A short write or a failed flush, as on a full disk, gives false, so that a cut-off script is
    // not timed.
    return file.write(text) == text.size() && file.flush();
}

}  // namespace

// Runs one file of INSERTs through the program and through psql or sqlite3, on PostgreSQL and on
// SQLite. Each timed pass starts from an empty table, since the ids repeat and the primary key
// would refuse them a second time. An early return leaves the table and the files behind, which
// the next start overwrites, removes or drops.
void BenchDriver::scriptInserts()
{
    const QDir work(m_options.workDir);
    const QString scriptPath = work.filePath(QStringLiteral("inserts.sql"));
    const QString sqlitePath = work.filePath(QStringLiteral("script.db"));
    if (!writeInsertScript(scriptPath)) {
        std::fprintf(stderr, "vantorin_bench: cannot write %s\n", qPrintable(scriptPath));
        m_failed = true;
        return;
    }
    const QString create = QStringLiteral("create table %1 (id integer primary key, name varchar(80), "
                                          "amount numeric(12,2), created date)")
                               .arg(kScriptTable);
    const QString empty = QStringLiteral("delete from ") + kScriptTable;
    const QString sqliteServer = QStringLiteral("sqlite:") + sqlitePath;
    // -bail has sqlite3 stop at the first error, as ON_ERROR_STOP does for psql, so that the exit
    // code anchor looks at tells of it.
    const QStringList sqlite3 { QStringLiteral("sqlite3"), QStringLiteral("-bail"), sqlitePath };
    ChildProcess::Outcome made;
    // An earlier run that ended early may have left its file or its table, and create table would
    // fail on either.
    QFile::remove(sqlitePath);
    if (!anchor(psql(QStringLiteral("drop table if exists ") + kScriptTable), made) || !anchor(psql(create), made)
        || !anchor(QStringList(sqlite3) << create, made))
        return;

    Samples ours[2], theirs[2], p50, p99, worst;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("A 10,000-INSERT script, run %1 of %2").arg(run).arg(m_options.runs));
        // Index 0 is PostgreSQL and 1 is SQLite, in ours and in theirs, and the prints after the
        // loop rely on it. The input delays are kept for PostgreSQL alone.
        for (size_t db = 0; db < 2; ++db) {
            const bool pg = db == 0;
            const QString server = pg ? m_options.pgUri : sqliteServer;
            ChildProcess::Outcome emptied, cli;
            Values values;
            if (!anchor(pg ? psql(empty) : QStringList(sqlite3) << empty, emptied)
                || !probe(probeArguments(QStringLiteral("script"), server, scriptPath), values))
                return;
            // A script that skipped statements would look fast. countRows uses a connection of its
            // own, so the rows must have been committed to be seen, and the number of statements
            // the probe reports has to agree as well.
            if (countRows(server, kScriptTable) != kScriptInserts
                || values.value(QStringLiteral("statements")) != kScriptInserts) {
                std::fprintf(stderr, "vantorin_bench: the script window did not insert every row\n");
                m_failed = true;
                return;
            }
            // Both tools insert in a single transaction, psql by -1 and sqlite3 by the BEGIN and
            // COMMIT around .read; otherwise each INSERT would be committed by itself and the
            // commits would weigh on the tool's time. The helper psql does not serve here, as it
            // runs one command with -c and not a file.
            const QStringList cliRun = pg
                ? QStringList { QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                      QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), m_options.pgUri,
                      QStringLiteral("-U"), m_options.pgUser, QStringLiteral("-1"), QStringLiteral("-f"), scriptPath }
                : QStringList(sqlite3) << QStringLiteral("BEGIN") << QStringLiteral(".read ") + scriptPath
                                       << QStringLiteral("COMMIT");
            // Emptied once more, outside the timed call, because the probe has just filled the
            // table with the same ids.
            if (!anchor(pg ? psql(empty) : QStringList(sqlite3) << empty, emptied) || !anchor(cliRun, cli))
                return;
            ours[db].add(values.value(QStringLiteral("script_s")));
            theirs[db].add(cli.wallSeconds);
            if (pg) {
                p50.add(values.value(QStringLiteral("delay_p50_s")));
                p99.add(values.value(QStringLiteral("delay_p99_s")));
                worst.add(values.value(QStringLiteral("delay_max_s")));
            }
        }
    }
    print("script_inserts", kScriptInserts, 0);
    print("script_10k_inserts_pg_s", ours[0].median(), 3);
    print("psql_10k_inserts_s", theirs[0].median(), 3);
    ratio("script_10k_inserts_vs_psql", ours[0], theirs[0], 1.2);
    print("script_10k_inserts_sqlite_s", ours[1].median(), 3);
    print("sqlite3_10k_inserts_s", theirs[1].median(), 3);
    ratio("script_10k_inserts_vs_sqlite3", ours[1], theirs[1], 1.2);
    print("script_input_latency_p50_ms", p50.median() * 1000, 1);
    print("script_input_latency_p99_ms", p99.median() * 1000, 1);
    checkGoal("script_input_latency_p99_ms", p99.median() * 1000, 16);
    print("script_input_latency_max_ms", worst.median() * 1000, 1);
    (void)anchor(psql(QStringLiteral("drop table ") + kScriptTable), made);
    QFile::remove(sqlitePath);
    QFile::remove(scriptPath);
}

// Compares one window retrieving fourRows rows with four doing so at once, each case in a probe of
// its own. The time taken is that of the slowest window, so the goal of 2.0 lets four times the
// rows take twice as long. Memory may grow in step with the windows, up to four times that of one.
void BenchDriver::fourWindows()
{
    const QString sql = QStringLiteral("select * from t10m limit %1").arg(m_options.fourRows);
    Samples alone, together, aloneKb, togetherKb, p99, worst;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Four windows retrieving at once, run %1 of %2").arg(run).arg(m_options.runs));
        Values one, four;
        if (!probe(
                pgProbe(QStringLiteral("windows_at_once"), sql) << QStringLiteral("--windows") << QStringLiteral("1"),
                one)
            || !probe(
                pgProbe(QStringLiteral("windows_at_once"), sql) << QStringLiteral("--windows") << QStringLiteral("4"),
                four))
            return;
        alone.add(one.value(QStringLiteral("slowest_s")));
        together.add(four.value(QStringLiteral("slowest_s")));
        aloneKb.add(one.value(QStringLiteral("rss_growth_kb")));
        togetherKb.add(four.value(QStringLiteral("rss_growth_kb")));
        p99.add(four.value(QStringLiteral("delay_p99_s")));
        worst.add(four.value(QStringLiteral("delay_max_s")));
    }
    print("four_windows_rows_each", double(m_options.fourRows), 0);
    print("four_windows_alone_s", alone.median(), 3);
    print("four_windows_slowest_s", together.median(), 3);
    ratio("four_windows_10m", together, alone, 2.0);
    print("four_windows_input_latency_p99_ms", p99.median() * 1000, 1);
    checkGoal("four_windows_input_latency_p99_ms", p99.median() * 1000, 16);
    print("four_windows_input_latency_max_ms", worst.median() * 1000, 1);
    print("four_windows_rss_growth_mb", togetherKb.median() / kKiBPerMiB, 1);
    print("one_window_rss_growth_mb", aloneKb.median() / kKiBPerMiB, 1);
    ratio("four_windows_rss_vs_one", togetherKb, aloneKb, 4.0);
}

// Four measurements under the one stage name floor. Each deals with its own failure by returning
// early, with m_failed set by probe or anchor, so the ones after it run regardless.
void BenchDriver::floors()
{
    inputLatency();
    firstRows();
    sortHeld();
    startup();
}

// The goal of 8 ms lies on the 99th percentile; the worst single delay is printed but not judged.
// The number of events is printed as well, because a 99th percentile over a few dozen events is
// little more than the worst of them.
void BenchDriver::inputLatency()
{
    Samples p50, p99, worst, events;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Input during a full fetch, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        if (!probe(pgProbe(QStringLiteral("responsiveness"), kSelect1m)
                    << QStringLiteral("--stage") << QStringLiteral("latency"),
                values))
            return;
        p50.add(values.value(QStringLiteral("delay_p50_s")));
        p99.add(values.value(QStringLiteral("delay_p99_s")));
        worst.add(values.value(QStringLiteral("delay_max_s")));
        events.add(values.value(QStringLiteral("events")));
    }
    print("input_events_during_fetch", events.median(), 0);
    print("input_latency_during_fetch_p50_ms", p50.median() * 1000, 1);
    print("input_latency_during_fetch_p99_ms", p99.median() * 1000, 1);
    checkGoal("input_latency_during_fetch_p99_ms", p99.median() * 1000, 8);
    print("input_latency_during_fetch_max_ms", worst.median() * 1000, 1);
}

// The preview on t10m is timed again here, in the same pass as the first rows. The ratio thus
// pairs figures taken close together and does not depend on the preview stage having been asked
// for.
void BenchDriver::firstRows()
{
    Samples first, preview;
    for (int run = 1; run <= m_options.quickRuns; ++run) {
        progress(QStringLiteral("First rows of ten million, run %1 of %2").arg(run).arg(m_options.quickRuns));
        Values shown, previewed;
        if (!probe(pgProbe(QStringLiteral("responsiveness"), kSelect10m)
                    << QStringLiteral("--stage") << QStringLiteral("firstrows"),
                shown)
            || !probe(pgProbe(QStringLiteral("preview"), kSelect10m), previewed))
            return;
        first.add(shown.value(QStringLiteral("first_rows_s")));
        preview.add(previewed.value(QStringLiteral("preview_s")));
    }
    print("first_rows_ms", first.median() * 1000, 1);
    print("first_rows_preview_10m_ms", preview.median() * 1000, 1);
    ratio("first_rows_vs_preview_10m", first, preview, 2.0);
}

// One probe sorts by both columns, while sqlite3 is started once for each with an order by. The
// tool's wall time therefore also holds reading the file and writing the rows, which the program's
// sort of rows already held does not.
void BenchDriver::sortHeld()
{
    const QString server = QStringLiteral("sqlite:") + m_options.sqlitePath;
    const QStringList columns { QStringLiteral("name"), QStringLiteral("amount") };
    Samples ours[2], theirs[2], oursTotal, theirsTotal;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Sorting a million rows held, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        if (!probe(probeArguments(QStringLiteral("responsiveness"), server, kSelect1m)
                    << QStringLiteral("--stage") << QStringLiteral("sort"),
                values))
            return;
        double oursSum = 0, theirsSum = 0;
        for (size_t i = 0; i < 2; ++i) {
            ChildProcess::Outcome cli;
            if (!anchor({ QStringLiteral("sqlite3"), QStringLiteral("-batch"), m_options.sqlitePath,
                            kSelect1m + QStringLiteral(" order by ") + columns[qsizetype(i)] },
                    cli))
                return;
            // The column's name builds the probe's key, sort_name_s and then sort_amount_s, as
            // well as the order by and the printed names.
            const double seconds = values.value(QStringLiteral("sort_") + columns[qsizetype(i)] + QStringLiteral("_s"));
            ours[i].add(seconds);
            theirs[i].add(cli.wallSeconds);
            oursSum += seconds;
            theirsSum += cli.wallSeconds;
        }
        // The goal is judged on both sorts together: 0.1 s and 0.3 s against 0.5 s and 0.7 s give
        // 0.4 / 1.2 = 0.33, within 0.5. A quick column can make up for a slow one, which the
        // figures per column then show.
        oursTotal.add(oursSum);
        theirsTotal.add(theirsSum);
    }
    for (size_t i = 0; i < 2; ++i) {
        const QByteArray column = columns[qsizetype(i)].toLatin1();
        print(("sort_1m_" + column + "_ms").constData(), ours[i].median() * 1000, 1);
        print(("sqlite3_order_by_" + column + "_ms").constData(), theirs[i].median() * 1000, 1);
    }
    ratio("sort_1m_vs_sqlite3", oursTotal, theirsTotal, 0.5);
}

void BenchDriver::findStall()
{
    Samples nomatch, nearEnd, stall;
    for (int run = 1; run <= m_options.runs; ++run) {
        progress(QStringLiteral("Find over a million rows held, run %1 of %2").arg(run).arg(m_options.runs));
        Values values;
        if (!probe(pgProbe(QStringLiteral("responsiveness"), kSelect1m)
                    << QStringLiteral("--stage") << QStringLiteral("find"),
                values))
            return;
        nomatch.add(values.value(QStringLiteral("find_nomatch_s")));
        nearEnd.add(values.value(QStringLiteral("find_near_end_s")));
        // The worse of the two searches in each run, so that one goal covers both: stalls of 9 ms
        // and 12 ms count as 12.
        stall.add(std::max(values.value(QStringLiteral("find_nomatch_stall_s")),
            values.value(QStringLiteral("find_near_end_stall_s"))));
    }
    print("find_1m_nomatch_ms", nomatch.median() * 1000, 1);
    print("find_1m_near_end_ms", nearEnd.median() * 1000, 1);
    print("find_1m_longest_stall_ms", stall.median() * 1000, 1);
    checkGoal("find_1m_longest_stall_ms", stall.median() * 1000, 16);
}

void BenchDriver::memoryCycles()
{
    const int cycles = m_options.cycles;
    Samples first, last, growth;
    // Half the usual runs, but at least one: 5 runs give 2, and 1 gives 1 where the division alone
    // would give 0.
    for (int run = 1; run <= std::max(1, m_options.runs / 2); ++run) {
        progress(QStringLiteral("%1 workspaces retrieving a million rows and closed, run %2").arg(cycles).arg(run));
        Values values;
        if (!probe(
                pgProbe(QStringLiteral("cycles"), kSelect1m) << QStringLiteral("--cycles") << QString::number(cycles),
                values))
            return;
        const double firstKb = values.value(QStringLiteral("rss_close_1_kb"));
        // The key is built from the count: 20 cycles read rss_close_20_kb. Growth is reckoned from
        // the first close, so what the first workspace loads for good is not held against the
        // later ones. With a single cycle both keys are the same and the growth is 0.
        const double lastKb = values.value(QStringLiteral("rss_close_%1_kb").arg(cycles));
        first.add(firstKb);
        last.add(lastKb);
        growth.add(lastKb - firstKb);
    }
    print("rss_after_first_close_mb", first.median() / kKiBPerMiB, 1);
    print("rss_after_last_close_mb", last.median() / kKiBPerMiB, 1);
    print("rss_growth_20_cycles_mb", growth.median() / kKiBPerMiB, 1);
    checkGoal("rss_growth_20_cycles_mb", growth.median() / kKiBPerMiB, 5);
}

// Compares wall times of whole child processes, because the time a program takes to load cannot be
// seen from inside it. Both stages run this same executable, so the cost of starting it falls on
// both sides. values is there because probe asks for it, and is not read.
void BenchDriver::startup()
{
    Samples ours, bare;
    for (int run = 1; run <= m_options.quickRuns; ++run) {
        progress(QStringLiteral("Start-up to the Logon dialog, run %1 of %2").arg(run).arg(m_options.quickRuns));
        Values values;
        ChildProcess::Outcome program, qt;
        if (!probe({ QStringLiteral("--probe"), QStringLiteral("startup"), QStringLiteral("--stage"),
                       QStringLiteral("program") },
                values, &program)
            || !probe({ QStringLiteral("--probe"), QStringLiteral("startup"), QStringLiteral("--stage"),
                          QStringLiteral("bare") },
                values, &qt))
            return;
        ours.add(program.wallSeconds);
        bare.add(qt.wallSeconds);
    }
    print("startup_to_logon_ms", ours.median() * 1000, 1);
    print("bare_qt_dialog_ms", bare.median() * 1000, 1);
    ratio("startup_to_logon_vs_bare_qt", ours, bare, 1.5);
}

bool BenchDriver::wants(const char* stage) const { return m_options.stages.contains(QLatin1String(stage)); }

// Runs this executable with the arguments and fills values from what it prints. outcome may be
// null; otherwise it is set before the exit code is judged, so the caller has it after a failure
// too. values is not cleared first and can hold lines of a probe that failed, so the result has to
// be tested before the numbers are used.
bool BenchDriver::probe(const QStringList& arguments, Values& values, ChildProcess::Outcome* outcome)
{
    const QString outputPath = QDir(m_options.workDir).filePath(QStringLiteral("probe.out"));
    const ChildProcess::Outcome result = ChildProcess::run(QStringList { m_self } << arguments, outputPath);
    if (outcome)
        *outcome = result;
    QFile output(outputPath);
    if (output.open(QIODevice::ReadOnly)) {
        while (!output.atEnd()) {
            const QString line = QString::fromUtf8(output.readLine()).trimmed();
            const qsizetype equals = line.indexOf(u'=');
            // The text up to the first = is the name: fetch_s=0.812 gives fetch_s and 0.812. Lines
            // without = or beginning with it are passed over, and text that is not a number is
            // read as 0.
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1).toDouble());
        }
    }
    // Removed whether the probe succeeded or not, since the next one uses the same path and must
    // not be credited with these lines.
    output.remove();
    if (result.exitCode == 0)
        return true;
    std::fprintf(stderr, "vantorin_bench: the probe %s failed\n", qPrintable(arguments.join(u' ')));
    m_failed = true;
    return false;
}

// Times a tool from outside, with its output sent to /dev/null so that neither a terminal nor a
// disk slows it down. outcome is set on failure too, so callers test the result before they use
// the times.
bool BenchDriver::anchor(const QStringList& argv, ChildProcess::Outcome& outcome)
{
    outcome = ChildProcess::run(argv, QStringLiteral("/dev/null"));
    if (outcome.exitCode == 0)
        return true;
    std::fprintf(stderr, "vantorin_bench: %s failed (exit %d)\n", qPrintable(argv.join(u' ')), outcome.exitCode);
    m_failed = true;
    return false;
}

QStringList BenchDriver::psql(const QString& command) const
{
    // No start-up file, unaligned tuples only, every row read into memory before it is written out:
    // psql's default way of showing a result.
    return { QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
        QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), m_options.pgUri,
        QStringLiteral("-U"), m_options.pgUser, QStringLiteral("-c"), command, QStringLiteral("-o"),
        QStringLiteral("/dev/null") };
}

QStringList BenchDriver::pgProbe(const QString& probe, const QString& sql) const
{
    return probeArguments(probe, m_options.pgUri, sql);
}

// The sql text is passed on unread, and some callers put a path or a name there. Callers also
// append further options to the list returned, such as --stage or --next-sql.
QStringList BenchDriver::probeArguments(const QString& probe, const QString& server, const QString& sql) const
{
    return { QStringLiteral("--probe"), probe, QStringLiteral("--server"), server, QStringLiteral("--user"),
        m_options.pgUser, QStringLiteral("--sql"), sql, QStringLiteral("--stop-after-ms"),
        QString::number(m_options.stopAfterMs) };
}

// Sends no --sql, as the probe is told a table by name, and no --stop-after-ms, which tableView
// appends for the stages that need it.
QStringList BenchDriver::tableProbe(const QString& stage, const QString& table) const
{
    return { QStringLiteral("--probe"), QStringLiteral("table"), QStringLiteral("--stage"), stage,
        QStringLiteral("--server"), m_options.pgUri, QStringLiteral("--user"), m_options.pgUser,
        QStringLiteral("--table"), table };
}

// Counts over a connection of its own in this process, so it sees committed rows. 0 comes back
// both for an empty table and for a failure, and m_failed with a line on standard error tells the
// two apart. table goes into the statement as it stands, so it has to be a plain name such as
// t10m.
qint64 BenchDriver::countRows(const QString& server, const QString& table)
{
    db::Connection connection;
    connection.setServerName(server);
    connection.setLogId(m_options.pgUser);
    connection.setLogPass(m_options.pgPassword);
    if (!waiting::connect(connection).ok()) {
        std::fprintf(stderr, "vantorin_bench: cannot connect to %s: %s\n", qPrintable(server),
            qPrintable(connection.lastError().message));
        m_failed = true;
        return 0;
    }
    // Declared after the connection and therefore destroyed before it, so that the cursor does not
    // outlive what it reads from.
    std::unique_ptr<db::Cursor> cursor
        = waiting::openCursor(connection, QStringLiteral("select count(*) from ") + table);
    // The null test has to come first, as the cursor is dereferenced right after it. count(*)
    // yields a row even for an empty table, so no row at all means an error.
    if (!cursor || waiting::next(*cursor) != db::Cursor::Step::Row) {
        std::fprintf(stderr, "vantorin_bench: cannot count the rows of %s\n", qPrintable(table));
        m_failed = true;
        return 0;
    }
    return cursor->intValue(0);
}

// Reads both files line by line, so that neither is held in memory whole and the first difference
// can be shown with its number. A quoted field with a line break spans several of these lines, so
// the number is one of lines in the file and not of rows.
bool BenchDriver::sameBytes(const QString& ours, const QString& theirs)
{
    QFile a(ours), b(theirs);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vantorin_bench: cannot read %s or %s\n", qPrintable(ours), qPrintable(theirs));
        return false;
    }
    for (qint64 line = 1;; ++line) {
        // readLine keeps the line end, so a blank line is not empty and an empty result means the
        // end of the file. If one file ends sooner, its empty result differs from the other's
        // line; two empty results mean that both ended together.
        const QByteArray x = a.readLine(), y = b.readLine();
        if (x != y) {
            std::fprintf(stderr, "CSV files differ at line %lld\n  grid: %s\n  copy: %s\n",
                static_cast<long long>(line), x.toStdString().c_str(), y.toStdString().c_str());
            return false;
        }
        if (x.isEmpty())
            return true;
    }
}

// Flushed at once, so that a reader on a pipe gets each figure as it is made and the ones already
// printed survive a crash in a later stage. decimals sets the digits after the point: 0.5 with 3
// is printed as 0.500.
void BenchDriver::print(const char* name, double value, int decimals)
{
    std::printf("%s: %.*f\n", name, decimals, value);
    std::fflush(stdout);
}

void BenchDriver::print(const char* name, const QString& text)
{
    std::printf("%s: %s\n", name, qPrintable(text));
    std::fflush(stdout);
}

// Prints ours in relation to floor, where goal is the most allowed, and the spread under the same
// name with _spread added. Callers add to both series in the same run, so that the samples pair
// up. An unsteady ratio is marked and listed but still held to its goal, so a name can appear in
// both closing lists.
void BenchDriver::ratio(const char* name, const Samples& ours, const Samples& floor, double goal)
{
    // A spread wider than this says the machine moved under the runs: the figure is not one to
    // judge a goal on.
    constexpr double kSteadySpread = 0.10;
    const Samples ratios = ours.over(floor);
    // Median and spread are both taken from the ratios, so the value can differ from the quotient
    // of the two medians the caller prints.
    const double value = ratios.median(), spread = ratios.spread();
    const bool unsteady = spread > kSteadySpread;
    std::printf("%s: %.2f%s\n", name, value, unsteady ? " (unsteady: spread over 10%)" : "");
    std::fflush(stdout);
    print((QByteArray(name) + "_spread").constData(), spread, 2);
    if (unsteady)
        m_unsteady << QString::fromLatin1(name);
    checkGoal(name, value, goal);
}

// The counterpart of checkGoal for rates, where more is better; a value equal to least is enough.
// Negative decimals leave out the print, for a figure the caller has printed already, as
// saveAsWriters does for Excel and PDF.
void BenchDriver::checkAtLeast(const char* name, double value, double least, int decimals)
{
    if (decimals >= 0)
        print(name, value, decimals);
    if (value < least)
        m_missed << QString::fromLatin1(name);
}

// goal is the highest value allowed, and meeting it exactly is no miss: 100 against 100 passes,
// 100.1 is listed. It prints nothing, so callers print the figure themselves. The value is
// compared unrounded, so a figure printed as 100.0 can still be a miss.
void BenchDriver::checkGoal(const char* name, double value, double goal)
{
    if (value > goal)
        m_missed << QString::fromLatin1(name);
}

// Goes to standard error, so that standard output holds nothing but figures and can be read by
// another program.
void BenchDriver::progress(const QString& text) const { std::fprintf(stderr, "... %s\n", qPrintable(text)); }
