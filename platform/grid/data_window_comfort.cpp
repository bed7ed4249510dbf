// What users of a grid expect beyond the windows' own handling: copying cells to the clipboard,
// sorting the rows held by a click on a heading, and a context menu that also filters by a cell's
// value, reaches the sheet's Insert and Delete, and undoes and reverts changes not yet saved.
#include "platform/grid/clipboard_text.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace grid {

namespace {
// Whether copiedText would give anything, without making the text: a right click on a grid with a
// million highlighted rows must not copy them all to find out.
bool hasCellsToCopy(const DataWindow& dw) { return dw.getSelectedRow(0) > 0 || dw.currentIndex().isValid(); }
}  // namespace

void DataWindow::fitColumnsToShownRows()
{
    // A column's width follows what the user sees first, at once, however many rows follow; a
    // width the description gives is kept. A double click on a heading's edge fits the whole column.
    if (store()->heldRowCount() == 0)
        return;
    QHeaderView* header = horizontalHeader();
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(0);  // the rows on screen only
    const int widest = fontMetrics().averageCharWidth() * kFittedCharsAtMost;
    const Description& d = description();
    for (int column = 0; column < int(d.columns.size()); ++column) {
        if (d.columns[size_t(column)].width > 0 || isColumnHidden(column))
            continue;
        header->resizeSection(column, qMax(header->sectionSizeHint(column), qMin(widest, sizeHintForColumn(column))));
    }
    header->setResizeContentsPrecision(precision);
}

void DataWindow::installComforts()
{
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataWindow::sortByHeading);
}

QString DataWindow::copiedText(bool withHeadings) const
{
    std::vector<qint64> rowList;
    std::vector<int> columns;
    for (long row = getSelectedRow(0); row > 0; row = getSelectedRow(row))
        rowList.push_back(row - 1);
    if (!rowList.empty()) {
        for (int column = 0; column < store()->columnCount(); ++column)
            columns.push_back(column);
    } else if (const QModelIndex current = currentIndex(); current.isValid()) {
        rowList.push_back(current.row());
        columns.push_back(current.column());
    }
    return rowList.empty() ? QString() : tabSeparatedCells(*store(), rowList, columns, withHeadings);
}

void DataWindow::copyCells(bool withHeadings)
{
    const QString text = copiedText(withHeadings);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void DataWindow::sortByHeading(int column)
{
    // Rows still arriving would land after the sorted ones.
    if (isRetrieving() || column < 0 || column >= store()->columnCount())
        return;
    // Kept here: the header flips its own indicator on a click before saying so.
    m_headingSortDescending = m_headingSortColumn == column && !m_headingSortDescending;
    m_headingSortColumn = column;
    const Qt::SortOrder order = m_headingSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    acceptText();
    store()->sort(column, order);
    QHeaderView* header = horizontalHeader();
    header->setSortIndicator(column, order);
    header->setSortIndicatorShown(true);
}

bool DataWindow::canInsertOrDelete() const { return description().isUpdatable() && !isRetrieving(); }

bool DataWindow::comfortKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Find)) {
        showFindBar();
        return true;
    }
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The menu key comes as a context menu event from the platform itself; Shift+F10 does not.
    if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_F10) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        contextMenuEvent(&menuEvent);
        return true;
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Insert) {
        if (canInsertOrDelete())
            emit insertRequested();
        return true;
    }
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Delete) {
        if (canInsertOrDelete() && getRow() > 0)
            emit deleteRequested();
        return true;
    }
    if (event->matches(QKeySequence::Undo)) {
        (void)undo();
        return true;
    }
    if (event->matches(QKeySequence::Redo) || (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Y)) {
        (void)redo();
        return true;
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_C) {
        copyCells(true);
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        copyCells(false);
        return true;
    }
    return false;
}

void DataWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu is the current cell's, and opens on it.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QPersistentModelIndex cell
        = fromKeyboard ? currentIndex() : indexAt(viewport()->mapFromGlobal(event->globalPos()));
    const QPoint at = fromKeyboard ? viewport()->mapToGlobal(cell.isValid() ? visualRect(cell).center() : QPoint(0, 0))
                                   : event->globalPos();
    const bool rowsFree = !isRetrieving() && !isWriting() && !store()->hasReader();
    QMenu menu(this);
    const bool anything = hasCellsToCopy(*this);
    QAction* copy = menu.addAction(tr("&Copy"), this, [this] { copyCells(false); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(anything);
    QAction* copyHeadings = menu.addAction(tr("Copy with &Headings"), this, [this] { copyCells(true); });
    copyHeadings->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyHeadings->setEnabled(anything);
    menu.addSeparator();
    // A persistent index: the cell follows its row should the rows change while the menu is open.
    QAction* filter = menu.addAction(tr("&Filter by This Value"), this, [this, cell] {
        if (cell.isValid())
            (void)filterByValue(long(cell.row()) + 1, cell.column() + 1);
    });
    filter->setObjectName(QStringLiteral("filter_by_value"));
    filter->setEnabled(cell.isValid() && rowsFree);
    QAction* unfilter = menu.addAction(tr("C&lear Filter"), this, &DataWindow::clearFilter);
    unfilter->setObjectName(QStringLiteral("clear_filter"));
    unfilter->setEnabled(isFiltered() && rowsFree);
    menu.addSeparator();
    QAction* insert = menu.addAction(tr("&Insert Row"), this, &DataWindow::insertRequested);
    insert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    insert->setEnabled(canInsertOrDelete());
    QAction* remove = menu.addAction(tr("&Delete Row"), this, &DataWindow::deleteRequested);
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    remove->setEnabled(canInsertOrDelete() && getRow() > 0 && !isDeleted(getRow()));
    menu.addSeparator();
    const bool changeable = description().isUpdatable() && !isRetrieving() && !store()->isSaving();
    QAction* undoing = menu.addAction(tr("&Undo"), this, &DataWindow::undo);
    undoing->setObjectName(QStringLiteral("undo"));
    undoing->setShortcut(QKeySequence::Undo);
    undoing->setEnabled(changeable && canUndo());
    QAction* redoing = menu.addAction(tr("&Redo"), this, &DataWindow::redo);
    redoing->setObjectName(QStringLiteral("redo"));
    redoing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redoing->setEnabled(changeable && canRedo());
    const long cellRow = cell.isValid() ? long(cell.row()) + 1 : 0;
    QAction* revertOne = menu.addAction(tr("Revert R&ow"), this, [this, cell] {
        if (cell.isValid())
            (void)revertRow(long(cell.row()) + 1);
    });
    revertOne->setObjectName(QStringLiteral("revert_row"));
    revertOne->setEnabled(changeable && cellRow > 0 && store()->rowState(cellRow - 1) != RowStore::RowState::Retrieved);
    QAction* revertEvery = menu.addAction(tr("Revert &All"), this, &DataWindow::revertAll);
    revertEvery->setObjectName(QStringLiteral("revert_all"));
    revertEvery->setEnabled(changeable && hasChanges());
    menu.exec(at);
}

}  // namespace grid
