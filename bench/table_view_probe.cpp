#include "table_view_probe.h"

#include "probe_support.h"

#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "globals/globals.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "platform/runtime/runtime.h"
#include "tables/w_tbl_view.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

long rowOfTable(const grid::DataWindow* list, const QString& table)
{
    for (long row = 1; row <= list->rowCount(); ++row)
        if (list->getItem(row, QStringLiteral("table_name")).toString() == table)
            return row;
    return 0;
}

// The count's and the preview's rows arrive while the window goes on: until the last is in, or
// the window is gone.
void waitForRows(const QPointer<w_tbl_view>& view)
{
    QApplication::processEvents();
    while (view && (probe::isBusy(view->dw_rows) || probe::isBusy(view->dw_1)))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void clickRow(grid::DataWindow* dw, long row)
{
    const QRect cell = dw->visualRect(dw->model()->index(int(row - 1), 0));
    QTest::mouseClick(dw->viewport(), Qt::LeftButton, {}, cell.center());
}

// The press alone, which is what the list answers: when the click closes the window, no grid is
// left for the release.
void pressRow(grid::DataWindow* dw, long row)
{
    const QRect cell = dw->visualRect(dw->model()->index(int(row - 1), 0));
    QTest::mousePress(dw->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

TableViewProbe::TableViewProbe(const BenchOptions& options)
    : m_options(options)
{
}

int TableViewProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe table %s: %s\n", qPrintable(m_options.stage), qPrintable(what));
    return 1;
}

int TableViewProbe::run()
{
    Globals globals;
    probe::installGlobals(globals);
    db::Connection* sqlca = sqlca_slots::byName(QStringLiteral("SQLCA"));
    if (const QString error = probe::logOn(*sqlca, m_options); !error.isEmpty())
        return fail(error);
    probe::sendDatabaseErrorsToStandardError();

    QMdiArea area;
    area.resize(1280, 900);
    area.show();
    str_sqlca record;
    record.s_dsn = QStringLiteral("bench");
    record.s_sqlca = QStringLiteral("SQLCA");
    const QPointer<w_tbl_view> view
        = qobject_cast<w_tbl_view*>(rt::openSheet(&area, QStringLiteral("w_oracle"), QVariant::fromValue(record)));
    if (!view)
        return fail(QStringLiteral("the Single Table View did not open"));
    // The sheet lists its tables once it is placed; the first show is not part of any figure. A list
    // that never shows the table is told just below.
    (void)QTest::qWaitFor([&] { return !view || rowOfTable(view->dw_tables, m_options.table) != 0; }, 30000);
    const long row = view ? rowOfTable(view->dw_tables, m_options.table) : 0;
    if (row == 0)
        return fail(QStringLiteral("the list does not show ") + m_options.table);

    const QString& stage = m_options.stage;
    if (stage == u"preview") {
        view->is_tbl_name = m_options.table;
        view->ib_preview = true;
        const auto start = Clock::now();
        rt::raise(view, "ue_retrieve");
        waitForRows(view);
        probe::report("preview_s", secondsBetween(start, Clock::now()));
        probe::report("rows", double(view->dw_1->rowCount()));
        return 0;
    }

    if (stage == u"click") {
        const auto start = Clock::now();
        clickRow(view->dw_tables, row);
        waitForRows(view);
        probe::report("click_s", secondsBetween(start, Clock::now()));
        probe::report("rows", double(view->dw_1->rowCount()));
        probe::report("count", view->dw_rows->getItem(1, QStringLiteral("tbl_rows")).toDouble());
        return 0;
    }

    if (stage != u"stop" && stage != u"close")
        return fail(QStringLiteral("unknown stage ") + stage);
    Clock::time_point asked;
    bool stopAsked = false;
    QTimer::singleShot(m_options.stopAfterMs, view, [&] {
        stopAsked = true;
        asked = Clock::now();
        if (stage == u"close")
            view->parentWidget()->close();
        else
            QTest::mouseClick(view->cb_stop, Qt::LeftButton);
    });
    if (stage == u"close")
        pressRow(view->dw_tables, row);
    else
        clickRow(view->dw_tables, row);
    waitForRows(view);
    const auto returned = Clock::now();
    if (!stopAsked)
        return fail(QStringLiteral("the count ended before the request"));
    if (view && view->dw_rows->rowCount() != 0)
        return fail(QStringLiteral("the count was not stopped"));
    probe::report("count_stop_s", secondsBetween(asked, returned));
    return 0;
}
