#include "tables/w_tbl_view.h"

#include "connect/connection_slots.h"
#include "connect/sheet_logon.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/tilde_text.h"
#include "platform/runtime/runtime.h"
#include "sheets/grid_printing.h"
#include "sheets/query_grid.h"
#include "sheets/query_text.h"
#include "sheets/sheet_controls.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QTimer>
#include <memory>
#include <utility>

namespace {
const QString kSlotDefault = QStringLiteral("SQLCA");

// Whether the slot is connected and answering, told to answered once known, without waiting.
// The slot's result code only tells how its last statement went, which may have been another
// window's failed query on a healthy connection.
void checkUsable(QObject* context, db::Connection* slot, std::function<void(bool usable)> answered)
{
    if (!slot || !slot->isConnected()) {
        answered(false);
        return;
    }
    if (slot->isBusy()) {
        answered(true);  // another window's call works on it: the server is there
        return;
    }
    (void)slot->describeAsync(context, QStringLiteral("select 1"),
        [answered = std::move(answered)](const db::Error& e, const db::ResultDescription&) { answered(e.ok()); });
}
}  // namespace

w_tbl_view::w_tbl_view(QWidget* parent)
    : DataSheet(parent)
{
    setWindowTitle(tr("Table Management"));
    sheet_controls::useBoldFont(this);
    buildControls();
    buildLayout();
    const rt::Result counted = dw_rows->createFromStored(QStringLiteral(":/tables/d_rows.vdw"));
    Q_ASSERT_X(counted.ok(), "w_tbl_view", qPrintable(counted.error()));

    // The message holds the opener's record only while the window is being created.
    istr_sqlca = rt::message().takeOrEmpty<str_sqlca>();
    // The descendant's handlers exist only once construction is over.
    QTimer::singleShot(0, this, [this] { open(); });
}

void w_tbl_view::open()
{
    QString shown = istr_sqlca.s_dsn;
    if (shown.isEmpty()) {
        istr_sqlca = str_sqlca {};
        istr_sqlca.s_sqlca = kSlotDefault;
        shown = QStringLiteral("Oracle");
    }
    if (istr_sqlca.s_sqlca.isEmpty())
        istr_sqlca.s_sqlca = kSlotDefault;
    setWindowTitle(QStringLiteral("Grovena ") + shown);
    const rt::Result listed = dw_tables->createFromStored(tablesDefinition());
    Q_ASSERT_X(listed.ok(), "w_tbl_view", qPrintable(listed.error()));
    ue_initialize();
}

void w_tbl_view::ue_initialize()
{
    rt::setStatusText(QStringLiteral("Retrieving data, please wait..."));
    db::Connection* slot = sqlca_slots::byName(istr_sqlca.s_sqlca);
    m_checkingConnection = true;
    checkUsable(this, slot, [this, slot](bool usable) {
        m_checkingConnection = false;
        if (m_closed)
            return;
        if (!usable) {
            rt::setStatusText(QStringLiteral("Error in connection."));
            closeSheet();
            return;
        }
        dw_tables->setTransObject(slot);
        // The list arrives while the window, and every other, goes on.
        dw_tables->retrieveThen([this](long rows) { tablesListed(rows); });
    });
}

void w_tbl_view::tablesListed(long)
{
    ib_stop = false;
    rt::setStatusText(QStringLiteral("Ready."));
    rt::setPointer(rt::Pointer::Normal);
    m_listed = true;
    showWantedTable();
}

void w_tbl_view::showTable(const QString& nameInStatement)
{
    m_wantedTable = nameInStatement;
    if (m_listed)
        showWantedTable();
}

void w_tbl_view::showWantedTable()
{
    const QString wanted = std::exchange(m_wantedTable, {});
    if (wanted.isEmpty())
        return;
    for (long row = 1; row <= dw_tables->rowCount(); ++row) {
        if (tableAt(row) != wanted)
            continue;
        dw_tables->scrollToRow(row);
        // A click on a selected row clears the choice: the table is already shown.
        if (!dw_tables->isSelected(row))
            tablesClicked(row, QString());
        return;
    }
    // Not in the list (another schema's, say): chosen by name, with no row of the list selected.
    if (!query_grid::confirmPendingChanges(this, dw_1))
        return;
    is_old_name = is_tbl_name;
    resetChoice();
    dw_tables->selectRow(0, false);
    previewNamed(wanted);
}

void w_tbl_view::tablesClicked(long, const QString&) { is_old_name = is_tbl_name; }

void w_tbl_view::chooseFromList(long row, const QString& objectKind)
{
    if (objectKind == QLatin1String("text") || row < 1)
        return;
    const bool selected = dw_tables->isSelected(row);
    if (!selected && (logon()->refusedWhenGone() || !query_grid::confirmPendingChanges(this, dw_1)))
        return;
    resetChoice();
    if (selected) {
        dw_tables->selectRow(row, false);
        is_tbl_name.clear();
        return;
    }
    previewTable(row);
}

