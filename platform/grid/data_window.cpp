/*
 * Shows the rows of a row store in a table view and gives the program a row and column interface
 * numbered from 1, while the store counts from 0. Calls reach the rows through store(), which is
 * either the grid's own store or one lent by another grid with shareData. Swapping the store goes
 * through useStore, which also renews the model, column widths and the watches on the rows. Work
 * that reads or fills the rows is ended before they are destroyed, and a new definition or a
 * clearing first abandons a running retrieval or save. An open cell editor is committed through
 * acceptText before rows are inserted or deleted.
 */
#include "platform/grid/data_window.h"

#include "platform/db/connection.h"
#include "platform/grid/cell_delegate.h"
#include "platform/grid/cell_editors.h"
#include "platform/grid/cell_search.h"
#include "platform/grid/change_writer.h"
#include "platform/grid/data_window_p.h"
#include "platform/grid/db_error_box.h"
#include "platform/grid/export/write_job.h"
#include "platform/grid/row_store.h"
#include "platform/grid/tilde_text.h"
#include "platform/runtime/status_line.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>

namespace grid {

// The own store is a child of the grid and goes with it. The font is set before useStore at the
// end, because the column widths are measured with it.
DataWindow::DataWindow(QWidget* parent)
    : QTableView(parent)
    , m_ownStore(new RowStore(this))
{
    setItemDelegate(new CellDelegate(this));
    // Highlights belong to the program (the windows' clicked handlers); the mouse only drags them.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab moves the focus on to the next control instead of to the next cell.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Scrolling by items places the row headings at each layout, which sums every row's height
    // again after rows arrive: at ten million rows that is a stall of its own each time.
    setVerticalScrollMode(ScrollPerPixel);
    // The grid reads in the regular weight whatever its window's own texts use.
    QFont regular;
    regular.setWeight(QFont::Normal);
    setFont(regular);
    fitRowHeight();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // Row 0 stands for the headings, since data rows count from 1.
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this,
        [this] { emit gridClicked(0, QStringLiteral("text")); });
    installComforts();
    useStore(m_ownStore);
}

DataWindow::~DataWindow()
{
    // The work stops, and its thread ends, before the rows it reads go.
    cancelFind();
    endWriting(Ending::Now);
    abandonRetrieval();
    abandonSave();
    // Sharers show m_ownStore, which is destroyed with this grid, so each one still alive goes
    // back to its own rows first.
    for (const QPointer<DataWindow>& sharer : std::as_const(m_sharers))
        if (sharer)
            sharer->shareDataOff();
    // The strip beside the grid is the holding widget's child: it goes now from sight, and with
    // the next turn of the event loop for good (its controls' connections end with this control).
    if (m_footStrip && m_footStrip->parent() != this) {
        m_footStrip->hide();
        m_footStrip->deleteLater();
    }
}

// Picks the grid a command for the sheet applies to, in falling order of certainty: the one
// holding the focus, the one whose strip holds it, a visible one with a mouse selection, then the
// first found. Null only when the sheet is null or has no grid.
DataWindow* DataWindow::activeIn(QWidget* sheet)
{
    if (!sheet)
        return nullptr;
    // The focus may be in a cell editor deep inside the grid, so the search climbs through the
    // parents.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* dw = qobject_cast<DataWindow*>(w); dw && sheet->isAncestorOf(dw))
            return dw;
    }
    const QList<DataWindow*> grids = sheet->findChildren<DataWindow*>();
    // The focus in a grid's find or filter bar, which sit beside it.
    for (DataWindow* dw : grids)
        if (dw->m_footStrip && dw->m_footStrip->isAncestorOf(QApplication::focusWidget()))
            return dw;
    for (DataWindow* dw : grids)
        if (dw->isVisible() && dw->mouseSelection())
            return dw;
    return grids.isEmpty() ? nullptr : grids.front();
}

