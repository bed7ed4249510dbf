#include "multi/w_monitor.h"

#include "connect/connection_slots.h"
#include "connect/sheet_title.h"
#include "multi/related_condition.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/grid/export/close_while_writing.h"
#include "platform/grid/row_source.h"
#include "platform/runtime/runtime.h"
#include "sheets/grid_printing.h"
#include "sheets/query_grid.h"

#include <QCloseEvent>
#include <QPointer>
#include <utility>

VT_REGISTER_WINDOW(w_monitor);

namespace {
void showTableError(const QString& table, const QString& details)
{
    rt::messageBox(QStringLiteral("Error"), QStringLiteral("Error reading table ") + table,
        { rt::Buttons::Ok, rt::Icon::Exclamation, details });
}

void setCount(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

void setCount(QLabel* label, long rows) { setCount(label, QString::number(rows)); }
}  // namespace

w_monitor::w_monitor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("w_monitor"));
    setWindowTitle(tr("Related Table Monitor"));
    buildControls();
    buildLayout();
    // The message holds the opener's record only while the window is being created.
    istr_tables = rt::message().takeOrEmpty<str_tbl_cols>();
    m_logon = sheet_title::followConnection(this, [this] { return istr_tables.s_sqlca; });
    if (istr_tables.s_tables.isEmpty() || istr_tables.s_relation.isEmpty())
        return;
    nameTables();
    rt::post(this, "ue_initialize");
}

void w_monitor::ue_update() { }
void w_monitor::ue_report() { }
void w_monitor::ue_update_evts() { }

grid::DataWindow* w_monitor::relatedGrid(int number) const
{
    switch (number) {
    case 2:
        return dw_2;
    case 3:
        return dw_3;
    case 4:
        return dw_4;
    case 5:
        return dw_5;
    default:
        return nullptr;
    }
}

QLabel* w_monitor::countText(int number) const
{
    switch (number) {
    case 2:
        return st_2;
    case 3:
        return st_3;
    case 4:
        return st_4;
    case 5:
        return st_5;
    default:
        return nullptr;
    }
}

void w_monitor::nameTables()
{
    const auto name = [](QLabel* label, grid::DataWindow* dw, const QString& table) {
        label->setText(table);
        label->setBuddy(dw);
        dw->setAccessibleName(table);
    };
    name(st_table_1, dw_1, istr_tables.s_tbl_master);
    const QList<int> positions = istr_tables.relatedPositions();
    const QList<QLabel*> labels { st_table_2, st_table_3, st_table_4, st_table_5 };
    for (qsizetype i = 0; i < positions.size() && i < labels.size(); ++i)
        name(labels[i], relatedGrid(kFirstRelated + int(i)), istr_tables.s_tables.at(positions[i]));
}

QList<grid::DataWindow*> w_monitor::relatedGrids() const { return { dw_2, dw_3, dw_4, dw_5 }; }

void w_monitor::buildGrid(grid::DataWindow* dw, const QString& sql, const QString& table, std::function<void()> built,
    std::function<void()> failed)
{
    // A build under way when the window's logon went stops there: the slot reaches another database.
    if (m_logon->isGone())
        return;
    query_grid::buildQuietlyThen(dw, istr_tables.s_sqlca, sql,
        [this, table, built = std::move(built), failed = std::move(failed)](const query_grid::BuildResult& result) {
            if (!isOpen())
                return;
            if (!result.ok()) {
                // The box holds the user: the window may be closed meanwhile.
                const QPointer<w_monitor> alive(this);
                showTableError(table, result.error);
                if (alive && isOpen() && failed)
                    failed();
                return;
            }
            built();
        });
}

void w_monitor::ue_initialize()
{
    db::Connection* slot = sqlca_slots::byName(istr_tables.s_sqlca);
    const QString master = istr_tables.s_tbl_master;
    buildGrid(
        dw_1, QStringLiteral("select * from ") + related_condition::tableInStatement(slot, master), master, [this] {
            dw_1->retrieveThen([this](long rows) {
                if (isOpen())
                    masterRetrieved(rows);
            });
        });
}

void w_monitor::masterRetrieved(long rows)
{
    db::Connection* slot = sqlca_slots::byName(istr_tables.s_sqlca);
    dw_1->setMouseSelection(false);
    if (dw_1->rows().columnCount() > 0 && dw_1->setSort(QStringLiteral("#1 A")).ok())
        dw_1->sort();
    setCount(st_1, rows);
    // The related grids' describes queue behind it on the connection. While another window owns
    // the connection's transaction this is refused, and its changes stay its own.
    if (slot)
        (void)slot->commitAsync(this);
    buildRelatedFrom(0);
}

void w_monitor::buildRelatedFrom(size_t index)
{
    db::Connection* slot = sqlca_slots::byName(istr_tables.s_sqlca);
    const QList<int> positions = istr_tables.relatedPositions();
    const int number = kFirstRelated + int(index);
    grid::DataWindow* dw = relatedGrid(number);
    if (index >= size_t(positions.size()) || !dw) {
        relatedBuildsEnded();  // no grid to show it in: nothing to build
        return;
    }
    const QString table = istr_tables.s_tables.at(positions[qsizetype(index)]);
    const QString sql = related_condition::relatedStatement(slot, table, related_condition::kNoRows);
    buildGrid(
        dw, sql, table, [this, index] { buildRelatedFrom(index + 1); }, [this] { relatedBuildsEnded(); });
}

