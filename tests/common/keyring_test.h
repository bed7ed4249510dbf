#pragma once
// What the profile tests share: the keyring the test script started (a private D-Bus session with
// GNOME Keyring unlocked, tests/connect/with_keyring), the keyring's answers waited for, and every
// file under the test's home read back for a password.
#include "connect/password_keyring.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <optional>

// In a test function that needs the keyring the test script starts.
#define VT_REQUIRE_KEYRING()                                                                                           \
    do {                                                                                                               \
        if (qEnvironmentVariable("VANTORIN_TEST_KEYRING") != QLatin1String("running")) {                               \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                                   \
                QFAIL("No keyring was started for this test (tests/connect/with_keyring needs dbus-run-session and "   \
                      "gnome-keyring-daemon): the keyring tests cannot run under CI=true");                            \
            QSKIP("No keyring was started for this test (tests/connect/with_keyring)");                                \
        }                                                                                                              \
    } while (0)

namespace keyring_test {

struct ReadBack {
    keyring::Outcome outcome = keyring::Outcome::NoKeyring;
    QString password;
};

// What the keyring holds for the profile, read as the program reads it.
inline std::optional<ReadBack> read(const QString& profileId)
{
    QObject context;
    std::optional<ReadBack> answer;
    keyring::read(&context, profileId, [&answer](keyring::Outcome outcome, const QString& password) {
        answer = ReadBack { outcome, password };
    });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 30000);
    return answer;
}

inline bool remove(const QString& profileId)
{
    QObject context;
    std::optional<keyring::Outcome> answer;
    keyring::remove(&context, profileId, [&answer](keyring::Outcome outcome) { answer = outcome; });
    (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 30000);
    return answer == keyring::Outcome::Done;
}

// The files under the test's home holding password, as UTF-8 or UTF-16 (either byte order).
inline QStringList filesHolding(const QString& password)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray utf16le(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2)
        std::swap(utf16be[i], utf16be[i + 1]);
    QStringList found;
    QDirIterator files(
        qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains(utf8) || bytes.contains(utf16le) || bytes.contains(utf16be))
            found << path;
    }
    return found;
}

// How many files there are under the test's home: the scan above saw something.
inline int fileCount()
{
    int count = 0;
    QDirIterator files(
        qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

}  // namespace keyring_test
