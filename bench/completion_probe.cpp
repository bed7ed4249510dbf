/*
 * Times the completion list that opens when a dot is typed after a schema name, first cold and
 * then from the cache. Both parts go through typeDot(), so they time the same keystroke. The cold
 * part must come first, since it is what loads the catalog that the cached part relies on.
 */
#include "completion_probe.h"

#include "probe_support.h"
#include "samples.h"

#include "connect/str_sqlca.h"
#include "editor/sql_completer.h"
#include "globals/globals.h"
#include "platform/runtime/sheets.h"
#include "sqlpad/w_sqlpad.h"

#include <QApplication>
#include <QListView>
#include <QMdiArea>
#include <QTest>
#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kCachedKeys = 15;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Types the dot after "select * from SCHEMA" and returns once the list is shown and painted.
void typeDot(w_sqlpad* pad, completion::SqlCompleter* completer, const QString& schema)
{
    // setPlainText() leaves the cursor at the start, so it is moved to the end; otherwise the dot
    // would land before "select".
    pad->mle_1->setPlainText(QStringLiteral("select * from ") + schema);
    pad->mle_1->moveCursor(QTextCursor::End);
    QTest::keyClick(pad->mle_1, Qt::Key_Period, Qt::NoModifier);
    if (completer->isShown())
        completer->popup()->repaint();
}
}  // namespace

CompletionProbe::CompletionProbe(const BenchOptions& options)
    : m_options(options)
{
    probe::sendDatabaseErrorsToStandardError();
}

int CompletionProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe completion: %s\n", qPrintable(what));
    return 1;
}

int CompletionProbe::run()
{
    Globals globals;
    probe::installGlobals(globals);
    if (const QString error = probe::logOnSqlca(m_options); !error.isEmpty())
        return fail(error);
    QMdiArea area;
    area.resize(1280, 900);
    area.show();
    str_sqlca record;
    record.s_sqlca = QStringLiteral("SQLCA");
    record.s_uid = m_options.pgUser;
    auto* pad = qobject_cast<w_sqlpad*>(rt::openSheet(&area, QStringLiteral("w_sqlpad"), QVariant::fromValue(record)));
    if (!pad)
        return fail(QStringLiteral("no SQL Workspace"));
    // Lets the events of opening the sheet run now, so that they are not counted in the cold
    // figures.
    QApplication::processEvents();
    auto* completer = pad->mle_1->findChild<completion::SqlCompleter*>();
    if (!completer)
        return fail(QStringLiteral("the editor completes nothing"));

    probe::StallWatch stalls;
    const auto start = Clock::now();
    stalls.measureFrom(start);
    typeDot(pad, completer, m_options.sql);
    // Read as soon as the key has been handled, with no events processed in between, so the list
    // has to open within the keystroke itself.
    const auto answered = Clock::now();
    if (!completer->isShown())
        return fail(QStringLiteral("no list after the dot"));
    // The list is already open here, and its tables arrive through the event loop.
    while (completer->isLoading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    completer->popup()->repaint();
    const auto listed = Clock::now();
    const Clock::duration longestStall = stalls.longestUntil(listed);
    const double tables = double(completer->shownTexts().size());
    // A lower bound on the schema's size: 9,999 names shown is a failure, so a partial list cannot
    // pass as a fast one.
    if (!completer->isShown() || tables < 10000)
        return fail(QStringLiteral("the schema's tables were not listed"));

    Samples cached;
    for (int key = 0; key < kCachedKeys; ++key) {
        // Closes the list, outside the timed part, so that each sample includes opening it again.
        QTest::keyClick(pad->mle_1, Qt::Key_Escape);
        QApplication::processEvents();
        const auto from = Clock::now();
        typeDot(pad, completer, m_options.sql);
        const auto to = Clock::now();
        // A list still loading would mean that the sample did not time the cached catalog.
        if (!completer->isShown() || completer->isLoading())
            return fail(QStringLiteral("the cached list was not shown at once"));
        cached.add(seconds(to - from));
    }

    probe::report("cold_answer_s", seconds(answered - start));
    probe::report("cold_s", seconds(listed - start));
    probe::report("cold_stall_s", seconds(longestStall));
    probe::report("cached_s", cached.median());
    probe::report("tables", tables);
    return 0;
}
