/*
 * Gives each environment its shown name, its settings key and its colour, and turns a key back
 * into the environment. The name is translated and the key is not, so a settings file reads the
 * same in any language. A new environment needs a case in each switch and a place in
 * environments(), which environmentFromKey() searches.
 */
#include "connect/profile.h"

#include <QCoreApplication>

namespace profiles {

QString environmentName(Environment environment)
{
    switch (environment) {
    case Environment::Development:
        return QCoreApplication::translate("profiles", "Development");
    case Environment::Test:
        return QCoreApplication::translate("profiles", "Test");
    case Environment::Production:
        return QCoreApplication::translate("profiles", "Production");
    case Environment::None:
        break;
    }
    return {};
}

QString environmentKey(Environment environment)
{
    switch (environment) {
    case Environment::Development:
        return QStringLiteral("development");
    case Environment::Test:
        return QStringLiteral("test");
    case Environment::Production:
        return QStringLiteral("production");
    case Environment::None:
        break;
    }
    return {};
}

// The match is exact: "test" gives Test, while "TEST" matches no key and gives None.
Environment environmentFromKey(const QString& key)
{
    for (Environment environment : environments())
        if (environment != Environment::None && environmentKey(environment) == key)
            return environment;
    return Environment::None;
}

QList<Environment> environments()
{
    return { Environment::None, Environment::Development, Environment::Test, Environment::Production };
}

QColor defaultColour(Environment environment)
{
    switch (environment) {
    case Environment::Development:
        return QColor(0x2e, 0x7d, 0x32);
    case Environment::Test:
        return QColor(0xf9, 0xa8, 0x25);
    case Environment::Production:
        return QColor(0xc6, 0x28, 0x28);
    case Environment::None:
        break;
    }
    // An invalid colour, which the profile store saves as empty text.
    return {};
}

}  // namespace profiles
