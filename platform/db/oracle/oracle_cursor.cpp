#include "platform/db/oracle/oracle_cursor.h"

#include "platform/db/oracle/oracle_backend_p.h"
#include "platform/db/oracle/oracle_cursor_p.h"
#include "platform/db/oracle/oracle_row.h"
#include "platform/db/oracle/oracle_session.h"
#include "platform/db/sql_text.h"

#include <charconv>
#include <cstring>

namespace db::oracle {

using namespace oci;

OracleCursorState::OracleCursorState(std::shared_ptr<OracleSession> session, OCIStmt* stmt, bool readOnlyTransaction,
    std::vector<ColumnBuffer> columns, QString sql)
    : m_session(session)
    , m_breaker(session->breaker())
    , m_stmt(stmt)
    , m_readOnlyTransaction(readOnlyTransaction)
    , m_columns(std::move(columns))
    , m_sql(std::move(sql))
{
}

OracleCursorState::~OracleCursorState() { end(Cursor::Step::Done, {}); }

bool OracleCursorState::define()
{
    const auto session = m_session.lock();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        ColumnBuffer& c = m_columns[i];
        c.data.assign(size_t(c.width) * kBatch, '\0');
        c.indicators.assign(kBatch, 0);
        c.lengths.assign(kBatch, 0);
        c.codes.assign(kBatch, 0);
        void* target = c.data.data();
        if (c.fetchAs == kSqltRset) {
            c.nested.assign(kBatch, nullptr);
            for (OCIStmt*& handle : c.nested) {
                void* allocated = nullptr;
                if (session->api().handleAlloc(session->environment(), &allocated, kHtypeStmt, 0, nullptr)
                    != kSuccess) {
                    end(Cursor::Step::Failed,
                        Error::failure(QStringLiteral("the Oracle client could not allocate its handles"), m_sql));
                    return false;
                }
                handle = static_cast<OCIStmt*>(allocated);
            }
            target = c.nested.data();
        }
        OCIDefine* define = nullptr;
        const sword rc = session->api().defineByPos(m_stmt, &define, session->errorHandle(), ub4(i + 1), target,
            c.width, c.fetchAs, c.indicators.data(), c.lengths.data(), c.codes.data(), kDefault);
        if (rc != kSuccess) {
            end(Cursor::Step::Failed, session->error(rc, m_sql));
            return false;
        }
    }
    return true;
}

Cursor::Step OracleCursorState::next()
{
    if (m_finished)
        return m_final;
    if (m_row < m_rows) {
        ++m_row;
        return Cursor::Step::Row;
    }
    if (m_lastBatch) {
        end(Cursor::Step::Done, {});
        return m_final;
    }
    return fetch();
}

Cursor::Step OracleCursorState::fetch()
{
    const auto session = m_session.lock();
    if (!session || !session->isOpen() || session->activeCursor() != this) {
        end(Cursor::Step::Failed, Error::closedDuringRetrieval());
        return m_final;
    }
    const Api& api = session->api();
    const sword rc = session->call(
        [&] { return api.stmtFetch2(m_stmt, session->errorHandle(), kBatch, kFetchNext, 0, kDefault); });
    if (rc != kSuccess && rc != kSuccessWithInfo && rc != kNoData) {
        end(Cursor::Step::Failed, session->error(rc, m_sql));
        return m_final;
    }
    ub4 fetched = 0;
    (void)api.attrGet(m_stmt, kHtypeStmt, &fetched, nullptr, kAttrRowsFetched, session->errorHandle());
    m_rows = fetched;
    m_row = 0;
    m_lastBatch = rc == kNoData || fetched < kBatch;
    return next();
}

void OracleCursorState::stop() { end(Cursor::Step::Done, {}); }

void OracleCursorState::interruptFromAnyThread() { m_breaker->breakCall(); }

void OracleCursorState::end(Cursor::Step final, Error error)
{
    const auto session = m_session.lock();
    if (!m_finished) {
        m_finished = true;
        m_final = final;
        m_error = std::move(error);
        m_rows = m_row = 0;
    } else if (!m_stmt) {
        return;
    }
    OCIStmt* stmt = std::exchange(m_stmt, nullptr);
    if (!session || !session->isOpen())
        return;
    // Releasing the statement closes its cursor on the server: no further row is read.
    session->releaseStatement(stmt);
    freeNestedCursors(*session);
    if (session->activeCursor() == this)
        session->setActiveCursor(nullptr);
    if (m_readOnlyTransaction) {
        (void)session->call(
            [&] { return session->api().transRollback(session->service(), session->errorHandle(), kDefault); },
            OracleSession::Breaks::Never);
    }
}

void OracleCursorState::freeNestedCursors(OracleSession& session)
{
    for (ColumnBuffer& c : m_columns) {
        for (OCIStmt* handle : c.nested)
            if (handle)
                (void)session.api().handleFree(handle, kHtypeStmt);
        c.nested.clear();
    }
}

bool OracleCursorState::isNull(int column) const
{
    if (m_row == 0)
        return true;
    return m_columns.at(size_t(column)).indicators[m_row - 1] == -1;
}

std::string_view OracleCursorState::text(int column)
{
    if (isNull(column))
        return {};
    ColumnBuffer& c = m_columns[size_t(column)];
    const char* value = c.data.data() + size_t(c.width) * (m_row - 1);
    const bool cut = c.indicators[m_row - 1] > 0 || c.indicators[m_row - 1] == -2;
    if (c.fetchAs == kSqltRset) {
        c.scratch.assign("(CURSOR)");
    } else if (c.fetchAs == kSqltBin) {
        c.scratch.clear();
        appendHex(value, c.lengths[m_row - 1], c.scratch);
    } else {
        const size_t length = c.fetchAs == kSqltStr ? strnlen(value, size_t(c.width))
                                                    : std::min<size_t>(c.lengths[m_row - 1], size_t(c.width));
        c.scratch.assign(value, cut ? completeUtf8(std::string_view(value, length)) : length);
        shownText(c.type, c.scratch);
    }
    if (cut)
        c.scratch += kCutMarker;
    return c.scratch;
}

bool OracleCursor::isNull(int column) const { return m_state->isNull(column); }

qint64 OracleCursor::intValue(int column) const
{
    const std::string_view text = m_state->text(column);
    qint64 value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

double OracleCursor::realValue(int column) const
{
    const std::string_view text = m_state->text(column);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void OracleCursor::interruptFromAnyThread() { m_state->interruptFromAnyThread(); }

std::string_view OracleCursor::textValue(int column) const { return m_state->text(column); }

ColumnType OracleCursor::valueType(int column) const { return m_state->columnType(column); }

}  // namespace db::oracle
