#pragma once
// What a connection is doing, as its windows show it: whether it is connected, whether a call is
// under way (and for which owner's transaction), which window owns the open transaction, and
// whether changes not committed yet are pending on the server, as the last call read them there.
#include <QString>

namespace db {

struct ConnectionState {
    bool connected = false;
    bool busy = false;
    // The owner a call under way works for; empty when the call is nobody's transaction.
    QString busyFor;
    // The owner of the open transaction; empty when none is open.
    QString owner;
    bool changesPending = false;

    bool operator==(const ConnectionState&) const = default;

    // A few words for a title ("transaction of SQL Script 1, changes pending"); empty when idle
    // with nothing pending.
    QString words() const;
};

}  // namespace db
