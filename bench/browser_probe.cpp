/*
 * Times how long the object browser takes to list the tables of one schema. The panel is shown and
 * its schemas are awaited first; then the clock covers expanding the schema's node, the event loop
 * running until the tree calls it loaded, and one repaint. The view works on a filtered model
 * while the tree knows source indexes, so an index from the view is mapped through the filter
 * before the tree is asked about it.
 */
#include "browser_probe.h"

#include "probe_support.h"

#include "browser/object_browser.h"
#include "browser/object_tree.h"
#include "globals/globals.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

// Looks at direct children only and compares the whole name, case included. The first match wins;
// an invalid index means there is none.
QModelIndex childNamed(const QAbstractItemModel* model, const QModelIndex& parent, const QString& name)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        if (child.data().toString() == name)
            return child;
    }
    return {};
}
}  // namespace

BrowserProbe::BrowserProbe(const BenchOptions& options)
    : m_options(options)
{
}

int BrowserProbe::fail(const QString& what) const
{
    std::fprintf(stderr, "probe browser: %s\n", qPrintable(what));
    return 1;
}

int BrowserProbe::run()
{
    Globals globals;
    probe::installGlobals(globals);
    if (const QString error = probe::logOnSqlca(m_options); !error.isEmpty())
        return fail(error);

    browser::ObjectBrowser panel;
    panel.resize(360, 900);
    panel.show();
    const QAbstractItemModel* model = panel.view()->model();
    const QModelIndex connection = model->index(0, 0);
    // The schemas are listed as the panel shows; that is not part of the figure.
    if (!QTest::qWaitFor([&] { return panel.tree()->isLoaded(panel.filter()->mapToSource(connection)); }, 30000))
        return fail(QStringLiteral("the schemas were not listed"));
    const QModelIndex schema = childNamed(model, connection, m_options.sql);
    if (!schema.isValid())
        return fail(QStringLiteral("the panel does not list the schema ") + m_options.sql);

    // How long the event loop went unanswered while the tables came.
    probe::StallWatch stalls;
    const QModelIndex source = panel.filter()->mapToSource(schema);
    const auto start = Clock::now();
    stalls.measureFrom(start);
    panel.view()->expand(schema);
    // Loading advances through events, so the state is asked again after each batch.
    // WaitForMoreEvents sleeps between batches instead of spinning.
    while (!panel.tree()->isLoaded(source))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // repaint() paints before it returns, unlike update(), so the end time includes drawing the
    // tables.
    panel.view()->viewport()->repaint();
    const auto end = Clock::now();
    const Clock::duration longestStall = stalls.longestUntil(end);

    probe::report("browser_s", std::chrono::duration<double>(end - start).count());
    probe::report("tables", double(model->rowCount(schema)));
    probe::report("stall_s", std::chrono::duration<double>(longestStall).count());
    return 0;
}
