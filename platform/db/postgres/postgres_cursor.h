#pragma once
// A streaming retrieval of one statement on PostgreSQL: sent with the extended protocol in
// single-row mode inside a read-only scope; next() waits on the socket while letting the event loop
// run, and stop() cancels the statement on the server instead of reading the rest of the result.
#include "platform/db/cursor.h"

#include <memory>

namespace db::postgres {

class PostgresCursorState;

class PostgresCursor final : public Cursor {
public:
    PostgresCursor(std::shared_ptr<PostgresCursorState> state, ResultDescription description);
    ~PostgresCursor() override;

    Step next() override;
    void stop() override;

    bool isNull(int column) const override;
    qint64 intValue(int column) const override;
    double realValue(int column) const override;
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override;

private:
    std::shared_ptr<PostgresCursorState> m_state;
};

}  // namespace db::postgres
