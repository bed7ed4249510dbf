#pragma once
// A retrieval waited for, for tests and benchmarks that read the rows next: the grid's own
// retrieveThen() with a local event loop around it, which the program itself never runs.
#include "platform/grid/data_window.h"

#include <QEventLoop>
#include <QPointer>
#include <memory>

namespace ui {

// The rows fetched, or -1 after a database error, when unbound or when the grid was deleted
// meanwhile; when the retrieval was abandoned, the rows the grid holds then.
inline long retrieveWaiting(grid::DataWindow& dw)
{
    struct Waiting {
        QEventLoop loop;
        bool over = false;
        bool abandoned = false;
        long result = -1;
    };
    const auto waiting = std::make_shared<Waiting>();
    const QPointer<grid::DataWindow> alive(&dw);
    dw.retrieveThen(
        [waiting](long rows) {
            waiting->over = true;
            waiting->result = rows;
            waiting->loop.quit();
        },
        [waiting] {
            waiting->over = waiting->abandoned = true;
            waiting->loop.quit();
        });
    if (!waiting->over)
        waiting->loop.exec();
    if (waiting->abandoned)
        return alive ? alive->rowCount() : -1;
    return waiting->result;
}

}  // namespace ui
