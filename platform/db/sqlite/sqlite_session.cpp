#include "platform/db/sqlite/sqlite_session.h"

#include "platform/db/sqlite/sqlite_cursor_p.h"

#include <algorithm>

namespace db::sqlite {

SqliteSession::SqliteSession(DatabaseHandle db) : m_db(std::move(db))
{}

SqliteSession::~SqliteSession()
{
    closeNow();
}

Error SqliteSession::checkIdle(const QString& statement) const
{
    if (!m_db)
        return Error::failure(QStringLiteral("not connected to a database"), statement, QStringLiteral("08003"));
    if (m_stepDepth > 0) {
        return Error::failure(QStringLiteral("the connection is busy with a retrieval; stop it first"), statement,
            QStringLiteral("55006"));
    }
    return {};
}

void SqliteSession::registerCursor(SqliteCursorState* cursor)
{
    m_cursors.push_back(cursor);
}

void SqliteSession::unregisterCursor(SqliteCursorState* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

void SqliteSession::endStep()
{
    if (--m_stepDepth > 0)
        return;
    m_released.clear();
    if (m_closeRequested)
        closeNow();
}

void SqliteSession::release(StatementHandle stmt)
{
    if (m_stepDepth > 0)
        m_released.push_back(std::move(stmt));
}

void SqliteSession::close()
{
    m_closeRequested = true;
    if (m_stepDepth == 0)
        closeNow();
}

void SqliteSession::closeNow()
{
    // sqlite3_close refuses while statements are left: finalize every cursor's first.
    const std::vector<SqliteCursorState*> cursors = std::move(m_cursors);
    m_cursors.clear();
    for (SqliteCursorState* cursor : cursors)
        cursor->detach();
    m_released.clear();
    m_db.reset();
}

}  // namespace db::sqlite