void w_monitor::relatedBuildsEnded()
{
    m_relatedBuilt = true;
    if (const long row = std::exchange(m_clickedWhileBuilding, 0); row > 0)
        startFilling(row);
}

void w_monitor::masterClicked(long row)
{
    if (row < 1)
        return;
    if (dw_1->isSelected(row)) {
        dw_1->selectRow(row, false);
        return;
    }
    if (m_logon->refusedWhenGone())
        return;
    dw_1->selectRow(0, false);
    dw_1->selectRow(row, true);
    rt::setStatusText(QStringLiteral("Please wait..."));
    if (!m_relatedBuilt) {
        m_clickedWhileBuilding = row;
        return;
    }
    startFilling(row);
}

void w_monitor::startFilling(long row)
{
    emptyRelatedGrids();
    // The pointer comes back on every way out, a failing table included; the status line then
    // keeps "Please wait..." to say the refill did not finish.
    fillRelatedFrom(0, row, ++m_fillSerial, std::make_shared<rt::BusyPointer>());
}

void w_monitor::fillRelatedFrom(size_t index, long row, quint64 serial, const std::shared_ptr<rt::BusyPointer>& busy)
{
    const QList<int> positions = istr_tables.relatedPositions();
    if (index >= size_t(positions.size())) {
        rt::setStatusText(QStringLiteral("Ready"));
        return;
    }
    // Each related grid's rows arrive while the window goes on; the next grid fills after them.
    fillRelated(kFirstRelated + int(index), positions[qsizetype(index)], row, serial, [this, index, row, serial, busy] {
        if (isOpen() && serial == m_fillSerial)
            fillRelatedFrom(index + 1, row, serial, busy);
    });
}

void w_monitor::emptyRelatedGrids()
{
    for (int number = kFirstRelated; number <= kLastRelated; ++number) {
        relatedGrid(number)->clearRows();
        setCount(countText(number), QString());
        is_relation.set(number - 1, QString());
    }
}

void w_monitor::fillRelated(int number, int position, long row, quint64 serial, const std::function<void()>& filled)
{
    if (m_logon->isGone())
        return;
    db::Connection* slot = sqlca_slots::byName(istr_tables.s_sqlca);
    const QString table = istr_tables.s_tables.at(position);
    const QString relatedColumn = istr_tables.s_related_column.at(position);
    grid::DataWindow* dw = relatedGrid(number);
    // The related column's type, as the grid built for the table knows it: a timestamp compares
    // in the forms the database may keep it in.
    db::ColumnType relatedType = db::ColumnType::Text;
    if (dw) {
        const int column = dw->description().columnIndex(relatedColumn);
        if (column >= 0)
            relatedType = dw->description().columns[size_t(column)].type;
    }
    const int masterColumn = dw_1->description().columnIndex(istr_tables.s_master_column.at(position));
    const std::optional<QString> value = related_condition::valueText(dw_1->rows(), row - 1, masterColumn);
    const QString condition = related_condition::condition(slot, table, relatedColumn, relatedType, value);
    if (dw)
        is_relation.set(number - 1, condition);
    const QString sql = related_condition::relatedStatement(slot, table, condition);
    if (!dw) {
        // No grid shows this table; its statement is still checked, so a broken table is reported.
        if (!slot) {
            filled();
            return;
        }
        (void)slot->describeAsync(
            this, sql, [this, table, serial, filled](const db::Error& error, const db::ResultDescription&) {
                if (!isOpen() || serial != m_fillSerial)
                    return;
                if (!error.ok()) {
                    showTableError(table, error.message);
                    return;
                }
                filled();
            });
        return;
    }
    buildGrid(dw, sql, table, [this, dw, number, serial, filled] {
        if (serial != m_fillSerial)
            return;
        dw->retrieveThen([this, dw, number, filled](long rows) {
            dw->setMouseSelection(false);
            setCount(countText(number), rows);
            filled();
        });
    });
}

void w_monitor::ue_print()
{
    QStringList relations;
    for (int position = 1; position <= kLastRelated - 1; ++position)
        relations << is_relation.at(position);
    grid_printing::printMonitor(is_dw, relatedGrids(), relations);
}

void w_monitor::closeEvent(QCloseEvent* event)
{
    const auto closeAgain = [self = QPointer<w_monitor>(this)] {
        if (self)
            rt::closeSheet(self);
    };
    if (!grid::allowClosingWhileWriting(this, closeAgain)) {
        event->ignore();
        return;
    }
    m_closed = true;
    query_grid::stopWaiting(dw_1);
    for (grid::DataWindow* dw : relatedGrids())
        query_grid::stopWaiting(dw);
    QWidget::closeEvent(event);
}
