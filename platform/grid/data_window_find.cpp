// Finding text in the rows a grid shows, from the keyboard: Ctrl+F opens a small find bar above
// the grid's bottom edge (above the filter bar, when a filter is on); Enter finds the next cell
// holding the text, Shift+Enter the one before, Esc closes it. The database is not asked. Over many
// rows the find goes in slices on the window's thread (the rows are touched by nothing else), the bar
// saying so meanwhile.
#include "platform/grid/cell_search.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"
#include "platform/runtime/status_line.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace grid {

namespace {
// A slice leaves room, in a frame of 16 ms, for the input and the painting waiting behind it.
constexpr int kFindSliceMs = 8;
}  // namespace

void DataWindow::findText(const QString& text, bool forward, Qt::CaseSensitivity sensitivity)
{
    cancelFind();
    const QAbstractItemModel* rows = model();
    m_search = std::make_unique<CellSearch>(
        rows, text, forward, sensitivity, currentIndex(), [this](int column) { return isColumnHidden(column); });
    // A find goes by the cells' positions: once they move, it ends rather than land on a wrong cell.
    const auto rowsMoved = [this] {
        cancelFind();
        rt::setStatusText(tr("The find stopped: the rows changed. Find again to look at them as they are now."));
    };
    m_findWatch = {
        connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, rowsMoved),
        connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, rowsMoved),
        connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, rowsMoved),
        connect(rows, &QAbstractItemModel::columnsAboutToBeInserted, this, rowsMoved),
        connect(rows, &QAbstractItemModel::columnsAboutToBeRemoved, this, rowsMoved),
        // Rows arriving at the end move no cell.
        connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, rowsMoved](const QModelIndex&, int first) {
                if (first < model()->rowCount())
                    rowsMoved();
            }),
    };
    continueFind();
}

void DataWindow::continueFind()
{
    if (!m_search)
        return;
    if (m_search->model() != model()) {
        cancelFind();
        return;
    }
    const CellSearch::State state = m_search->step(kFindSliceMs, m_findSliceCells);
    if (state == CellSearch::State::Searching) {
        showFindState(tr("Searching..."));
        if (!m_findSlices) {
            m_findSlices = new QTimer(this);
            m_findSlices->setSingleShot(true);
            m_findSlices->setInterval(0);
            connect(m_findSlices, &QTimer::timeout, this, &DataWindow::continueFind);
        }
        m_findSlices->start();
        return;
    }
    endFind(state == CellSearch::State::Found);
}

void DataWindow::endFind(bool found)
{
    const QModelIndex cell = m_search->found();
    const QString text = m_search->text();
    cancelFind();
    if (found) {
        setCurrentIndex(cell);
        // The find bar keeps the focus: the row found shows highlighted, where the grid's
        // rows are the user's to highlight.
        if (m_mouseSelection)
            selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(cell);
    } else if (!text.isEmpty() && model()->rowCount() > 0 && model()->columnCount() > 0) {
        rt::setStatusText(isFiltered() ? tr("\"%1\" is not in the rows shown.").arg(text)
                                       : tr("\"%1\" is not in the rows held.").arg(text));
    }
    emit findEnded(found);
}

void DataWindow::cancelFind()
{
    if (!m_search)
        return;
    if (m_findSlices)
        m_findSlices->stop();
    for (const QMetaObject::Connection& watch : m_findWatch)
        disconnect(watch);
    m_findWatch.clear();
    m_search.reset();
    showFindState({});
}

void DataWindow::showFindState(const QString& text)
{
    if (!m_findBar)
        return;
    auto* note = m_findBar->findChild<QLabel*>(QStringLiteral("find_state"));
    if (!note) {
        if (text.isEmpty())
            return;
        note = new QLabel(m_findBar);
        note->setObjectName(QStringLiteral("find_state"));
        note->setAccessibleDescription(tr("Find"));
        if (auto* layout = qobject_cast<QBoxLayout*>(m_findBar->layout()))
            layout->insertWidget(1, note);
        // Closing the bar, by whatever means, ends the find it shows.
        m_findBar->installEventFilter(this);
    }
    note->setText(text);
    note->setAccessibleName(text);
    note->setVisible(!text.isEmpty());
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
            findText(field->text(), forward, matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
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
    if (m_findBar && watched == m_findBar && event->type() == QEvent::Hide && m_findBar->isHidden())
        cancelFind();
    if (!m_findBar || event->type() != QEvent::KeyPress || watched->parent() != m_findBar)
        return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    cancelFind();
    m_findBar->hide();
    setFocus();
    return true;
}

}  // namespace grid
