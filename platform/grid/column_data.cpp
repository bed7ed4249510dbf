#include "platform/grid/column_data.h"

#include "platform/db/cursor.h"
#include "platform/grid/value_text_p.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <limits>

namespace grid {

using db::ColumnType;
namespace vt = valuetext;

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

}  // namespace

ColumnData::ColumnData(ColumnType type)
    : m_type(type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Boolean:
        m_storage = Storage::Int;
        break;
    case ColumnType::Real:
        m_storage = Storage::Real;
        break;
    case ColumnType::Date:
        m_storage = Storage::Days;
        break;
    default:
        m_storage = Storage::Text;
        break;
    }
    m_perCellKinds = type == ColumnType::Any;
    m_storageChosen = type != ColumnType::Numeric;
}

void ColumnData::chooseNumericStorage(ColumnType firstValue, std::string_view firstText)
{
    // Numerics keep the exact text the database gives, as a scaled integer while that gives the
    // text back, unless the database itself holds them as binary numbers (SQLite does): a double
    // then holds the same value in less room, and needs no formatting during the fetch. The rows so
    // far are all NULL.
    m_storageChosen = true;
    int scale = 0;
    qint64 digits = 0;
    if (firstValue == ColumnType::Numeric && vt::parseScaled(firstText, scale, digits))
        useNumericStorage(Storage::Scaled, quint8(scale));
    else if (firstValue == ColumnType::Real || firstValue == ColumnType::Integer)
        useNumericStorage(Storage::Real, 0);
}

void ColumnData::useNumericStorage(Storage storage, quint8 scale)
{
    m_storageChosen = true;
    if (storage == Storage::Scaled) {
        m_scale = scale;
        m_ints.reserve(m_size);
        for (quint32 row = 0; row < m_size; ++row)
            m_ints.push_back(0);
    } else if (storage == Storage::Real) {
        m_reals.reserve(m_size);
        for (quint32 row = 0; row < m_size; ++row)
            m_reals.push_back(0);
    } else {
        return;
    }
    m_storage = storage;
    m_offsets = {};
    m_lengths = {};
}

void ColumnData::pushNullBit(bool null)
{
    // Appending writes each bit once, into a word that starts at zero.
    if ((m_size & 63) == 0)
        m_nullBits.push_back(0);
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
    switch (m_storage) {
    case Storage::Int:
    case Storage::Scaled:
        m_ints.push_back(0);
        break;
    case Storage::Real:
        m_reals.push_back(0);
        break;
    case Storage::Days:
        m_days.push_back(0);
        break;
    case Storage::Text:
        m_offsets.push_back(0);
        m_lengths.push_back(0);
        if (m_perCellKinds)
            m_kinds.push_back(quint8(ColumnType::Text));
        break;
    }
    pushNullBit(true);
    ++m_size;
}

bool ColumnData::appendText(std::string_view bytes, ColumnType kind)
{
    quint32 address = 0;
    if (bytes.size() > std::numeric_limits<quint32>::max() || !m_arena.append(bytes, address))
        return false;
    m_offsets.push_back(address);
    m_lengths.push_back(quint32(bytes.size()));
    if (m_perCellKinds)
        m_kinds.push_back(quint8(kind == ColumnType::Any ? ColumnType::Text : kind));
    pushNullBit(false);
    ++m_size;
    return true;
}

bool ColumnData::appendCursorText(std::string_view text, ColumnType kind)
{
    if (kind == ColumnType::Blob && (m_type == ColumnType::Blob || m_perCellKinds)) {
        std::string raw;
        if (vt::decodeBytea(text, raw))
            return appendText(raw, kind);
    }
    return appendText(text, kind);
}

void ColumnData::keepKindsPerCell()
{
    m_kinds.reserve(m_size + 1);
    for (quint32 row = 0; row < m_size; ++row)
        m_kinds.push_back(quint8(m_type));
    m_perCellKinds = true;
}

