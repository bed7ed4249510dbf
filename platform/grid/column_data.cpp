/*
 * Holds one grid column in a compact storage that gives its values back, and changes the storage
 * when a value arrives that does not fit. Appending offers a cell to the current cells; a refusal
 * makes moveToText() turn what is stored so far into text, and the cell is appended there.
 * Numerics wait for their first value before a storage is chosen. Values to be tested, or set from
 * a cursor, are first tried on a one-cell column of the same storage. The null bits, m_size and
 * the cells' arrays must grow together, one place per row, NULL rows included.
 */
#include "platform/grid/column_data.h"

#include "platform/db/batch_row.h"
#include "platform/db/cursor.h"
#include "platform/db/value_text.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace grid {

using db::ColumnType;
namespace vt = db::valuetext;

namespace {

ColumnType kindOfVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ColumnType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnType::Real;
    case QMetaType::Bool:
        return ColumnType::Boolean;
    case QMetaType::QDate:
        return ColumnType::Date;
    case QMetaType::QDateTime:
        return ColumnType::DateTime;
    case QMetaType::QByteArray:
        return ColumnType::Blob;
    default:
        return ColumnType::Text;
    }
}

// The ISO parser is given a T between date and time: in "2024-03-05 10:20:30" the blank at index
// 10 is replaced. Text of ten characters that fails as a date-time is tried as a date and taken as
// the start of that day. What cannot be read comes back invalid, and the caller falls back to the
// text.
QDateTime parseDateTime(const QString& text)
{
    QString t = text.trimmed();
    if (t.size() > 10 && t[10] == u' ')
        t[10] = u'T';
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid() && t.size() == 10)
        dt = QDate::fromString(t, Qt::ISODate).startOfDay();
    return dt;
}

QString dateTimeText(const QDateTime& dt) { return dt.toString(dt.time().msec() ? Qt::ISODateWithMs : Qt::ISODate); }

template <typename T> int order(T x, T y) { return x < y ? -1 : (y < x ? 1 : 0); }

Fit storedIf(bool ok) { return ok ? Fit::Stored : Fit::Refused; }

// A Numeric column starts as text cells too, where its leading NULLs wait until
// chooseNumericStorage() sees a value. An Any column has a kind per cell from the start.
ColumnCells cellsFor(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Boolean:
        return IntCells {};
    case ColumnType::Real:
        return RealCells {};
    case ColumnType::Date:
        return DayCells {};
    default: {
        TextCells text;
        text.columnType = type;
        text.perCellKinds = type == ColumnType::Any;
        return text;
    }
    }
}

}  // namespace

// Integers and booleans.

Fit IntCells::append(const CursorCell& cell, ColumnType type)
{
    // A boolean column takes integers, nonzero as 1, or a text parseBool() reads. An integer
    // column refuses a real even when it is whole, so that the real keeps its own kind once the
    // column has moved to text.
    qint64 v = 0;
    bool b = false;
    bool stored = false;
    if (type == ColumnType::Boolean && cell.kind == ColumnType::Integer)
        stored = true, v = cell.cursor.intValue(cell.column) != 0;
    else if (type == ColumnType::Boolean && vt::parseBool(cell.text, b))
        stored = true, v = b;
    else if (type == ColumnType::Integer && cell.kind == ColumnType::Integer)
        stored = true, v = cell.cursor.intValue(cell.column);
    else if (type == ColumnType::Integer && cell.kind != ColumnType::Real)
        stored = vt::parseInt(cell.text, v);
    if (stored)
        ints.push_back(v);
    return storedIf(stored);
}

Fit IntCells::set(quint32 row, const GivenValue& given, ColumnType type)
{
    const QVariant& v = given.value;
    qint64 n = 0;
    bool ok = false;
    if (type == ColumnType::Boolean) {
        bool b = false;
        ok = given.isText ? vt::parseBool(given.trimmed, b) : (b = v.toBool(), v.canConvert<bool>());
        n = b;
    } else if (given.isText) {
        ok = vt::parseInt(given.trimmed, n);
    } else if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // A double is taken when nothing is lost by cutting it: 3.0 gives 3 and equals it, 3.5
        // gives 3 and is refused.
        ok = d == double(qint64(d));
        n = qint64(d);
    } else {
        n = v.toLongLong(&ok);
    }
    if (ok)
        ints.set(row, n);
    return storedIf(ok);
}

QVariant IntCells::value(quint32 row, ColumnType type) const
{
    return type == ColumnType::Boolean ? QVariant(ints[row] != 0) : QVariant(ints[row]);
}

