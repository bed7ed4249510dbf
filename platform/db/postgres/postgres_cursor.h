#pragma once
// A streaming retrieval of one statement on PostgreSQL inside a read-only scope: a plain query's
// rows FETCHed from a server-side cursor in growing batches, the next one asked for before the last
// is read (libpq reads a batch into one result far faster than a row each); any other statement
// sent with the extended protocol in single-row mode. next() waits on the socket while delivering
// the worker's interrupts, and stop() cancels the statement on the server instead of reading the
// rest of the result.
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