bool ColumnData::appendFromCursor(const db::Cursor& cursor, int column)
{
    if (cursor.isNull(column)) {
        appendNull();
        return true;
    }
    const ColumnType cell = cursor.valueType(column);
    const bool number = cell == ColumnType::Integer || cell == ColumnType::Real;
    const std::string_view text = number ? std::string_view() : cursor.textValue(column);
    if (!m_storageChosen)
        chooseNumericStorage(cell, text);
    bool stored = false;
    switch (m_storage) {
    case Storage::Int: {
        qint64 v = 0;
        bool b = false;
        if (m_type == ColumnType::Boolean && cell == ColumnType::Integer)
            stored = true, v = cursor.intValue(column) != 0;
        else if (m_type == ColumnType::Boolean && vt::parseBool(text, b))
            stored = true, v = b;
        else if (m_type == ColumnType::Integer && cell == ColumnType::Integer)
            stored = true, v = cursor.intValue(column);
        else if (m_type == ColumnType::Integer && cell != ColumnType::Real)
            stored = vt::parseInt(text, v);
        if (stored)
            m_ints.push_back(v);
        break;
    }
    case Storage::Real: {
        double v = 0;
        if (cell == ColumnType::Real)
            stored = true, v = cursor.realValue(column);
        else if (cell == ColumnType::Integer)
            stored = vt::exactDouble(cursor.intValue(column), v);
        else if (m_type == ColumnType::Real)
            stored = vt::parseReal(text, v);
        if (stored)
            m_reals.push_back(v);
        break;
    }
    case Storage::Days: {
        qint32 day = 0;
        stored = vt::parseDate(text, day);
        if (stored)
            m_days.push_back(day);
        break;
    }
    case Storage::Scaled: {
        int scale = 0;
        qint64 digits = 0;
        stored = cell == ColumnType::Numeric && vt::parseScaled(text, scale, digits) && scale == m_scale;
        if (stored)
            m_ints.push_back(digits);
        break;
    }
    case Storage::Text:
        // SQLite keeps any value in any column: a blob among texts, or a text among blobs, is told
        // apart per cell, so neither turns into the other.
        if (!m_perCellKinds && (m_type == ColumnType::Blob) != (cell == ColumnType::Blob))
            keepKindsPerCell();
        if (!number)
            return appendCursorText(text, cell);
        break;
    }
    if (stored) {
        pushNullBit(false);
        ++m_size;
        return true;
    }
    // Numbers are written here rather than read as the database's text, which can cost a formatting
    // call per cell (SQLite formats reals with its own printf).
    if (m_storage == Storage::Scaled)
        moveToText(cell != ColumnType::Numeric);
    if (m_storage != Storage::Text)
        moveToText(true);
    std::string canonical;
    if (cell == ColumnType::Integer)
        vt::appendInt(cursor.intValue(column), canonical);
    else if (cell == ColumnType::Real)
        vt::appendReal(cursor.realValue(column), canonical);
    else
        canonical.assign(cursor.textValue(column));
    return appendCursorText(canonical, cell);
}

void ColumnData::moveToText(bool kindsPerCell)
{
    TextArena arena;
    PodArray<quint32> offsets, lengths;
    PodArray<quint8> kinds;
    offsets.reserve(m_size + 1);
    lengths.reserve(m_size + 1);
    if (kindsPerCell)
        kinds.reserve(m_size + 1);
    std::string cell;
    for (quint32 row = 0; row < m_size; ++row) {
        cell.clear();
        if (!isNull(row))
            appendUtf8(row, cell);
        quint32 address = 0;
        // Canonical texts of numbers and dates are short: the arena cannot fill up here.
        arena.append(cell, address);
        offsets.push_back(address);
        lengths.push_back(quint32(cell.size()));
        if (kindsPerCell)
            kinds.push_back(quint8(m_type));
    }
    m_ints = {};
    m_reals = {};
    m_days = {};
    m_arena = std::move(arena);
    m_offsets = std::move(offsets);
    m_lengths = std::move(lengths);
    m_kinds = std::move(kinds);
    m_storage = Storage::Text;
    m_perCellKinds = kindsPerCell;
}

