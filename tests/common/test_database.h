#pragma once
// A real database made from a SQL script, the same way on both backends: a SQLite file in a
// temporary folder, or a scratch schema of the private PostgreSQL server that scripts/test starts
// (dropped afterwards). The script runs on another connection before the test's own connection
// opens, as a user's existing database would be.
//
// A test that runs on both backends:
//     void TestX::caseName_data() { testdb::addBackendRows(); }
//     void TestX::caseName()
//     {
//         QFETCH(QString, backend);
//         VT_OPEN_DB(test, backend, QStringLiteral("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);"));
//         QCOMPARE(testdb::query(test.conn(), QStringLiteral("SELECT a FROM t")), QStringList{"1"});
//     }
// PostgreSQL rows skip when no server is configured, and fail under CI=true (VT_REQUIRE_PG).
#include "common/pg_fixture.h"
#include "common/waiting.h"
#include "platform/db/connection.h"
#include "platform/db/sql_text.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace testdb {

inline const QString kSqlite = QStringLiteral("sqlite");
inline const QString kPostgres = QStringLiteral("postgresql");

// The backends every two-backend test runs on, in the order of their data rows.
inline QStringList backends() { return { kSqlite, kPostgres }; }

// In a _data() function: a "backend" column, for tables that add more columns and rows of their own.
inline void addBackendColumn() { QTest::addColumn<QString>("backend"); }

// In a _data() function: the "backend" column and one row per backend, named after the backend
// ("sqlite"), or after the backend and label ("sqlite: label").
inline void addBackendRows(const QString& label = {})
{
    addBackendColumn();
    for (const QString& backend : backends()) {
        const QString name = label.isEmpty() ? backend : backend + QStringLiteral(": ") + label;
        QTest::newRow(qPrintable(name)) << backend;
    }
}

// Runs sql on the SQLite file at path, made when missing. Returns the error text.
inline QString runSqlite(const QString& path, const QString& sql)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open(path.toUtf8().constData(), &raw);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close);
    if (opened != SQLITE_OK)
        return QStringLiteral("cannot open %1").arg(path);
    char* message = nullptr;
    const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(message);
    sqlite3_free(message);
    return error;
}

// Creates (or replaces) a SQLite file at path holding what sql creates. Returns the error text.
inline QString makeSqliteFile(const QString& path, const QString& sql)
{
    QFile::remove(path);
    return runSqlite(path, sql);
}

// A file holding what script creates, copied from one made once per program run for that script:
// some scripts fill hundreds of thousands of rows, and many cases start from the same ones.
inline QString copySqliteFile(const QString& path, const QString& script)
{
    static QTemporaryDir folder;
    static QHash<QString, QString> made;  // script -> the file it made
    if (!made.contains(script)) {
        const QString file = folder.filePath(QStringLiteral("%1.db").arg(made.size()));
        if (const QString e = makeSqliteFile(file, script); !e.isEmpty())
            return e;
        made.insert(script, file);
    }
    QFile::remove(path);
    return QFile::copy(made.value(script), path) ? QString() : QStringLiteral("cannot copy to %1").arg(path);
}

using Logon = pgfixture::Target;

// The private PostgreSQL server as a logon: the URI without its credentials, and the credentials.
// Empty server when there is none (then the caller must skip; see VT_REQUIRE_PG).
inline Logon postgresLogon() { return pgfixture::target(); }

class TestDatabase {
public:
    // Makes the database of backend ("sqlite" or "postgresql") from script (statements separated
    // by semicolons) and connects conn() to it. False, with error() set, on failure.
    bool create(const QString& backend, const QString& script)
    {
        m_backend = backend;
        if (!isPostgres()) {
            if (!m_dir.isValid())
                return fail(QStringLiteral("no temporary folder"));
            m_logon = { QStringLiteral("sqlite:") + path(), QStringLiteral("tester"), QStringLiteral("secret") };
            if (const QString e = copySqliteFile(path(), script); !e.isEmpty())
                return fail(e);
        } else {
            m_schema = std::make_unique<pgfixture::ScratchSchema>(pgfixture::target());
            if (!m_schema->error().isEmpty())
                return fail(m_schema->error());
            m_logon = { m_schema->server(), m_schema->target().user, m_schema->target().password };
            if (!run(script))
                return false;
        }
        return connect(m_conn);
    }

    // Runs more statements on the database, on a connection of its own, and commits them.
    bool run(const QString& script)
    {
        const QString e = m_schema ? m_schema->run(db::sqltext::splitScript(script)) : runSqlite(path(), script);
        return e.isEmpty() || fail(e);
    }

    // Connects conn to this database as a user logs on to it.
    bool connect(db::Connection& conn)
    {
        conn.setServerName(m_logon.server);
        conn.setLogId(m_logon.user);
        conn.setLogPass(m_logon.password);
        return waiting::connect(conn).ok() || fail(conn.lastError().message);
    }
    // Another connection to this database; null (with error() set) on failure.
    std::unique_ptr<db::Connection> connect()
    {
        auto conn = std::make_unique<db::Connection>();
        return connect(*conn) ? std::move(conn) : nullptr;
    }

    // The test's own connection.
    db::Connection& conn() { return m_conn; }
    // What a user types in the logon dialog to reach this database.
    const Logon& logon() const { return m_logon; }
    QString server() const { return m_logon.server; }
    QString error() const { return m_error; }
    QString schema() const { return m_schema ? m_schema->name() : QString(); }
    bool isPostgres() const { return m_backend == kPostgres; }

private:
    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }
    bool fail(const QString& message)
    {
        m_error = message;
        return false;
    }

    QString m_backend, m_error;
    Logon m_logon;
    QTemporaryDir m_dir;
    std::unique_ptr<pgfixture::ScratchSchema> m_schema;
    db::Connection m_conn;  // last member: closes before the schema is dropped
};

// Every row of a cursor's result as text (NULL as "<null>"), fields joined by '|'.
inline QStringList readAll(db::Cursor& cursor, db::Cursor::Step* last = nullptr)
{
    QStringList rows;
    db::Cursor::Step step;
    while ((step = waiting::next(cursor)) == db::Cursor::Step::Row) {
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
    const std::unique_ptr<db::Cursor> cursor = waiting::openCursor(conn, sql);
    if (!cursor)
        return { QStringLiteral("ERROR: ") + conn.lastError().message };
    db::Cursor::Step last;
    QStringList rows = readAll(*cursor, &last);
    if (last == db::Cursor::Step::Failed)
        return { QStringLiteral("ERROR: ") + cursor->error().message };
    return rows;
}

}  // namespace testdb

// In a test function with a backend name: skips a PostgreSQL row when no server is configured
// (fails under CI=true).
#define VT_REQUIRE_BACKEND(backend)                                                                                    \
    do {                                                                                                               \
        if ((backend) == testdb::kPostgres)                                                                            \
            VT_REQUIRE_PG();                                                                                           \
    } while (0)

// Opens a TestDatabase named var on the backend from sql, after VT_REQUIRE_BACKEND.
#define VT_OPEN_DB(var, backend, sql)                                                                                  \
    VT_REQUIRE_BACKEND(backend);                                                                                       \
    testdb::TestDatabase var;                                                                                          \
    QVERIFY2(var.create((backend), (sql)), qPrintable(var.error()))
