#pragma once
// One row of a RowBatch read as a cursor's current row, for code that takes its values from a
// cursor (the grid's columns): the batch outlives this.
#include "platform/db/row_batch.h"

namespace db {

class BatchRow final : public Cursor {
public:
    BatchRow(const RowBatch& batch, size_t row)
        : m_batch(batch)
        , m_row(row)
    {
    }

    Step next() override { return Step::Done; }
    void stop() override { }
    bool isNull(int column) const override { return m_batch.isNull(m_row, column); }
    qint64 intValue(int column) const override { return m_batch.intValue(m_row, column); }
    double realValue(int column) const override { return m_batch.realValue(m_row, column); }
    std::string_view textValue(int column) const override { return m_batch.textValue(m_row, column); }
    ColumnType valueType(int column) const override { return m_batch.valueType(m_row, column); }

private:
    const RowBatch& m_batch;
    size_t m_row;
};

}  // namespace db
