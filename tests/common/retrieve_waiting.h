#pragma once
// The grid's asynchronous work waited for, for tests and benchmarks that look at its outcome next:
// the grid's own calls with the local event loop of waiting::forAnswer around them, which the
// program itself never runs.
#include "platform/grid/data_window.h"
#include "platform/grid/syntax_from_sql.h"
#include "tests/common/waiting.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace ui {

// The rows fetched, or -1 after a database error, when unbound or when the grid was deleted
// meanwhile; when the retrieval was abandoned, the rows the grid holds then.
inline long retrieveWaiting(grid::DataWindow& dw)
{
    const QPointer<grid::DataWindow> alive(&dw);
    const auto [rows, abandoned] = waiting::forAnswer<long, bool>([&dw](QObject*, auto answer) {
        // Either of the grid's two ends answers, once.
        const auto shared = std::make_shared<decltype(answer)>(std::move(answer));
        dw.retrieveThen([shared](long fetched) { (*shared)(fetched, false); }, [shared] { (*shared)(-1, true); });
    });
    if (abandoned)
        return alive ? alive->rowCount() : -1;
    return rows;
}

// The grid's Save (its changes written and committed in one step) waited for: whether the changes
// are in the database. A refused save (nothing to save: true) answers at once. A grid deleted
// meanwhile answers false: its save was cancelled.
inline bool saveWaiting(grid::DataWindow& dw)
{
    return std::get<0>(waiting::forAnswer<bool>([&dw](QObject* context, auto answer) {
        const auto shared = std::make_shared<decltype(answer)>(std::move(answer));
        QObject::connect(&dw, &QObject::destroyed, context, [shared] { (*shared)(false); });
        dw.saveThen([shared](bool saved) { (*shared)(saved); });
    }));
}

// The grid description of a SELECT on conn, as grid::syntaxFromSqlThen answers it.
inline rt::ResultOf<QString> syntaxFromSql(db::Connection* conn, const QString& sql, const QString& style)
{
    return std::get<0>(waiting::forAnswer<const rt::ResultOf<QString>&>([&](QObject* context, auto answer) {
        (void)grid::syntaxFromSqlThen(context, conn, sql, style, std::move(answer));
    }));
}

}  // namespace ui
