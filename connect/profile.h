#pragma once
// A saved connection: what the Logon dialog fills in when it is chosen, and the environment its
// windows show in colour. Never a password: a remembered one lives in the system keyring under
// the profile's id (password_keyring.h), which stays the same when the profile is renamed.
#include <QColor>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace profiles {

enum class Environment { None, Development, Test, Production };

// "Development", "Test", "Production"; empty for None.
QString environmentName(Environment environment);
// The names the settings file keeps, "" for None; unknown text reads as None.
QString environmentKey(Environment environment);
Environment environmentFromKey(const QString& key);
// Every environment, None first, in the order the profile dialog offers them.
QList<Environment> environments();
// Green, amber and red; no colour for None.
QColor defaultColour(Environment environment);

struct Profile {
    QString id;  // made when the profile is first saved; never shown
    QString name;
    QString server;  // as typed in the Logon dialog's Server Name
    QString user;
    Environment environment = Environment::None;
    QColor colour;  // invalid for none
    bool rememberPassword = false;

    bool isProduction() const { return environment == Environment::Production; }
    // The environment's name when the profile has one, else empty: the text of the band.
    QString bandText() const { return environmentName(environment); }
};

}  // namespace profiles
