#include "connect/connection_slots.h"

#include "globals/globals.h"
#include "platform/runtime/sheets.h"

namespace sqlca_slots {
namespace {
std::unique_ptr<db::Connection>* slotAt(int index)
{
    Globals& g = globals();
    std::unique_ptr<db::Connection>* all[] = { &g.sqlca, &g.sqlca1, &g.sqlca2, &g.sqlca3 };
    return all[index];
}
}  // namespace

const QStringList& names()
{
    static const QStringList list { QStringLiteral("SQLCA"), QStringLiteral("SQLCA1"), QStringLiteral("SQLCA2"),
        QStringLiteral("SQLCA3") };
    return list;
}

db::Connection* byName(const QString& name)
{
    const int index = int(names().indexOf(name));
    return index < 0 ? nullptr : slotAt(index)->get();
}

bool inUse(const db::Connection* slot) { return slot && !slot->dbms().isEmpty(); }

void release(db::Connection* slot)
{
    if (slot->isConnected())
        (void)slot->disconnect();
    slot->setDbms(QString());
    slot->setDbParm(QString());
    slot->setLogId(QString());
    slot->setLogPass(QString());
    slot->setServerName(QString());
}

Choice chooseFree()
{
    for (const QString& name : names()) {
        db::Connection* slot = byName(name);
        if (slot && !inUse(slot))
            return { slot, name };
    }
    rt::openModal(QStringLiteral("w_sqlca"));
    const QString closed = rt::message().stringParm;
    rt::message().clear();
    if (closed.isEmpty())
        return {};
    return { byName(closed), closed };
}

}  // namespace sqlca_slots
