#pragma once
// Private details shared by the PostgreSQL backend's classes: handle ownership, type mapping,
// errors and bound values.
#include "platform/db/db_types.h"

#include <QByteArray>
#include <QVariant>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace db::postgres {

struct ConnectionCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
struct CancelFreer {
    void operator()(PGcancel* cancel) const { PQfreeCancel(cancel); }
};
using ConnectionHandle = std::unique_ptr<PGconn, ConnectionCloser>;
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;
using CancelHandle = std::unique_ptr<PGcancel, CancelFreer>;

// Built-in type OIDs (pg_type.dat); stable across server versions.
namespace oid {
constexpr Oid Bool = 16;
constexpr Oid Bytea = 17;
constexpr Oid Name = 19;
constexpr Oid Int8 = 20;
constexpr Oid Int2 = 21;
constexpr Oid Int4 = 23;
constexpr Oid Text = 25;
constexpr Oid Float4 = 700;
constexpr Oid Float8 = 701;
constexpr Oid Bpchar = 1042;
constexpr Oid Varchar = 1043;
constexpr Oid Date = 1082;
constexpr Oid Timestamp = 1114;
constexpr Oid TimestampTz = 1184;
constexpr Oid Numeric = 1700;
}  // namespace oid

// How a retrieval is made read-only: its own READ ONLY transaction, or, inside the connection's
// write transaction, a savepoint with transaction_read_only on (reverted by rolling back to it).
// Either scope ends with a rollback: it holds nothing worth keeping, and it undoes the settings the
// statement changed (set_config). Session-level advisory locks outlast any rollback, so the end
// releases them too, in the same round trip: the connection takes none of its own.
inline constexpr const char* kBeginReadOnly = "BEGIN READ ONLY";
inline constexpr const char* kEndReadOnly = "ROLLBACK; SELECT pg_catalog.pg_advisory_unlock_all()";
inline constexpr const char* kBeginReadOnlySavepoint = "SAVEPOINT vt_read; SET LOCAL transaction_read_only = on";
inline constexpr const char* kEndReadOnlySavepoint
    = "ROLLBACK TO SAVEPOINT vt_read; RELEASE SAVEPOINT vt_read; SELECT pg_catalog.pg_advisory_unlock_all()";

ColumnType typeFromOid(Oid type);

// True for the statuses of a statement that worked.
bool succeeded(const PGresult* result);
// The error of a failed statement: the server's message (with detail and hint), its SQLSTATE.
Error resultError(const PGresult* result, PGconn* conn, const QString& statement);
// An error on the connection itself (lost, refused), from libpq's message.
Error connectionError(PGconn* conn, const QString& statement, const QString& sqlstate = QStringLiteral("08006"));
// A value of a result row as a QVariant of the column's kind (NULL as an invalid QVariant).
QVariant resultValue(const PGresult* result, int row, int column);

// Values for PQexecParams, kept alive together: text for everything but byte arrays, which go
// in binary as bytea; the server infers the other types from the statement.
struct BoundValues {
    explicit BoundValues(const QVariantList& params);
    int count() const { return int(values.size()); }

    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
};

}  // namespace db::postgres