void DataWindow::fitRowHeight()
{
    // With a font 16 pixels high each row is 22 high; the same value as minimum keeps a row from
    // being made lower than its text.
    const int height = fontMetrics().height() + 6;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

RowStore* DataWindow::store() const { return m_store ? m_store.data() : m_ownStore; }

void DataWindow::useStore(RowStore* rows)
{
    m_store = rows;
    // Nothing more to do when the view already shows these rows. In the constructor there is no
    // model yet, so the whole set-up runs.
    if (model() == rows)
        return;
    cancelFind();
    QItemSelectionModel* oldSelection = selectionModel();
    setModel(rows);
    // setModel makes a new selection model and leaves the old one to us.
    if (oldSelection && oldSelection != selectionModel())
        oldSelection->deleteLater();
    // This must follow setModel: the header has sections to resize only once the model has given
    // it columns.
    applyColumnWidths();
    watchFilter(rows);
    watchLayout(rows);
    showReadOnlyNote();
}

rt::Result DataWindow::create(const QString& text)
{
    // Parsing comes before anything is touched, so a faulty definition leaves the grid, its rows
    // and its running work as they were.
    rt::ResultOf<Description> parsed = Description::parse(text);
    if (!parsed.ok())
        return rt::Result::failure(parsed.error());
    abandonRetrieval();
    abandonSave();
    shareDataOff();
    // The list is emptied before the loop runs, so the grids sent back to their own rows are no
    // longer counted as sharers of this one.
    for (const QPointer<DataWindow>& sharer : std::exchange(m_sharers, {}))
        if (sharer)
            sharer->shareDataOff();
    m_ownStore->setDescription(parsed.value());
    horizontalHeader()->setSortIndicatorShown(false);
    m_headingSortColumn = -1;
    applyColumnWidths();
    showReadOnlyNote();
    return rt::Result::success();
}

rt::Result DataWindow::createFromStored(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rt::Result::failure(tr("The grid definition \"%1\" cannot be read: %2").arg(path, file.errorString()));
    return create(QString::fromUtf8(file.readAll()));
}

QString DataWindow::describe() const { return store()->description().toText(); }

const Description& DataWindow::description() const { return store()->description(); }

QString DataWindow::storedQuery() const { return escapeQuotes(store()->description().query); }

// The reverse of storedQuery: the store holds the query unescaped, and only the program's side
// sees the escaped form.
void DataWindow::setStoredQuery(const QString& text) { store()->setQuery(unescapeQuotes(text)); }

void DataWindow::setTransObject(db::Connection* connection)
{
    m_connection = connection;
    // The serial is a copy taken at this moment, 0 without a connection; it does not follow the
    // connection by itself.
    m_rowsLogon = connection ? connection->logonSerial() : 0;
}

void DataWindow::applyColumnWidths()
{
    const Description& d = store()->description();
    const QFontMetrics metrics(font());
    const int charWidth = metrics.averageCharWidth();
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const ColumnDef& c = d.columns[i];
        // Widths are in characters; zero or less means the definition gives none and the column's
        // type decides.
        int chars = c.width;
        if (chars <= 0) {
            switch (c.type) {
            case db::ColumnType::Boolean:
                chars = 5;
                break;
            case db::ColumnType::Date:
                chars = 10;
                break;
            case db::ColumnType::DateTime:
                chars = 19;
                break;
            case db::ColumnType::Integer:
                chars = 8;
                break;
            case db::ColumnType::Text:
                chars = 18;
                break;
            default:
                chars = 12;
                break;
            }
        }
        // The wider of content and heading wins. A date column without a width, at 7 pixels a
        // character, needs 10 * 7 + 7 = 77; a heading 60 pixels wide needs 60 + 21 = 81, so the
        // column gets 81. The heading is measured in the header's own font, which can differ from
        // that of the cells.
        const int heading = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(c.heading) + 3 * charWidth;
        horizontalHeader()->resizeSection(int(i), qMax(chars * charWidth + charWidth, heading));
    }
}

long DataWindow::rowCount() const { return long(store()->heldRowCount()); }

