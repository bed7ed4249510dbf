#pragma once
// The state of an Oracle cursor, apart from the Cursor object as every backend's is (StatefulCursor).
// Rows arrive in array fetches into one buffer per column. Used on the connection's worker, except
// interruptFromAnyThread().
#include "platform/db/cursor.h"
#include "platform/db/oracle/oci_api.h"
#include "platform/db/oracle/oracle_session.h"

#include <memory>
#include <string>
#include <vector>

namespace db::oracle {

// A column's fetch buffers: kBatch values of width bytes each, with indicators and lengths.
struct ColumnBuffer {
    ColumnType type = ColumnType::Text;
    oci::ub2 fetchAs = oci::kSqltStr;
    bool lob = false;
    int width = 0;
    // For a column no text define can take (an object, a REF, a BFILE, XMLType, JSON): what the
    // retrieval selects in its place, around the user's query; empty for every other column.
    QString shownAs;
    std::vector<char> data;
    std::vector<oci::sb2> indicators;
    std::vector<oci::ub2> lengths;
    std::vector<oci::ub2> codes;
    std::string scratch;  // the current value when it needs rewriting (hex, 'T', a cut marker)
    // A cursor column's statement handles, one a row of the batch, which Oracle opens the nested
    // cursors on; the value shown is a marker.
    std::vector<oci::OCIStmt*> nested;
};

class OracleCursorState {
public:
    // Rows per array fetch, and rows the client prefetches ahead of them.
    static constexpr oci::ub4 kBatch = 100;
    static constexpr oci::ub4 kPrefetch = 500;

    // readOnlyTransaction: the retrieval began a READ ONLY transaction that its end rolls back.
    OracleCursorState(std::shared_ptr<OracleSession> session, oci::OCIStmt* stmt, bool readOnlyTransaction,
        std::vector<ColumnBuffer> columns, QString sql);
    ~OracleCursorState();

    // Binds the buffers to the statement's columns; false with error() set on failure.
    bool define();
    Cursor::Step next();
    void stop();
    // Any thread: breaks a fetch blocked in the client; the fetch then fails with ORA-01013.
    void interruptFromAnyThread();
    void end(Cursor::Step final, Error error);

    bool isNull(int column) const;
    std::string_view text(int column);
    ColumnType columnType(int column) const { return m_columns.at(size_t(column)).type; }
    const Error& error() const { return m_error; }

    bool ownerAlive = true;

private:
    Cursor::Step fetch();
    void freeNestedCursors(OracleSession& session);

    std::weak_ptr<OracleSession> m_session;
    const std::shared_ptr<OracleSession::Breaker> m_breaker;
    oci::OCIStmt* m_stmt;
    bool m_readOnlyTransaction;
    std::vector<ColumnBuffer> m_columns;
    QString m_sql;
    Error m_error;
    oci::ub4 m_rows = 0;  // rows in the buffers
    oci::ub4 m_row = 0;  // the current one, 1-based; 0 before the first
    bool m_lastBatch = false;
    bool m_finished = false;
    Cursor::Step m_final = Cursor::Step::Done;
};

}  // namespace db::oracle
