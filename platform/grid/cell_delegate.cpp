#include "platform/grid/cell_delegate.h"

#include "platform/grid/cell_editors.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/row_store.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <limits>

namespace grid {
namespace {
const char* const kEditedCell = "vt_edited_cell";
const char* const kOpenedText = "vt_opened_text";
// QLineEdit's own default length limit: longer texts open in a multi-line editor.
constexpr qsizetype kLineEditorChars = 32767;
// The most of a refused text its message quotes.
constexpr qsizetype kQuotedChars = 100;

// The editor's text, or a null QString for an editor that is not ours.
QString editorText(const QWidget* editor)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(editor)) {
        // The raw text keeps non-breaking spaces that toPlainText() turns into plain ones.
        QString text = plain->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return text;
    }
    return {};
}

bool isOurEditor(const QWidget* editor)
{
    return qobject_cast<const QLineEdit*>(editor) || qobject_cast<const QPlainTextEdit*>(editor)
        || qobject_cast<const QComboBox*>(editor);
}

// The column a cell belongs to, as described; nullptr outside a RowStore.
const ColumnDef* columnOf(const QModelIndex& index)
{
    const auto* store = qobject_cast<const RowStore*>(index.model());
    if (!store || index.column() < 0 || index.column() >= int(store->description().columns.size()))
        return nullptr;
    return &store->description().columns[size_t(index.column())];
}

QModelIndex editedIndex(const QWidget* editor)
{
    if (!editor)
        return {};
    return editor->property(kEditedCell).value<QPersistentModelIndex>();
}

QString typeWords(db::ColumnType type)
{
    switch (type) {
    case db::ColumnType::Integer:
        return CellDelegate::tr("a whole number");
    case db::ColumnType::Real:
    case db::ColumnType::Numeric:
        return CellDelegate::tr("a number");
    case db::ColumnType::Date:
        return CellDelegate::tr("a date (yyyy-mm-dd)");
    case db::ColumnType::DateTime:
        return CellDelegate::tr("a date and time (yyyy-mm-dd hh:mm:ss)");
    case db::ColumnType::Boolean:
        return CellDelegate::tr("true or false");
    default:
        return CellDelegate::tr("a value of its type");
    }
}

bool endsEdit(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}
}  // namespace

QString CellDelegate::nullMarker() { return tr("(null)"); }

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const auto mark = RowStore::ChangeMark(index.data(RowStore::ChangeMarkRole).toInt());
    if (mark == RowStore::ChangeMark::None)
        return;
    if (mark == RowStore::ChangeMark::DeletedRow) {
        // A line through the whole cell, so that an empty or short value reads as struck out too.
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 1));
        const int middle = option.rect.center().y();
        painter->drawLine(option.rect.left(), middle, option.rect.right(), middle);
        painter->restore();
        return;
    }
    // Half a line of text, so that it grows with the font and the screen's scale.
    const int size = qMax(kMarkSize, option.fontMetrics.height() / 2);
    const QPoint corner = option.rect.topLeft();
    QPolygon triangle;
    triangle << corner << corner + QPoint(size, 0) << corner + QPoint(0, size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    // The text's own colour against the cell, highlighted or not: dark on light, light on dark.
    const bool selected = option.state & QStyle::State_Selected;
    painter->setBrush(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawPolygon(triangle);
    painter->restore();
}

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(RowStore::IsNullRole).toBool())
        return;
    option->text = nullMarker();
    option->features |= QStyleOptionViewItem::HasDisplay;
    option->font.setItalic(true);
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
    option->palette.setColor(
        QPalette::HighlightedText, option->palette.color(QPalette::Disabled, QPalette::HighlightedText));
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    const QString text = index.data(Qt::EditRole).toString();
    const ColumnDef* column = columnOf(index);
    const cell_editors::Kind kind = column ? cell_editors::kindFor(*column, text) : cell_editors::Kind::Line;
    if (kind == cell_editors::Kind::Choice) {
        editor = cell_editors::makeChoice(parent, *column, nullMarker());
    } else if (text.size() > kLineEditorChars || kind == cell_editors::Kind::LongText) {
        auto* plain = new QPlainTextEdit(parent);
        plain->setObjectName(QStringLiteral("cell_text_editor"));
        plain->setTabChangesFocus(true);
        // Wrapping only at word boundaries costs time that grows with the square of a long word.
        plain->setWordWrapMode(QTextOption::WrapAnywhere);
        editor = plain;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A value may be as long as its column holds: nothing typed or pasted is cut.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setMaxLength(std::numeric_limits<int>::max());
            if (kind == cell_editors::Kind::Date)
                cell_editors::addDatePicker(line, column->type == db::ColumnType::DateTime);
        }
    }
    if (editor)
        editor->setProperty(kEditedCell, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const ColumnDef* column = columnOf(index);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // JSON opens indented; closed unchanged it is not rewritten in that form.
        plain->setPlainText(column && cell_editors::isJson(*column) ? cell_editors::prettyJson(text) : text);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        cell_editors::showInChoice(
            combo, index.data(Qt::EditRole).toString(), index.data(RowStore::IsNullRole).toBool(), nullMarker());
    } else
        QStyledItemDelegate::setEditorData(editor, index);
    // What the editor shows as it opens, in its own form: the same text when it closes means the
    // user changed nothing.
    editor->setProperty(kOpenedText, editorText(editor));
}

void CellDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    QWidget* viewport = editor->parentWidget();
    if (!qobject_cast<QPlainTextEdit*>(editor) || !viewport)
        return;
    // A long text needs room to be read: half the grid at least, kept inside it.
    const QRect room = viewport->rect();
    QRect area = editor->geometry();
    area.setWidth(qMax(area.width(), room.width() / 2));
    area.setHeight(qMax(area.height(), room.height() / 2));
    if (area.right() > room.right())
        area.moveRight(room.right());
    if (area.bottom() > room.bottom())
        area.moveBottom(room.bottom());
    editor->setGeometry(area.intersected(room));
}

std::optional<QVariant> CellDelegate::editedValue(QWidget* editor, const QModelIndex& index) const
{
    if (!isOurEditor(editor))
        return std::nullopt;
    const QString text = editorText(editor);
    if (text == editor->property(kOpenedText).toString())
        return std::nullopt;
    if (const auto* combo = qobject_cast<const QComboBox*>(editor); combo && text == nullMarker()) {
        const ColumnDef* column = columnOf(index);
        if (column && column->nullable && combo->currentIndex() == 0)
            return QVariant();
    }
    if (!text.isEmpty())
        return QVariant(text);
    if (index.data(RowStore::IsNullRole).toBool())
        return std::nullopt;
    // Only a text can be empty; any other emptied cell has no value left, which is NULL.
    const auto* store = qobject_cast<const RowStore*>(index.model());
    const db::ColumnType type = store ? store->columnType(index.column()) : db::ColumnType::Text;
    if (type != db::ColumnType::Text && type != db::ColumnType::Any)
        return QVariant();
    return QVariant(QString());
}

bool CellDelegate::checkEditor(QWidget* editor) const
{
    const QModelIndex index = editedIndex(editor);
    const auto* store = qobject_cast<const RowStore*>(index.model());
    if (!store)
        return true;
    const std::optional<QVariant> value = editedValue(editor, index);
    if (!value || !refusal(editor, index, *value))
        return true;
    reportRefused(editor, index);
    return false;
}

bool CellDelegate::refusal(const QWidget* editor, const QModelIndex& index, const QVariant& value) const
{
    const auto* store = qobject_cast<const RowStore*>(index.model());
    if (!store)
        return false;
    const ColumnDef* column = columnOf(index);
    if (column && cell_editors::isJson(*column) && !value.isNull()
        && !cell_editors::jsonError(editorText(editor)).isEmpty())
        return true;
    return !store->acceptsValue(index.row(), index.column(), value);
}

void CellDelegate::reportRefused(QWidget* editor, const QModelIndex& index) const
{
    if (m_reporting)
        return;
    const auto* store = qobject_cast<const RowStore*>(index.model());
    if (!store || !isOurEditor(editor))
        return;
    QString typed = editorText(editor);
    if (typed.size() > kQuotedChars)
        typed = typed.left(kQuotedChars) + QChar(0x2026);
    const ColumnDef* column = columnOf(index);
    const QString jsonError
        = column && cell_editors::isJson(*column) ? cell_editors::jsonError(editorText(editor)) : QString();
    const QString text = !jsonError.isEmpty()
        ? tr("The text cannot be stored in column %1, which holds JSON: %2.")
              .arg(store->columnName(index.column()), jsonError)
        : tr("\"%1\" cannot be stored in column %2, which holds %3.")
              .arg(typed, store->columnName(index.column()), typeWords(store->columnType(index.column())));
    const QPointer<QWidget> alive(editor);
    m_reporting = true;
    showGridMessage(tr("Value Not Stored"), text);
    m_reporting = false;
    if (alive && alive->isVisible())
        alive->setFocus();
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const std::optional<QVariant> value = editedValue(editor, index);
    if (!value) {
        if (!isOurEditor(editor))
            QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (refusal(editor, index, *value)) {
        reportRefused(editor, index);
        return;
    }
    if (!model->setData(index, *value, Qt::EditRole) && (model->flags(index) & Qt::ItemIsEditable))
        reportRefused(editor, index);
}

bool CellDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor && m_reporting && event->type() == QEvent::FocusOut)
        return true;
    if (editor && endsEdit(event) && !checkEditor(editor))
        return true;
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        cell_editors::hasDatePicker(line) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            // The picker holds the focus meanwhile: the edit goes on.
            m_reporting = true;
            (void)cell_editors::pickDate(line);
            m_reporting = false;
            return true;
        }
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor); plain && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter ends the edit as in every other cell; Shift+Enter is the new line. A new line
            // typed here is a '\n', as the database's text has it, never a Unicode line separator.
            if (key->modifiers() & Qt::ShiftModifier) {
                plain->insertPlainText(QStringLiteral("\n"));
            } else {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            }
            return true;
        }
    }
    // Esc in an editor cancels the edit and nothing else: a window's own Esc (closing it) must not
    // take the key first.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace grid
