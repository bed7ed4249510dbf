#pragma once
// A fresh database of either backend for one test, made from SQL: a SQLite file in a temporary
// folder, or a scratch schema in the test PostgreSQL. The SQL runs on another connection before
// the test's connection opens, as a user's existing database would be.
#include "common/pg_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/sql_text.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace dbtest {

class TestDatabase {
public:
    // backend: "sqlite" or "postgresql". False with error() set on failure.
    bool create(const QString& backend, const QString& sql)
    {
        m_backend = backend;
        if (backend == QLatin1String("sqlite")) {
            if (!m_dir.isValid())
                return fail(QStringLiteral("no temporary folder"));
            const QString path = m_dir.filePath(QStringLiteral("test.db"));
            sqlite3* raw = nullptr;
            sqlite3_open(path.toUtf8().constData(), &raw);
            std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close);
            char* message = nullptr;
            if (sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
                const QString text = QString::fromUtf8(message);
                sqlite3_free(message);
                return fail(text);
            }
            m_server = QStringLiteral("sqlite:") + path;
        } else {
            m_schema = std::make_unique<pgfixture::ScratchSchema>(pgfixture::target());
            if (!m_schema->error().isEmpty())
                return fail(m_schema->error());
            m_server = m_schema->server();
            m_user = m_schema->target().user;
            m_password = m_schema->target().password;
            if (const QString e = m_schema->run(db::sqltext::splitScript(sql)); !e.isEmpty())
                return fail(e);
        }
        return connect(m_conn);
    }

    // Connects another connection to the same database.
    bool connect(db::Connection& conn)
    {
        conn.setServerName(m_server);
        conn.setLogId(m_user.isEmpty() ? QStringLiteral("tester") : m_user);
        conn.setLogPass(m_password.isEmpty() ? QStringLiteral("secret") : m_password);
        if (conn.connect() != 0)
            return fail(conn.lastError().message);
        return true;
    }

    db::Connection& conn() { return m_conn; }
    QString server() const { return m_server; }
    QString error() const { return m_error; }
    QString schema() const { return m_schema ? m_schema->name() : QString(); }
    bool isPostgres() const { return m_backend == QLatin1String("postgresql"); }

private:
    bool fail(const QString& message)
    {
        m_error = message;
        return false;
    }

    QString m_backend, m_server, m_user, m_password, m_error;
    QTemporaryDir m_dir;
    std::unique_ptr<pgfixture::ScratchSchema> m_schema;
    db::Connection m_conn;  // last member: closes before the schema is dropped
};

// Every row of a cursor's result as text (NULL as "<null>"), fields joined by '|'.
inline QStringList readAll(db::Cursor& cursor, db::Cursor::Step* last = nullptr)
{
    QStringList rows;
    db::Cursor::Step step;
    while ((step = cursor.next()) == db::Cursor::Step::Row) {
        QStringList fields;
        for (int i = 0; i < cursor.columnCount(); ++i) {
            const std::string_view text = cursor.textValue(i);
            fields << (cursor.isNull(i) ? QStringLiteral("<null>")
                                        : QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        rows << fields.join(QLatin1Char('|'));
    }
    if (last)
        *last = step;
    return rows;
}

// The rows of a query, or a list holding "ERROR: message" when it fails.
inline QStringList query(db::Connection& conn, const QString& sql)
{
    const std::unique_ptr<db::Cursor> cursor = conn.openCursor(sql);
    if (!cursor)
        return {QStringLiteral("ERROR: ") + conn.lastError().message};
    db::Cursor::Step last;
    QStringList rows = readAll(*cursor, &last);
    if (last == db::Cursor::Step::Failed)
        return {QStringLiteral("ERROR: ") + cursor->error().message};
    return rows;
}

// Data-driven tests run each case on both backends: a "backend" column and rows per backend.
inline void addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

}  // namespace dbtest

// Opens a TestDatabase named var for the current row's backend from sql; skips PostgreSQL rows
// when no server is configured (fails under CI).
#define VT_OPEN_DB(var, backend, sql)                                                                                  \
    if ((backend) == QLatin1String("postgresql"))                                                                      \
        VT_REQUIRE_PG();                                                                                               \
    dbtest::TestDatabase var;                                                                                          \
    QVERIFY2(var.create((backend), (sql)), qPrintable(var.error()))
