#pragma once
// A streaming retrieval of one query on Oracle: array fetches with prefetch, on the connection's
// worker, where a fetch blocks in the client until the server answers; interruptFromAnyThread()
// breaks it from the thread that stops the retrieval.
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
    void interruptFromAnyThread() override;
};

}  // namespace db::oracle
