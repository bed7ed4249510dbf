// The grid's highlighted rows: set by the windows, and, where the mouse may select, extended by
// Shift and Ctrl clicks, a drag, and Shift with the moving keys.
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace grid {

// Rows are numbered from 1 here and from 0 in the model, so row 1 is model row 0. Zero, negative
// numbers and numbers past the model's row count answer false.
bool DataWindow::isSelected(long row) const
{
    return row >= 1 && row <= model()->rowCount() && selectionModel()->isRowSelected(int(row - 1), {});
}

// Row 0 stands for all rows; any other number outside the valid range changes nothing.
void DataWindow::selectRow(long row, bool select)
{
    // Rows the store holds but has not announced have no place in the model yet, so they go in
    // before any index is built.
    store()->flushPending();
    QItemSelectionModel* selection = selectionModel();
    if (row == 0) {
        if (!select)
            selection->clearSelection();
        else if (store()->heldRowCount() > 0)
            selection->select(QItemSelection(store()->index(0, 0), store()->index(int(rowCount() - 1), 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    if (!validRow(row))
        return;
    const auto command = select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    selection->select(store()->index(int(row - 1), 0), command | QItemSelectionModel::Rows);
}

// The selection model promises no order, so the loop keeps the smallest row above after. With rows
// 7, 3 and 5 highlighted, after 3 gives 5 and after 7 gives 0, meaning none; starting at 0 and
// passing each answer back walks them in order.
long DataWindow::getSelectedRow(long after) const
{
    long first = 0;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const long row = long(index.row()) + 1;
        if (row > after && (first == 0 || row < first))
            first = row;
    }
    return first;
}

void DataWindow::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Both the base class's handling and the handlers of gridClicked can run code that destroys
    // the control, so the pointer is tested after each before a member is used.
    const QPointer<DataWindow> self(this);
    QTableView::mousePressEvent(event);
    if (!self || event->button() != Qt::LeftButton)
        return;
    // Zero records a press beside the rows, which keeps mouseMoveEvent from starting a range.
    m_pressRow = index.isValid() ? long(index.row()) + 1 : 0;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    emit gridClicked(m_pressRow, index.isValid() ? QStringLiteral("column") : QStringLiteral("datawindow"));
    // After the window's own handler, which may have set the highlights a plain click means.
    if (self && m_pressRow > 0)
        extendSelection(m_pressRow, modifiers);
}

void DataWindow::extendSelection(long row, Qt::KeyboardModifiers modifiers)
{
    if (!m_mouseSelection || !validRow(row))
        return;
    QItemSelectionModel* selection = selectionModel();
    const QModelIndex clicked = store()->index(int(row - 1), 0);
    if (modifiers & Qt::ShiftModifier) {
        // The anchor stays put during Shift clicks, so ranges pivot on it: with anchor 4, Shift on
        // 7 highlights 4 to 7, then Shift on 2 highlights 2 to 4. Without a valid anchor the range
        // is the row alone.
        const long anchor = validRow(m_anchorRow) ? m_anchorRow : row;
        const int from = int(qMin(anchor, row) - 1), to = int(qMax(anchor, row) - 1);
        const auto command
            = modifiers & Qt::ControlModifier ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
        selection->select(
            QItemSelection(store()->index(from, 0), store()->index(to, 0)), command | QItemSelectionModel::Rows);
        return;
    }
    if (modifiers & Qt::ControlModifier)
        selection->select(clicked, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    m_anchorRow = row;
}

// True means the key is fully dealt with, the base class's move included; passing it on again
// would move twice.
bool DataWindow::selectionKey(QKeyEvent* event)
{
    if (!m_mouseSelection || state() == QAbstractItemView::EditingState)
        return false;
    if (event->matches(QKeySequence::SelectAll)) {
        selectRow(0, true);
        return true;
    }
    const bool moves = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp
        || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (!moves)
        return false;
    // Read before the base class moves the current row, since it becomes the anchor when there is
    // none: from row 5, Shift and Down then highlight 5 and 6.
    const long before = getRow();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Moving without Shift starts the next range where the current row goes.
    if (!(modifiers & Qt::ShiftModifier)) {
        QTableView::keyPressEvent(event);
        m_anchorRow = getRow();
        return true;
    }
    if (!validRow(m_anchorRow))
        m_anchorRow = before;
    QTableView::keyPressEvent(event);
    extendSelection(getRow(), Qt::ShiftModifier);
    return true;
}

void DataWindow::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    if (!m_mouseSelection || !(event->buttons() & Qt::LeftButton) || m_pressRow <= 0
        || state() == QAbstractItemView::EditingState)
        return;
    const int row = rowAt(int(event->position().y()));
    // A pointer still on the pressed row is no drag yet, and what the click highlighted stands.
    if (row < 0 || long(row) + 1 == m_pressRow)
        return;
    // m_pressRow counts from 1 and row from 0: a press on row 3 dragged to model row 6 gives 2 to
    // 6, which is rows 3 to 7.
    const int from = int(qMin<long>(m_pressRow - 1, row)), to = int(qMax<long>(m_pressRow - 1, row));
    selectionModel()->select(QItemSelection(store()->index(from, 0), store()->index(to, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace grid
