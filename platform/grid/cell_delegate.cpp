#include "platform/grid/cell_delegate.h"

#include "platform/grid/db_error_box.h"
#include "platform/grid/row_store.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace grid {
namespace {
const char* const kEditedCell = "vt_edited_cell";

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
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        editor->setProperty(kEditedCell, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

std::optional<QVariant> CellDelegate::editedValue(QWidget* editor, const QModelIndex& index) const
{
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return std::nullopt;
    if (!line->text().isEmpty())
        return QVariant(line->text());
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
    if (!value || store->acceptsValue(index.row(), index.column(), *value))
        return true;
    reportRefused(editor, index);
    return false;
}

void CellDelegate::reportRefused(QWidget* editor, const QModelIndex& index) const
{
    if (m_reporting)
        return;
    const auto* store = qobject_cast<const RowStore*>(index.model());
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (!store || !line)
        return;
    const QString text
        = tr("\"%1\" cannot be stored in column %2, which holds %3.")
              .arg(line->text(), store->columnName(index.column()), typeWords(store->columnType(index.column())));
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
        if (!qobject_cast<QLineEdit*>(editor))
            QStyledItemDelegate::setModelData(editor, model, index);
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
    // Esc in an editor cancels the edit and nothing else: a window's own Esc (closing it) must not
    // take the key first.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace grid
