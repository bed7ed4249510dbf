/*
 * Plays a script run in a real window and times it on the event loop. run() reads the script, logs
 * on to the SQLCA slot, opens the sheet and fills the editor before the clock starts. After the
 * clicks that run and commit, waitUntil() keeps a nested event loop going, so the window can work
 * while its end is looked for. The log entries and the connection's transaction state decide
 * whether the run counts; a failure goes through fail() and prints no figures.
 */
#include "script_probe.h"

#include "probe_support.h"

#include "connect/connection_slots.h"
#include "connect/str_sqlca.h"
#include "globals/globals.h"
#include "platform/db/connection.h"
#include "platform/runtime/sheets.h"
#include "script/w_script.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Runs the event loop until done() holds, looked at every millisecond: waiting for more events
// may not return once the window's last step has been handled, and a wait that sleeps would
// count its own sleep as the window's.
bool waitUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check, limit;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // Both timers quit the loop, so the flag tells the timeout, after 600000 ms or ten minutes,
    // from done() having held.
    bool timedOut = false;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    check.start();
    limit.start(600000);
    loop.exec();
    return !timedOut;
}
}  // namespace

ScriptProbe::ScriptProbe(const BenchOptions& options)
    : m_options(options)
{
    probe::sendDatabaseErrorsToStandardError();
}

int ScriptProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe script: %s\n", qPrintable(what));
    return 1;
}

int ScriptProbe::run()
{
    QFile file(m_options.sql);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + m_options.sql);
    const QString text = QString::fromUtf8(file.readAll());

    Globals globals;
    probe::installGlobals(globals);
    if (const QString error = probe::logOnSqlca(m_options); !error.isEmpty())
        return fail(error);
    db::Connection* conn = sqlca_slots::byName(QStringLiteral("SQLCA"));

    QMdiArea area;
    area.resize(1280, 900);
    area.show();
    str_sqlca record;
    record.s_sqlca = QStringLiteral("SQLCA");
    record.s_uid = m_options.pgUser;
    // qobject_cast gives null for a null pointer as well as for a sheet of another class, so one
    // test covers both.
    auto* script
        = qobject_cast<w_script*>(rt::openSheet(&area, QStringLiteral("w_script"), QVariant::fromValue(record)));
    if (!script)
        return fail(QStringLiteral("no script window"));
    QApplication::processEvents();
    script->mle_1->setPlainText(text);
    QApplication::processEvents();
    // The log may hold entries already: with 2 before the run and 5 after it, statements is 3 and
    // items 2 to 4 are checked.
    const int logBefore = script->lv_log->topLevelItemCount();

    probe::InputLatency input;
    const auto start = Clock::now();
    script->cb_retrieve->click();
    // A script that is not running counts as ended, so this relies on the click having marked it
    // running before the first look a millisecond later.
    if (!waitUntil([script] { return !script->isRunning(); }))
        return fail(QStringLiteral("the script did not end"));
    const auto ran = Clock::now();
    const int statements = script->lv_log->topLevelItemCount() - logBefore;
    for (int i = logBefore; i < logBefore + statements; ++i) {
        const QTreeWidgetItem* item = script->lv_log->topLevelItem(i);
        if (item->text(w_script::Outcome) != QLatin1String("Done"))
            return fail(
                QStringLiteral("line %1: %2 %3")
                    .arg(item->text(w_script::Line), item->text(w_script::Outcome), item->text(w_script::Message)));
    }
    // Without an open transaction half of the condition awaited after the commit would hold from
    // the start, and commit_s would say little.
    if (!conn->inTransaction())
        return fail(QStringLiteral("the script left no transaction to commit"));
    script->cb_commit->click();
    if (!waitUntil([script, conn] { return !conn->inTransaction() && !script->cb_commit->isEnabled(); }))
        return fail(QStringLiteral("the commit did not end"));
    QApplication::processEvents();  // painted as the user sees it
    const auto end = Clock::now();
    input.stop();

    // script_s is run_s plus commit_s, as ran closes one and opens the other; the log check above
    // falls into commit_s.
    probe::report("script_s", seconds(start, end));
    probe::report("run_s", seconds(start, ran));
    probe::report("commit_s", seconds(ran, end));
    probe::report("statements", double(statements));
    probe::report("events", double(input.events()));
    probe::report("delay_p50_s", input.percentile(0.50));
    probe::report("delay_p99_s", input.percentile(0.99));
    probe::report("delay_max_s", input.percentile(1.0));
    return 0;
}
