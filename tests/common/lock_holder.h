#pragma once
// Another session on a test database holding a lock, for tests of what waits on it.
#include "common/test_database.h"
#include "platform/db/connection.h"

#include <sqlite3.h>

namespace testdb {

// Another session on the test database, holding a lock until release().
class LockHolder {
public:
    ~LockHolder() { release(); }

    // SQLite: statements run on a connection of SQLite's own (BEGIN IMMEDIATE holds off writers,
    // a read inside BEGIN holds off a commit). PostgreSQL: a LOCK TABLE on a second connection,
    // which the server ends after a while, so that a wait that lets no event run ends too (and
    // fails the test) instead of hanging it.
    bool take(testdb::TestDatabase& test, const QString& statements)
    {
        if (!test.isPostgres()) {
            sqlite3_open(test.server().mid(7).toUtf8().constData(), &m_sqlite);
            return sqlite3_exec(m_sqlite, statements.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        return test.connect(m_pg)
            && waiting::execute(m_pg, QStringLiteral("SET idle_in_transaction_session_timeout = '20s'")).ok()
            && waiting::execute(m_pg, statements).ok();
    }

    // Whether the lock is still held: the PostgreSQL session has not been ended meanwhile.
    bool holds()
    {
        if (m_sqlite)
            return true;
        return m_pg.isConnected() && testdb::query(m_pg, QStringLiteral("SELECT 1")) == QStringList { "1" };
    }

    void release()
    {
        if (m_sqlite) {
            sqlite3_exec(m_sqlite, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_sqlite);
            m_sqlite = nullptr;
        }
        if (m_pg.isConnected())
            (void)m_pg.disconnect();
    }

private:
    sqlite3* m_sqlite = nullptr;
    db::Connection m_pg;
};

}  // namespace testdb
