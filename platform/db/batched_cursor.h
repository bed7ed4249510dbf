#pragma once
// The cursor the window's thread holds: rows come in batches from a CursorChannel, read ahead on
// the connection's worker. next() never waits: before a row has arrived it answers Pending, and
// the windows ask only once rowReady() says one has.
#include "platform/db/cursor_channel.h"

#include <memory>
#include <string>
#include <vector>

namespace db {

class BatchedCursor final : public Cursor {
public:
    explicit BatchedCursor(std::shared_ptr<CursorChannel> channel);
    ~BatchedCursor() override;

    Step next() override;
    Rows nextRows(size_t most) override;
    void stop() override;
    bool rowReady() const override;
    void notifyWhenReady(std::function<void()> notify) override { m_channel->setNotifier(std::move(notify)); }

    bool isNull(int column) const override { return !m_onRow || m_batch.isNull(m_row, column); }
    qint64 intValue(int column) const override { return m_onRow ? m_batch.intValue(m_row, column) : 0; }
    double realValue(int column) const override { return m_onRow ? m_batch.realValue(m_row, column) : 0.0; }
    std::string_view textValue(int column) const override;
    ColumnType valueType(int column) const override;

private:
    // The batch holds a row after the current one, and no failure came in since.
    bool rowLeftInBatch() const;

    std::shared_ptr<CursorChannel> m_channel;
    RowBatch m_batch;
    size_t m_row = 0;
    bool m_onRow = false;
    bool m_finished = false;
    Step m_final = Step::Done;
    mutable std::vector<std::string> m_numberText;  // numbers asked for as text
};

}  // namespace db
