#include "platform/grid/row_store.h"

#include "platform/db/batch_row.h"
#include "platform/grid/pod_array.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>

namespace grid {

using db::ColumnType;

namespace {

bool isNumber(ColumnType t) { return t == ColumnType::Integer || t == ColumnType::Real || t == ColumnType::Numeric; }

// A tint of the palette's highlight, so that the marks read on light and dark themes alike: a
// changed cell stronger than the cells of a new row.
QVariant changeMarkBrush(RowStore::ChangeMark mark)
{
    if (mark == RowStore::ChangeMark::None)
        return {};
    // A deleted row greys, as a thing that goes, rather than taking the colour of a change.
    QColor tint = QGuiApplication::palette().color(
        mark == RowStore::ChangeMark::DeletedRow ? QPalette::Mid : QPalette::Highlight);
    tint.setAlpha(mark == RowStore::ChangeMark::ChangedCell ? 110 : 50);
    return QBrush(tint);
}

// A blob shows its size and its first bytes in hex, never the text form of all of them.
QString blobText(std::string_view bytes)
{
    constexpr size_t kPreviewBytes = 8;
    QString shown = RowStore::tr("(%n bytes)", nullptr, int(bytes.size()));
    if (bytes.empty())
        return shown;
    const QByteArray preview(bytes.data(), qsizetype(std::min(bytes.size(), kPreviewBytes)));
    shown += QLatin1Char(' ') + QString::fromLatin1(preview.toHex());
    if (bytes.size() > kPreviewBytes)
        shown += QChar(0x2026);
    return shown;
}

// A date and time reads with a space between the two, as the databases write it themselves; the
// layer's own form has a 'T' there, which typed back is read either way.
QString readableDateTime(const ColumnData& column, quint32 stored, QString text)
{
    if (column.cellType(stored) == ColumnType::DateTime && text.size() > 10 && text.at(10) == u'T')
        text[10] = u' ';
    return text;
}

}  // namespace

RowStore::RowStore(QObject* parent)
    : QAbstractTableModel(parent)
{
    pod_memory::keepThresholdsFixed();
    m_boldFont.setBold(true);
    m_deletedFont.setStrikeOut(true);
    m_deletedBoldFont = m_boldFont;
    m_deletedBoldFont.setStrikeOut(true);
}

RowStore::~RowStore() { settleReader(); }

void RowStore::setReader(std::function<void()> stopReader) { m_stopReader = std::move(stopReader); }

void RowStore::settleReader()
{
    if (!m_stopReader)
        return;
    const std::function<void()> stop = std::move(m_stopReader);
    m_stopReader = nullptr;
    stop();
}

void RowStore::setDescription(const Description& description)
{
    settleReader();
    beginResetModel();
    m_description = description;
    m_columns.clear();
    m_columns.reserve(description.columns.size());
    for (const ColumnDef& c : description.columns)
        m_columns.emplace_back(c.type);
    m_order.clear();
    m_states.clear();
    m_deleted.clear();
    m_changed.clear();
    m_generated.clear();
    clearUndo();
    m_sortKeys.clear();
    m_announced = 0;
    const bool filtered = isFiltered();
    dropFilter();
    endResetModel();
    if (filtered)
        emit filterChanged();
}

void RowStore::clear()
{
    settleReader();
    beginResetModel();
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i] = ColumnData(m_description.columns[i].type);
    m_order.clear();
    m_states.clear();
    m_deleted.clear();
    m_changed.clear();
    m_generated.clear();
    clearUndo();
    m_announced = 0;
    const bool filtered = isFiltered();
    dropFilter();
    endResetModel();
    if (filtered)
        emit filterChanged();
}

int RowStore::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_announced); }

int RowStore::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount(); }

