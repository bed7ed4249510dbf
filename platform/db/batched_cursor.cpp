#include "platform/db/batched_cursor.h"

#include <algorithm>
#include <charconv>

namespace db {

BatchedCursor::BatchedCursor(std::shared_ptr<CursorChannel> channel)
    : m_channel(std::move(channel))
    , m_numberText(m_channel->description().columns.size())
{
    m_description = m_channel->description();
}

BatchedCursor::~BatchedCursor() { m_channel->stop(); }

Cursor::Step BatchedCursor::next()
{
    if (m_finished) {
        m_onRow = false;
        return m_final;
    }
    if (rowLeftInBatch()) {
        ++m_row;
        return Step::Row;
    }
    m_onRow = false;
    Step final = Step::Done;
    Error error;
    // The batch done with goes back: the channel reuses its memory.
    switch (m_channel->take(m_batch, final, error)) {
    case CursorChannel::Taken::Batch:
        m_row = 0;
        m_onRow = true;
        return Step::Row;
    case CursorChannel::Taken::Nothing:
        return Step::Pending;
    case CursorChannel::Taken::End:
        break;
    }
    m_batch = RowBatch();
    m_finished = true;
    m_final = final;
    m_error = std::move(error);
    return m_final;
}

Cursor::Rows BatchedCursor::nextRows(size_t most)
{
    // A new batch starts with next(), which also answers the end and failures.
    if (m_finished || most == 0 || !rowLeftInBatch())
        return {};
    const size_t first = m_row + 1;
    const size_t count = std::min(most, m_batch.rowCount() - first);
    m_row = first + count - 1;
    return { &m_batch, first, count };
}

bool BatchedCursor::rowReady() const { return m_finished || rowLeftInBatch() || m_channel->hasArrived(); }

bool BatchedCursor::rowLeftInBatch() const { return m_onRow && m_row + 1 < m_batch.rowCount() && !m_channel->failed(); }

void BatchedCursor::stop()
{
    m_onRow = false;
    const bool interrupted = !m_finished && m_channel->failed();
    m_channel->stop();
    if (m_finished)
        return;
    // Interrupted before the stop: next() answers that, as it would have.
    if (interrupted) {
        RowBatch ignored;
        (void)m_channel->take(ignored, m_final, m_error);
    } else {
        m_final = Step::Done;
    }
    m_finished = true;
}

std::string_view BatchedCursor::textValue(int column) const
{
    if (!m_onRow)
        return {};
    const ColumnType kind = m_batch.valueType(m_row, column);
    if (m_batch.isNull(m_row, column) || (kind != ColumnType::Integer && kind != ColumnType::Real))
        return m_batch.textValue(m_row, column);
    // A number kept as a number: its shortest text that reads back as the same value.
    char digits[32];
    const auto written = kind == ColumnType::Integer
        ? std::to_chars(digits, digits + sizeof digits, m_batch.intValue(m_row, column))
        : std::to_chars(digits, digits + sizeof digits, m_batch.realValue(m_row, column));
    std::string& text = m_numberText[size_t(column)];
    text.assign(digits, written.ptr);
    return text;
}

ColumnType BatchedCursor::valueType(int column) const
{
    return m_onRow ? m_batch.valueType(m_row, column) : m_description.columns.at(size_t(column)).type;
}

}  // namespace db