QVariant DataWindow::getItem(long row, const QString& column) const
{
    // The store's index is raised by 1 here and lowered again in the overload: index 2 goes in as
    // column 3 and reaches the store as 2.
    return getItem(row, store()->description().columnIndex(column) + 1);
}

QVariant DataWindow::getItem(long row, int column) const { return store()->value(row - 1, column - 1); }

bool DataWindow::setItem(long row, const QString& column, const QVariant& value)
{
    return setItem(row, store()->description().columnIndex(column) + 1, value);
}

bool DataWindow::setItem(long row, int column, const QVariant& value)
{
    return store()->setValue(row - 1, column - 1, value);
}

long DataWindow::insertRow(long before)
{
    if (refusedWhileSaving())
        return -1;
    // The open editor is committed before the rows are counted and shifted, so its text goes to
    // the row it was typed in.
    acceptText();
    const qint64 count = store()->heldRowCount();
    if (before < 0 || before > count)
        return -1;
    // 0 appends. With 10 rows, 0 inserts at index 10 and 3 inserts at index 2, ahead of the third
    // row; the store's index plus 1 is the answer.
    return long(store()->insertRow(before == 0 ? count : before - 1)) + 1;
}

bool DataWindow::deleteRow(long row)
{
    if (refusedWhileSaving())
        return false;
    acceptText();
    // 0 means the current row. The lookup follows acceptText, and the store is asked only when
    // validRow agrees.
    if (row == 0)
        row = getRow();
    return validRow(row) && store()->deleteRow(row - 1);
}

void DataWindow::clearRows()
{
    // Retrieval and save both work on these rows, so they are given up before the rows go.
    abandonRetrieval();
    abandonSave();
    store()->clear();
}

void DataWindow::scrollToRow(long row)
{
    // Pending work of the store is flushed first, so that the check and the index below see its
    // result.
    store()->flushPending();
    if (!validRow(row))
        return;
    const QModelIndex index = store()->index(int(row - 1), qMax(0, currentIndex().column()));
    // NoUpdate moves the current cell without touching the selection. The current column is kept,
    // or the first taken when there is no current cell, whose column would be -1.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

long DataWindow::getRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? long(index.row()) + 1 : 0;
}

long DataWindow::modifiedCount() const { return long(store()->modifiedCount()); }

long DataWindow::deletedCount() const { return long(store()->deletedCount()); }

bool DataWindow::hasChanges() const { return store()->hasChanges(); }

// True when no edit is open or the text was handed over; false when the delegate's check turns the
// text down, and then the editor stays open.
bool DataWindow::acceptText()
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    // The focus can be in a part of the editor, such as a field inside a composite one. The editor
    // itself is the ancestor placed directly in the viewport, so the loop climbs until it gets
    // there.
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return true;
    if (auto* cells = qobject_cast<CellDelegate*>(itemDelegate()); cells && !cells->checkEditor(editor))
        return false;
    // The commit must come before the close, which gives the editor up. NoHint closes it without
    // opening a neighbouring cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataWindow::resetUpdate() { store()->acceptChanges(); }

void DataWindow::shareData(DataWindow* other)
{
    if (!other || other == this)
        return;
    // The other grid leaves whatever rows it borrowed before. What it gets is m_ownStore, even
    // while this grid itself shows borrowed rows.
    other->shareDataOff();
    other->useStore(m_ownStore);
    m_sharers.append(other);
}

void DataWindow::shareDataOff()
{
    if (m_store != m_ownStore)
        useStore(m_ownStore);
}

rt::Result DataWindow::setSort(const QString& criteria) { return store()->setSortCriteria(criteria); }

void DataWindow::sort() { store()->sortRows(); }

// True tells the caller to leave the rows alone; the reason is then already in the status line.
// Writing is reported ahead of retrieval.
bool DataWindow::refusedWhileRowsBusy()
{
    if (m_writeJob || store()->hasReader()) {  // this grid's work, or one of a grid sharing the rows
        rt::setStatusText(
            tr("These rows are still being written to a file or printed: wait for it to end, or cancel it."));
        return true;
    }
    if (isRetrieving()) {
        rt::setStatusText(tr("The rows are still being retrieved: wait for them, or press Stop."));
        return true;
    }
    return false;
}

