#include "connect/connection_slots.h"

#include "globals/globals.h"
#include "platform/db/connection.h"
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
    announceChange();
}

QString dataSource(const db::Connection* slot)
{
    if (!slot)
        return {};
    return slot->target().database;
}

bool servesLogon(const db::Connection* slot, quint64 logon)
{
    return slot && slot->isConnected() && slot->logonSerial() == logon;
}

QString logonWords(const db::Connection* slot)
{
    return slot ? QStringLiteral("%1 @ %2").arg(slot->logId(), slot->target().titleName) : QString();
}

QString titleSuffix(const QString& slotName, quint64 logon)
{
    const db::Connection* slot = byName(slotName);
    if (!slot)
        return {};
    if (!inUse(slot) || !servesLogon(slot, logon))
        return QStringLiteral(" (%1, closed)").arg(slotName);
    return QStringLiteral(" - %1 (%2)").arg(logonWords(slot), slotName);
}

Notifier& notifier()
{
    static Notifier* one = new Notifier;
    return *one;
}

void announceChange() { emit notifier().changed(); }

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
