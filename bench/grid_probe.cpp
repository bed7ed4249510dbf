/*
 * Measures the data window and the layers under it, one figure set per process: run() picks the
 * measurement by probe name, and its result is the exit code, 0 or 1. Most measurements log on
 * with connect(), prepare a grid with build() and then time a retrieval; the two save measurements
 * use generated rows and no database. Retrievals and background saves report through callbacks, so
 * the code keeps the event loop turning until a flag is set. Clocks are started after the
 * preparation and read before any reporting, to keep both out of the figures.
 */
#include "grid_probe.h"

#include "memory_meter.h"
#include "probe_support.h"
#include "whole_result.h"

#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/export/save_as.h"
#include "platform/grid/export/save_as_job.h"
#include "platform/grid/row_store.h"
#include "tests/common/retrieve_waiting.h"
#include "tests/common/waiting.h"
#include "tests/export/generated_rows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

// Every value of the current row read in its own type, as any reader of the rows must: the floor
// under the row store. The sum keeps the reads from being optimized away.
double readValues(const db::Cursor& cursor, int columns)
{
    // Numbers add their value and text its length, while nulls add nothing: a row of 7, null and
    // "abc" gives 10.
    double sum = 0;
    for (int column = 0; column < columns; ++column) {
        if (cursor.isNull(column))
            continue;
        switch (cursor.valueType(column)) {
        case db::ColumnType::Integer:
            sum += double(cursor.intValue(column));
            break;
        case db::ColumnType::Real:
            sum += cursor.realValue(column);
            break;
        default:
            sum += double(cursor.textValue(column).size());
            break;
        }
    }
    return sum;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time of this process so far: on a machine shared with other work it moves less than
// wall time does.
double cpuSeconds()
{
    // User and system time of all threads of the process. Seconds and microseconds are summed
    // apart: 1 s 250000 us of user time and 0 s 500000 us of system time give 1.75. Only the
    // difference between two calls is a measurement.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using probe::report;

}  // namespace

GridProbe::GridProbe(const BenchOptions& options)
    : m_options(options)
{
    probe::sendDatabaseErrorsToStandardError();
}

GridProbe::~GridProbe() = default;

int GridProbe::run()
{
    if (m_options.probe == u"fetch")
        return fetch();
    if (m_options.probe == u"preview")
        return preview();
    if (m_options.probe == u"describe")
        return describe();
    if (m_options.probe == u"windows")
        return twoWindows();
    if (m_options.probe == u"stop")
        return stop();
    if (m_options.probe == u"save")
        return save();
    if (m_options.probe == u"save_cancel")
        return saveCancel();
    return fail(QStringLiteral("unknown probe ") + m_options.probe);
}

int GridProbe::fail(const QString& what)
{
    std::fprintf(stderr, "probe %s: %s\n", qPrintable(m_options.probe), qPrintable(what));
    return 1;
}

// Prints its own error, so callers just return 1. It must succeed before build() or anything else
// that uses m_connection.
bool GridProbe::connect()
{
    m_connection = std::make_unique<db::Connection>();
    const QString error = probe::logOn(*m_connection, m_options);
    if (!error.isEmpty())
        fail(error);
    return error.isEmpty();
}

bool GridProbe::build(grid::DataWindow& dw, const QString& sql)
{
    const QString error = probe::buildGrid(*m_connection, dw, sql);
    if (!error.isEmpty())
        fail(error);
    return error.isEmpty();
}

int GridProbe::fetch()
{
    const QString& stage = m_options.stage;
    // Handled before connect(), since this stage is given only the options and uses neither
    // m_connection nor a grid.
    if (stage == u"whole")
        return wholeResultProbe(m_options);
    // Checked before logging on, so a misspelt stage fails at once.
    if (stage != u"cursor" && stage != u"values" && stage != u"store" && stage != u"hidden" && stage != u"shown")
        return fail(QStringLiteral("unknown stage ") + stage);
    if (!connect())
        return 1;
    grid::DataWindow dw;
    if (!build(dw, m_options.sql))
        return 1;
    // These stages show no grid, yet one was built above: its description tells the row store
    // which columns to hold.
    if (stage == u"cursor" || stage == u"values" || stage == u"store")
        return fetchWithoutGrid(dw.description());
    if (stage == u"shown")
        probe::showGrid(dw);

    // Started once the grid is built and shown, so the growth is that of the retrieval.
    MemoryMeter memory;
    memory.start();
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    const long rows = ui::retrieveWaiting(dw);
    const double seconds = secondsSince(start);
    const double cpu = cpuSeconds() - cpuStart;
    const qint64 growthKb = memory.peakGrowthKb();
    // A negative count means failure; 0 rows is a valid result.
    if (rows < 0)
        return fail(QStringLiteral("retrieve failed"));
    report("fetch_s", seconds);
    report("fetch_cpu_s", cpu);
    report("rss_growth_kb", double(growthKb));
    report("peak_reset", memory.peakWasReset() ? 1 : 0);
    report("rows", double(rows));
    report("columns", double(dw.rowStore()->columnCount()));
    report("memory_bytes", double(dw.rowStore()->memoryBytes()));

    // Saved after the fetch figures were taken, so csv_s stands apart from fetch_s.
    if (!m_options.csvPath.isEmpty()) {
        const auto saveStart = Clock::now();
        if (const rt::Result saved = dw.saveAs(m_options.csvPath, QStringLiteral("csv")); !saved.ok())
            return fail(QStringLiteral("save as CSV: ") + saved.error());
        report("csv_s", secondsSince(saveStart));
    }
    return 0;
}

int GridProbe::fetchWithoutGrid(const grid::Description& description)
{
    // The grid's own loop without the grid: what the database layer and the row store cost alone.
    grid::RowStore store;
    // Needed even when no row is kept, because readValues() takes its number of columns from the
    // store.
    store.setDescription(description);
    // With both flags false this is the "cursor" stage, which steps through the rows and drops
    // them.
    const bool keep = m_options.stage == u"store";
    const bool read = m_options.stage == u"values";
    double sink = 0;
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    // The clock is already running, so fetch_s includes opening the statement and waiting for the
    // first row.
    std::unique_ptr<db::Cursor> cursor = waiting::openCursor(*m_connection, m_options.sql);
    if (!cursor)
        return fail(QStringLiteral("open: ") + m_connection->lastError().message);
    long rows = 0;
    db::Cursor::Step step;
    while ((step = waiting::next(*cursor)) == db::Cursor::Step::Row) {
        if (keep && !store.appendRetrieved(*cursor))
            return fail(QStringLiteral("the row store is full"));
        if (read)
            sink += readValues(*cursor, store.columnCount());
        ++rows;
    }
    // Any step other than a row ends the loop, so a failure has to be told from the normal end
    // here. This comes before the reset below because the message is read from the cursor.
    if (step == db::Cursor::Step::Failed)
        return fail(QStringLiteral("fetch: ") + cursor->error().message);
    // Closing the cursor and squeezing the store count towards fetch_s, and memory_bytes is the
    // size after squeezing.
    cursor.reset();
    store.squeeze();
    report("fetch_s", secondsSince(start));
    report("fetch_cpu_s", cpuSeconds() - cpuStart);
    report("rows", double(rows));
    report("columns", double(store.columnCount()));
    report("memory_bytes", double(store.memoryBytes()));
    // Printing the sum is what makes the reads count as used.
    if (read)
        report("values_sink", sink);
    return 0;
}

int GridProbe::preview()
{
    // The window is up before the user asks for a preview: the first show (platform, fonts) is
    // not part of the preview.
    grid::DataWindow dw;
    (void)dw.create(QString());
    probe::showGrid(dw);

    const auto connectStart = Clock::now();
    if (!connect())
        return 1;
    report("connect_s", secondsSince(connectStart));

    // Also the start of preview_s, which thus covers building and retrieving but not connecting.
    const auto buildStart = Clock::now();
    if (!build(dw, m_options.sql))
        return 1;
    report("build_s", secondsSince(buildStart));

    // The time from the fifth row to the retrieval ending is what ending the statement early costs.
    Clock::time_point fifthRow;
    // Returning 0 goes on and 1 ends the retrieval: rows 1 to 4 pass, and row 5 notes the time and
    // stops.
    dw.setRetrieveRowHandler([&fifthRow](long row) {
        if (row < 5)
            return 0;
        fifthRow = Clock::now();
        return 1;
    });
    const auto retrieveStart = Clock::now();
    const long rows = ui::retrieveWaiting(dw);
    const auto returned = Clock::now();
    // A statement with fewer than five rows fails here, as does a failed retrieval. Past this
    // check fifthRow is known to be set, which end_early_s depends on.
    if (rows != 5)
        return fail(QStringLiteral("the preview fetched %1 rows").arg(rows));
    report("retrieve_s", std::chrono::duration<double>(returned - retrieveStart).count());
    report("end_early_s", std::chrono::duration<double>(returned - fifthRow).count());
    report("preview_s", std::chrono::duration<double>(returned - buildStart).count());

    // Runs on the connection the preview has just used, so anything that ending early left to be
    // finished there shows up in next_s.
    if (!m_options.nextSql.isEmpty()) {
        const auto nextStart = Clock::now();
        std::unique_ptr<db::Cursor> cursor = waiting::openCursor(*m_connection, m_options.nextSql);
        if (!cursor)
            return fail(QStringLiteral("next statement: ") + m_connection->lastError().message);
        db::Cursor::Step step;
        // The rows are only drained; the loop stops at the end or at a failure, which the next
        // check tells apart.
        while ((step = waiting::next(*cursor)) == db::Cursor::Step::Row) { }
        if (step == db::Cursor::Step::Failed)
            return fail(QStringLiteral("next statement: ") + cursor->error().message);
        cursor.reset();
        report("next_s", secondsSince(nextStart));
    }
    return 0;
}

int GridProbe::describe()
{
    if (!connect())
        return 1;
    // Starts after logging on, so it times only the generation of the grid's syntax from the
    // statement; no window is created.
    const auto start = Clock::now();
    const rt::ResultOf<QString> description = ui::syntaxFromSql(m_connection.get(), m_options.sql, probe::kGridStyle);
    const double seconds = secondsSince(start);
    if (!description.ok())
        return fail(QStringLiteral("generating the grid: ") + description.error());
    report("describe_s", seconds);
    return 0;
}

int GridProbe::stop()
{
    if (!connect())
        return 1;
    grid::DataWindow dw;
    if (!build(dw, m_options.sql))
        return 1;
    probe::showGrid(dw);

    Clock::time_point asked;
    bool stopAsked = false;
    long rowsAtRequest = 0;
    // Set before the retrieval starts, because the timer fires from the event loop that runs while
    // retrieveWaiting() waits. With dw as its context, the timer cannot fire once dw is gone.
    QTimer::singleShot(m_options.stopAfterMs, &dw, [&] {
        // Counted before the clock is read, so that counting is not part of the latency.
        rowsAtRequest = dw.rows().heldRowCount();
        stopAsked = true;
        asked = Clock::now();
        dw.stopRetrieve();
    });
    const long rows = ui::retrieveWaiting(dw);
    const auto returned = Clock::now();
    // If the retrieval finished first, asked was never set and the latency would mean nothing.
    if (!stopAsked)
        return fail(QStringLiteral("the retrieval ended before the stop request (%1 rows)").arg(rows));
    if (rows < 0)
        return fail(QStringLiteral("retrieve failed"));
    report("stop_latency_s", std::chrono::duration<double>(returned - asked).count());
    report("rows_at_request", double(rowsAtRequest));
    report("rows", double(rows));
    return 0;
}

// Without a second statement this times the first window alone, which gives the figure to compare
// with when another window is busy.
int GridProbe::twoWindows()
{
    if (!connect())
        return 1;
    grid::DataWindow shortGrid;
    if (!build(shortGrid, m_options.sql))
        return 1;
    probe::showGrid(shortGrid);

    // The other window, on a connection of its own, already taking rows when the first starts.
    db::Connection otherConnection;
    // Declared after its connection and therefore destroyed before it.
    grid::DataWindow otherGrid;
    bool otherEnded = false;
    if (!m_options.nextSql.isEmpty()) {
        if (const QString error = probe::logOn(otherConnection, m_options); !error.isEmpty())
            return fail(error);
        if (const QString error = probe::buildGrid(otherConnection, otherGrid, m_options.nextSql); !error.isEmpty())
            return fail(error);
        probe::showGrid(otherGrid);
        otherGrid.retrieveThen([&](long) { otherEnded = true; });
        // Waits until the other window holds 10,000 rows, so that its retrieval is well under way
        // when the clock starts. The flag ends the wait for a statement with fewer rows.
        while (!otherEnded && otherGrid.rows().heldRowCount() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (otherEnded)
            return fail(QStringLiteral("the other window's retrieval ended before the first began"));
    }

    bool ended = false;
    long rows = -1;
    const auto start = Clock::now();
    Clock::time_point end;
    // The end is noted in the callback rather than after the loop, which may handle further events
    // before it sees the flag. The callback writes to locals, so the function has to wait for it.
    shortGrid.retrieveThen([&](long fetched) {
        end = Clock::now();
        rows = fetched;
        ended = true;
    });
    while (!ended)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (rows < 0)
        return fail(QStringLiteral("retrieve failed"));
    // The figure counts only if the other window was retrieving the whole time.
    if (!m_options.nextSql.isEmpty() && otherEnded)
        return fail(QStringLiteral("the other window's retrieval ended before the first did"));
    otherGrid.stopRetrieve();
    report("retrieve_s", std::chrono::duration<double>(end - start).count());
    report("rows", double(rows));
    report("other_rows", double(otherGrid.rows().heldRowCount()));
    return 0;
}

int GridProbe::save()
{
    // The suffix selects the writer: --format xlsx gives save.xlsx, from which the format is
    // derived.
    const QString path = QDir(m_options.workDir).filePath(QStringLiteral("save.") + m_options.format);
    const std::optional<grid::FileFormat> format = grid::formatFromSuffix(path);
    if (!format)
        return fail(QStringLiteral("unknown format ") + m_options.format);
    const GeneratedRows rows(m_options.rows);
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    const rt::Result saved = grid::saveAs(rows, *format, path);
    const double seconds = secondsSince(start);
    const double cpu = cpuSeconds() - cpuStart;
    // The size has to be read before the file is removed, and the file is removed before the
    // result is checked so that a failed save leaves nothing behind either.
    const qint64 bytes = QFileInfo(path).size();
    QFile::remove(path);
    if (!saved.ok())
        return fail(QStringLiteral("save as: ") + saved.error());
    report("save_s", seconds);
    report("save_cpu_s", cpu);
    report("bytes", double(bytes));
    report("rows", double(m_options.rows));
    return 0;
}

int GridProbe::saveCancel()
{
    // Cancel half a second into a PDF of the generated grid, as the progress dialog's button does;
    // the time runs until the window hears that the writer stopped, its partial file gone.
    const QString path = QDir(m_options.workDir).filePath(QStringLiteral("cancel.pdf"));
    const GeneratedRows rows(m_options.rows);
    QWidget window;
    bool ended = false;
    // Starts as Saved so that only a cancellation reported by the job passes the check below.
    grid::SaveAsJob::Outcome outcome = grid::SaveAsJob::Outcome::Saved;
    Clock::time_point asked, stopped;
    grid::SaveAsJob job(
        rows, { path, grid::FileFormat::Pdf }, &window, [&](grid::SaveAsJob::Outcome o, const QString&) {
            outcome = o;
            stopped = Clock::now();
            ended = true;
        });
    // Served by the loop below, like the job's callback. The time is noted just before the
    // request, so save_cancel_s includes the cancel call itself.
    QTimer::singleShot(500, [&] {
        asked = Clock::now();
        job.ticket()->cancel();
    });
    while (!ended)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A save that ends within the half second fails here, so --rows must be large enough for the
    // PDF to take longer.
    if (outcome != grid::SaveAsJob::Outcome::Cancelled)
        return fail(QStringLiteral("the save was not cancelled"));
    // The wildcard also finds files whose names merely begin with "cancel", including any that
    // were in the work folder beforehand.
    const QStringList left = QDir(m_options.workDir).entryList({ QStringLiteral("cancel*") }, QDir::Files);
    if (!left.isEmpty())
        return fail(QStringLiteral("files left: ") + left.join(QLatin1Char(' ')));
    report("save_cancel_s", std::chrono::duration<double>(stopped - asked).count());
    report("rows_written", double(job.rowsWritten()));
    return 0;
}
