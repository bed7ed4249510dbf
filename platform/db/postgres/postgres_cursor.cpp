#include "platform/db/postgres/postgres_cursor.h"

#include "platform/db/postgres/postgres_cursor_p.h"
#include "platform/db/postgres/postgres_row.h"
#include "platform/db/postgres/postgres_session.h"
#include "platform/db/sql_text.h"

#include <algorithm>
#include <poll.h>
#include <utility>

namespace db::postgres {

namespace {
const char* scopeEnd(PostgresCursorState::Scope scope)
{
    return scope == PostgresCursorState::Scope::Transaction ? kEndReadOnly : kEndReadOnlySavepoint;
}

// The first batch is about a screen of rows, so the first rows show at once; later ones grow so
// that a round trip and a result's set-up are spread over many rows, and stay small enough that
// two of them (one read, one on its way) hold little memory.
constexpr int kFirstFetchRows = 64;
constexpr int kFetchGrowth = 4;
constexpr int kLargestFetchRows = 2048;
// Rows read from a batch between two looks at the socket for the next one.
constexpr int kDrainRows = 256;
}  // namespace

PostgresCursorState::PostgresCursorState(std::shared_ptr<PostgresSession> session, Scope scope, Delivery delivery,
    std::vector<ColumnType> types, QString sql)
    : m_session(std::move(session))
    , m_scope(scope)
    , m_delivery(delivery)
    , m_types(std::move(types))
    , m_sql(std::move(sql))
{
}

PostgresCursorState::~PostgresCursorState() { end(Cursor::Step::Done, {}); }

bool PostgresCursorState::startFetching(PGconn* conn)
{
    m_asked = 0;
    return sendFetch(conn);
}

bool PostgresCursorState::sendFetch(PGconn* conn)
{
    m_asked = m_asked == 0 ? kFirstFetchRows : std::min(m_asked * kFetchGrowth, kLargestFetchRows);
    const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(m_asked) + " FROM " + kServerCursor;
    if (!PQsendQueryParams(conn, fetch.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    m_gotFinal = false;
    return true;
}

Cursor::Step PostgresCursorState::next()
{
    // A batch's rows are read from its result in place, one after the other. Meanwhile the next
    // batch arrives: what has come is read off the socket now and then, so that the server, its
    // socket buffer never full, goes on making rows.
    if (m_row && ++m_rowIndex < m_rowCount) {
        if (m_rowIndex % kDrainRows == 0 && !m_gotFinal) {
            if (const auto session = m_session.lock(); session && session->handle())
                (void)PQconsumeInput(session->handle());
        }
        return Cursor::Step::Row;
    }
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
    return m_delivery == Delivery::Fetched ? nextFetched(conn) : nextStreamed(conn);
}

bool PostgresCursorState::awaitResult(PGconn* conn)
{
    // PQisBusy only parses what has arrived; the socket is read (one system call) only when no
    // whole row is buffered, which keeps a fast stream cheap. So is the clock.
    bool clockStarted = false;
    while (PQisBusy(conn)) {
        if (!std::exchange(clockStarted, true))
            m_interrupts.restart();
        if (!PQconsumeInput(conn)) {
            end(Cursor::Step::Failed, connectionError(conn, m_sql));
            return false;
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
            return false;
    }
    return true;
}

Cursor::Step PostgresCursorState::nextStreamed(PGconn* conn)
{
    if (!awaitResult(conn))
        return m_final;
    PGresult* result = PQgetResult(conn);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_TUPLES_OK;
    if (status == PGRES_SINGLE_TUPLE) {
        m_row.reset(result);
        m_rowIndex = 0;
        m_rowCount = 1;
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

Cursor::Step PostgresCursorState::nextFetched(PGconn* conn)
{
    // The last batch was short: the cursor has no more rows, and no FETCH is on its way.
    if (m_gotFinal) {
        end(Cursor::Step::Done, {});
        return m_final;
    }
    if (!awaitResult(conn))
        return m_final;
    ResultHandle batch(PQgetResult(conn));
    // The FETCH's end follows its rows; once it is read the connection takes the next FETCH.
    if (!awaitResult(conn))
        return m_final;
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
    m_gotFinal = true;
    if (!batch || !succeeded(batch.get())) {
        end(Cursor::Step::Failed, batch ? resultError(batch.get(), conn, m_sql) : connectionError(conn, m_sql));
        return m_final;
    }
    const int rows = PQntuples(batch.get());
    // The next batch is asked for before this one is read: the server makes it meanwhile.
    if (rows == m_asked && !sendFetch(conn)) {
        end(Cursor::Step::Failed, connectionError(conn, m_sql));
        return m_final;
    }
    if (rows == 0) {
        end(Cursor::Step::Done, {});
        return m_final;
    }
    m_row = std::move(batch);
    m_rowIndex = 0;
    m_rowCount = rows;
    return Cursor::Step::Row;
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
    return !row || PQgetisnull(row, m_state->rowIndex(), column);
}

// The state's row lives in a result of its own, ours until next() moves past it.
qint64 PostgresCursor::intValue(int column) const
{
    return rowInt(m_state->row(), m_state->rowIndex(), column, m_state->columnType(column));
}

double PostgresCursor::realValue(int column) const
{
    return rowReal(m_state->row(), m_state->rowIndex(), column, m_state->columnType(column));
}

std::string_view PostgresCursor::textValue(int column) const
{
    return rowText(m_state->row(), m_state->rowIndex(), column, m_state->columnType(column));
}

ColumnType PostgresCursor::valueType(int column) const { return m_state->columnType(column); }
}  // namespace db::postgres
