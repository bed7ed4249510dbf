#pragma once
// Real databases for window tests: SQLite files made from SQL, and the private PostgreSQL server
// that scripts/test starts (its URI, with the test role's user and password, in
// VANTORIN_TEST_PG_URI). Without that variable PostgreSQL cases skip, except under CI=true, where
// they fail: CI must never pass by skipping.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QUrl>
#include <sqlite3.h>

namespace testdb {

// Creates (or replaces) a SQLite file at path holding what sql creates. Returns the error text.
inline QString makeSqliteFile(const QString& path, const QString& sql)
{
    QFile::remove(path);
    sqlite3* handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        return QStringLiteral("cannot open %1").arg(path);
    char* message = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(message);
    sqlite3_free(message);
    sqlite3_close(handle);
    return error;
}

struct Logon {
    QString server;
    QString user;
    QString password;
};

// The private PostgreSQL server as a logon: the URI without its credentials, and the credentials.
// Empty server when there is none (then the caller must skip; see requirePostgres).
inline Logon postgresLogon()
{
    const QString uri = qEnvironmentVariable("VANTORIN_TEST_PG_URI");
    if (uri.isEmpty())
        return {};
    // The credentials stand between "://" and "@"; what remains is a server name as a user types it.
    static const QRegularExpression credentials(QStringLiteral("^(postgres(?:ql)?://)([^@/:]*):([^@/]*)@"));
    const QRegularExpressionMatch match = credentials.match(uri);
    if (!match.hasMatch())
        return {uri, {}, {}};
    QString server = uri;
    server.replace(match.capturedStart(0), match.capturedLength(0), match.captured(1));
    return {server, QUrl::fromPercentEncoding(match.captured(2).toUtf8()),
            QUrl::fromPercentEncoding(match.captured(3).toUtf8())};
}

inline bool underCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

}  // namespace testdb

// In a test function: skip when no PostgreSQL is configured, fail under CI.
#define REQUIRE_POSTGRES(logon)                                                                  \
    do {                                                                                         \
        if ((logon).server.isEmpty()) {                                                          \
            if (testdb::underCi())                                                               \
                QFAIL("VANTORIN_TEST_PG_URI is not set: the PostgreSQL tests cannot run under CI"); \
            QSKIP("VANTORIN_TEST_PG_URI is not set");                                            \
        }                                                                                        \
    } while (0)
