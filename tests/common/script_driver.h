#pragma once
// Drives a SQL Script window as a user does: opened as a sheet of the frame on SQLCA, a script
// typed and Run Script pressed, the log's outcomes read back.
#include "connect/str_sqlca.h"
#include "platform/runtime/sheets.h"
#include "script/w_script.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QStringList>
#include <QTest>

namespace scripttest {

// A script window on SQLCA, logged on as user.
inline w_script* open(QMdiArea* area, const QString& user)
{
    str_sqlca record;
    record.s_sqlca = QStringLiteral("SQLCA");
    record.s_uid = user;
    auto* script
        = qobject_cast<w_script*>(rt::openSheet(area, QStringLiteral("w_script"), QVariant::fromValue(record)));
    QCoreApplication::processEvents();
    return script;
}

// Types sql and presses Run Script; true once the run has ended.
inline bool run(w_script* script, const QString& sql)
{
    script->mle_1->setPlainText(sql);
    QTest::mouseClick(script->cb_retrieve, Qt::LeftButton);
    return QTest::qWaitFor([script] { return !script->isRunning(); }, 60000);
}

// The Outcome of each line of the log, in order.
inline QStringList outcomes(const w_script* script)
{
    QStringList all;
    for (int i = 0; i < script->lv_log->topLevelItemCount(); ++i)
        all << script->lv_log->topLevelItem(i)->text(w_script::Outcome);
    return all;
}

}  // namespace scripttest
