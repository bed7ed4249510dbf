#pragma once
// Real databases for window tests: SQLite files made from SQL, and the private PostgreSQL server
// that scripts/test starts (its URI, with the test role's user and password, in
// VANTORIN_TEST_PG_URI). Without that variable PostgreSQL cases skip, except under CI=true, where
// they fail: CI must never pass by skipping.
#include "common/pg_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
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

using Logon = pgfixture::Target;

// The private PostgreSQL server as a logon: the URI without its credentials, and the credentials.
// Empty server when there is none (then the caller must skip; see VT_REQUIRE_PG).
inline Logon postgresLogon() { return pgfixture::target(); }

}  // namespace testdb
