#pragma once
// Paints NULL cells as a grey italic "(null)", so NULL never looks like an empty text, and keeps a
// NULL cell NULL when its edit is left empty.
//
// A typed value the cell's column cannot hold (letters in a number column, an impossible date) is
// never dropped in silence: Enter or Tab keeps the editor open with a message saying why, and any
// other way of ending the edit (focus moving away, a save) refuses the value with that message.
//
// An editor closed with its text as it opened changes nothing: the cell is not set, so no value is
// rewritten in another form. No editor cuts a value: a text longer than a line editor's usual limit
// opens in a multi-line editor, where Enter ends the edit and Shift+Enter starts a new line; so do
// texts of some length or of several lines, and JSON, shown indented and checked before it is
// stored. Columns with named values (enums, booleans) get a drop-down, dates a picker beside their
// text (see cell_editors.h).
#include <QStyledItemDelegate>
#include <optional>

namespace grid {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString nullMarker();

    // Whether the editor's text can be stored in its cell; when not, says why in the grid's box.
    bool checkEditor(QWidget* editor) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A changed cell, or a cell of a new row, carries a mark in its top left corner besides its
    // tint: a shape, which shows on a highlighted row too and needs no colour to be told apart. A
    // deleted row's cells are struck through from edge to edge.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static constexpr int kMarkSize = 7;  // at the least, in pixels

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The value the edit stores, or nothing when it leaves the cell as it is.
    std::optional<QVariant> editedValue(QWidget* editor, const QModelIndex& index) const;
    void reportRefused(QWidget* editor, const QModelIndex& index) const;
    // Whether the value the editor gives cannot be stored: not of the column's type, or not JSON
    // for a JSON column.
    bool refusal(const QWidget* editor, const QModelIndex& index, const QVariant& value) const;

    mutable bool m_reporting = false;  // our own box took the focus: the edit goes on
};

}  // namespace grid
