#pragma once
// The ways a ColumnData stores its cells, one type each, held in a std::variant: every type answers
// the same operations (append, read, compare, store, copy a cell into another column stored alike),
// and says once how its own cells behave. The
// null bits, the count of rows and the changes from one storage to another stay with ColumnData.
// The operations are defined in column_data.cpp, where the column's visits inline them.
#include "platform/db/db_types.h"
#include "platform/grid/int_array.h"
#include "platform/grid/pod_array.h"
#include "platform/grid/text_arena.h"

#include <QByteArray>
#include <QVariant>
#include <string>
#include <string_view>
#include <variant>

namespace db {
class Cursor;
}

namespace grid {

// How a cell fared with a storage: stored; refused (another storage must take it); the arena was
// full (nothing more fits the column); or, for a numeric typed in with other decimals, to be kept
// as the text it was typed as.
enum class Fit : quint8 { Stored, Refused, Full, AsText };

// The cursor's current value of one column, read once for whichever storage takes it.
struct CursorCell {
    const db::Cursor& cursor;
    int column;
    db::ColumnType kind;  // what the database gave
    std::string_view text;  // its text, empty for integers and reals
    quint32 rows;  // the column's rows so far
};

// A value given to setValue, with its text trimmed (typed text) read once.
struct GivenValue {
    const QVariant& value;
    bool isText;
    const QByteArray& utf8;  // trimmed, only when isText
    std::string_view trimmed;
};

// Integers and booleans (0 and 1), 32 bits while they fit.
struct IntCells {
    IntArray ints;

    void appendNull() { ints.push_back(0); }
    Fit append(const CursorCell& cell, db::ColumnType type);
    Fit set(quint32 row, const GivenValue& given, db::ColumnType type);
    bool copy(quint32 from, IntCells& into, quint32 row) const
    {
        into.ints.set(row, ints[from]);
        return true;
    }
    QVariant value(quint32 row, db::ColumnType type) const;
    void appendUtf8(quint32 row, db::ColumnType type, std::string& out) const;
    int compare(quint32 a, quint32 b, db::ColumnType type) const;
    bool sameForm(const IntCells&) const { return true; }
    bool same(quint32 row, const IntCells& other, quint32 otherRow) const { return ints[row] == other.ints[otherRow]; }
    IntCells emptyLike() const { return {}; }
    qint64 memoryBytes() const { return ints.memoryBytes(); }
    void shrinkToFit() { ints.shrinkToFit(); }
};

// Reals as doubles; also numerics the database itself holds as binary numbers (SQLite does).
struct RealCells {
    PodArray<double> reals;

    void appendNull() { reals.push_back(0); }
    Fit append(const CursorCell& cell, db::ColumnType type);
    Fit set(quint32 row, const GivenValue& given, db::ColumnType type);
    bool copy(quint32 from, RealCells& into, quint32 row) const
    {
        into.reals[row] = reals[from];
        return true;
    }
    QVariant value(quint32 row, db::ColumnType) const { return reals[row]; }
    void appendUtf8(quint32 row, db::ColumnType type, std::string& out) const;
    int compare(quint32 a, quint32 b, db::ColumnType type) const;
    bool sameForm(const RealCells&) const { return true; }
    // Bit for bit: 0.0 and -0.0 are different values to keep, and a NaN is the same NaN.
    bool same(quint32 row, const RealCells& other, quint32 otherRow) const;
    RealCells emptyLike() const { return {}; }
    qint64 memoryBytes() const { return qint64(reals.capacity() * sizeof(double)); }
    void shrinkToFit() { shrinkSlack(reals); }
};

// Dates as 32-bit day numbers.
struct DayCells {
    PodArray<qint32> days;

