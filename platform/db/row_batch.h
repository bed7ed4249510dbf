#pragma once
// Rows a worker has read and decoded, handed to the window's thread in one piece: each cell in the
// form the grid stores it (a number as a number, anything else as its text), so the window's
// thread only copies.
#include "platform/db/cursor.h"

#include <string>
#include <vector>

namespace db {

class RowBatch {
public:
    RowBatch() = default;
    explicit RowBatch(int columns)
        : m_columns(columns)
    {
    }

    // Empties the batch for rows of columns columns, keeping the memory it has: a batch used again
    // costs no new pages.
    void reset(int columns)
    {
        m_columns = columns;
        m_cells.clear();
        m_text.clear();
    }
    // Appends the source's current row.
    void append(const Cursor& source);
    int columnCount() const { return m_columns; }
    size_t rowCount() const { return m_columns > 0 ? m_cells.size() / size_t(m_columns) : 0; }
    size_t textBytes() const { return m_text.size(); }

    bool isNull(size_t row, int column) const { return cell(row, column).null; }
    ColumnType valueType(size_t row, int column) const { return cell(row, column).kind(); }
    qint64 intValue(size_t row, int column) const;
    double realValue(size_t row, int column) const;
    std::string_view textValue(size_t row, int column) const;

private:
    // 16 bytes: a batch of a few thousand rows is written and read once, so its size is its cost.
    struct Cell {
        quint8 kindCode = quint8(ColumnType::Any);
        bool null = true;
        quint32 size = 0;  // of the text
        union {
            qint64 integer = 0;
            double real;
            size_t offset;  // of the text in m_text
        };
        ColumnType kind() const { return ColumnType(kindCode); }
    };
    static_assert(sizeof(Cell) == 16);
    const Cell& cell(size_t row, int column) const { return m_cells[row * size_t(m_columns) + size_t(column)]; }

    int m_columns = 0;
    std::vector<Cell> m_cells;
    std::string m_text;
};

}  // namespace db
