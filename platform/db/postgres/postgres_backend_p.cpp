/*
 * Translates between libpq's C interface and the backend's own types. Outgoing parameters become
 * the parallel arrays libpq expects; incoming cells become QVariants, and failed results or
 * connections become Error values. One OID mapping serves both the column types reported by a
 * describe and the decoding of row values, so the two agree. It keeps no state and sends nothing
 * to the server.
 */
#include "platform/db/postgres/postgres_backend_p.h"

#include "platform/db/sql_text.h"

#include <QString>
#include <algorithm>

namespace db::postgres {

ColumnType typeFromOid(Oid type)
{
    switch (type) {
    case oid::Int2:
    case oid::Int4:
    case oid::Int8:
        return ColumnType::Integer;
    case oid::Float4:
    case oid::Float8:
        return ColumnType::Real;
    case oid::Numeric:
        return ColumnType::Numeric;
    case oid::Date:
        return ColumnType::Date;
    case oid::Timestamp:
    case oid::TimestampTz:
        return ColumnType::DateTime;
    case oid::Bool:
        return ColumnType::Boolean;
    case oid::Bytea:
        return ColumnType::Blob;
    default:
        // text, varchar, bpchar, name and every other type read well as text.
        return ColumnType::Text;
    }
}

// Single-row results count as success because cursors stream that way. An empty query counts as
// failure, and resultError gives it its own message.
bool succeeded(const PGresult* result)
{
    switch (PQresultStatus(result)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_SINGLE_TUPLE:
        return true;
    default:
        return false;
    }
}

Error resultError(const PGresult* result, PGconn* conn, const QString& statement)
{
    // Without a result, or without a primary message in it, the connection's own message is all
    // there is to report.
    if (!result)
        return connectionError(conn, statement);
    if (PQresultStatus(result) == PGRES_EMPTY_QUERY)
        return Error::failure(sqltext::kNoStatement, statement, QStringLiteral("42000"));
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (!primary)
        return connectionError(conn, statement);
    QString message = QString::fromUtf8(primary);
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
        message += QLatin1Char('\n') + QString::fromUtf8(detail);
    if (const char* hint = PQresultErrorField(result, PG_DIAG_MESSAGE_HINT))
        message += QLatin1Char('\n') + QString::fromUtf8(hint);
    // Errors that libpq raises itself usually carry no SQLSTATE, hence the fallback.
    const char* sqlstate = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    Error error = Error::failure(message, statement, QString::fromLatin1(sqlstate ? sqlstate : "XX000"));
    // The server counts characters from 1.
    if (const char* position = PQresultErrorField(result, PG_DIAG_STATEMENT_POSITION))
        error.position = std::max(0, QByteArray(position).toInt() - 1);
    return error;
}

Error connectionError(PGconn* conn, const QString& statement, const QString& sqlstate)
{
    QString message = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
    if (message.isEmpty())
        message = QStringLiteral("the connection to the server was lost");
    return Error::failure(message, statement, sqlstate);
}

QVariant resultValue(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char* text = PQgetvalue(result, row, column);
    // The explicit length avoids scanning for the terminator.
    const QByteArray bytes(text, PQgetlength(result, row, column));
    switch (typeFromOid(PQftype(result, column))) {
    case ColumnType::Integer:
        return QVariant(bytes.toLongLong());
    case ColumnType::Real:
        return QVariant(bytes.toDouble());
    case ColumnType::Boolean:
        return QVariant(text[0] == 't');
    case ColumnType::Blob: {
        size_t size = 0;
        // libpq allocates the decoded bytes, so they are copied into the QByteArray before
        // PQfreemem releases them.
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QVariant value(QByteArray(reinterpret_cast<const char*>(raw), qsizetype(size)));
        PQfreemem(raw);
        return value;
    }
    // Numeric, dates and times stay as the server's text, so a numeric 0.10 keeps its digits
    // instead of being rounded through a double.
    default:
        return QVariant(QString::fromUtf8(bytes));
    }
}

// The pointers in values refer to bytes owned by storage, so storage must stay unchanged until the
// send call returns.
BoundValues::BoundValues(const QVariantList& params)
{
    storage.reserve(size_t(params.size()));
    for (const QVariant& v : params) {
        // A null pointer is how libpq marks NULL. The empty storage entry keeps all five vectors
        // at the same index; an empty string takes the other path and arrives as an empty value.
        if (!v.isValid() || v.isNull()) {
            storage.emplace_back();
            values.push_back(nullptr);
            lengths.push_back(0);
            formats.push_back(0);
            types.push_back(0);
            continue;
        }
        const bool binary = v.typeId() == QMetaType::QByteArray;
        storage.push_back(binary ? v.toByteArray() : sqltext::valueText(v));
        values.push_back(storage.back().constData());
        // libpq reads the length only for binary parameters, which may contain zero bytes; text
        // ends at its terminator.
        lengths.push_back(int(storage.back().size()));
        formats.push_back(binary ? 1 : 0);
        types.push_back(binary ? oid::Bytea : 0);
    }
}

}  // namespace db::postgres
