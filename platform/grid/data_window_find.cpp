// Finding text in the rows a grid shows, from the keyboard: Ctrl+F opens a small find bar above
// the grid's bottom edge (above the filter bar, when a filter is on); Enter finds the next cell
// holding the text, Shift+Enter the one before, Esc closes it. The database is not asked.
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"
#include "platform/runtime/status_line.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace grid {

bool DataWindow::findText(const QString& text, bool forward, Qt::CaseSensitivity sensitivity)
{
    const int rows = model()->rowCount(), columns = model()->columnCount();
    if (text.isEmpty() || rows == 0 || columns == 0)
        return false;
    const qint64 cells = qint64(rows) * columns;
    const QModelIndex current = currentIndex();
    // Cells in reading order, from the one after (or before) the current cell, round once.
    qint64 at = current.isValid() ? qint64(current.row()) * columns + current.column() : (forward ? -1 : cells);
    for (qint64 step = 0; step < cells; ++step) {
        at = forward ? (at + 1) % cells : (at - 1 + cells) % cells;
        const QModelIndex cell = model()->index(int(at / columns), int(at % columns));
        if (isColumnHidden(cell.column()))
            continue;
        if (cell.data(Qt::DisplayRole).toString().contains(text, sensitivity)) {
            setCurrentIndex(cell);
            // The find bar keeps the focus: the row found shows highlighted, where the grid's
            // rows are the user's to highlight.
            if (m_mouseSelection)
                selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(cell);
            return true;
        }
    }
    rt::setStatusText(isFiltered() ? tr("\"%1\" is not in the rows shown.").arg(text)
                                   : tr("\"%1\" is not in the rows held.").arg(text));
    return false;
}

void DataWindow::showFindBar()
{
    if (!m_findBar) {
        QHBoxLayout* layout = addFootBar(m_findBar, "find_bar");
        auto* field = new QLineEdit(m_findBar);
        field->setObjectName(QStringLiteral("find_text"));
        field->setPlaceholderText(tr("Find in the rows"));
        field->setAccessibleName(tr("Find"));
        auto* matchCase = new QCheckBox(tr("Match &case"), m_findBar);
        matchCase->setObjectName(QStringLiteral("find_match_case"));
        auto* previous = new QPushButton(tr("&Previous"), m_findBar);
        previous->setObjectName(QStringLiteral("find_previous"));
        auto* next = new QPushButton(tr("&Next"), m_findBar);
        next->setObjectName(QStringLiteral("find_next"));
        layout->addWidget(field, 1);
        layout->addWidget(matchCase);
        layout->addWidget(previous);
        layout->addWidget(next);
        const auto find = [this, field, matchCase](bool forward) {
            (void)findText(field->text(), forward, matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
        };
        connect(next, &QPushButton::clicked, this, [find] { find(true); });
        connect(previous, &QPushButton::clicked, this, [find] { find(false); });
        connect(field, &QLineEdit::returnPressed, this,
            [find] { find(!(QApplication::keyboardModifiers() & Qt::ShiftModifier)); });
        field->installEventFilter(this);
    }
    m_findBar->show();
    placeFootBars();
    auto* field = m_findBar->findChild<QLineEdit*>(QStringLiteral("find_text"));
    field->selectAll();
    field->setFocus();
}

bool DataWindow::findBarKey(QObject* watched, QEvent* event)
{
    if (!m_findBar || event->type() != QEvent::KeyPress || watched->parent() != m_findBar)
        return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    m_findBar->hide();
    setFocus();
    return true;
}

}  // namespace grid
