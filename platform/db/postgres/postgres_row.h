#pragma once
// The values of one row of a PostgreSQL result as this backend's cursors hand them out: booleans as
// "true"/"false", date-times with a 'T', numbers read from their text. PostgresCursor reads its rows
// through the functions; PostgresRow reads the rows a write's RETURNING clause gives.
#include "platform/db/cursor.h"

#include <libpq-fe.h>

namespace db::postgres {

// A NULL reads as empty text. rowText may rewrite the result's own buffer (the 'T').
std::string_view rowText(const PGresult* result, int row, int column, ColumnType type);
qint64 rowInt(const PGresult* result, int row, int column, ColumnType type);
double rowReal(const PGresult* result, int row, int column, ColumnType type);

// Row row of result, which outlives this; each column of the type its own type names.
class PostgresRow final : public Cursor {
public:
    PostgresRow(const PGresult* result, int row);

    Step next() override { return Step::Done; }
    void stop() override { }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column); }
    qint64 intValue(int column) const override { return rowInt(m_result, m_row, column, valueType(column)); }
    double realValue(int column) const override { return rowReal(m_result, m_row, column, valueType(column)); }
    std::string_view textValue(int column) const override
    {
        return rowText(m_result, m_row, column, valueType(column));
    }
    ColumnType valueType(int column) const override;

private:
    const PGresult* m_result;
    int m_row;
};

}  // namespace db::postgres
