#pragma once
// A streaming retrieval over one prepared, read-only SQLite statement. Rows are stepped one at a
// time; a step that runs long delivers the worker's interrupts every ~10 ms and ends early after stop().
#include "platform/db/stateful_cursor.h"

namespace db::sqlite {

class SqliteCursorState;

class SqliteCursor final : public StatefulCursor<SqliteCursorState> {
public:
    using StatefulCursor::StatefulCursor;

    bool isNull(int column) const override;
    qint64 intValue(int column) const override;
    double realValue(int column) const override;
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override;
};

}  // namespace db::sqlite
