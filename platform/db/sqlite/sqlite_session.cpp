#include "platform/db/sqlite/sqlite_session.h"

#include "platform/db/sql_text.h"
#include "platform/db/sqlite/sqlite_cursor_p.h"

#include <algorithm>
#include <thread>

namespace db::sqlite {

namespace {
// Between two tries for a lock: short enough that a freed lock is taken at once, long enough that
// trying costs nothing measurable.
constexpr std::chrono::milliseconds kBusySleep { 10 };
}  // namespace

SqliteSession::SqliteSession(DatabaseHandle db, std::chrono::milliseconds patience)
    : m_db(std::move(db))
    , m_patience(patience)
{
    sqlite3_busy_handler(m_db.get(), &SqliteSession::onBusy, this);
}

SqliteSession::~SqliteSession() { closeNow(); }

Error SqliteSession::checkIdle(const QString& statement) const
{
    if (!m_db)
        return Error::failure(sqltext::kNotConnected, statement, QStringLiteral("08003"));
    if (m_calls > 0)
        return Error::failure(sqltext::kBusy, statement, QStringLiteral("55006"));
    if (m_stepDepth > 0) {
        return Error::failure(QStringLiteral("the connection is busy with a retrieval; stop it first"), statement,
            QStringLiteral("55006"));
    }
    return {};
}

void SqliteSession::registerCursor(SqliteCursorState* cursor) { m_cursors.push_back(cursor); }

void SqliteSession::unregisterCursor(SqliteCursorState* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

void SqliteSession::endStep()
{
    if (--m_stepDepth > 0)
        return;
    m_abandonWait = false;
    m_released.clear();
    if (m_closeRequested)
        closeNow();
}

void SqliteSession::beginCall()
{
    if (m_calls++ == 0)
        m_cancelRequested = false;
    beginStep();
}

void SqliteSession::endCall()
{
    if (--m_calls == 0)
        m_cancelRequested = false;
    endStep();
}

void SqliteSession::cancel()
{
    if (m_calls > 0)
        m_cancelRequested = true;
}

int SqliteSession::onBusy(void* session, int count)
{
    auto* self = static_cast<SqliteSession*>(session);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        self->m_busySince = now;
        self->m_interrupts.restart();
    }
    const auto givenUp = [self] { return self->m_cancelRequested || self->m_abandonWait || self->m_closeRequested; };
    if (givenUp() || now - self->m_busySince >= self->m_patience)
        return 0;
    // Outside a step or call (opening the file) nothing guards the connection against what an
    // interrupt might do with it: wait without polling there.
    if (self->m_stepDepth == 0) {
        std::this_thread::sleep_for(kBusySleep);
        return 1;
    }
    std::this_thread::sleep_for(std::min(kBusySleep, self->m_interrupts.untilDue()));
    self->m_interrupts.pollIfDue();
    return givenUp() ? 0 : 1;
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
