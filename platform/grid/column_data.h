#pragma once
// One column of a grid's rows in compact form: a typed array per column instead of a QVariant per
// cell. Integers and booleans are integers (32 bits while they fit), reals doubles, dates 32-bit day
// numbers; texts, date-times and blobs live in a text arena per column, each cell an address and a
// length. Numerics are scaled integers while every value has the first one's number of decimals and
// gives back its exact text (numerics that the database itself holds as numbers, as SQLite does,
// are doubles), and otherwise the database's text in the arena. Date-times keep the database's
// text, since QDateTime would drop microseconds; blobs keep their bytes.
// A cell whose value does not fit the declared type (SQLite keeps any value in any column) turns the
// column into text storage with a kind per cell, so nothing read from the database is lost.
// Rows are addressed by their storage index, which never changes once the row is stored.
#include "platform/db/db_types.h"
#include "platform/grid/column_cells.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>

namespace db {
class Cursor;
class RowBatch;
}  // namespace db

namespace grid {

class ColumnData {
public:
    explicit ColumnData(db::ColumnType type);

    db::ColumnType type() const { return m_type; }
    quint32 size() const { return m_size; }

    void appendNull();
    // Appends the cursor's current value of column; false when the column's arena is full.
    bool appendFromCursor(const db::Cursor& cursor, int column);
    // Appends column of the batch's rows first to end, each stored as appendFromCursor stores it;
    // false when the column's arena filled up, the rows before the one that did not fit stored.
    bool appendFromBatch(const db::RowBatch& batch, int column, size_t first, size_t end);
    // Whether bytes more of text, and rows texts of numbers written out, surely fit the arena.
    bool hasRoomFor(size_t bytes, size_t rows) const;

    bool isNull(quint32 row) const { return (m_nullBits[row >> 6] >> (row & 63)) & 1u; }
    // Typed value: qint64, double, QDate, QDateTime, bool, QString (numerics), QByteArray (blobs);
    // a null QVariant for NULL.
    QVariant value(quint32 row) const;
    // The value to bind in a statement: value(), except that date-times stay the text the database
    // gave, which compares equal to the stored value also where the database keeps them as text.
    QVariant bindValue(quint32 row) const;
    // Canonical text: ISO dates, '.' decimal point, shortest exact reals, "t"/"f", blobs as "\x" and
    // hex digits; "" for NULL.
    QString text(quint32 row) const;
    void appendUtf8(quint32 row, std::string& out) const;
    // text() cut to at most maxChars characters and "…" when longer, made from the start of the
    // stored bytes only: showing a value of megabytes costs no more than showing a short one.
    QString displayText(quint32 row, qsizetype maxChars) const;
    // The type of what the cell holds: the column's own, or the cell's in a column of mixed cells.
    db::ColumnType cellType(quint32 row) const { return kindOf(row); }
    // The bytes kept for a cell stored as text or bytes (a blob's own bytes); empty for other cells.
    std::string_view storedBytes(quint32 row) const
    {
        const TextCells* text = std::get_if<TextCells>(&m_cells);
        return text && !isNull(row) ? text->bytes(row) : std::string_view();
    }

    // Stores a value (an invalid or null QVariant stores NULL). Text is read as the column's type
    // (an integer column takes "42"); false, and nothing changed, when it does not read as one.
    bool setValue(quint32 row, const QVariant& value);
    // Stores the cursor's current value of column as appendFromCursor would have stored it when
    // retrieved (a value the database holds after a save); false, and nothing changed, when the
    // column's arena is full.
    bool setFromCursor(quint32 row, const db::Cursor& cursor, int column);
    // Whether setValue would take the value, without storing it.
    bool accepts(const QVariant& value) const;
    // Whether the cell already holds exactly what setValue(row, value) would store.
    bool holds(quint32 row, const QVariant& value) const;

    // Orders two rows of this column: NULL first, numbers by value, texts by code point.
    int compare(quint32 a, quint32 b) const;
    // A column of one cell holding the row's value, stored as this column stores it: what rows are
    // compared with by sameValue, untouched by later edits of the row.
    ColumnData cellCopy(quint32 row) const;
    // Whether the row holds the value of other's cell as the grid shows it: NULL only NULL, numbers
    // and dates by value, texts byte for byte, bytes only bytes. Costs no allocation while other
    // is stored as this column is (a copy taken before the column changed its storage compares texts).
    bool sameValue(quint32 row, const ColumnData& other, quint32 otherRow) const;

    qint64 memoryBytes() const;
    void shrinkToFit();

private:
    void setNullBit(quint32 row, bool null);
    void pushNullBit(bool null);
    // Appends a cursor's text form to text storage (a blob's text becomes its bytes); false when the
    // column's arena is full.
    bool appendText(std::string_view text, db::ColumnType kind);
    ColumnData probe() const;
    bool storeText(quint32 row, std::string_view bytes, db::ColumnType kind);
    // Moves every cell into the arena as its text; a kind per cell when a value of another type is
    // coming, the column's own when only the form of its numerics no longer fits.
    void moveToText(bool kindsPerCell);
    // Appends the batch's cells from first on while this storage takes them as they are; answers
    // the first row it left (end when none).
    template <typename Cells>
    size_t appendRun(Cells& cells, const db::RowBatch& batch, int column, size_t first, size_t end);
    void chooseNumericStorage(db::ColumnType firstValue, std::string_view firstText);
    // A numeric column of NULLs only so far takes the storage one has (scaled integers or reals;
    // others leave it as it is).
    void useNumericStorageOf(const ColumnData& one);
    template <typename Cells> void useNumericStorage(Cells cells);
    ColumnData emptyLike() const;
    db::ColumnType kindOf(quint32 row) const
    {
        const TextCells* text = std::get_if<TextCells>(&m_cells);
        return text ? text->kindOf(row) : m_type;
    }

    db::ColumnType m_type;
    bool m_storageChosen = true;  // numerics choose at their first value
    quint32 m_size = 0;
    PodArray<quint64> m_nullBits;
    ColumnCells m_cells;
};

}  // namespace grid