void DataWindow::startWriting(std::unique_ptr<WriteJob> job)
{
    // The store is remembered because store() may answer another one by the time the work ends,
    // and the reader must be taken off the one it was set on.
    m_writtenRows = store();
    m_writeJob = std::move(job);
    // The job is in place before the store learns of its reader, so a change of the rows finds a
    // job to stop.
    m_writtenRows->setReader([this] {
        if (m_writeJob)
            m_writeJob->stopForChange();
    });
}

void DataWindow::endWriting(Ending ending)
{
    // The reader is detached first, so the store cannot call back for a job that is going.
    // Ending::Now destroys the job on the spot, as the destructor needs; otherwise it lives until
    // the event loop runs again, which lets it be ended from its own signals.
    if (m_writtenRows)
        m_writtenRows->setReader({});
    m_writtenRows.clear();
    if (ending == Ending::Now)
        m_writeJob.reset();
    else if (m_writeJob)
        m_writeJob.release()->deleteLater();
}

QString DataWindow::writingWhat() const
{
    // A cancelled job can still exist until endWriting, but no longer counts as writing here.
    return m_writeJob && !m_writeJob->isCancelled() ? m_writeJob->what() : QString();
}

std::shared_ptr<jobs::Ticket> DataWindow::writingTicket() const { return m_writeJob ? m_writeJob->ticket() : nullptr; }

const RowSource& DataWindow::rows() const { return *store(); }

RowStore* DataWindow::rowStore() const { return store(); }

bool DataWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The first handler that answers true takes the event, and those after it do not see it.
    return findBarKey(watched, event) || footBarShownOrHidden(watched, event)
        || QTableView::eventFilter(watched, event);
}

bool DataWindow::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Editing can start without an event, and the cast is valid only for a key press.
    const auto* key = event && event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    // A digit or letter counts as typing; Backspace or Escape does not, as its text is no
    // printable character.
    const bool typed = trigger == AnyKeyPressed && key && !key->text().isEmpty() && key->text().at(0).isPrint();
    // Qt also calls edit for triggers such as a change of the current cell. Only a real request to
    // edit may open a window or a message.
    const bool asked = trigger == EditKeyPressed || trigger == DoubleClicked || typed;
    if (asked && (editTriggers() & trigger) && index.isValid() && state() != EditingState) {
        // Bytes are looked at, not typed: their hex shows in a window of its own.
        const QVariant bytes = store()->value(index.row(), index.column());
        if (trigger != AnyKeyPressed && bytes.typeId() == QMetaType::QByteArray) {
            const QString heading = store()->columnHeading(index.column());
            cell_editors::showHexView(this,
                tr("%1, row %2")
                    .arg(heading.isEmpty() ? store()->columnName(index.column()) : heading)
                    .arg(index.row() + 1),
                bytes.toByteArray());
            // False tells the view that no editing began.
            return false;
        }
        // An empty note means the value may be edited. Typing on a cell of bytes skips the hex
        // window and comes here too.
        const QString note = store()->tooLargeToEdit(index.row(), index.column());
        if (!note.isEmpty()) {
            showGridMessage(tr("Value Too Large"), note);
            return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

void DataWindow::keyPressEvent(QKeyEvent* event)
{
    // The grid's own keys go first; a key one of these handlers takes does not reach the view.
    if (comfortKey(event) || selectionKey(event))
        return;
    // Space stands for a click on the current row, so the grid's row choice works from the keyboard.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier
        && state() != QAbstractItemView::EditingState && currentIndex().isValid()) {
        // The row is sent counted from 1, and "column" marks a cell where a heading sends "text".
        // While an editor is open Space stays an ordinary character.
        emit gridClicked(getRow(), QStringLiteral("column"));
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace grid
