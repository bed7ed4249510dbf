#pragma once
// The saved profiles, in the program's settings file (group "profiles", one subgroup per profile
// id). The file is kept readable by its owner alone (0600); it never holds a password.
#include "connect/profile.h"

#include <QList>
#include <optional>

namespace profiles {

// Every saved profile, by name (case-insensitive).
QList<Profile> load();
std::optional<Profile> byId(const QString& id);
// Saves profile under its id, making one when it has none, and returns it as saved. False in
// ok when the settings file could not be written.
Profile save(Profile profile, bool* ok = nullptr);
// Forgets the profile; its remembered password is the keyring's to delete (password_keyring.h).
bool remove(const QString& id);

}  // namespace profiles
