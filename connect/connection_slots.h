#pragma once
// The four global connection slots: names, the slot-name rule and the free-slot rule.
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

// Free-slot rule: the first slot not in use; when all four are, the slots dialog lets the user
// close one (its name comes back) or give up (an empty Choice).
Choice chooseFree();

}  // namespace sqlca_slots
