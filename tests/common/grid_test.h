#pragma once
// Grids for tests: made from a statement as the windows make theirs, and their database-error boxes
// recorded instead of shown.
#include "common/retrieve_waiting.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/db_error_box.h"

#include <QStringList>

namespace gridtest {

// A grid described from statement on conn, created and bound to conn; owned by the caller (tests
// delete it at will). Null, with a warning, when the statement does not make a grid.
inline grid::DataWindow* makeGrid(db::Connection* conn, const QString& statement)
{
    const rt::ResultOf<QString> syntax = ui::syntaxFromSql(conn, statement, QStringLiteral("style(type=grid)"));
    auto dw = std::make_unique<grid::DataWindow>();
    const rt::Result created = syntax.ok() ? dw->create(syntax.value()) : rt::Result::failure(syntax.error());
    if (!created.ok()) {
        qWarning("%s", qPrintable(created.error()));
        return nullptr;
    }
    dw->setTransObject(conn);
    return dw.release();
}

// While alive, the facility's database-error boxes are recorded here instead of shown.
class ErrorBoxes {
public:
    ErrorBoxes()
    {
        m_previous = grid::setDbErrorHook([this](const grid::DbErrorReport& r) { reports.append(r); });
    }
    ~ErrorBoxes() { grid::setDbErrorHook(m_previous); }
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const auto& r : reports)
            out.append(r.text);
        return out;
    }

    QList<grid::DbErrorReport> reports;

private:
    grid::DbErrorHook m_previous;
};

}  // namespace gridtest
