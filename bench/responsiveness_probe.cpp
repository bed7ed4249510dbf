#include "responsiveness_probe.h"

#include "probe_support.h"

#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"
#include "tests/common/retrieve_waiting.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct ShownGrid {
    std::unique_ptr<db::Connection> connection = std::make_unique<db::Connection>();
    std::unique_ptr<grid::DataWindow> dw = std::make_unique<grid::DataWindow>();
};

// The grid of sql on server, shown as in a window; its error in error when it cannot be made.
std::unique_ptr<ShownGrid> showGrid(const BenchOptions& options, QString& error)
{
    auto shown = std::make_unique<ShownGrid>();
    error = probe::logOn(*shown->connection, options);
    if (error.isEmpty())
        error = probe::buildGrid(*shown->connection, *shown->dw, options.sql);
    if (!error.isEmpty())
        return nullptr;
    probe::showGrid(*shown->dw);
    return shown;
}

// The grid of showGrid with every row of its statement retrieved; null, with error, when not.
std::unique_ptr<ShownGrid> retrievedGrid(const BenchOptions& options, QString& error)
{
    std::unique_ptr<ShownGrid> shown = showGrid(options, error);
    if (shown && ui::retrieveWaiting(*shown->dw) < 0) {
        error = QStringLiteral("retrieve failed");
        return nullptr;
    }
    return shown;
}

}  // namespace

ResponsivenessProbe::ResponsivenessProbe(const BenchOptions& options)
    : m_options(options)
{
    probe::sendDatabaseErrorsToStandardError();
}

int ResponsivenessProbe::run()
{
    if (m_options.stage == u"latency")
        return latency();
    if (m_options.stage == u"firstrows")
        return firstRows();
    if (m_options.stage == u"sort")
        return sort();
    if (m_options.stage == u"find")
        return find();
    return fail(QStringLiteral("unknown stage ") + m_options.stage);
}

int ResponsivenessProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe responsiveness %s: %s\n", qPrintable(m_options.stage), qPrintable(what));
    return 1;
}

int ResponsivenessProbe::latency()
{
    QString error;
    const std::unique_ptr<ShownGrid> shown = showGrid(m_options, error);
    if (!shown)
        return fail(error);
    probe::InputLatency input;
    const long rows = ui::retrieveWaiting(*shown->dw);
    input.stop();
    if (rows < 0)
        return fail(QStringLiteral("retrieve failed"));
    probe::report("events", double(input.events()));
    probe::report("delay_p50_s", input.percentile(0.50));
    probe::report("delay_p99_s", input.percentile(0.99));
    probe::report("delay_max_s", input.percentile(1.0));
    return 0;
}

int ResponsivenessProbe::firstRows()
{
    QString error;
    const std::unique_ptr<ShownGrid> shown = showGrid(m_options, error);
    if (!shown)
        return fail(error);
    grid::DataWindow* dw = shown->dw.get();
    Clock::time_point shownAt;
    bool seen = false;
    // The first rows reach the view in one batch; the user sees them at the paint that follows.
    QObject::connect(dw->model(), &QAbstractItemModel::rowsInserted, dw, [&] {
        if (std::exchange(seen, true))
            return;
        dw->viewport()->repaint();
        shownAt = Clock::now();
        dw->stopRetrieve();
    });
    const auto start = Clock::now();
    const long rows = ui::retrieveWaiting(*dw);
    if (rows < 0 || !seen)
        return fail(QStringLiteral("no rows were shown"));
    probe::report("first_rows_s", std::chrono::duration<double>(shownAt - start).count());
    probe::report("rows", double(rows));
    return 0;
}

int ResponsivenessProbe::sort()
{
    QString error;
    const std::unique_ptr<ShownGrid> shown = retrievedGrid(m_options, error);
    if (!shown)
        return fail(error);
    grid::DataWindow* dw = shown->dw.get();
    grid::RowStore* store = dw->rowStore();
    for (const char* column : { "name", "amount" }) {
        const int index = dw->description().columnIndex(QString::fromLatin1(column));
        if (index < 0)
            return fail(QStringLiteral("no column ") + QLatin1String(column));
        const auto start = Clock::now();
        store->sort(index, Qt::AscendingOrder);
        QApplication::processEvents();
        probe::report((QByteArray("sort_") + column + "_s").constData(), secondsSince(start));
    }
    probe::report("rows", double(dw->rowCount()));
    return 0;
}

int ResponsivenessProbe::find()
{
    QString error;
    const std::unique_ptr<ShownGrid> shown = retrievedGrid(m_options, error);
    if (!shown)
        return fail(error);
    grid::DataWindow* dw = shown->dw.get();
    dw->showFindBar();
    // Text in no cell, and the code of row 999,990 (the benchmark's codes are "C" and the id in
    // nineteen digits), found in its last cells.
    const struct {
        const char* key;
        QString text;
        bool found;
    } finds[] = { { "find_nomatch", QStringLiteral("no such text"), false },
        { "find_near_end", QStringLiteral("C0000000000000999990"), true } };
    for (const auto& f : finds) {
        dw->setCurrentIndex({});
        // How long the event loop went unanswered while the find ran.
        probe::StallWatch stalls;
        bool ended = false, found = false;
        const QMetaObject::Connection watch = QObject::connect(dw, &grid::DataWindow::findEnded, [&](bool yes) {
            ended = true;
            found = yes;
        });
        const auto start = Clock::now();
        stalls.measureFrom(start);
        dw->findText(f.text);
        while (!ended && dw->isFinding())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::duration longestStall = stalls.longestUntil(Clock::now());
        QObject::disconnect(watch);
        if (!ended || found != f.found)
            return fail(QStringLiteral("the find of \"%1\" ended wrongly").arg(f.text));
        probe::report((QByteArray(f.key) + "_s").constData(), secondsSince(start));
        probe::report(
            (QByteArray(f.key) + "_stall_s").constData(), std::chrono::duration<double>(longestStall).count());
    }
    probe::report("rows", double(dw->rowCount()));
    return 0;
}
