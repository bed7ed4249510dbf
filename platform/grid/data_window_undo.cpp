// Taking back the changes not yet saved, and saying at the grid's foot when rows cannot be changed
// at all: both so that what a save would write is never a surprise.
#include "platform/grid/data_window.h"
#include "platform/grid/row_store.h"
#include "platform/runtime/status_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>

namespace grid {

bool DataWindow::isDeleted(long row) const { return validRow(row) && store()->isDeleted(row - 1); }

// True means the undo must not go on. The open editor's text is taken in last, so a refusal for
// another reason leaves the typing as it is; text that is not accepted is a refusal too.
bool DataWindow::refusedUndo()
{
    if (!description().isUpdatable())
        return true;
    if (refusedWhileSaving())
        return true;
    if (isRetrieving()) {
        rt::setStatusText(tr("The rows are still being retrieved: wait for them, or press Stop."));
        return true;
    }
    return !acceptText();
}

bool DataWindow::undo() { return !refusedUndo() && store()->undo(); }

bool DataWindow::redo() { return !refusedUndo() && store()->redo(); }

// Looks only at the description and the store, so undo() can still refuse after a true answer, for
// instance while a save or a retrieval runs.
bool DataWindow::canUndo() const { return description().isUpdatable() && store()->canUndo(); }

bool DataWindow::canRedo() const { return description().isUpdatable() && store()->canRedo(); }

// Row 0 means the current row. The number is checked first, so an invalid row neither sets a
// status text nor touches the open editor.
bool DataWindow::revertRow(long row)
{
    if (row == 0)
        row = getRow();
    return validRow(row) && !refusedUndo() && store()->revertRow(row - 1);
}

bool DataWindow::revertAll() { return !refusedUndo() && store()->revertAll(); }

QString DataWindow::readOnlyReason() const
{
    const Description& d = description();
    if (d.query.isEmpty() || d.columns.empty() || d.isUpdatable())
        return {};
    // The number of different tables picks the reason. Columns without a table do not count: two
    // columns of one table beside a computed one still make one table, and the missing key is
    // given as the reason.
    QSet<QString> tables;
    for (const ColumnDef& c : d.columns)
        if (!c.dbTable.isEmpty())
            tables.insert(c.dbTable);
    if (tables.isEmpty())
        return tr("Read-only: these rows come from a view or are computed, not read from one table.");
    if (tables.size() > 1)
        return tr("Read-only: these rows join several tables, and a save writes to one table by its primary key.");
    return tr("Read-only: a save needs the primary key of %1 among these columns to tell its rows apart (a view has "
              "none).")
        .arg(*tables.cbegin());
}

void DataWindow::setReadOnlyNoteShown(bool shown)
{
    m_readOnlyNoteShown = shown;
    showReadOnlyNote();
}

void DataWindow::showReadOnlyNote()
{
    const QString reason = m_readOnlyNoteShown ? readOnlyReason() : QString();
    if (reason.isEmpty()) {
        // The foot bars are placed anew only if the bar was showing; otherwise nothing at the foot
        // has changed.
        if (m_readOnlyBar && !m_readOnlyBar->isHidden()) {
            m_readOnlyBar->hide();
            placeFootBars();
        }
        return;
    }
    // The bar is built the first time there is a reason to show, then hidden and shown again. Its
    // label is a child of the bar and is found by object name on later calls.
    if (!m_readOnlyBar) {
        QHBoxLayout* layout = addFootBar(m_readOnlyBar, "read_only_bar");
        auto* note = new QLabel(m_readOnlyBar);
        note->setObjectName(QStringLiteral("read_only_note"));
        note->setAccessibleDescription(tr("Why these rows cannot be changed"));
        note->setWordWrap(true);
        layout->addWidget(note, 1);
    }
    auto* note = m_readOnlyBar->findChild<QLabel*>(QStringLiteral("read_only_note"));
    // Set on every call, because the reason can differ from the one the bar last showed.
    note->setText(reason);
    note->setAccessibleName(reason);
    note->setToolTip(reason);
    m_readOnlyBar->show();
    placeFootBars();
}

}  // namespace grid
