// Retrieval into the grid: rows per second and memory per cell for a 1,000,000 x 8 result of
// integers, numerics, 20-character texts and dates with some NULLs, from a SQLite file; then the
// time a filter by value on the rows held takes.
// Prints figures; asserts nothing. Usage: bench_grid_retrieve [rows]
#include "common/retrieve_waiting.h"
#include "common/test_database.h"
#include "common/waiting.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    QElapsedTimer timer;
    timer.start();
    const QString error = testdb::makeSqliteFile(path,
        QStringLiteral(
            "create table b (i1 integer, i2 integer, n1 numeric, n2 numeric, t1 text, t2 text, d1 date, d2 date);"
            "insert into b with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
            " select i, case when i % 7 = 0 then null else i * 3 end,"
            " printf('%d.%02d', i, i % 100), case when i % 5 = 0 then null else printf('%d.5', i % 1000) end,"
            " printf('text number %09d', i), case when i % 11 = 0 then null else printf('other text %010d', i) end,"
            " date('2000-01-01', '+' || (i % 9000) || ' days'),"
            " case when i % 13 = 0 then null else date('1990-06-15', '+' || (i % 5000) || ' days') end from n;")
            .arg(rows));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("setup_seconds=%.2f\n", double(timer.elapsed()) / 1000);

    db::Connection conn;
    conn.setServerName(QStringLiteral("sqlite:") + path);
    if (!waiting::connect(conn).ok())
        return 1;
    const rt::ResultOf<QString> syntax = ui::syntaxFromSql(&conn, QStringLiteral("select * from b"), {});
    grid::DataWindow dw;
    if (!syntax.ok() || !dw.create(syntax.value()).ok())
        return 1;
    dw.setTransObject(&conn);
    dw.resize(800, 600);
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        dw.show();
    timer.restart();
    const long fetched = ui::retrieveWaiting(dw);
    const double seconds = double(timer.elapsed()) / 1000;
    const qint64 bytes = dw.rowStore()->memoryBytes();
    std::printf("rows=%ld columns=8 retrieve_seconds=%.2f rows_per_second=%.0f\n", fetched, seconds,
        seconds > 0 ? double(fetched) / seconds : 0.0);
    std::printf("memory_bytes=%lld bytes_per_cell=%.2f\n", static_cast<long long>(bytes),
        fetched > 0 ? double(bytes) / double(fetched * 8) : 0.0);

    // Filtering the rows held by a value: a date every 9,000th row holds, then a text among them
    // (a second pass narrows), then every row shown again.
    timer.restart();
    const bool filtered = dw.filterByValue(1, 7);
    const double byDate = double(timer.nsecsElapsed()) / 1e9;
    const long shownByDate = dw.rowCount();
    timer.restart();
    (void)dw.filterByValue(1, 5);
    const double byText = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    dw.clearFilter();
    const double cleared = double(timer.nsecsElapsed()) / 1e9;
    std::printf("filter_date_seconds=%.3f rows_shown=%ld filter_text_seconds=%.3f clear_filter_seconds=%.3f\n", byDate,
        shownByDate, byText, cleared);
    return fetched == rows && filtered && dw.rowCount() == rows ? 0 : 1;
}
