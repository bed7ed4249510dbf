#pragma once
// Drives a SQL Workspace as a user does: opened as a sheet of the frame on a slot, a statement
// typed and Retrieve pressed.
#include "connect/str_sqlca.h"
#include "globals/globals.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/sheets.h"
#include "sheets/query_grid.h"
#include "sqlpad/w_sqlpad.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

namespace workspace {

// Installs g with the four slots fresh and unconnected, as the frame leaves them at start-up.
inline void installFreshSlots(Globals& g)
{
    setGlobals(&g);
    for (std::unique_ptr<db::Connection>* slot : { &g.sqlca, &g.sqlca1, &g.sqlca2, &g.sqlca3 })
        *slot = std::make_unique<db::Connection>();
}

inline w_sqlpad* open(QMdiArea* area, const QString& slot, const QString& user = {})
{
    str_sqlca record;
    record.s_sqlca = slot;
    record.s_uid = user;
    QWidget* w = rt::openSheet(area, QStringLiteral("w_sqlpad"), QVariant::fromValue(record));
    QCoreApplication::processEvents();
    return qobject_cast<w_sqlpad*>(w);
}

// Until the workspace's retrieval has ended (its statement described, its count shown), or the
// workspace is gone.
inline void waitForRetrieval(w_sqlpad* pad)
{
    const QPointer<w_sqlpad> alive(pad);
    QTRY_VERIFY_WITH_TIMEOUT(!alive || (!query_grid::isBuilding(alive->dw_1) && !alive->dw_1->isRetrieving()), 60000);
}

inline void run(w_sqlpad* pad, const QString& sql)
{
    pad->mle_1->setPlainText(sql);
    QTest::mouseClick(pad->cb_retrieve, Qt::LeftButton);
    waitForRetrieval(pad);
}

}  // namespace workspace
