#pragma once
// Paints NULL cells as a grey italic "(null)", so NULL never looks like an empty text, and keeps a
// NULL cell NULL when its edit is left empty.
#include <QStyledItemDelegate>

namespace grid {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString nullMarker();

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace grid
