#include "platform/db/sqlite/sqlite_cursor.h"

#include "platform/db/sql_text.h"
#include "platform/db/sqlite/sqlite_cursor_p.h"
#include "platform/db/sqlite/sqlite_row.h"
#include "platform/db/sqlite/sqlite_session.h"

#include <utility>

namespace db::sqlite {

namespace {
// Virtual machine instructions between progress checks: a few microseconds of work, so a stop or
// a due poll for interrupts is noticed quickly while the check itself costs nothing measurable.
constexpr int kProgressInstructions = 1000;
}  // namespace

SqliteCursorState::SqliteCursorState(
    std::shared_ptr<SqliteSession> session, StatementHandle stmt, std::vector<ColumnType> types)
    : m_session(session)
    , m_stmt(std::move(stmt))
    , m_types(std::move(types))
    , m_rowClasses(m_types.size(), SQLITE_NULL)
    , m_scratch(m_types.size())
{
    session->registerCursor(this);
}

SqliteCursorState::~SqliteCursorState()
{
    if (const auto session = m_session.lock()) {
        session->release(std::move(m_stmt));
        session->unregisterCursor(this);
    }
}

int SqliteCursorState::onProgress(void* state)
{
    auto* self = static_cast<SqliteCursorState*>(state);
    if (self->m_stopped || self->m_stepping->isClosing())
        return 1;
    // The clock starts at the first check: most steps end before it and read no clock at all.
    if (!std::exchange(self->m_stepClockStarted, true))
        self->m_interrupts.restart();
    else
        self->m_interrupts.pollIfDue();
    // An interrupt may have stopped this cursor or closed the connection: end the step then.
    return (self->m_stopped || self->m_stepping->isClosing()) ? 1 : 0;
}

Cursor::Step SqliteCursorState::next()
{
    m_onRow = false;
    if (m_finished)
        return m_final;
    if (m_stopped)
        return finish(Cursor::Step::Done);
    const auto session = m_session.lock();
    if (!session || !session->handle() || !m_stmt) {
        m_error = Error::closedDuringRetrieval();
        return finish(Cursor::Step::Failed);
    }
    if (session->isStepping()) {
        // Called again from an interrupt delivered inside a step: refuse, and leave the running step be.
        // The statement's text is made only here, never on the per-row path.
        m_error = session->checkIdle(QString::fromUtf8(sqlite3_sql(m_stmt.get())));
        return Cursor::Step::Failed;
    }

    sqlite3* db = session->handle();
    m_stepClockStarted = false;
    m_stepping = session.get();
    session->beginStep();
    sqlite3_progress_handler(db, kProgressInstructions, &SqliteCursorState::onProgress, this);
    const int rc = sqlite3_step(m_stmt.get());
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    Error failure;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        failure = sqliteError(db, rc, QString::fromUtf8(sqlite3_sql(m_stmt.get())));
    m_stepping = nullptr;
    session->endStep();

    if (m_finished)  // the connection closed during the step
        return m_final;
    if (m_stopped || rc == SQLITE_DONE)
        return finish(Cursor::Step::Done);
    if (rc == SQLITE_ROW) {
        readStorageClasses();
        m_onRow = true;
        return Cursor::Step::Row;
    }
    m_error = std::move(failure);
    return finish(Cursor::Step::Failed);
}

void SqliteCursorState::readStorageClasses()
{
    sqlite3_stmt* stmt = m_stmt.get();
    for (size_t i = 0; i < m_rowClasses.size(); ++i)
        m_rowClasses[i] = sqlite3_column_type(stmt, int(i));
}

void SqliteCursorState::stop()
{
    m_stopped = true;
    // Inside a step the progress handler ends it, or the busy handler gives up a lock wait;
    // finalizing there would pull the statement away.
    if (m_stepping)
        m_stepping->abandonWait();
    else if (!m_finished)
        finish(Cursor::Step::Done);
}

void SqliteCursorState::detach()
{
    m_stmt.reset();
    if (m_finished)
        return;
    m_finished = true;
    m_onRow = false;
    m_final = m_stopped ? Cursor::Step::Done : Cursor::Step::Failed;
    if (!m_stopped)
        m_error = Error::closedDuringRetrieval();
}

Cursor::Step SqliteCursorState::finish(Cursor::Step step)
{
    // Finalizing ends the statement's read of the database: no transaction stays open.
    if (const auto session = m_session.lock())
        session->release(std::move(m_stmt));
    m_stmt.reset();
    m_finished = true;
    m_onRow = false;
    m_final = step;
    return step;
}

bool SqliteCursor::isNull(int column) const { return m_state->storageClass(column) == SQLITE_NULL; }

qint64 SqliteCursor::intValue(int column) const
{
    sqlite3_stmt* stmt = m_state->statement();
    return stmt ? sqlite3_column_int64(stmt, column) : 0;
}

double SqliteCursor::realValue(int column) const
{
    sqlite3_stmt* stmt = m_state->statement();
    return stmt ? sqlite3_column_double(stmt, column) : 0.0;
}

std::string_view SqliteCursor::textValue(int column) const
{
    return rowText(m_state->statement(), column, m_state->storageClass(column), m_state->columnType(column),
        m_state->scratch(column));
}

ColumnType SqliteCursor::valueType(int column) const
{
    return rowValueType(m_state->storageClass(column), m_state->columnType(column));
}
}  // namespace db::sqlite