void IntCells::appendUtf8(quint32 row, ColumnType type, std::string& out) const
{
    if (type == ColumnType::Boolean)
        out += ints[row] ? 't' : 'f';
    else
        vt::appendInt(ints[row], out);
}

int IntCells::compare(quint32 a, quint32 b, ColumnType) const { return order(ints[a], ints[b]); }

// Reals.

Fit RealCells::append(const CursorCell& cell, ColumnType type)
{
    // A numeric given as text is refused unless the column is Real, since a double need not give
    // back its exact digits. An integer is taken when exactDouble() agrees; otherwise the column
    // moves to text and the integer is kept in digits.
    double v = 0;
    bool stored = false;
    if (cell.kind == ColumnType::Real)
        stored = true, v = cell.cursor.realValue(cell.column);
    else if (cell.kind == ColumnType::Integer)
        stored = vt::exactDouble(cell.cursor.intValue(cell.column), v);
    else if (type == ColumnType::Real)
        stored = vt::parseReal(cell.text, v);
    if (stored)
        reals.push_back(v);
    return storedIf(stored);
}

Fit RealCells::set(quint32 row, const GivenValue& given, ColumnType)
{
    double d = 0;
    bool ok = false;
    ok = given.isText ? vt::parseReal(given.trimmed, d) : (d = given.value.toDouble(&ok), ok);
    if (ok)
        reals[row] = d;
    return storedIf(ok);
}

void RealCells::appendUtf8(quint32 row, ColumnType, std::string& out) const { vt::appendReal(reals[row], out); }

int RealCells::compare(quint32 a, quint32 b, ColumnType) const { return order(reals[a], reals[b]); }

bool RealCells::same(quint32 row, const RealCells& other, quint32 otherRow) const
{
    return std::memcmp(&reals[row], &other.reals[otherRow], sizeof(double)) == 0;
}

// Dates.

Fit DayCells::append(const CursorCell& cell, ColumnType)
{
    qint32 day = 0;
    const bool stored = vt::parseDate(cell.text, day);
    if (stored)
        days.push_back(day);
    return storedIf(stored);
}

Fit DayCells::set(quint32 row, const GivenValue& given, ColumnType)
{
    const QVariant& v = given.value;
    qint32 day = 0;
    bool ok = false;
    if (given.isText)
        ok = vt::parseDate(given.trimmed, day);
    else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        ok = v.toDate().isValid(), day = qint32(v.toDate().toJulianDay());
    if (ok)
        days[row] = day;
    return storedIf(ok);
}

QVariant DayCells::value(quint32 row, ColumnType) const { return QDate::fromJulianDay(days[row]); }

void DayCells::appendUtf8(quint32 row, ColumnType, std::string& out) const { vt::appendDate(days[row], out); }

int DayCells::compare(quint32 a, quint32 b, ColumnType) const { return order(days[a], days[b]); }

// Numerics as scaled integers.

Fit ScaledCells::append(const CursorCell& cell, ColumnType)
{
    // A cell must match the column's one scale: at scale 2, 12.50 is kept as 1250, while 12.5 has
    // scale 1 and is refused, though equal, because it would be given back as 12.50.
    int cellScale = 0;
    qint64 v = 0;
    const bool stored
        = cell.kind == ColumnType::Numeric && vt::parseScaled(cell.text, cellScale, v) && cellScale == scale;
    if (stored)
        digits.push_back(v);
    return storedIf(stored);
}

Fit ScaledCells::set(quint32 row, const GivenValue& given, ColumnType)
{
    const QByteArray n = given.isText ? given.utf8 : given.value.toString().toUtf8();
    // Text that is no number is refused outright, while a number of another scale is answered with
    // AsText, on which setValue() moves the column to text.
    if (!vt::isNumeric(vt::view(n)))
        return Fit::Refused;
    int typedScale = 0;
    qint64 v = 0;
    if (vt::parseScaled(vt::view(n), typedScale, v) && typedScale == scale) {
        digits.set(row, v);
        return Fit::Stored;
    }
    // Kept as typed, as a numeric column in the arena keeps it.
    return Fit::AsText;
}

