#pragma once
// A streaming retrieval over one prepared, read-only SQLite statement. Rows are stepped one at a
// time; a step that runs long lets the event loop run every ~30 ms and ends early after stop().
#include "platform/db/cursor.h"

#include <memory>

namespace db::sqlite {

class SqliteCursorState;

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(std::shared_ptr<SqliteCursorState> state, ResultDescription description);
    ~SqliteCursor() override;

    Step next() override;
    void stop() override;

    bool isNull(int column) const override;
    qint64 intValue(int column) const override;
    double realValue(int column) const override;
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override;

private:
    std::shared_ptr<SqliteCursorState> m_state;
};

}  // namespace db::sqlite