QVariant RowStore::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_announced || !validColumn(index.column()))
        return {};
    const ColumnData& column = m_columns[size_t(index.column())];
    const quint32 stored = storedRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (column.isNull(stored))
            return {};
        if (column.cellType(stored) == ColumnType::Blob)
            return blobText(column.storedBytes(stored));
        return readableDateTime(column, stored, column.displayText(stored, kDisplayChars));
    case Qt::EditRole:
        return readableDateTime(column, stored, column.text(stored));
    case IsNullRole:
        return column.isNull(stored);
    case ChangeMarkRole:
        return int(changeMark(index.row(), index.column()));
    case Qt::BackgroundRole:
        return changeMarkBrush(changeMark(index.row(), index.column()));
    case Qt::AccessibleTextRole: {
        const QString value = column.isNull(stored) ? tr("null") : data(index, Qt::DisplayRole).toString();
        switch (changeMark(index.row(), index.column())) {
        case ChangeMark::ChangedCell:
            return tr("%1, changed").arg(value);
        case ChangeMark::NewRow:
            return tr("%1, new").arg(value);
        case ChangeMark::DeletedRow:
            return tr("%1, deleted").arg(value);
        case ChangeMark::None:
            break;
        }
        return value;
    }
    case Qt::ToolTipRole: {
        const QString note = tooLargeToEdit(index.row(), index.column());
        return note.isEmpty() ? QVariant() : QVariant(note);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (isNumber(column.type()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::FontRole: {
        const bool bold = m_description.columns[size_t(index.column())].bold;
        if (RowState(m_states[stored]) == RowState::Deleted)
            return bold ? m_deletedBoldFont : m_deletedFont;
        return bold ? QVariant(m_boldFont) : QVariant();
    }
    case Qt::ForegroundRole:
        if (RowState(m_states[stored]) == RowState::Deleted)
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

QVariant RowStore::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A heading reads as words ("Unit Price"); its tip gives the column as the database knows it.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && validColumn(section))
        return columnTip(m_description.columns[size_t(section)]);
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    return validColumn(section) ? QVariant(m_description.columns[size_t(section)].heading) : QVariant();
}

QString RowStore::columnTip(const ColumnDef& column)
{
    QString tip = column.dbType.isEmpty() ? column.name : column.name + QLatin1Char(' ') + column.dbType;
    if (!column.dbTable.isEmpty()) {
        tip += QLatin1Char('\n') + tr("from %1.%2").arg(column.dbTable, column.dbColumn);
        if (column.key)
            tip += tr(", primary key");
    }
    return tip;
}

Qt::ItemFlags RowStore::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !validColumn(index.column()))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_stopReader && !m_saving && editableApartFromSize(index.row(), index.column())
        && !isTooLargeToEdit(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RowStore::editableApartFromSize(qint64 row, int column) const
{
    const ColumnDef& c = m_description.columns[size_t(column)];
    // Columns outside the update table of an updatable result could never be saved, nor any of a
    // query's rows that a save cannot write. Rows the program fills itself (no query) are its own.
    const bool savable = m_description.query.isEmpty() ? (m_description.updateTable.isEmpty() || c.update)
                                                       : (c.update && m_description.isUpdatable());
    // A blob's text form is no way to edit its bytes.
    const bool blob = c.type == ColumnType::Blob
        || (validRow(row) && m_columns[size_t(column)].cellType(storedRow(row)) == ColumnType::Blob);
    return c.editable && savable && !blob && rowState(row) != RowState::Deleted;
}

bool RowStore::isTooLargeToEdit(qint64 row, int column) const
{
    return validRow(row) && qint64(m_columns[size_t(column)].storedBytes(storedRow(row)).size()) > kMaxEditBytes;
}

QString RowStore::tooLargeToEdit(qint64 row, int column) const
{
    if (!validColumn(column) || !editableApartFromSize(row, column) || !isTooLargeToEdit(row, column))
        return {};
    const qint64 size = qint64(m_columns[size_t(column)].storedBytes(storedRow(row)).size());
    return tr("This value of %1 bytes is too large to edit in the grid (at most %2 bytes). The grid shows its "
              "start and saves it as it is.")
        .arg(QLocale().toString(size), QLocale().toString(kMaxEditBytes));
}

bool RowStore::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return setValue(index.row(), index.column(), value);
}

int RowStore::columnCount() const { return int(m_columns.size()); }

QString RowStore::columnName(int column) const
{
    return validColumn(column) ? m_description.columns[size_t(column)].name : QString();
}

QString RowStore::columnHeading(int column) const
{
    return validColumn(column) ? m_description.columns[size_t(column)].heading : QString();
}

db::ColumnType RowStore::columnType(int column) const
{
    return validColumn(column) ? m_description.columns[size_t(column)].type : ColumnType::Any;
}

