/*
 * Puts a state into words from owner and changesPending alone, ignoring connected and busy.
 */
#include "platform/db/connection_state.h"

#include <QStringList>

namespace db {

QString ConnectionState::words() const
{
    QStringList parts;
    if (!owner.isEmpty())
        parts << QStringLiteral("transaction of %1").arg(owner);
    if (changesPending)
        parts << QStringLiteral("changes pending");
    // A single part gets no comma.
    return parts.join(QStringLiteral(", "));
}

}  // namespace db
