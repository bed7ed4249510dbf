#include "platform/db/postgres/postgres_cursor.h"

#include "platform/db/postgres/postgres_cursor_p.h"
#include "platform/db/postgres/postgres_row.h"
#include "platform/db/postgres/postgres_session.h"
#include "platform/db/sql_text.h"

#include <poll.h>
#include <utility>

namespace db::postgres {

namespace {
const char* scopeEnd(PostgresCursorState::Scope scope)
{
    return scope == PostgresCursorState::Scope::Transaction ? kEndReadOnly : kEndReadOnlySavepoint;
}
}  // namespace

PostgresCursorState::PostgresCursorState(
    std::shared_ptr<PostgresSession> session, Scope scope, std::vector<ColumnType> types, QString sql)
    : m_session(std::move(session))
    , m_scope(scope)
    , m_types(std::move(types))
    , m_sql(std::move(sql))
{
}

PostgresCursorState::~PostgresCursorState() { end(Cursor::Step::Done, {}); }

Cursor::Step PostgresCursorState::next()
{
    m_row.reset();
    if (m_finished)
        return m_final;
    if (m_waiting) {
        // Called again from an interrupt delivered while this cursor waits: refuse, keep waiting below.
        m_error = Error::failure(sqltext::kAlreadyWaiting, {}, QStringLiteral("55006"));
        return Cursor::Step::Failed;
    }
    const auto session = m_session.lock();
    if (!session || !session->handle() || session->activeCursor() != this) {
        end(Cursor::Step::Failed, Error::closedDuringRetrieval());
        return m_final;
    }
    PGconn* conn = session->handle();

    // PQisBusy only parses what has arrived; the socket is read (one system call) only when no
    // whole row is buffered, which keeps a fast stream cheap. So is the clock.
    bool clockStarted = false;
    while (PQisBusy(conn)) {
        if (!std::exchange(clockStarted, true))
            m_interrupts.restart();
        if (!PQconsumeInput(conn)) {
            end(Cursor::Step::Failed, connectionError(conn, m_sql));
            return m_final;
        }
        if (!PQisBusy(conn))
            break;
        pollfd socket { PQsocket(conn), POLLIN, 0 };
        (void)::poll(&socket, 1, int(m_interrupts.untilDue().count()));
        m_waiting = true;
        const bool polled = m_interrupts.pollIfDue();
        m_waiting = false;
        // The interrupt may have stopped this retrieval, started another statement or disconnected.
        if (polled && m_finished)
            return m_final;
    }

    PGresult* result = PQgetResult(conn);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_TUPLES_OK;
    if (status == PGRES_SINGLE_TUPLE) {
        m_row.reset(result);
        return Cursor::Step::Row;
    }
    m_gotFinal = true;
    Error failure;
    if (result && !succeeded(result))
        failure = resultError(result, conn, m_sql);
    PQclear(result);
    const bool failed = !failure.ok();
    end(failed ? Cursor::Step::Failed : Cursor::Step::Done, std::move(failure));
    return m_final;
}

void PostgresCursorState::stop() { end(Cursor::Step::Done, {}); }

void PostgresCursorState::end(Cursor::Step final, Error error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_final = final;
    m_error = std::move(error);
    m_row.reset();
    const auto session = m_session.lock();
    if (!session || session->activeCursor() != this || !session->handle())
        return;
    session->setActiveCursor(nullptr);
    // Cancel rather than read a large result to its end: the server stops, and what is left to
    // read is the little already on its way.
    if (!m_gotFinal) {
        session->abandonRunning(scopeEnd(m_scope));
        return;
    }
    session->discardResults();
    (void)session->command(scopeEnd(m_scope));
}

bool PostgresCursor::isNull(int column) const
{
    const PGresult* row = m_state->row();
    return !row || PQgetisnull(row, 0, column);
}

// The state's row is a result of its own, ours until the next next().
qint64 PostgresCursor::intValue(int column) const
{
    return rowInt(m_state->row(), 0, column, m_state->columnType(column));
}

double PostgresCursor::realValue(int column) const
{
    return rowReal(m_state->row(), 0, column, m_state->columnType(column));
}

std::string_view PostgresCursor::textValue(int column) const
{
    return rowText(m_state->row(), 0, column, m_state->columnType(column));
}

ColumnType PostgresCursor::valueType(int column) const { return m_state->columnType(column); }
}  // namespace db::postgres
