#pragma once
// Shared set-up of the grid tests: real databases (a SQLite file made from SQL, or a scratch schema
// of the private PostgreSQL server) with the same tables, the facility's error boxes captured instead of shown,
// and small readers of what a database holds.
#include "common/databases.h"
#include "common/pg_fixture.h"
#include "platform/db/connection.h"
#include "platform/grid/db_error_box.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace gridtest {

// While alive, the facility's database-error boxes are recorded here instead of shown.
class ErrorBoxes {
public:
    ErrorBoxes()
    {
        m_previous = grid::setDbErrorHook([this](const grid::DbErrorReport& r) { reports.append(r); });
    }
    ~ErrorBoxes() { grid::setDbErrorHook(m_previous); }
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const auto& r : reports)
            out.append(r.text);
        return out;
    }

    QList<grid::DbErrorReport> reports;

private:
    grid::DbErrorHook m_previous;
};

// A test database: a SQLite file in a temporary folder, or a scratch schema of the private
// PostgreSQL server (dropped afterwards), holding the tables a script creates.
class TestDatabase {
public:
    // Backend "sqlite" or "postgresql". Call GRID_REQUIRE(db) before using a PostgreSQL one.
    explicit TestDatabase(QString backend) : m_backend(std::move(backend)) {}

    bool isPostgres() const { return m_backend == QLatin1String("postgresql"); }

    // Runs a script of statements separated by semicolons. Returns an error text.
    QString create(const QString& script)
    {
        if (!isPostgres()) {
            if (!m_dir.isValid())
                return QStringLiteral("no temporary folder");
            return testdb::makeSqliteFile(m_dir.filePath(QStringLiteral("grid.db")), script);
        }
        m_schema = std::make_unique<pgfixture::ScratchSchema>(pgfixture::target());
        if (!m_schema->error().isEmpty())
            return m_schema->error();
        auto c = connect();
        if (!c)
            return QStringLiteral("cannot connect to PostgreSQL");
        for (const QString& statement : script.split(u';', Qt::SkipEmptyParts)) {
            if (statement.trimmed().isEmpty())
                continue;
            if (db::Error e = c->execute(statement, {}); !e.ok())
                return e.message + QStringLiteral(" in ") + statement;
        }
        return c->commit() == 0 ? QString() : c->lastError().message;
    }

    std::unique_ptr<db::Connection> connect() const
    {
        auto c = std::make_unique<db::Connection>();
        if (isPostgres()) {
            if (!m_schema)
                return nullptr;
            c->setServerName(m_schema->server());
            c->setLogId(m_schema->target().user);
            c->setLogPass(m_schema->target().password);
        } else {
            c->setServerName(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("grid.db")));
        }
        if (c->connect() != 0) {
            qWarning("connect failed: %s", qPrintable(c->lastError().message));
            return nullptr;
        }
        return c;
    }

private:
    QString m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<pgfixture::ScratchSchema> m_schema;
};

// Every row of a query as "v1|v2|..." with NULL written as "~", read on its own connection.
inline QStringList rowsOf(db::Connection& c, const QString& sql)
{
    QStringList rows;
    auto cursor = c.openCursor(sql);
    if (!cursor)
        return {QStringLiteral("error: ") + c.lastError().message};
    while (cursor->next() == db::Cursor::Step::Row) {
        QStringList cells;
        for (int i = 0; i < cursor->columnCount(); ++i) {
            const std::string_view t = cursor->textValue(i);
            cells.append(cursor->isNull(i) ? QStringLiteral("~") : QString::fromUtf8(t.data(), qsizetype(t.size())));
        }
        rows.append(cells.join(u'|'));
    }
    return rows;
}

}  // namespace gridtest

// Adds the two backends as data rows of a data-driven test.
#define GRID_BACKEND_ROWS(prefix)                                                                \
    do {                                                                                         \
        QTest::newRow(prefix "sqlite") << QStringLiteral("sqlite");                              \
        QTest::newRow(prefix "postgresql") << QStringLiteral("postgresql");                      \
    } while (0)

// In a test function with a backend name: skip PostgreSQL when it is not configured (fail under CI).
#define GRID_REQUIRE(backend)                                                                    \
    do {                                                                                         \
        if ((backend) == QLatin1String("postgresql"))                                            \
            VT_REQUIRE_PG();                                                                     \
    } while (0)
