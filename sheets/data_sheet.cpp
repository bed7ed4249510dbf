/*
 * Runs the common part of a data sheet: a grid, its retrieve, stop and close buttons, and the
 * labels that count rows. A click on retrieve passes the guards, resets the flags and calls
 * ue_retrieve; each row then goes through perRowRule, which reads ib_stop and ib_preview to decide
 * whether fetching goes on. showCount and showNotBuilt put the result into words. wire() needs the
 * grid and buttons to exist already, and sets the m_logon that retrieving and saving rely on.
 * Closing goes through closeEvent, which may refuse.
 */
#include "sheets/data_sheet.h"

#include "connect/connection_slots.h"
#include "connect/sheet_title.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/export/close_while_writing.h"
#include "platform/runtime/runtime.h"
#include "sheets/query_grid.h"
#include "sheets/transaction_close.h"

#include <QCloseEvent>
#include <QShortcut>

namespace {
void setCountText(QLabel* label, long value)
{
    label->setText(QString::number(value));
    label->setAccessibleName(label->text());
}
}  // namespace

DataSheet::DataSheet(QWidget* parent)
    : QWidget(parent)
{
}

namespace {
void showResultNote(QLabel* note, const QString& text)
{
    note->setText(text);
    note->setAccessibleName(text);
    note->setVisible(!text.isEmpty());
}
}  // namespace

void DataSheet::wire()
{
    m_logon = sheet_title::followConnection(this, [this] { return istr_sqlca.s_sqlca; });
    dw_1->setRetrieveStartHandler([] { rt::setPointer(rt::Pointer::Busy); });
    dw_1->setRetrieveRowHandler([this](long row) { return perRowRule(row); });
    dw_1->setRetrieveEndHandler([](long) { rt::setPointer(rt::Pointer::Normal); });
    dw_1->setReadOnlyNoteShown(true);
    connect(cb_retrieve, &QPushButton::clicked, this, &DataSheet::retrieveClicked);
    connect(cb_stop, &QPushButton::clicked, this, [this] { stopClicked(); });
    cb_stop->installEventFilter(this);
    // This context makes Escape work wherever the focus is inside the sheet, the grid included.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &DataSheet::escapePressed);
    connect(dw_1, &grid::DataWindow::insertRequested, this, [this] { ue_insert(); });
    connect(dw_1, &grid::DataWindow::deleteRequested, this, [this] { ue_delete(); });
}

void DataSheet::escapePressed()
{
    // The grid the user works in first, then any other with a bar open.
    grid::DataWindow* active = grid::DataWindow::activeIn(this);
    // closeFootBar returning true uses up the key press, so one Escape closes one bar; the sheet
    // itself closes only when no grid had one to close.
    if (active && active->closeFootBar())
        return;
    const QList<grid::DataWindow*> grids = findChildren<grid::DataWindow*>();
    for (grid::DataWindow* dw : grids)
        if (dw != active && dw->closeFootBar())
            return;
    cb_close->click();
}

// Returns 1 to end the fetch and 0 to go on. At the preview limit it returns before updating the
// label: with a limit of 50, row 50 leaves 49 showing.
int DataSheet::perRowRule(long row)
{
    if (ib_stop)
        return 1;
    if (ib_preview) {
        st_preview->show();
        if (row >= query_grid::kPreviewRows)
            return 1;
        setCountText(st_retrieved, row);
        return 0;
    }
    st_preview->hide();
    setCountText(st_retrieved, row);
    return 0;
}

void DataSheet::retrieveClicked()
{
    // The question about unsaved changes comes last, so it is put only when the retrieve could
    // otherwise start. A refusal leaves the old count and notes in place.
    if (m_logon->refusedWhenGone() || query_grid::refusedWhileBusy(dw_1, istr_sqlca.s_sqlca)
        || !query_grid::confirmPendingChanges(this, dw_1))
        return;
    st_retrieved->clear();
    st_1->hide();
    showResultNote(st_result, QString());
    ib_preview = false;
    // A flag left from an earlier stop would make perRowRule end the new fetch at its first row.
    ib_stop = false;
    ue_retrieve();
}

void DataSheet::stopClicked()
{
    ib_stop = true;
    // A statement still waiting (for its first row, or for a lock) has no row to stop after:
    // cancel it too.
    query_grid::stopWaiting(dw_1);
}

// A negative rows means failure: with -1 and 40 rows in the grid, the label shows 40. The partial
// note needs ib_stop, so a preview cut at its limit doesn't get it.
void DataSheet::showCount(long rows)
{
    // A failed fetch keeps the rows it got on screen; the count says how many, and that it failed.
    const bool failed = rows < 0;
    setCountText(st_retrieved, failed ? dw_1->rowCount() : rows);
    st_1->setText(failed ? QStringLiteral("rows kept; the fetch failed") : query_grid::kRowsRetrieved);
    st_1->setAccessibleName(st_1->text());
    showResultNote(st_result, !failed && ib_stop ? tr("Stopped: the result is partial.") : QString());
}

void DataSheet::showNotBuilt()
{
    showResultNote(
        st_result, dw_1->rowCount() > 0 ? tr("These rows are the previous statement's: this one failed.") : QString());
}

void DataSheet::ue_save()
{
    if (!m_logon->refusedWhenGone())
        query_grid::saveChanges(dw_1, istr_sqlca.s_sqlca);
}

void DataSheet::ue_insert()
{
    const long row = dw_1->insertRow(0);
    if (row < 1)
        return;
    dw_1->scrollToRow(row);
    dw_1->setFocus();
}

void DataSheet::ue_delete()
{
    const long row = dw_1->getRow();
    if (row > 0)
        dw_1->deleteRow(row);
}

QString DataSheet::pendingOn() const
{
    const db::Connection* slot = sqlca_slots::byName(istr_sqlca.s_sqlca);
    if (!slot || !slot->isConnected())
        return pendingWords();
    // Both values go in with one arg call, so a %2 inside the logon's words stays as it is.
    const QString where = QStringLiteral("%1 (%2)").arg(sqlca_slots::logonWords(slot), istr_sqlca.s_sqlca);
    const QString words = pendingWords();
    return words.isEmpty() ? where : QStringLiteral("%1: %2").arg(where, words);
}

void DataSheet::closeEvent(QCloseEvent* event)
{
    // The checks may call this later, when the sheet may be gone, hence the QPointer.
    const auto closeAgain = [self = QPointer<DataSheet>(this)] {
        if (self)
            rt::closeSheet(self);
    };
    db::Transaction* owned = ownedTransaction();
    if (!grid::allowClosingWhileWriting(this, closeAgain) || !query_grid::confirmPendingChanges(this, dw_1)
        || (owned && !transaction_close::allowClosing(this, *owned, closeAgain, pendingOn()))) {
        event->ignore();
        return;
    }
    // Reached only once every check has agreed, so a refused close leaves a running statement
    // alone.
    sheetClosing();
    query_grid::stopWaiting(dw_1);
    QWidget::closeEvent(event);
}

bool DataSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cb_stop && event->type() == QEvent::FocusOut)
        ib_stop = true;
    return QWidget::eventFilter(watched, event);
}