void w_tbl_view::resetChoice()
{
    ib_stop = false;
    ib_preview = true;
    st_preview->show();
    st_retrieved->clear();
    sle_restriction->clear();
    sle_sort->clear();
    sle_1->clear();
}

void w_tbl_view::previewTable(long row)
{
    dw_tables->selectRow(0, false);
    dw_tables->selectRow(row, true);
    previewNamed(tableAt(row));
}

void w_tbl_view::previewNamed(const QString& table)
{
    is_tbl_name = table;
    // "Ready." however the count ends, the window closed meanwhile included.
    auto counting
        = std::make_shared<query_grid::RetrievalStatus>(QStringLiteral("Counting row numbers, please wait..."));
    countRows([this, counting]() mutable {
        counting.reset();
        if (!isOpen())
            return;  // closed while counting: its work is over
        if (ib_stop) {
            showStoppedChoice();
            return;
        }
        rt::setStatusText(QStringLiteral("Retrieving data, please wait..."));
        ue_retrieve();
    });
}

void w_tbl_view::rowsClicked()
{
    if (!logon()->refusedWhenGone())
        countRows({});
}

void w_tbl_view::countRows(const std::function<void()>& counted)
{
    // The pointer comes back when the count has ended, however it ends.
    auto busy = std::make_shared<rt::BusyPointer>();
    if (is_tbl_name.isEmpty()) {
        dw_rows->clearRows();  // no table chosen: no count, and the query keeps a table to rewrite
        if (counted)
            counted();
        return;
    }
    // The table is the one the query names now, read from the query itself: a name remembered
    // aside goes stale when a choice is cleared between two counts.
    const QString query = grid::unescapeQuotes(dw_rows->storedQuery());
    dw_rows->setStoredQuery(grid::escapeQuotes(query_text::withCountedTable(query, is_tbl_name)));
    dw_rows->setTransObject(sqlca_slots::byName(istr_sqlca.s_sqlca));
    dw_rows->retrieveThen([busy, counted](long) {
        if (counted)
            counted();
    });
}

void w_tbl_view::showStoppedChoice()
{
    // Stopped while counting: no count and no preview, rather than the last table's rows under
    // the newly chosen name.
    dw_rows->clearRows();
    dw_1->clearRows();
    st_preview->hide();
    st_1->hide();
    st_retrieved->clear();
}

bool w_tbl_view::countExceedsPreview(long rows) const
{
    // A failed count leaves no row: then only what the preview itself saw can tell.
    if (dw_rows->rowCount() < 1)
        return rows >= query_grid::kPreviewRows;
    return dw_rows->getItem(1, QStringLiteral("tbl_rows")).toLongLong() > query_grid::kPreviewRows;
}

void w_tbl_view::ue_retrieve()
{
    if (logon()->refusedWhenGone())
        return;
    // Lives as long as the retrieval: "Ready." comes back however it ends.
    auto status = std::make_shared<query_grid::RetrievalStatus>();
    st_preview->setVisible(ib_preview);
    const QString sql
        = query_text::assembleSelect(is_tbl_name, sle_1->text(), sle_restriction->text(), sle_sort->text());
    istr_sqlca.s_sql = sql;
    // The statement is described, then its rows arrive, while the window, and every other, goes on.
    query_grid::buildThen(dw_1, istr_sqlca.s_sqlca, sql, [this, status](bool built) {
        if (!built)
            return;
        dw_1->retrieveThen([this, status](long rows) {
            st_1->show();
            if (rows == 0 || !countExceedsPreview(rows))
                st_preview->hide();
            showCount(rows);
            is_old_name = is_tbl_name;
        });
    });
}

void w_tbl_view::stopClicked()
{
    // Counting a big table is as long a wait as retrieving it.
    dw_rows->stopRetrieve();
    DataSheet::stopClicked();
}

void w_tbl_view::ue_print()
{
    grid_printing::printTableView(dw_1, grid_printing::connectionHeading(istr_sqlca.s_sqlca));
}

void w_tbl_view::ue_printpreview()
{
    grid_printing::previewTableView(this, dw_1, grid_printing::connectionHeading(istr_sqlca.s_sqlca));
}

void w_tbl_view::ue_sqlpad()
{
    QMdiArea* area = rt::areaOf(this);
    if (!area)
        return;
    // By class name: the table views are built without the workspace's code. On this window's own
    // logon only; once that is gone, as the frame opens one with no window active.
    rt::openSheet(area, QStringLiteral("w_sqlpad"), logon()->isGone() ? QVariant() : QVariant::fromValue(istr_sqlca));
}

void w_tbl_view::closeSheet() { rt::closeSheet(this); }

void w_tbl_view::sheetClosing()
{
    m_closed = true;
    dw_tables->stopRetrieve();
    dw_rows->stopRetrieve();
}