QVariant ScaledCells::value(quint32 row, ColumnType type) const
{
    std::string out;
    appendUtf8(row, type, out);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

void ScaledCells::appendUtf8(quint32 row, ColumnType, std::string& out) const
{
    vt::appendScaled(digits[row], scale, out);
}

int ScaledCells::compare(quint32 a, quint32 b, ColumnType) const { return order(digits[a], digits[b]); }

// Texts, date-times, blobs, numerics in any form, mixed cells.

void TextCells::keepKindsPerCell(quint32 rows)
{
    // The earlier rows get the column's own kind, NULL rows too, so that kinds has a place for
    // each of them before the next cell is added.
    kinds.reserve(rows + 1);
    for (quint32 row = 0; row < rows; ++row)
        kinds.push_back(quint8(columnType));
    perCellKinds = true;
}

// The arena is asked first: when it is full, or the length does not fit 32 bits, no array has
// grown and the arrays stay in step. Any says nothing about a single cell, so it is kept as Text.
bool TextCells::appendBytes(std::string_view bytes, ColumnType kind)
{
    quint32 address = 0;
    if (bytes.size() > std::numeric_limits<quint32>::max() || !arena.append(bytes, address))
        return false;
    offsets.push_back(address);
    lengths.push_back(quint32(bytes.size()));
    if (perCellKinds)
        kinds.push_back(quint8(kind == ColumnType::Any ? ColumnType::Text : kind));
    return true;
}

bool TextCells::appendCursorText(std::string_view text, ColumnType kind, ColumnType type)
{
    // A blob that arrives in its text form is decoded, so that its own bytes are held. If decoding
    // fails, the text is kept as it came, under the kind Blob where kinds are kept per cell.
    if (kind == ColumnType::Blob && (type == ColumnType::Blob || perCellKinds)) {
        std::string raw;
        if (vt::decodeBytea(text, raw))
            return appendBytes(raw, kind);
    }
    return appendBytes(text, kind);
}

bool TextCells::store(quint32 row, std::string_view bytes, ColumnType kind)
{
    // The old bytes stay in the arena: edits are few, and rewriting the arena would cost a copy.
    quint32 address = 0;
    if (bytes.size() > std::numeric_limits<quint32>::max() || !arena.append(bytes, address))
        return false;
    offsets[row] = address;
    lengths[row] = quint32(bytes.size());
    if (perCellKinds)
        kinds[row] = quint8(kind == ColumnType::Any ? ColumnType::Text : kind);
    return true;
}

// A NULL takes an empty place in the arrays in use, since the row number is the index into them.
void TextCells::appendNull()
{
    offsets.push_back(0);
    lengths.push_back(0);
    if (perCellKinds)
        kinds.push_back(quint8(ColumnType::Text));
}

Fit TextCells::append(const CursorCell& cell, ColumnType type)
{
    // SQLite keeps any value in any column: a blob among texts, or a text among blobs, is told
    // apart per cell, so neither turns into the other.
    if (!perCellKinds && (type == ColumnType::Blob) != (cell.kind == ColumnType::Blob))
        keepKindsPerCell(cell.rows);
    // cell.text is empty for numbers, so storing it here would lose the value; the refusal lets
    // appendFromCursor() write the digits itself. In a blob column the kinds per cell were
    // switched on just above, so the number keeps its kind.
    if (cell.kind == ColumnType::Integer || cell.kind == ColumnType::Real)
        return Fit::Refused;
    return appendCursorText(cell.text, cell.kind, type) ? Fit::Stored : Fit::Full;
}

Fit TextCells::set(quint32 row, const GivenValue& given, ColumnType type)
{
    const QVariant& v = given.value;
    // In a mixed column the new value brings its own kind, whatever the cell held before: an int
    // set over a blob is stored as digits with the kind Integer.
    if (perCellKinds) {
        const QByteArray raw = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        return storedIf(store(row, vt::view(raw), kindOfVariant(v)));
    }
    switch (type) {
    case ColumnType::Numeric: {
        const QByteArray n = given.isText ? given.utf8 : v.toString().toUtf8();
        return storedIf(vt::isNumeric(vt::view(n)) && store(row, vt::view(n), type));
    }
    case ColumnType::DateTime: {
        if (!given.isText) {
            const QDateTime dt = v.toDateTime();
            return storedIf(dt.isValid() && store(row, vt::view(dateTimeText(dt).toUtf8()), type));
        }
        // Typed text is kept as typed, in the form the cursors give ('T' between date and time):
        // the database reads microseconds and zones that QDateTime would drop.
        size_t separator = 0;
        if (!vt::isDateTimeText(given.trimmed, &separator))
            return Fit::Refused;
        // The separator is the place between date and time; at npos there is none, and the text is
        // stored unaltered.
        QByteArray typed = given.utf8;
        if (separator != std::string_view::npos)
            typed[qsizetype(separator)] = 'T';
        return storedIf(store(row, vt::view(typed), type));
    }
    case ColumnType::Blob: {
        if (v.typeId() == QMetaType::QByteArray)
            return storedIf(store(row, vt::view(v.toByteArray()), type));
        // A blob's text form ("\x" and hex digits) stands for its bytes; other text for its own.
        const QByteArray typed = v.toString().toUtf8();
        std::string raw;
        if (typed.startsWith("\\x") && vt::decodeBytea(vt::view(typed), raw))
            return storedIf(store(row, raw, type));
        return storedIf(store(row, vt::view(typed), type));
    }
    default: {
        // Text keeps its blanks: only values read as other types are trimmed.
        const QByteArray raw = v.toString().toUtf8();
        return storedIf(store(row, vt::view(raw), type));
    }
    }
}

// Stored text is read back by its cell's kind; when it does not parse, the break leads to the
// plain text, so an odd value can still be shown. A numeric is given as text, since a double could
// change its digits.
QVariant TextCells::value(quint32 row, ColumnType) const
{
    const std::string_view b = bytes(row);
    switch (kindOf(row)) {
    case ColumnType::Integer: {
        qint64 v = 0;
        if (vt::parseInt(b, v))
            return v;
        break;
    }
    case ColumnType::Real: {
        double v = 0;
        if (vt::parseReal(b, v))
            return v;
        break;
    }
    case ColumnType::Boolean: {
        bool v = false;
        if (vt::parseBool(b, v))
            return v;
        break;
    }
    case ColumnType::Date: {
        qint32 day = 0;
        if (vt::parseDate(b, day))
            return QDate::fromJulianDay(day);
        break;
    }
    case ColumnType::DateTime: {
        const QDateTime dt = parseDateTime(QString::fromUtf8(b.data(), qsizetype(b.size())));
        if (dt.isValid())
            return dt;
        break;
    }
    case ColumnType::Blob:
        return QByteArray(b.data(), qsizetype(b.size()));
    default:
        break;
    }
    return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

void TextCells::appendUtf8(quint32 row, ColumnType, std::string& out) const
{
    if (kindOf(row) == ColumnType::Blob)
        vt::appendByteaText(bytes(row), out);
    else
        out.append(bytes(row));
}

int TextCells::compare(quint32 a, quint32 b, ColumnType) const
{
    auto numeric
        = [](ColumnType k) { return k == ColumnType::Integer || k == ColumnType::Real || k == ColumnType::Numeric; };
    const std::string_view x = bytes(a), y = bytes(b);
    double dx = 0, dy = 0;
    // Numbers among text cells are ordered by value, 9 before 10, where byte order would put "10"
    // first. If either cell is no number, the bytes decide.
    if (numeric(kindOf(a)) && numeric(kindOf(b)) && vt::parseReal(x, dx) && vt::parseReal(y, dy))
        return order(dx, dy);
    return order(x, y);
}

bool TextCells::same(quint32 row, const TextCells& other, quint32 otherRow) const
{
    return (kindOf(row) == ColumnType::Blob) == (other.kindOf(otherRow) == ColumnType::Blob)
        && bytes(row) == other.bytes(otherRow);
}

qint64 TextCells::memoryBytes() const
{
    return arena.memoryBytes() + qint64(offsets.capacity() * sizeof(quint32))
        + qint64(lengths.capacity() * sizeof(quint32)) + qint64(kinds.capacity());
}

void TextCells::shrinkToFit()
{
    shrinkSlack(offsets);
    shrinkSlack(lengths);
    shrinkSlack(kinds);
}

// The column.

ColumnData::ColumnData(ColumnType type)
    : m_type(type)
    , m_storageChosen(type != ColumnType::Numeric)
    , m_cells(cellsFor(type))
{
}

void ColumnData::chooseNumericStorage(ColumnType firstValue, std::string_view firstText)
{
    // Numerics keep the exact text the database gives, as a scaled integer while that gives the
    // text back, unless the database itself holds them as binary numbers (SQLite does): a double
    // then holds the same value in less room, and needs no formatting during the fetch. The rows so
    // far are all NULL.
    m_storageChosen = true;
    // A first text of 12.50 gives scale 2 and scaled cells for the column. A value that fits
    // neither branch leaves the text cells in place, and since the choice is made once, the column
    // stays with them.
    int scale = 0;
    qint64 digits = 0;
    if (firstValue == ColumnType::Numeric && vt::parseScaled(firstText, scale, digits))
        useNumericStorage(ScaledCells { {}, quint8(scale) });
    else if (firstValue == ColumnType::Real || firstValue == ColumnType::Integer)
        useNumericStorage(RealCells {});
}

// The new cells come in empty and get a filler for each row so far. No value is carried over, so
// it may be called just while those rows are NULL.
template <typename Cells> void ColumnData::useNumericStorage(Cells cells)
{
    m_storageChosen = true;
    for (quint32 row = 0; row < m_size; ++row)
        cells.appendNull();
    m_cells = std::move(cells);
}

// Takes over the form another column chose for its first value, but none of its cells. If that one
// stayed with text, so does this column, and the choice counts as made.
void ColumnData::useNumericStorageOf(const ColumnData& one)
{
    m_storageChosen = true;
    if (const auto* scaled = std::get_if<ScaledCells>(&one.m_cells))
        useNumericStorage(scaled->emptyLike());
    else if (std::holds_alternative<RealCells>(one.m_cells))
        useNumericStorage(RealCells {});
}

void ColumnData::pushNullBit(bool null)
{
    // Appending writes each bit once, into a word that starts at zero.
    if ((m_size & 63) == 0)
        m_nullBits.push_back(0);
    // Row 70 is bit 6 of word 1. m_size serves as the new row's number, so it must be raised after
    // this call.
    if (null)
        m_nullBits[m_size >> 6] |= quint64(1) << (m_size & 63);
}

void ColumnData::setNullBit(quint32 row, bool null)
{
    const quint64 mask = quint64(1) << (row & 63);
    if (null)
        m_nullBits[row >> 6] |= mask;
    else
        m_nullBits[row >> 6] &= ~mask;
}

void ColumnData::appendNull()
{
    std::visit([](auto& cells) { cells.appendNull(); }, m_cells);
    pushNullBit(true);
    ++m_size;
}

// Must be called with text cells in place, or std::get throws. The null bit and the count follow
// once the bytes are in, so a full arena leaves the row count right.
bool ColumnData::appendText(std::string_view bytes, ColumnType kind)
{
    if (!std::get<TextCells>(m_cells).appendCursorText(bytes, kind, m_type))
        return false;
    pushNullBit(false);
    ++m_size;
    return true;
}

// Adds one row, or answers false with the row count unchanged when the arena is full. The cell is
// tried in the present storage; after a refusal the value is written as text, in a column moved to
// text if it was not so already.
bool ColumnData::appendFromCursor(const db::Cursor& cursor, int column)
{
    if (cursor.isNull(column)) {
        appendNull();
        return true;
    }
    const ColumnType kind = cursor.valueType(column);
    const bool number = kind == ColumnType::Integer || kind == ColumnType::Real;
    const std::string_view text = number ? std::string_view() : cursor.textValue(column);
    if (!m_storageChosen)
        chooseNumericStorage(kind, text);
    const CursorCell cell { cursor, column, kind, text, m_size };
    const Fit fit = std::visit([&](auto& cells) { return cells.append(cell, m_type); }, m_cells);
    if (fit == Fit::Stored) {
        pushNullBit(false);
        ++m_size;
        return true;
    }
    if (fit == Fit::Full)
        return false;
    // Numbers are written here rather than read as the database's text, which can cost a formatting
    // call per cell (SQLite formats reals with its own printf).
    if (std::holds_alternative<ScaledCells>(m_cells))
        moveToText(kind != ColumnType::Numeric);
    // Reached with integer, real and date columns. They get kinds per cell, so that the old cells
    // are still read as numbers or dates beside the newcomer. Scaled cells need that just for a
    // newcomer that is not Numeric.
    if (!std::holds_alternative<TextCells>(m_cells))
        moveToText(true);
    std::string canonical;
    if (kind == ColumnType::Integer)
        vt::appendInt(cursor.intValue(column), canonical);
    else if (kind == ColumnType::Real)
        vt::appendReal(cursor.realValue(column), canonical);
    else
        canonical.assign(cursor.textValue(column));
    return appendText(canonical, kind);
}

// Appends cells while the storage takes them as they are, and returns the first row it did not
// take, or end. Null bits and m_size are kept up inside the loop, so the column is complete at
// whichever row it stops, and the caller can go on from there.
template <typename Cells>
size_t ColumnData::appendRun(Cells& cells, const db::RowBatch& batch, int column, size_t first, size_t end)
{
    using Form = db::RowBatch::Form;
    size_t row = first;
    for (; row < end; ++row) {
        // NULLs come before the question of storage: they fit each of the storages and say nothing
        // about which to choose.
        if (batch.isNull(row, column)) {
            cells.appendNull();
            pushNullBit(true);
            ++m_size;
            continue;
        }
        if (!m_storageChosen)
            return row;
        const ColumnType kind = batch.valueType(row, column);
        const Form form = batch.form(row, column);
        if constexpr (std::is_same_v<Cells, IntCells>) {
            if (m_type == ColumnType::Integer && kind == ColumnType::Integer)
                cells.ints.push_back(batch.intValue(row, column));
            else if (m_type == ColumnType::Boolean && (kind == ColumnType::Integer || form == Form::Bool))
                cells.ints.push_back(
                    kind == ColumnType::Integer ? batch.intValue(row, column) != 0 : batch.decodedValue(row, column));
            else
                return row;
        } else if constexpr (std::is_same_v<Cells, RealCells>) {
            double v = 0;
            if (kind == ColumnType::Real)
                cells.reals.push_back(batch.realValue(row, column));
            else if (kind == ColumnType::Integer && vt::exactDouble(batch.intValue(row, column), v))
                cells.reals.push_back(v);
            else
                return row;
        } else if constexpr (std::is_same_v<Cells, DayCells>) {
            if (form != Form::Day)
                return row;
            cells.days.push_back(qint32(batch.decodedValue(row, column)));
        } else if constexpr (std::is_same_v<Cells, ScaledCells>) {
            // The batch has already parsed the number, so comparing scales is enough; a cell of
            // another scale goes to appendFromCursor(), which moves the column to text.
            if (form != Form::Scaled || batch.decodedScale(row, column) != cells.scale)
                return row;
            cells.digits.push_back(batch.decodedValue(row, column));
        } else {
            if (kind == ColumnType::Integer || kind == ColumnType::Real)
                return row;
            // As TextCells::append takes the cursor's text; a blob's bytes need no text form.
            if (kind == ColumnType::Integer || kind == ColumnType::Real)
                return row;
            if (!cells.perCellKinds && (m_type == ColumnType::Blob) != (kind == ColumnType::Blob))
                cells.keepKindsPerCell(m_size);
            const bool stored = form == Form::Bytes
                ? cells.appendBytes(batch.storedBytes(row, column), kind)
                : cells.appendCursorText(batch.textValue(row, column), kind, m_type);
            if (!stored)
                return row;
        }
        pushNullBit(false);
        ++m_size;
    }
    return row;
}

bool ColumnData::appendFromBatch(const db::RowBatch& batch, int column, size_t first, size_t end)
{
    size_t row = first;
    while (row < end) {
        // One visit per run of cells the storage takes as they are; a cell it does not (the first
        // value of a numeric, one that changes the storage) goes the way of a cursor's cell.
        row = std::visit([&](auto& cells) { return appendRun(cells, batch, column, row, end); }, m_cells);
        if (row == end)
            break;
        // This may swap the storage, which is why the next round visits m_cells anew. On false,
        // the rows before this one are already in the column.
        if (!appendFromCursor(db::BatchRow(batch, row), column))
            return false;
        ++row;
    }
    return true;
}

bool ColumnData::hasRoomFor(size_t bytes, size_t rows) const
{
    // Numbers and dates written out as text are short; a blob's text form is twice its bytes.
    const TextCells* text = std::get_if<TextCells>(&m_cells);
    // A batch of 1000 bytes in 10 rows asks for room for 2480. Storages without an arena answer
    // true.
    return !text || text->arena.hasRoomFor(2 * bytes + 48 * rows);
}

// The new cells are filled completely before they replace m_cells, because appendUtf8() reads the
// old storage through it in the loop. Whether kinds are kept per cell is the caller's choice: they
// are needed when a cell of another type is to follow.
void ColumnData::moveToText(bool kindsPerCell)
{
    TextCells text;
    text.columnType = m_type;
    text.offsets.reserve(m_size + 1);
    text.lengths.reserve(m_size + 1);
    if (kindsPerCell)
        text.kinds.reserve(m_size + 1);
    std::string cell;
    for (quint32 row = 0; row < m_size; ++row) {
        cell.clear();
        if (!isNull(row))
            appendUtf8(row, cell);
        quint32 address = 0;
        // Canonical texts of numbers and dates are short: the arena cannot fill up here.
        text.arena.append(cell, address);
        text.offsets.push_back(address);
        text.lengths.push_back(quint32(cell.size()));
        if (kindsPerCell)
            text.kinds.push_back(quint8(m_type));
    }
    text.perCellKinds = kindsPerCell;
    m_cells = std::move(text);
}

QVariant ColumnData::value(quint32 row) const
{
    if (isNull(row))
        return {};
    return std::visit([&](const auto& cells) { return cells.value(row, m_type); }, m_cells);
}

// value() would turn the text into a QDateTime, which holds milliseconds: a stored .123456 would
// be bound as .123 and no longer equal what the database has. The text keeps its digits.
QVariant ColumnData::bindValue(quint32 row) const
{
    if (std::holds_alternative<TextCells>(m_cells) && !isNull(row) && kindOf(row) == ColumnType::DateTime)
        return text(row);
    return value(row);
}

void ColumnData::appendUtf8(quint32 row, std::string& out) const
{
    if (isNull(row))
        return;
    std::visit([&](const auto& cells) { cells.appendUtf8(row, m_type, out); }, m_cells);
}

QString ColumnData::text(quint32 row) const
{
    if (isNull(row))
        return {};
    const TextCells* cells = std::get_if<TextCells>(&m_cells);
    if (cells && cells->kindOf(row) != ColumnType::Blob) {
        const std::string_view b = cells->bytes(row);
        return QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
    std::string out;
    appendUtf8(row, out);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString ColumnData::displayText(quint32 row, qsizetype maxChars) const
{
    if (isNull(row))
        return {};
    const TextCells* cells = std::get_if<TextCells>(&m_cells);
    const std::string_view b = cells ? cells->bytes(row) : std::string_view();
    // UTF-8 has at least as many bytes as a QString has units, so a text of at most maxChars bytes
    // needs no cut and is returned whole. Numbers and blobs are written out in full first, then
    // cut.
    if (!cells || cells->kindOf(row) == ColumnType::Blob || b.size() <= size_t(maxChars)) {
        QString whole = text(row);
        if (whole.size() <= maxChars)
            return whole;
        whole.truncate(maxChars);
        return whole + QChar(0x2026);
    }
    // A character takes at most four bytes: this many hold more than maxChars of them.
    size_t take = std::min(b.size(), size_t(maxChars) * 4 + 4);
    while (take < b.size() && take > 0 && (static_cast<unsigned char>(b[take]) & 0xc0) == 0x80)
        --take;
    QString shown = QString::fromUtf8(b.data(), qsizetype(take));
    // More bytes than maxChars need not be more characters: with maxChars 10, four characters of
    // three bytes each are 12 bytes but 4 units, and no ellipsis is added.
    if (take == b.size() && shown.size() <= maxChars)
        return shown;
    qsizetype cut = std::min(maxChars, shown.size());
    // A character beyond the 16-bit range takes two units; cutting between them would leave half
    // of one at the end.
    if (cut > 0 && shown.at(cut - 1).isHighSurrogate())
        --cut;
    shown.truncate(cut);
    return shown + QChar(0x2026);
}

bool ColumnData::storeText(quint32 row, std::string_view bytes, ColumnType kind)
{
    if (!std::get<TextCells>(m_cells).store(row, bytes, kind))
        return false;
    setNullBit(row, false);
    return true;
}

ColumnData ColumnData::emptyLike() const
{
    ColumnData none(m_type);
    none.m_storageChosen = m_storageChosen;
    none.m_cells = std::visit([](const auto& cells) -> ColumnCells { return cells.emptyLike(); }, m_cells);
    return none;
}

ColumnData ColumnData::probe() const
{
    // A one-cell column stored the same way answers exactly as this one would.
    ColumnData one = emptyLike();
    one.appendNull();
    return one;
}

bool ColumnData::setFromCursor(quint32 row, const db::Cursor& cursor, int column)
{
    // The cell as a retrieval appending it here would store it, and the storage that leaves.
    ColumnData one = emptyLike();
    if (!one.appendFromCursor(cursor, column))
        return false;
    if (one.isNull(0)) {
        setNullBit(row, true);
        return true;
    }
    // The one-cell column chose its storage from this very value; taking the same one lets the
    // cell be copied below. The rows here are still NULL, so there is nothing to convert.
    if (!m_storageChosen)
        useNumericStorageOf(one);
    const TextCells* oneText = std::get_if<TextCells>(&one.m_cells);
    // Different storages mean that the value did not fit and the one-cell column went over to
    // text, so this column goes the same way. At scale 2, a value of 1.5 does that.
    if (one.m_cells.index() != m_cells.index())
        moveToText(oneText && oneText->perCellKinds);
    // A blob among texts switched on the kinds in the one-cell column alone; without them here,
    // the copied cell would lose its kind.
    if (auto* text = std::get_if<TextCells>(&m_cells); text && oneText && oneText->perCellKinds && !text->perCellKinds)
        text->keepKindsPerCell(m_size);
    const bool set = std::visit(
        [&](auto& cells) {
            using Cells = std::decay_t<decltype(cells)>;
            // std::get finds its type here, as both columns hold the same storage by now.
            return std::get<Cells>(one.m_cells).copy(0, cells, row);
        },
        m_cells);
    if (set)
        setNullBit(row, false);
    return set;
}

bool ColumnData::accepts(const QVariant& value) const { return probe().setValue(0, value); }

// Tells whether setting the value would leave the cell with what it has, by comparing stored
// forms: at scale 2, the text "1.50" becomes 150 and matches a cell of 150, while "1.5" does not
// match.
bool ColumnData::holds(quint32 row, const QVariant& value) const
{
    ColumnData one = probe();
    if (!one.setValue(0, value))
        return false;
    if (one.isNull(0) || isNull(row))
        return one.isNull(0) == isNull(row);
    // A value of another number of decimals turned the probe into text: not the same text.
    if (one.m_cells.index() != m_cells.index())
        return false;
    return std::visit(
        [&](const auto& cells) {
            using Cells = std::decay_t<decltype(cells)>;
            const Cells& probed = std::get<Cells>(one.m_cells);
            // Text cells must agree in their exact kind here, which is stricter than
            // TextCells::same(): the text 5 does not pass for the integer 5.
            if constexpr (std::is_same_v<Cells, TextCells>)
                return probed.kindOf(0) == cells.kindOf(row) && probed.bytes(0) == cells.bytes(row);
            else
                return cells.same(row, probed, 0);
        },
        m_cells);
}

bool ColumnData::setValue(quint32 row, const QVariant& v)
{
    // A NULL sets no more than the bit: the cell's old value lies unread beneath it, and the
    // choice of storage stays open.
    if (!v.isValid() || v.isNull()) {
        setNullBit(row, true);
        return true;
    }
    // A value typed in keeps the storage the column has: a numeric stays exact text.
    m_storageChosen = true;
    const bool isText = v.typeId() == QMetaType::QString;
    const QByteArray utf8 = isText ? v.toString().trimmed().toUtf8() : QByteArray();
    const GivenValue given { v, isText, utf8, vt::view(utf8) };
    // AsText comes from scaled cells, which hold nothing but numerics, so the move to text needs
    // no kind per cell. Refused and Full lead to false with the old value still in place.
    switch (std::visit([&](auto& cells) { return cells.set(row, given, m_type); }, m_cells)) {
    case Fit::Stored:
        setNullBit(row, false);
        return true;
    case Fit::AsText: {
        const QByteArray typed = isText ? utf8 : v.toString().toUtf8();
        moveToText(false);
        return storeText(row, vt::view(typed), m_type);
    }
    case Fit::Refused:
    case Fit::Full:
        break;
    }
    return false;
}

int ColumnData::compare(quint32 a, quint32 b) const
{
    const bool na = isNull(a), nb = isNull(b);
    // NULL comes before a value, and two NULLs are equal. The cells are not asked, since what lies
    // under a NULL is no value.
    if (na || nb)
        return int(nb) - int(na) == 0 ? 0 : (na ? -1 : 1);
    return std::visit([&](const auto& cells) { return cells.compare(a, b, m_type); }, m_cells);
}

ColumnData ColumnData::cellCopy(quint32 row) const
{
    ColumnData one = probe();
    if (isNull(row))
        return one;
    const bool copied = std::visit(
        [&](auto& cells) {
            using Cells = std::decay_t<decltype(cells)>;
            return std::get<Cells>(m_cells).copy(row, cells, 0);
        },
        one.m_cells);
    // A new arena always takes one text.
    if (copied)
        one.setNullBit(0, false);
    return one;
}

bool ColumnData::sameValue(quint32 row, const ColumnData& other, quint32 otherRow) const
{
    const bool null = isNull(row), otherNull = other.isNull(otherRow);
    if (null || otherNull)
        return null == otherNull;
    return std::visit(
        [&](const auto& cells) {
            using Cells = std::decay_t<decltype(cells)>;
            // Raw digits of different scales cannot be compared: 150 is 1.50 at scale 2 but 15.0
            // at scale 1. Then, as with different storages, the texts decide, so 1.5 and 1.50
            // count as different.
            const Cells* others = std::get_if<Cells>(&other.m_cells);
            if (!others || !cells.sameForm(*others))
                return text(row) == other.text(otherRow);
            return cells.same(row, *others, otherRow);
        },
        m_cells);
}

qint64 ColumnData::memoryBytes() const
{
    return qint64(sizeof(*this)) + qint64(m_nullBits.capacity() * sizeof(quint64))
        + std::visit([](const auto& cells) { return cells.memoryBytes(); }, m_cells);
}

void ColumnData::shrinkToFit()
{
    shrinkSlack(m_nullBits);
    std::visit([](auto& cells) { cells.shrinkToFit(); }, m_cells);
}

}  // namespace grid
