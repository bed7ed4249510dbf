/*
 * Fetches a complete result with libpq and reads its values in one pass, both inside the measured
 * time. Connecting comes before the clock, and the figures are printed after it stops. A failed
 * connection or select prints libpq's message and returns 1, with the handles freed by their
 * unique_ptrs.
 */
#include "whole_result.h"

#include "probe_support.h"

#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// The type identifiers of PostgreSQL's built-in number types (pg_type.oid), fixed since 7.x.
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701;

int failed(const char* what, const char* why)
{
    std::fprintf(stderr, "probe fetch whole: %s: %s\n", what, why);
    return 1;
}

}  // namespace

int wholeResultProbe(const BenchOptions& options)
{
    // Named byte arrays, because values points into them and they have to live until
    // PQconnectdbParams has returned.
    const QByteArray uri = options.server.toUtf8(), user = options.pgUser.toUtf8();
    const char* keys[] = { "dbname", "user", nullptr };
    const char* values[] = { uri.constData(), user.constData(), nullptr };
    // The last argument, 1, lets libpq expand dbname, so a connection URI can stand there.
    const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 1), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return failed("connect", PQerrorMessage(conn.get()));
    const QByteArray sql = options.sql.toUtf8();

    const auto start = std::chrono::steady_clock::now();
    // Declared after conn, so it is cleared before the connection is finished. PQresultStatus
    // reads a null result as a fatal error, which fails the test below.
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.constData()), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return failed("select", PQerrorMessage(conn.get()));
    const int rows = PQntuples(result.get()), columns = PQnfields(result.get());
    // Numbers read as numbers, the rest as text touched once; the sum keeps the reads.
    double sink = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (PQgetisnull(result.get(), row, column))
                continue;
            const char* text = PQgetvalue(result.get(), row, column);
            const int length = PQgetlength(result.get(), row, column);
            const Oid type = PQftype(result.get(), column);
            if (type == kInt8 || type == kInt2 || type == kInt4) {
                qint64 number = 0;
                std::from_chars(text, text + length, number);
                sink += double(number);
            } else if (type == kFloat4 || type == kFloat8) {
                double number = 0;
                std::from_chars(text, text + length, number);
                sink += number;
            } else {
                // The text abc adds 3 + 97 = 100. An empty value is still zero-terminated, so
                // text[0] can be read and adds 0.
                sink += double(length) + double(text[0]);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    probe::report("fetch_s", seconds);
    probe::report("rows", double(rows));
    probe::report("columns", double(columns));
    probe::report("values_sink", sink);
    return 0;
}
