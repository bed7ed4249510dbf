#include "monitor_probe.h"

#include "probe_support.h"

#include "samples.h"

#include "globals/globals.h"
#include "multi/w_monitor.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/sheets.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

// Clicks per probe; the rows rotate through the master table so no click repeats the last one.
constexpr int kClicks = 25;
constexpr long kRowStep = 7;

}  // namespace

MonitorProbe::MonitorProbe(const BenchOptions& options)
    : m_options(options)
{
}

QStringList MonitorProbe::relatedColumns()
{
    // Each relates the column of the same name on both sides.
    return { QStringLiteral("id"), QStringLiteral("qty"), QStringLiteral("code"), QStringLiteral("created") };
}

QStringList MonitorProbe::firstRowConditions()
{
    // monitor_master's row id 1, as the monitor writes the conditions for it.
    return { QStringLiteral("t.ID = '1'"), QStringLiteral("t.QTY = '7919'"),
        QStringLiteral("t.CODE = 'C0000000000000000001'"), QStringLiteral("t.CREATED = '2000-01-02'") };
}

int MonitorProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe monitor: %s\n", qPrintable(what));
    return 1;
}

int MonitorProbe::run()
{
    Globals globals;
    probe::installGlobals(globals);
    db::Connection& sqlca = *globals.sqlca;
    if (const QString error = probe::logOn(sqlca, m_options); !error.isEmpty())
        return fail(error);

    str_tbl_cols record;
    record.s_tbl_master = m_options.sql;
    record.s_sqlca = QStringLiteral("SQLCA");
    const QStringList columns = MonitorProbe::relatedColumns();
    for (int position = 1; position <= columns.size(); ++position) {
        record.s_tables.set(position, QStringLiteral("t"));
        record.setRelation(position, columns[position - 1], columns[position - 1]);
    }
    QMdiArea area;
    area.resize(1280, 900);
    area.show();
    auto* monitor = qobject_cast<w_monitor*>(rt::openSheet(&area, QStringLiteral("w_monitor"),
        QVariant::fromValue(record), rt::Arrangement::Layered, rt::Instances::Single));
    if (!monitor)
        return fail(QStringLiteral("no monitor"));
    probe::waitWhileBusy({ monitor->dw_1 });
    const long masterRows = monitor->dw_1->rowCount();
    if (masterRows < 2)
        return fail(QStringLiteral("the master table has %1 rows").arg(masterRows));

    const QList<QLabel*> counts { monitor->st_2, monitor->st_3, monitor->st_4, monitor->st_5 };
    Samples clicks;
    long row = 1;
    long related = 0;
    for (int click = 0; click < kClicks; ++click) {
        for (QLabel* count : counts)
            count->clear();
        const auto start = Clock::now();
        emit monitor->dw_1->gridClicked(row, QStringLiteral("column"));
        // The related grids fill one after another while the window goes on: until the last is in.
        probe::waitWhileBusy({ monitor->dw_2, monitor->dw_3, monitor->dw_4, monitor->dw_5 });
        QApplication::processEvents();  // painted as the user sees it
        clicks.add(std::chrono::duration<double>(Clock::now() - start).count());
        related = 0;
        for (QLabel* count : counts) {
            bool number = false;
            const long rows = count->text().toLong(&number);
            if (!number || rows < 0)
                return fail(QStringLiteral("a related grid did not fill: ") + count->text());
            related += rows;
        }
        row = 1 + (row - 1 + kRowStep) % masterRows;
    }
    probe::report("click_s", clicks.median());
    probe::report("related_rows", double(related));
    return 0;
}
