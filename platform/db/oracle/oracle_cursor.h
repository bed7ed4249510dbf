#pragma once
// A streaming retrieval of one query on Oracle: array fetches with prefetch; next() lets the event
// loop run while the server works, and stop() breaks a fetch in progress.
#include "platform/db/stateful_cursor.h"

namespace db::oracle {

class OracleCursorState;

class OracleCursor final : public StatefulCursor<OracleCursorState> {
public:
    using StatefulCursor::StatefulCursor;

    bool isNull(int column) const override;
    qint64 intValue(int column) const override;
    double realValue(int column) const override;
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override;
};

}  // namespace db::oracle
