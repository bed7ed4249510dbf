#include "platform/grid/cell_delegate.h"

#include "platform/grid/row_store.h"

#include <QLineEdit>

namespace grid {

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
    option->palette.setColor(QPalette::HighlightedText,
                             option->palette.color(QPalette::Disabled, QPalette::HighlightedText));
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && line->text().isEmpty()) {
        if (index.data(RowStore::IsNullRole).toBool())
            return;
        // Only a text can be empty; any other emptied cell has no value left, which is NULL.
        const auto* store = qobject_cast<const RowStore*>(model);
        const db::ColumnType type = store ? store->columnType(index.column()) : db::ColumnType::Text;
        if (type != db::ColumnType::Text && type != db::ColumnType::Any) {
            model->setData(index, QVariant(), Qt::EditRole);
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace grid