int RowStore::columnScale(int column) const
{
    if (!validColumn(column))
        return -1;
    // numeric(p,s), decimal(p,s), number(p,s) as the databases write them.
    static const QRegularExpression scale(
        QStringLiteral("^\\s*(?:numeric|decimal|number)\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = scale.match(m_description.columns[size_t(column)].dbType);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString RowStore::tableName() const { return m_description.updateTable; }

qint64 RowStore::heldRowCount() const { return qint64(m_order.size()); }

bool RowStore::isNull(qint64 row, int column) const
{
    return !validRow(row) || !validColumn(column) || m_columns[size_t(column)].isNull(storedRow(row));
}

QString RowStore::text(qint64 row, int column) const
{
    return validRow(row) && validColumn(column) ? m_columns[size_t(column)].text(storedRow(row)) : QString();
}

void RowStore::appendUtf8(qint64 row, int column, std::string& out) const
{
    if (validRow(row) && validColumn(column))
        m_columns[size_t(column)].appendUtf8(storedRow(row), out);
}

QVariant RowStore::value(qint64 row, int column) const
{
    return validRow(row) && validColumn(column) ? m_columns[size_t(column)].value(storedRow(row)) : QVariant();
}

bool RowStore::appendRetrieved(const db::Cursor& cursor)
{
    settleReader();
    const quint32 stored = quint32(m_states.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].appendFromCursor(cursor, int(i))) {
            // Keep every column the same length; the stored row stays unreachable, in no list.
            for (size_t j = 0; j < m_columns.size(); ++j)
                if (m_columns[j].size() == stored)
                    m_columns[j].appendNull();
            m_states.push_back(quint8(RowState::Retrieved));
            return false;
        }
    }
    m_states.push_back(quint8(RowState::Retrieved));
    m_order.push_back(stored);
    if (isFiltered())
        m_allRows.push_back(stored);
    return true;
}

size_t RowStore::appendRetrieved(const db::RowBatch& batch, size_t first, size_t count)
{
    settleReader();
    bool room = true;
    for (const ColumnData& c : m_columns)
        room = room && c.hasRoomFor(batch.textBytes(), count);
    // A column that may fill up partway takes the rows one by one, so that the rows before the
    // one that does not fit stay whole.
    if (!room) {
        for (size_t i = 0; i < count; ++i)
            if (!appendRetrieved(db::BatchRow(batch, first + i)))
                return i;
        return count;
    }
    const quint32 stored = quint32(m_states.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        (void)m_columns[i].appendFromBatch(batch, int(i), first, first + count);
    m_states.resize(m_states.size() + count, quint8(RowState::Retrieved));
    for (size_t i = 0; i < count; ++i) {
        m_order.push_back(stored + quint32(i));
        if (isFiltered())
            m_allRows.push_back(stored + quint32(i));
    }
    return count;
}

void RowStore::flushPending()
{
    const qint64 total = qint64(m_order.size());
    if (total <= m_announced)
        return;
    beginInsertRows({}, int(m_announced), int(total - 1));
    m_announced = total;
    endInsertRows();
}

void RowStore::squeeze()
{
    settleReader();
    for (ColumnData& c : m_columns)
        c.shrinkToFit();
    m_order.squeeze();
    shrinkSlack(m_states);
}

qint64 RowStore::insertRow(qint64 before)
{
    settleReader();
    flushPending();
    const qint64 count = heldRowCount();
    const qint64 position = (before < 0 || before >= count) ? count : before;
    const quint32 stored = quint32(m_states.size());
    for (ColumnData& c : m_columns)
        c.appendNull();
    m_states.push_back(quint8(RowState::New));
    qint64 heldPosition = -1;
    if (isFiltered()) {
        // Before the same row as in the rows shown, so that it stays there once the filter is off.
        const auto at
            = position < count ? std::find(m_allRows.begin(), m_allRows.end(), storedRow(position)) : m_allRows.end();
        heldPosition = qint64(at - m_allRows.begin());
    }
    beginAction();
    placeNewRow(stored, position, heldPosition);
    endAction();
    return position;
}

bool RowStore::deleteRow(qint64 row)
{
    settleReader();
    flushPending();
    if (!validRow(row))
        return false;
    const quint32 stored = storedRow(row);
    const RowState state = RowState(m_states[stored]);
    if (state == RowState::Deleted)
        return false;
    beginAction();
    // A row the database never saw leaves no trace.
    if (state == RowState::New)
        unplaceNewRow(stored);
    else
        changeState(stored, RowState::Deleted);
    endAction();
    return true;
}

bool RowStore::acceptsValue(qint64 row, int column, const QVariant& value) const
{
    return validRow(row) && validColumn(column) && m_columns[size_t(column)].accepts(value);
}

bool RowStore::setValue(qint64 row, int column, const QVariant& value)
{
    if (m_saving)
        return false;
    settleReader();
    flushPending();
    if (!validRow(row) || !validColumn(column))
        return false;
    beginAction();
    const bool stored = changeCell(storedRow(row), column, value);
    endAction();
    return stored;
}

bool RowStore::isCellChanged(qint64 row, int column) const
{
    return validRow(row) && m_changed.contains({ storedRow(row), column });
}

RowStore::ChangeMark RowStore::changeMark(qint64 row, int column) const
{
    switch (rowState(row)) {
    case RowState::New:
        return ChangeMark::NewRow;
    case RowState::Modified:
        return isCellChanged(row, column) ? ChangeMark::ChangedCell : ChangeMark::None;
    case RowState::Deleted:
        return ChangeMark::DeletedRow;
    default:
        return ChangeMark::None;
    }
}

QVariant RowStore::originalValue(qint64 row, int column) const
{
    return validRow(row) && validColumn(column) ? storedOriginal(storedRow(row), column) : QVariant();
}

QVariant RowStore::storedOriginal(quint32 stored, int column) const
{
    const auto it = m_changed.constFind({ stored, column });
    return it != m_changed.constEnd() ? it.value() : m_columns[size_t(column)].bindValue(stored);
}

qint64 RowStore::modifiedCount() const
{
    qint64 count = 0;
    forEachRowHeld([&](quint32 stored) {
        const RowState state = RowState(m_states[stored]);
        count += state == RowState::New || state == RowState::Modified;
    });
    return count;
}

void RowStore::acceptChanges()
{
    settleReader();
    flushPending();
    removeDeletedRows();
    clearUndo();
    for (quint8& s : m_states)
        s = quint8(RowState::Retrieved);
    m_deleted.clear();
    m_changed.clear();
    m_generated.clear();
    // The change marks go.
    if (m_announced > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(int(m_announced - 1), int(m_columns.size()) - 1),
            { ChangeMarkRole, Qt::BackgroundRole });
}

std::vector<quint32> RowStore::storedRows(RowState state) const
{
    std::vector<quint32> rows;
    forEachRowHeld([&](quint32 stored) {
        if (RowState(m_states[stored]) == state)
            rows.push_back(stored);
    });
    return rows;
}

qint64 RowStore::positionOf(quint32 stored) const { return m_order.positionOf(stored); }

void RowStore::setHeldValue(quint32 stored, int column, const db::Cursor& cursor, int cursorColumn, bool generated)
{
    settleReader();
    if (!validColumn(column) || stored >= m_states.size()
        || !m_columns[size_t(column)].setFromCursor(stored, cursor, cursorColumn))
        return;
    if (generated)
        m_generated.push_back({ stored, column });
    const qint64 row = positionOf(stored);
    if (row >= 0 && row < m_announced) {
        const QModelIndex index = this->index(int(row), column);
        emit dataChanged(index, index);
    }
}

void RowStore::discardGeneratedValues()
{
    settleReader();
    for (const auto& [stored, column] : std::exchange(m_generated, {})) {
        if (stored >= m_states.size() || RowState(m_states[stored]) != RowState::New
            || m_changed.contains({ stored, column }))
            continue;
        m_columns[size_t(column)].setValue(stored, QVariant());
        const qint64 row = positionOf(stored);
        if (row >= 0 && row < m_announced) {
            const QModelIndex index = this->index(int(row), column);
            emit dataChanged(index, index);
        }
    }
}

qint64 RowStore::memoryBytes() const
{
    qint64 bytes = qint64(sizeof(*this));
    for (const ColumnData& c : m_columns)
        bytes += c.memoryBytes();
    bytes += m_order.memoryBytes() + qint64(m_states.capacity() + m_deleted.capacity() * sizeof(quint32));
    bytes += qint64(m_allRows.capacity() * sizeof(quint32));
    // A hash node holds the key, the QVariant and bookkeeping; a rough figure is enough here.
    bytes += qint64(m_changed.size()) * qint64(sizeof(QPair<quint32, int>) + sizeof(QVariant) + 16);
    for (const Action& action : m_actions)
        bytes += qint64(action.capacity() * sizeof(Step));
    return bytes;
}

}  // namespace grid
