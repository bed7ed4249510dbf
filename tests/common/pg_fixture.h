#pragma once
// The private PostgreSQL server of the test run (scripts/test starts it and puts its URI, with the
// test role's user and password, in VANTORIN_TEST_PG_URI). Tests that need it start with
// VT_REQUIRE_PG(): without the variable they skip, except under CI=true, where they fail, so CI
// never passes by skipping. ScratchSchema gives a test a schema of its own, dropped afterwards,
// so test programs running side by side never see each other's tables.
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

inline Target target()
{
    const QString uri = qEnvironmentVariable("VANTORIN_TEST_PG_URI");
    if (uri.isEmpty())
        return {};
    static const QRegularExpression credentials(QStringLiteral("^(postgres(?:ql)?://)([^@/:]*)(?::([^@/]*))?@"));
    const QRegularExpressionMatch match = credentials.match(uri);
    if (!match.hasMatch())
        return {uri, {}, {}};
    QString server = uri;
    server.replace(match.capturedStart(0), match.capturedLength(0), match.captured(1));
    return {server, QUrl::fromPercentEncoding(match.captured(2).toUtf8()),
        QUrl::fromPercentEncoding(match.captured(3).toUtf8())};
}

inline bool requiredByCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// The server name of target with its search_path set to schema (a libpq "options" parameter).
inline QString withSearchPath(const Target& t, const QString& schema)
{
    const QChar joiner = t.server.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return t.server + joiner + QStringLiteral("options=-csearch_path%3D") + schema;
}

// A schema made for one test and dropped with everything in it when the object goes.
class ScratchSchema {
public:
    explicit ScratchSchema(const Target& t) : m_target(t)
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("vt_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        m_admin.setServerName(t.server);
        m_admin.setLogId(t.user);
        m_admin.setLogPass(t.password);
        if (m_admin.connect() != 0) {
            m_error = m_admin.lastError().message;
            return;
        }
        const db::Error e = m_admin.execute(QStringLiteral("CREATE SCHEMA ") + m_admin.quoteIdentifier(m_name), {});
        if (!e.ok() || m_admin.commit() != 0)
            m_error = e.ok() ? m_admin.lastError().message : e.message;
    }
    ~ScratchSchema()
    {
        if (!m_admin.isConnected())
            return;
        (void)m_admin.rollback();
        const QString drop = QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_admin.quoteIdentifier(m_name));
        if (m_admin.execute(drop, {}).ok())
            (void)m_admin.commit();
    }
    ScratchSchema(const ScratchSchema&) = delete;
    ScratchSchema& operator=(const ScratchSchema&) = delete;

    // Empty when the schema is ready.
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    // A server name whose connections find this schema first (and only it) in the search path.
    QString server() const { return withSearchPath(m_target, m_name); }
    const Target& target() const { return m_target; }

private:
    Target m_target;
    QString m_name;
    QString m_error;
    db::Connection m_admin;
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
