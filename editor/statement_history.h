#pragma once
// The history entry of a statement a SQL window runs on a slot.
#include "connect/connection_slots.h"
#include "history/history_note.h"
#include "platform/db/connection.h"

namespace statement_history {

// The slot's connection by its database and login ID: a password never goes into the history.
inline history::Note start(const QString& slotName, const QString& sql, const QElapsedTimer& clock)
{
    QString server, login;
    if (const db::Connection* slot = sqlca_slots::byName(slotName); slot && slot->isConnected()) {
        server = sqlca_slots::dataSource(slot);
        login = slot->logId();
    }
    return history::Note::start(sql, server, login, clock);
}

}  // namespace statement_history
