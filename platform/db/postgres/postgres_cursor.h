#pragma once
// A streaming retrieval of one statement on PostgreSQL: sent with the extended protocol in
// single-row mode inside a read-only scope; next() waits on the socket while delivering the worker's
// interrupts, and stop() cancels the statement on the server instead of reading the rest of the result.
#include "platform/db/stateful_cursor.h"

namespace db::postgres {

class PostgresCursorState;

class PostgresCursor final : public StatefulCursor<PostgresCursorState> {
public:
    using StatefulCursor::StatefulCursor;

    bool isNull(int column) const override;
    qint64 intValue(int column) const override;
    double realValue(int column) const override;
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override;
};

}  // namespace db::postgres
