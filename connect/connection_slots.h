#pragma once
// The four global connection slots: names, the slot-name rule and the free-slot rule, what each
// one's connection names, and the notice that one was connected, closed or freed.
#include <QObject>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace sqlca_slots {

// "SQLCA", "SQLCA1", "SQLCA2", "SQLCA3", in slot order.
const QStringList& names();

// Slot-name rule: exact, case-sensitive match; anything else (also empty) selects no slot, and the
// caller skips its database step. A slot not yet created also yields nullptr.
db::Connection* byName(const QString& name);

// A slot is in use once a logon has given it an interface name; only release() frees it again.
bool inUse(const db::Connection* slot);
// Disconnects the slot and clears its settings: a logon that failed leaves nothing of itself behind.
void release(db::Connection* slot);

struct Choice {
    db::Connection* slot = nullptr;
    QString name;
};

// The database a slot's connection is to: "sample", a SQLite file's path, a PostgreSQL server's
// host[:port]/database, or Oracle's connect string ("the default database" when empty). Empty
// for no slot.
QString dataSource(const db::Connection* slot);
// Whether the slot is connected for the logon numbered logon (db::Connection::logonSerial): false
// once that logon's connection was closed, and once the slot serves another logon.
bool servesLogon(const db::Connection* slot, quint64 logon);
// The logon as the windows name it: "USER @ database"; empty for no slot.
QString logonWords(const db::Connection* slot);
// What a window opened on the slot's logon numbered logon adds to its own title: " - USER @
// database (SLOT)", or " (SLOT, closed)" once the slot no longer serves that logon; empty for no slot.
QString titleSuffix(const QString& slotName, quint64 logon);

// Tells when a slot's connection was made, closed or freed.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};
Notifier& notifier();
void announceChange();

// Free-slot rule: the first slot not in use; when all four are, the slots dialog lets the user
// close one (its name comes back) or give up (an empty Choice).
Choice chooseFree();

}  // namespace sqlca_slots