QVariant ColumnData::value(quint32 row) const
{
    if (isNull(row))
        return {};
    switch (m_storage) {
    case Storage::Int:
        return m_type == ColumnType::Boolean ? QVariant(m_ints[row] != 0) : QVariant(m_ints[row]);
    case Storage::Real:
        return m_reals[row];
    case Storage::Days:
        return QDate::fromJulianDay(m_days[row]);
    case Storage::Scaled:
        return text(row);
    case Storage::Text:
        break;
    }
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

QVariant ColumnData::bindValue(quint32 row) const
{
    if (m_storage == Storage::Text && !isNull(row) && kindOf(row) == ColumnType::DateTime)
        return text(row);
    return value(row);
}

void ColumnData::appendUtf8(quint32 row, std::string& out) const
{
    if (isNull(row))
        return;
    switch (m_storage) {
    case Storage::Int:
        if (m_type == ColumnType::Boolean)
            out += m_ints[row] ? 't' : 'f';
        else
            vt::appendInt(m_ints[row], out);
        return;
    case Storage::Real:
        vt::appendReal(m_reals[row], out);
        return;
    case Storage::Days:
        vt::appendDate(m_days[row], out);
        return;
    case Storage::Scaled:
        vt::appendScaled(m_ints[row], m_scale, out);
        return;
    case Storage::Text:
        if (kindOf(row) == ColumnType::Blob)
            vt::appendByteaText(bytes(row), out);
        else
            out.append(bytes(row));
        return;
    }
}

QString ColumnData::text(quint32 row) const
{
    if (isNull(row))
        return {};
    if (m_storage == Storage::Text && kindOf(row) != ColumnType::Blob) {
        const std::string_view b = bytes(row);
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
    const std::string_view b = m_storage == Storage::Text ? bytes(row) : std::string_view();
    if (m_storage != Storage::Text || kindOf(row) == ColumnType::Blob || b.size() <= size_t(maxChars)) {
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
    if (take == b.size() && shown.size() <= maxChars)
        return shown;
    qsizetype cut = std::min(maxChars, shown.size());
    if (cut > 0 && shown.at(cut - 1).isHighSurrogate())
        --cut;
    shown.truncate(cut);
    return shown + QChar(0x2026);
}

bool ColumnData::storeText(quint32 row, std::string_view bytes, ColumnType kind)
{
    // The old bytes stay in the arena: edits are few, and rewriting the arena would cost a copy.
    quint32 address = 0;
    if (bytes.size() > std::numeric_limits<quint32>::max() || !m_arena.append(bytes, address))
        return false;
    m_offsets[row] = address;
    m_lengths[row] = quint32(bytes.size());
    if (m_perCellKinds)
        m_kinds[row] = quint8(kind == ColumnType::Any ? ColumnType::Text : kind);
    setNullBit(row, false);
    return true;
}

ColumnData ColumnData::emptyLike() const
{
    ColumnData none(m_type);
    none.m_storage = m_storage;
    none.m_perCellKinds = m_perCellKinds;
    none.m_storageChosen = m_storageChosen;
    none.m_scale = m_scale;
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
    if (!m_storageChosen)
        useNumericStorage(one.m_storage, one.m_scale);
    if (one.m_storage != m_storage)
        moveToText(one.m_perCellKinds);
    if (m_storage == Storage::Text && one.m_perCellKinds && !m_perCellKinds)
        keepKindsPerCell();
    switch (m_storage) {
    case Storage::Int:
    case Storage::Scaled:
        m_ints.set(row, one.m_ints[0]);
        break;
    case Storage::Real:
        m_reals[row] = one.m_reals[0];
        break;
    case Storage::Days:
        m_days[row] = one.m_days[0];
        break;
    case Storage::Text:
        return storeText(row, one.bytes(0), one.kindOf(0));
    }
    setNullBit(row, false);
    return true;
}

bool ColumnData::accepts(const QVariant& value) const { return probe().setValue(0, value); }

bool ColumnData::holds(quint32 row, const QVariant& value) const
{
    ColumnData one = probe();
    if (!one.setValue(0, value))
        return false;
    if (one.isNull(0) || isNull(row))
        return one.isNull(0) == isNull(row);
    switch (m_storage) {
    case Storage::Int:
        return one.m_ints[0] == m_ints[row];
    case Storage::Real:
        // Bit for bit: 0.0 and -0.0 are different values to keep, and a NaN is the same NaN.
        return std::memcmp(&one.m_reals[0], &m_reals[row], sizeof(double)) == 0;
    case Storage::Days:
        return one.m_days[0] == m_days[row];
    case Storage::Scaled:
        // A value of another number of decimals turned the probe into text: not the same text.
        return one.m_storage == Storage::Scaled && one.m_ints[0] == m_ints[row];
    case Storage::Text:
        return one.kindOf(0) == kindOf(row) && one.bytes(0) == bytes(row);
    }
    return false;
}

bool ColumnData::setValue(quint32 row, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        setNullBit(row, true);
        return true;
    }
    // A value typed in keeps the storage the column has: a numeric stays exact text.
    m_storageChosen = true;
    const bool isText = v.typeId() == QMetaType::QString;
    const QByteArray utf8 = isText ? v.toString().trimmed().toUtf8() : QByteArray();
    const std::string_view s = vt::view(utf8);
    bool ok = false;
    switch (m_storage) {
    case Storage::Int: {
        qint64 n = 0;
        if (m_type == ColumnType::Boolean) {
            bool b = false;
            ok = isText ? vt::parseBool(s, b) : (b = v.toBool(), v.canConvert<bool>());
            n = b;
        } else if (isText) {
            ok = vt::parseInt(s, n);
        } else if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            ok = d == double(qint64(d));
            n = qint64(d);
        } else {
            n = v.toLongLong(&ok);
        }
        if (ok)
            m_ints.set(row, n);
        break;
    }
    case Storage::Real: {
        double d = 0;
        ok = isText ? vt::parseReal(s, d) : (d = v.toDouble(&ok), ok);
        if (ok)
            m_reals[row] = d;
        break;
    }
    case Storage::Scaled: {
        const QByteArray n = isText ? utf8 : v.toString().toUtf8();
        if (!vt::isNumeric(vt::view(n)))
            return false;
        int scale = 0;
        qint64 digits = 0;
        if (vt::parseScaled(vt::view(n), scale, digits) && scale == m_scale) {
            m_ints.set(row, digits);
            ok = true;
            break;
        }
        // Kept as typed, as a numeric column in the arena keeps it.
        moveToText(false);
        return storeText(row, vt::view(n), m_type);
    }
    case Storage::Days: {
        qint32 day = 0;
        if (isText)
            ok = vt::parseDate(s, day);
        else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            ok = v.toDate().isValid(), day = qint32(v.toDate().toJulianDay());
        if (ok)
            m_days[row] = day;
        break;
    }
    case Storage::Text: {
        if (m_perCellKinds) {
            const QByteArray raw = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            return storeText(row, vt::view(raw), kindOfVariant(v));
        }
        switch (m_type) {
        case ColumnType::Numeric: {
            const QByteArray n = isText ? utf8 : v.toString().toUtf8();
            return vt::isNumeric(vt::view(n)) && storeText(row, vt::view(n), m_type);
        }
        case ColumnType::DateTime: {
            if (!isText) {
                const QDateTime dt = v.toDateTime();
                return dt.isValid() && storeText(row, vt::view(dateTimeText(dt).toUtf8()), m_type);
            }
            // Typed text is kept as typed, in the form the cursors give ('T' between date and time):
            // the database reads microseconds and zones that QDateTime would drop.
            size_t separator = 0;
            if (!vt::isDateTimeText(s, &separator))
                return false;
            QByteArray stored = utf8;
            if (separator != std::string_view::npos)
                stored[qsizetype(separator)] = 'T';
            return storeText(row, vt::view(stored), m_type);
        }
        case ColumnType::Blob: {
            if (v.typeId() == QMetaType::QByteArray)
                return storeText(row, vt::view(v.toByteArray()), m_type);
            // A blob's text form ("\x" and hex digits) stands for its bytes; other text for its own.
            const QByteArray typed = v.toString().toUtf8();
            std::string raw;
            if (typed.startsWith("\\x") && vt::decodeBytea(vt::view(typed), raw))
                return storeText(row, raw, m_type);
            return storeText(row, vt::view(typed), m_type);
        }
        default: {
            // Text keeps its blanks: only values read as other types are trimmed.
            const QByteArray raw = v.toString().toUtf8();
            return storeText(row, vt::view(raw), m_type);
        }
        }
    }
    }
    if (ok)
        setNullBit(row, false);
    return ok;
}

int ColumnData::compare(quint32 a, quint32 b) const
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return int(nb) - int(na) == 0 ? 0 : (na ? -1 : 1);
    auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (m_storage) {
    case Storage::Int:
    case Storage::Scaled:
        return order(m_ints[a], m_ints[b]);
    case Storage::Real:
        return order(m_reals[a], m_reals[b]);
    case Storage::Days:
        return order(m_days[a], m_days[b]);
    case Storage::Text:
        break;
    }
    auto numeric
        = [](ColumnType k) { return k == ColumnType::Integer || k == ColumnType::Real || k == ColumnType::Numeric; };
    const std::string_view x = bytes(a), y = bytes(b);
    double dx = 0, dy = 0;
    if (numeric(kindOf(a)) && numeric(kindOf(b)) && vt::parseReal(x, dx) && vt::parseReal(y, dy))
        return order(dx, dy);
    return order(x, y);
}

