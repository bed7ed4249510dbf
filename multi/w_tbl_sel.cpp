#include "multi/w_tbl_sel.h"

#include "connect/connection_slots.h"
#include "connect/sheet_title.h"
#include "multi/column_dropdown.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"
#include "sheets/query_grid.h"
#include "sheets/query_text.h"
#include "sheets/sheet_controls.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

VT_REGISTER_WINDOW(w_tbl_sel);

namespace {
const QString kSlotDefault = QStringLiteral("SQLCA");

void showError(const QString& text, const QString& details = {})
{
    rt::messageBox(QStringLiteral("Error"), text, { rt::Buttons::Ok, rt::Icon::Exclamation, details });
}
}  // namespace

w_tbl_sel::w_tbl_sel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("w_tbl_sel"));
    setWindowTitle(tr("Table selection"));
    sheet_controls::useBoldFont(this);
    buildControls();
    buildLayout();
    // The message holds the opener's record only while the window is being created.
    istr_sqlca = rt::message().takeOrEmpty<str_sqlca>();
    m_logon = sheet_title::followConnection(this, [this] { return istr_sqlca.s_sqlca; });
    QTimer::singleShot(0, this, [this] { open(); });
}

void w_tbl_sel::open()
{
    if (istr_sqlca.s_sqlca.isEmpty())
        istr_sqlca.s_sqlca = kSlotDefault;
    dw_tbl_1->setTransObject(sqlca_slots::byName(istr_sqlca.s_sqlca));
    // The list arrives while the window goes on; the related list shows it once it is in.
    dw_tbl_1->retrieveThen([this](long) { dw_tbl_1->shareData(dw_tbl_2); });
}

QString w_tbl_sel::tableAt(grid::DataWindow* list, long row) const
{
    // Exactly as the catalog gives it: a blank at either end belongs to the name.
    return list->getItem(row, QStringLiteral("table_name")).toString();
}

void w_tbl_sel::masterClicked(long row)
{
    if (row <= 0)
        return;
    if (dw_tbl_1->isSelected(row)) {
        dw_tbl_1->selectRow(row, false);
        return;
    }
    dw_tbl_1->selectRow(0, false);
    dw_tbl_1->selectRow(row, true);
    istr_tables = str_tbl_cols {};
    dw_col_2->clearRows();
    ddlb_2->clear();
    dw_tbl_2->selectRow(0, false);
    const QString table = tableAt(dw_tbl_1, row);
    istr_tables.s_tbl_master = table;
    dw_col_1->clearRows();
    // The answers come in the order asked, each filling its list anew: after quick clicks on two
    // tables the list ends with the last one's columns.
    createThen(table, [this] {
        dw_col_1->clearRows();
        ue_get_columns(dw_col_1);
        shrink(dw_tbl_1);
    });
}

bool w_tbl_sel::relationPending() const
{
    return il_index > 0 && !istr_tables.s_tables.at(int(il_index)).isEmpty() && !istr_tables.isRelated(int(il_index));
}

void w_tbl_sel::relatedClicked(long row)
{
    if (row <= 0)
        return;
    const QString table = tableAt(dw_tbl_2, row);
    if (relationPending()) {
        const QString pending = istr_tables.s_tables.at(int(il_index));
        if (dw_tbl_2->isSelected(row) && table == pending) {
            takeOutPending(row);
            return;
        }
        showError(QStringLiteral("Table relation not specified"),
            tr("The related table %1 has no relation yet. Choose the master table's column in the drop-down on "
               "the left and %1's column in the drop-down on the right, or click %1 again to take it out.")
                .arg(pending));
        shrink(dw_tbl_2);
        return;
    }
    if (dw_tbl_2->isSelected(row)) {
        dw_tbl_2->selectRow(row, false);
        istr_tables.s_tables.clearValue(table);
        return;
    }
    dw_tbl_2->selectRow(row, true);
    ++il_index;
    istr_tables.s_tables.set(int(il_index), table);
    dw_col_2->clearRows();
    createThen(table, [this] {
        dw_col_2->clearRows();
        ue_get_columns(dw_col_2);
        shrink(dw_tbl_2);
    });
}

void w_tbl_sel::takeOutPending(long row)
{
    dw_tbl_2->selectRow(row, false);
    istr_tables.s_tables.set(int(il_index), QString());
    dw_col_2->clearRows();
    ddlb_2->clear();
    shrink(dw_tbl_2);
}

void w_tbl_sel::ue_create_dw(const QString& as_tbl_name) { createThen(as_tbl_name, {}); }

void w_tbl_sel::createThen(const QString& table, std::function<void()> created)
{
    if (m_logon->refusedWhenGone())
        return;
    const db::Connection* slot = sqlca_slots::byName(istr_sqlca.s_sqlca);
    const QString name = slot ? slot->nameInStatement(table) : table;
    query_grid::buildQuietlyThen(dw_1, istr_sqlca.s_sqlca, QStringLiteral("select * from ") + name,
        [this, created = std::move(created)](const query_grid::BuildResult& built) {
            if (!built.ok()) {
                // The box holds the user: the window may be closed meanwhile.
                const QPointer<w_tbl_sel> alive(this);
                // Without columns the lists filled next stay empty, rather than showing a table read earlier.
                (void)dw_1->create(QString());
                showError(built.failure == query_grid::BuildFailure::Describe
                        ? QStringLiteral("Error reading the table")
                        : QStringLiteral("Data retrieval error"),
                    built.error);
                if (!alive)
                    return;
            }
            if (created)
                created();
        });
}

void w_tbl_sel::ue_get_columns(grid::DataWindow* as_dw)
{
    for (const QString& name : query_text::columnNames(dw_1->describe())) {
        const long row = as_dw->insertRow(0);
        (void)as_dw->setItem(row, QStringLiteral("es_name"), name);
    }
    // A list to choose from, not rows to save: nothing in it is marked as new.
    as_dw->resetUpdate();
    column_dropdown* dropdown = as_dw == dw_col_1 ? ddlb_1 : as_dw == dw_col_2 ? ddlb_2 : nullptr;
    if (!dropdown)
        return;
    dropdown->clear();
    dropdown->ue_populate();
}

void w_tbl_sel::columnClicked(grid::DataWindow* list, column_dropdown* dropdown, long row)
{
    if (row <= 0)
        return;
    dropdown->selectText(list->getItem(row, QStringLiteral("es_name")).toString());
    ue_relate();
}

void w_tbl_sel::ue_relate()
{
    const QString master = ddlb_1->currentText();
    const QString related = ddlb_2->currentText();
    if (master.isEmpty() || related.isEmpty())
        return;
    istr_tables.setRelation(int(il_index), related, master);
}

void w_tbl_sel::ue_ok()
{
    // The monitor would take whatever logon the slot holds now.
    if (m_logon->refusedWhenGone())
        return;
    if (relationPending())
        ue_relate();
    istr_tables.s_sqlca = istr_sqlca.s_sqlca;
    if (QMdiArea* area = rt::areaOf(this))
        rt::openSheet(area, QStringLiteral("w_monitor"), QVariant::fromValue(istr_tables), rt::Arrangement::Layered,
            rt::Instances::Single);
}

void w_tbl_sel::closeEvent(QCloseEvent* event)
{
    dw_tbl_1->stopRetrieve();
    query_grid::stopWaiting(dw_1);
    QWidget::closeEvent(event);
}
