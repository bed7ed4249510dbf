#pragma once
// Remembered passwords, in the system keyring alone (the Secret Service on Linux, through
// QtKeychain with its insecure fallback off: when no keyring answers, nothing is written
// anywhere). Each is stored under the profile's id for the service "Vantorin". Every call answers
// later, on the caller's thread, to done; nothing is answered once context is gone.
#include <QObject>
#include <QString>
#include <functional>

namespace keyring {

enum class Outcome {
    Done,
    NotFound,  // the keyring answered and holds no password for that profile
    NoKeyring,  // no keyring service answered, or it refused: nothing was read or written
};

// The sentence the program says when a password could not be saved for want of a keyring.
QString noKeyringText();

void store(QObject* context, const QString& profileId, const QString& password,
    std::function<void(Outcome, const QString& why)> done);
void read(QObject* context, const QString& profileId, std::function<void(Outcome, const QString& password)> done);
// Deleting an entry the keyring does not hold answers Done.
void remove(QObject* context, const QString& profileId, std::function<void(Outcome)> done);

}  // namespace keyring
