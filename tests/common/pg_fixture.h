#pragma once
// The private PostgreSQL server of the test run (scripts/test starts it and puts its URI, with the
// test role's user and password, in VANTORIN_TEST_PG_URI). Tests that need it start with
// VT_REQUIRE_PG(): without the variable they skip, except under CI=true, where they fail, so CI
// never passes by skipping. ScratchSchema gives a test a schema of its own, dropped afterwards,
// so test programs running side by side never see each other's tables.
#include "common/waiting.h"
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QUrl>
#include <atomic>

namespace pgfixture {

struct Target {
    QString server;  // the URI without credentials, as a user would type it as the server name
    QString user;
    QString password;
    bool isValid() const { return !server.isEmpty(); }
};

// The URI with the test role's credentials, as psql takes it; empty when there is no server.
inline QString uri() { return qEnvironmentVariable("VANTORIN_TEST_PG_URI"); }

inline Target target()
{
    const QString uri = pgfixture::uri();
    if (uri.isEmpty())
        return {};
    static const QRegularExpression credentials(QStringLiteral("^(postgres(?:ql)?://)([^@/:]*)(?::([^@/]*))?@"));
    const QRegularExpressionMatch match = credentials.match(uri);
    if (!match.hasMatch())
        return { uri, {}, {} };
    QString server = uri;
    server.replace(match.capturedStart(0), match.capturedLength(0), match.captured(1));
    return { server, QUrl::fromPercentEncoding(match.captured(2).toUtf8()),
        QUrl::fromPercentEncoding(match.captured(3).toUtf8()) };
}

inline bool requiredByCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

// The server name of target with its search_path set to schema (a libpq "options" parameter).
inline QString withSearchPath(const Target& t, const QString& schema)
{
    const QChar joiner = t.server.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return t.server + joiner + QStringLiteral("options=-csearch_path%3D") + schema;
}

// One connection per test program for making and dropping schemas: logging on costs more than
// everything else a small test does.
inline db::Connection& adminConnection(const Target& t)
{
    static db::Connection admin;
    if (!admin.isConnected()) {
        admin.setServerName(t.server);
        admin.setLogId(t.user);
        admin.setLogPass(t.password);
        (void)waiting::connect(admin);
    }
    return admin;
}

// A schema made for one test and dropped with everything in it when the object goes.
class ScratchSchema {
public:
    explicit ScratchSchema(const Target& t)
        : m_target(t)
        , m_admin(adminConnection(t))
    {
        static std::atomic<int> counter { 0 };
        m_name = QStringLiteral("vt_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        if (!m_admin.isConnected()) {
            m_error = m_admin.lastError().message;
            return;
        }
        const db::Error e
            = waiting::execute(m_admin, QStringLiteral("CREATE SCHEMA ") + m_admin.quoteIdentifier(m_name));
        if (!e.ok() || !waiting::commit(m_admin).ok())
            m_error = e.ok() ? m_admin.lastError().message : e.message;
    }
    ~ScratchSchema()
    {
        if (!m_admin.isConnected())
            return;
        (void)waiting::rollback(m_admin);
        const QString drop = QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_admin.quoteIdentifier(m_name));
        if (waiting::execute(m_admin, drop).ok())
            (void)waiting::commit(m_admin);
    }
    ScratchSchema(const ScratchSchema&) = delete;
    ScratchSchema& operator=(const ScratchSchema&) = delete;

    // Runs statements (one per call to execute) in this schema and commits them; the error text,
    // empty on success.
    QString run(const QStringList& statements)
    {
        // pg_temp last: a table the statements create wins over the session's catalog views.
        const QString path
            = QStringLiteral("SET LOCAL search_path TO %1, pg_temp").arg(m_admin.quoteIdentifier(m_name));
        if (const db::Error e = waiting::execute(m_admin, path); !e.ok())
            return e.message;
        for (const QString& statement : statements) {
            if (const db::Error e = waiting::execute(m_admin, statement); !e.ok()) {
                (void)waiting::rollback(m_admin);
                return e.message + QStringLiteral(" in ") + statement;
            }
        }
        return waiting::commit(m_admin).ok() ? QString() : m_admin.lastError().message;
    }

    // Empty when the schema is ready.
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    // A server name whose connections find this schema first (and only it) in the search path.
    QString server() const { return withSearchPath(m_target, m_name); }
    const Target& target() const { return m_target; }

private:
    Target m_target;
    db::Connection& m_admin;
    QString m_name;
    QString m_error;
};

}  // namespace pgfixture

// In a test function (or one row of a data-driven test) that needs PostgreSQL.
#define VT_REQUIRE_PG()                                                                                                \
    do {                                                                                                               \
        if (!pgfixture::target().isValid()) {                                                                          \
            if (pgfixture::requiredByCi())                                                                             \
                QFAIL("VANTORIN_TEST_PG_URI is not set: the PostgreSQL tests cannot run under CI=true");               \
            QSKIP("VANTORIN_TEST_PG_URI is not set");                                                                  \
        }                                                                                                              \
    } while (0)
