#pragma once
// Drives a SQL Script window as a user does: opened as a sheet of the frame on SQLCA, a script
// typed and Run Script pressed, the log's outcomes read back.
#include "common/frame_fixture.h"
#include "common/test_database.h"
#include "connect/str_sqlca.h"
#include "platform/runtime/sheets.h"
#include "script/w_script.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QStringList>
#include <QTest>
#include <memory>

namespace scripttest {

// A fresh database of backend holding schema, with SQLCA logged on to it; null, with a warning,
// when either fails.
inline std::unique_ptr<testdb::TestDatabase> databaseOnSqlca(const QString& backend, const QString& schema)
{
    auto database = std::make_unique<testdb::TestDatabase>();
    if (!database->create(backend, schema)) {
        qWarning("%s", qPrintable(database->error()));
        return nullptr;
    }
    if (!ui::connectSlotAsLogon(*database, QStringLiteral("SQLCA")))
        return nullptr;
    return database;
}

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
