#include "probe_support.h"

#include "connect/connection_slots.h"
#include "globals/globals.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"
#include "sheets/query_grid.h"
#include "tests/common/retrieve_waiting.h"
#include "tests/common/waiting.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace probe {

void report(const char* key, double value)
{
    std::printf("%s=%.9g\n", key, value);
    std::fflush(stdout);
}

void sendDatabaseErrorsToStandardError()
{
    grid::setDbErrorHook([](const grid::DbErrorReport& r) {
        std::fprintf(stderr, "database error: %s\n%s\n", qPrintable(r.text), qPrintable(r.details));
    });
}

void installGlobals(Globals& globals)
{
    setGlobals(&globals);
    for (std::unique_ptr<db::Connection>* slot : { &globals.sqlca, &globals.sqlca1, &globals.sqlca2, &globals.sqlca3 })
        *slot = std::make_unique<db::Connection>();
}

QString logOn(db::Connection& connection, const BenchOptions& options)
{
    connection.setServerName(options.server);
    connection.setLogId(options.pgUser);
    connection.setLogPass(options.pgPassword);
    if (waiting::connect(connection).ok())
        return {};
    return QStringLiteral("connect: ") + connection.lastError().message;
}

QString logOnSqlca(const BenchOptions& options)
{
    if (QString error = logOn(*sqlca_slots::byName(QStringLiteral("SQLCA")), options); !error.isEmpty())
        return error;
    sqlca_slots::announceChange();
    return {};
}

QString buildGrid(db::Connection& connection, grid::DataWindow& dw, const QString& sql)
{
    const rt::ResultOf<QString> description = ui::syntaxFromSql(&connection, sql, kGridStyle);
    if (!description.ok())
        return QStringLiteral("generating the grid: ") + description.error();
    if (const rt::Result created = dw.create(description.value()); !created.ok())
        return QStringLiteral("creating the grid: ") + created.error();
    dw.setTransObject(&connection);
    return {};
}

void showGrid(grid::DataWindow& dw)
{
    dw.resize(1000, 600);
    dw.show();
    QApplication::processEvents();
}

}  // namespace probe

namespace probe {

bool isBusy(const grid::DataWindow* dw) { return query_grid::isBuilding(dw) || dw->isRetrieving(); }

void waitWhileBusy(std::initializer_list<const grid::DataWindow*> grids)
{
    // Checked every millisecond from the event loop: waiting for more events may not return once
    // the last grid's end has been handled.
    const auto busy = [&grids] { return std::any_of(grids.begin(), grids.end(), isBusy); };
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!busy())
            loop.quit();
    });
    check.start();
    loop.exec();
}

}  // namespace probe

namespace probe {

StallWatch::StallWatch()
{
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setInterval(1);
    QObject::connect(&m_heartbeat, &QTimer::timeout, [this] {
        const Clock::time_point now = Clock::now();
        if (m_measuring)
            m_longest = std::max(m_longest, now - m_lastBeat);
        m_lastBeat = now;
    });
    m_heartbeat.start();
}

void StallWatch::measureFrom(Clock::time_point start)
{
    m_lastBeat = start;
    m_measuring = true;
}

StallWatch::Clock::duration StallWatch::longestUntil(Clock::time_point end)
{
    m_heartbeat.stop();
    return std::max(m_longest, end - m_lastBeat);
}

}  // namespace probe

namespace probe {

namespace {
using Clock = std::chrono::steady_clock;

// An event stamped with the moment it was posted.
class StampedEvent : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    StampedEvent()
        : QEvent(kind())
        , posted(Clock::now())
    {
    }
    const Clock::time_point posted;
};
}  // namespace

InputLatency::InputLatency()
    : m_poster([this] {
        while (m_posting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            QCoreApplication::postEvent(this, new StampedEvent);
        }
    })
{
}

InputLatency::~InputLatency() { stop(); }

void InputLatency::stop()
{
    m_posting = false;
    if (m_poster.joinable())
        m_poster.join();
    QCoreApplication::removePostedEvents(this);
}

double InputLatency::percentile(double share) const
{
    if (m_delays.empty())
        return 0;
    std::vector<double> sorted = m_delays;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))];
}

void InputLatency::customEvent(QEvent* event)
{
    if (event->type() == StampedEvent::kind())
        m_delays.push_back(
            std::chrono::duration<double>(Clock::now() - static_cast<StampedEvent*>(event)->posted).count());
}

}  // namespace probe
