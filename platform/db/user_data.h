#pragma once
// The user's data folder, where the program keeps the files it makes for itself (the sample
// database, the statement history): the application's own data location, or "vantorin" in the
// generic one when the platform names none. It may not exist yet.
#include <QStandardPaths>
#include <QString>

namespace db {

inline QString userDataFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!dir.isEmpty())
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vantorin");
}

}  // namespace db
