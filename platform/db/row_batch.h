#pragma once
// Rows a worker has read and decoded, handed to the window's thread in one piece: each cell in the
// form the grid stores it (a number as a number, a date as its day, a numeric as its digits and
// scale, a boolean as 0 or 1, a blob as its bytes, anything else as its text), so the window's
// thread only copies. A decoded cell keeps no text: it is decoded only when its text is the one
// form written back from the value, so the text is given back exactly whenever it is asked for.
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
        m_shown.clear();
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
    // The cell's text form; empty for integers and reals kept as numbers. A decoded cell's text is
    // written back from its value, valid until the next textValue of that column.
    std::string_view textValue(size_t row, int column) const;

    // How a cell is kept: as the source gave it (a number or its text), or decoded.
    enum class Form : quint8 { Given, Day, Scaled, Bool, Bytes };
    Form form(size_t row, int column) const { return Form(cell(row, column).formCode); }
    // A Day cell's Julian day, a Scaled cell's digits, a Bool cell's 0 or 1.
    qint64 decodedValue(size_t row, int column) const { return cell(row, column).integer; }
    int decodedScale(size_t row, int column) const { return int(cell(row, column).size); }
    // A Bytes cell's bytes, or a Given text cell's text.
    std::string_view storedBytes(size_t row, int column) const
    {
        const Cell& c = cell(row, column);
        return { m_text.data() + c.offset, c.size };
    }

private:
    // 16 bytes: a batch of a few thousand rows is written and read once, so its size is its cost.
    struct Cell {
        quint8 kindCode = quint8(ColumnType::Any);
        bool null = true;
        quint8 formCode = quint8(Form::Given);
        quint32 size = 0;  // of the text, or a Scaled cell's scale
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
    mutable std::vector<std::string> m_shown;  // decoded cells asked for as text, one per column
};

}  // namespace db