ColumnData ColumnData::cellCopy(quint32 row) const
{
    ColumnData one = probe();
    if (isNull(row))
        return one;
    switch (m_storage) {
    case Storage::Int:
    case Storage::Scaled:
        one.m_ints.set(0, m_ints[row]);
        break;
    case Storage::Real:
        one.m_reals[0] = m_reals[row];
        break;
    case Storage::Days:
        one.m_days[0] = m_days[row];
        break;
    case Storage::Text:
        // A new arena always takes one text.
        (void)one.storeText(0, bytes(row), kindOf(row));
        return one;
    }
    one.setNullBit(0, false);
    return one;
}

bool ColumnData::sameValue(quint32 row, const ColumnData& other, quint32 otherRow) const
{
    const bool null = isNull(row), otherNull = other.isNull(otherRow);
    if (null || otherNull)
        return null == otherNull;
    if (m_storage != other.m_storage || (m_storage == Storage::Scaled && m_scale != other.m_scale))
        return text(row) == other.text(otherRow);
    switch (m_storage) {
    case Storage::Int:
    case Storage::Scaled:
        return m_ints[row] == other.m_ints[otherRow];
    case Storage::Real:
        // Bit for bit, as holds(): -0 shows apart from 0, and a NaN is the same NaN.
        return std::memcmp(&m_reals[row], &other.m_reals[otherRow], sizeof(double)) == 0;
    case Storage::Days:
        return m_days[row] == other.m_days[otherRow];
    case Storage::Text:
        return (kindOf(row) == ColumnType::Blob) == (other.kindOf(otherRow) == ColumnType::Blob)
            && bytes(row) == other.bytes(otherRow);
    }
    return false;
}

qint64 ColumnData::memoryBytes() const
{
    return qint64(sizeof(*this)) + qint64(m_nullBits.capacity() * sizeof(quint64)) + m_ints.memoryBytes()
        + qint64(m_reals.capacity() * sizeof(double)) + qint64(m_days.capacity() * sizeof(qint32))
        + m_arena.memoryBytes() + qint64(m_offsets.capacity() * sizeof(quint32))
        + qint64(m_lengths.capacity() * sizeof(quint32)) + qint64(m_kinds.capacity());
}

void ColumnData::shrinkToFit()
{
    shrinkSlack(m_nullBits);
    m_ints.shrinkToFit();
    shrinkSlack(m_reals);
    shrinkSlack(m_days);
    shrinkSlack(m_offsets);
    shrinkSlack(m_lengths);
    shrinkSlack(m_kinds);
}

}  // namespace grid