    void appendNull() { days.push_back(0); }
    Fit append(const CursorCell& cell, db::ColumnType type);
    Fit set(quint32 row, const GivenValue& given, db::ColumnType type);
    bool copy(quint32 from, DayCells& into, quint32 row) const
    {
        into.days[row] = days[from];
        return true;
    }
    QVariant value(quint32 row, db::ColumnType type) const;
    void appendUtf8(quint32 row, db::ColumnType type, std::string& out) const;
    int compare(quint32 a, quint32 b, db::ColumnType type) const;
    bool sameForm(const DayCells&) const { return true; }
    bool same(quint32 row, const DayCells& other, quint32 otherRow) const { return days[row] == other.days[otherRow]; }
    DayCells emptyLike() const { return {}; }
    qint64 memoryBytes() const { return qint64(days.capacity() * sizeof(qint32)); }
    void shrinkToFit() { shrinkSlack(days); }
};

// Numerics as scaled integers: the digits, with scale of them after the point, while every value
// has the first one's number of decimals and gives back its exact text.
struct ScaledCells {
    IntArray digits;
    quint8 scale = 0;

    void appendNull() { digits.push_back(0); }
    Fit append(const CursorCell& cell, db::ColumnType type);
    Fit set(quint32 row, const GivenValue& given, db::ColumnType type);
    bool copy(quint32 from, ScaledCells& into, quint32 row) const
    {
        into.digits.set(row, digits[from]);
        return true;
    }
    QVariant value(quint32 row, db::ColumnType type) const;
    void appendUtf8(quint32 row, db::ColumnType type, std::string& out) const;
    int compare(quint32 a, quint32 b, db::ColumnType type) const;
    bool sameForm(const ScaledCells& other) const { return scale == other.scale; }
    bool same(quint32 row, const ScaledCells& other, quint32 otherRow) const
    {
        return digits[row] == other.digits[otherRow];
    }
    ScaledCells emptyLike() const { return { {}, scale }; }
    qint64 memoryBytes() const { return digits.memoryBytes(); }
    void shrinkToFit() { digits.shrinkToFit(); }
};

// Texts, date-times (the database's text), blobs (their bytes), numerics whose form does not fit
// ScaledCells, and any column of mixed cells: each cell an address and a length in a text arena,
// and with mixed cells a kind per cell.
struct TextCells {
    TextArena arena;
    PodArray<quint32> offsets;  // arena addresses
    PodArray<quint32> lengths;
    PodArray<quint8> kinds;  // per-cell type, only when perCellKinds
    db::ColumnType columnType = db::ColumnType::Text;  // every cell's, without a kind per cell
    bool perCellKinds = false;

    std::string_view bytes(quint32 row) const { return arena.view(offsets[row], lengths[row]); }
    db::ColumnType kindOf(quint32 row) const { return perCellKinds ? db::ColumnType(kinds[row]) : columnType; }
    // From now on a kind per cell, the rows so far of the column's own.
    void keepKindsPerCell(quint32 rows);
    // Appends bytes (false when the arena is full); a cursor's text of a blob becomes its bytes.
    bool appendBytes(std::string_view bytes, db::ColumnType kind);
    bool appendCursorText(std::string_view text, db::ColumnType kind, db::ColumnType type);
    // Stores bytes for a row; false when the arena is full. The old bytes stay in the arena.
    bool store(quint32 row, std::string_view bytes, db::ColumnType kind);

    void appendNull();
    Fit append(const CursorCell& cell, db::ColumnType type);
    Fit set(quint32 row, const GivenValue& given, db::ColumnType type);
    bool copy(quint32 from, TextCells& into, quint32 row) const { return into.store(row, bytes(from), kindOf(from)); }
    QVariant value(quint32 row, db::ColumnType type) const;
    void appendUtf8(quint32 row, db::ColumnType type, std::string& out) const;
    int compare(quint32 a, quint32 b, db::ColumnType type) const;
    bool sameForm(const TextCells&) const { return true; }
    // Bytes only bytes: texts of other kinds are the same when their bytes are.
    bool same(quint32 row, const TextCells& other, quint32 otherRow) const;
    TextCells emptyLike() const
    {
        TextCells none;
        none.columnType = columnType;
        none.perCellKinds = perCellKinds;
        return none;
    }
    qint64 memoryBytes() const;
    void shrinkToFit();
};

using ColumnCells = std::variant<IntCells, RealCells, DayCells, ScaledCells, TextCells>;

}  // namespace grid
