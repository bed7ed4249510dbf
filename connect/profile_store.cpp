/*
 * Keeps the saved profiles in the program's INI settings file, one group per profile id inside a
 * common group. No list stays in memory: load() and byId() read the file anew, and save() and
 * remove() write it at once. Both writers begin with prepareFile() and end with finish(), whose
 * result tells whether the write succeeded. read() and save() must use the same key names.
 */
#include "connect/profile_store.h"

#include "platform/db/program_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>
#include <algorithm>

namespace profiles {
namespace {

const QString kGroup = QStringLiteral("profiles");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Made before QSettings first writes it, so that the file never exists with wider permissions; a
// rewrite keeps the existing file's permissions, and they are set again after each one anyway.
void prepareFile(const QString& path)
{
    // On a first run the directory may be missing, and the file could not be created without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening for writing empties a file, so only one that does not exist yet is opened.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    file.setPermissions(kOwnerOnly);
}

bool finish(QSettings& settings)
{
    // Writes the pending changes now; before this, status() could not tell of a failed write.
    settings.sync();
    QFile::setPermissions(settings.fileName(), kOwnerOnly);
    return settings.status() == QSettings::NoError;
}

Profile read(QSettings& settings, const QString& id)
{
    // Must be matched by endGroup(), or load() would look for the next id inside this profile's
    // group.
    settings.beginGroup(id);
    Profile profile;
    profile.id = id;
    profile.name = settings.value(QStringLiteral("name")).toString();
    profile.server = settings.value(QStringLiteral("server")).toString();
    profile.user = settings.value(QStringLiteral("user")).toString();
    // A missing or unknown key reads as None; a missing colour likewise reads as an invalid one.
    profile.environment = environmentFromKey(settings.value(QStringLiteral("environment")).toString());
    profile.colour = QColor(settings.value(QStringLiteral("colour")).toString());
    profile.rememberPassword = settings.value(QStringLiteral("remember_password"), false).toBool();
    settings.endGroup();
    return profile;
}

}  // namespace

QList<Profile> load()
{
    QSettings settings(db::programSettingsPath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    QList<Profile> all;
    const QStringList ids = settings.childGroups();
    for (const QString& id : ids)
        all << read(settings, id);
    // Ignores case, so "alpha" comes before "Beta"; profiles with equal names have no fixed order
    // between them.
    std::sort(all.begin(), all.end(),
        [](const Profile& a, const Profile& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    return all;
}

std::optional<Profile> byId(const QString& id)
{
    for (const Profile& profile : load())
        if (profile.id == id)
            return profile;
    return std::nullopt;
}

Profile save(Profile profile, bool* ok)
{
    // An id already present is kept, so a renamed profile overwrites its own group and still
    // matches its keyring entry. A new id exists only in the returned copy, which the caller must
    // take over.
    if (profile.id.isEmpty())
        profile.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString path = db::programSettingsPath();
    prepareFile(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.beginGroup(profile.id);
    settings.setValue(QStringLiteral("name"), profile.name);
    settings.setValue(QStringLiteral("server"), profile.server);
    settings.setValue(QStringLiteral("user"), profile.user);
    settings.setValue(QStringLiteral("environment"), environmentKey(profile.environment));
    // Saved as #rrggbb, so the default Production colour becomes "#c62828"; any transparency is
    // lost.
    settings.setValue(
        QStringLiteral("colour"), profile.colour.isValid() ? profile.colour.name(QColor::HexRgb) : QString());
    settings.setValue(QStringLiteral("remember_password"), profile.rememberPassword);
    settings.endGroup();
    settings.endGroup();
    const bool written = finish(settings);
    if (ok)
        *ok = written;
    // Returned even when the write failed; only ok tells the difference.
    return profile;
}

bool remove(const QString& id)
{
    const QString path = db::programSettingsPath();
    prepareFile(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    // Drops every key in the profile's group; an id not in the file changes nothing and is no
    // error. The id must not be empty, since QSettings takes an empty key for the whole current
    // group, here all profiles. A remembered password is left in the keyring.
    settings.remove(id);
    settings.endGroup();
    return finish(settings);
}

}  // namespace profiles
