#pragma once
// The program's one settings file, vantorin/vantorin.conf in the user's configuration folder (INI
// format), opened by its path: the default QSettings would follow the application's organization
// and name, which the program does not set to match.
#include <QSettings>
#include <QStandardPaths>

namespace db {

inline QString programSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/vantorin/vantorin.conf");
}

inline QVariant programSetting(const QString& key, const QVariant& fallback = {})
{
    return QSettings(programSettingsPath(), QSettings::IniFormat).value(key, fallback);
}

inline void setProgramSetting(const QString& key, const QVariant& value)
{
    QSettings(programSettingsPath(), QSettings::IniFormat).setValue(key, value);
}

}  // namespace db
