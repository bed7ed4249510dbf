#pragma once
// Drives the Multi-Table View as a user does: the relation window opened from the frame, its lists
// clicked by table and column name, and the monitor opened with a relation record.
#include "multi/column_dropdown.h"
#include "multi/w_monitor.h"
#include "multi/w_tbl_sel.h"
#include "platform/grid/data_window.h"
#include "platform/grid/row_source.h"
#include "platform/runtime/sheets.h"
#include "tables/table_view_driver.h"

#include <QCoreApplication>
#include <QMdiArea>

namespace multi {

// Clicks the row of a list whose column holds value; false when no row does.
inline bool clickValue(grid::DataWindow* list, const QString& column, const QString& value)
{
    const long row = tableview::rowOf(list, column, value);
    if (row > 0)
        tableview::clickRow(list, row);
    return row > 0;
}

inline bool clickTable(grid::DataWindow* list, const QString& table)
{
    return clickValue(list, QStringLiteral("table_name"), table);
}

inline bool clickColumn(grid::DataWindow* list, const QString& column)
{
    return clickValue(list, QStringLiteral("es_name"), column);
}

// Chooses the item as the user does with the keyboard or mouse (the drop-down's activation).
inline bool chooseItem(column_dropdown* dropdown, const QString& text)
{
    const int index = dropdown->findText(text);
    if (index < 0)
        return false;
    dropdown->setCurrentIndex(index);
    emit dropdown->activated(index);
    return true;
}

inline QStringList items(const QComboBox* dropdown)
{
    QStringList texts;
    for (int i = 0; i < dropdown->count(); ++i)
        texts << dropdown->itemText(i);
    return texts;
}

inline QStringList columnValues(const grid::DataWindow* dw, const QString& column)
{
    QStringList values;
    for (long row = 1; row <= dw->rowCount(); ++row)
        values << dw->getItem(row, column).toString();
    return values;
}

// The monitor open in the area, once the rows it was retrieving are in.
inline w_monitor* findMonitor(QMdiArea* area)
{
    auto* monitor = qobject_cast<w_monitor*>(rt::findSheet(area, QStringLiteral("w_monitor")));
    if (monitor)
        tableview::waitForRetrievals(monitor);
    return monitor;
}

// Opens the monitor with the record and lets its posted set-up run.
inline w_monitor* openMonitor(QMdiArea* area, const str_tbl_cols& record)
{
    QWidget* w = rt::openSheet(area, QStringLiteral("w_monitor"), QVariant::fromValue(record), rt::Arrangement::Layered,
        rt::Instances::Single);
    QCoreApplication::processEvents();
    tableview::waitForRetrievals(w);
    return qobject_cast<w_monitor*>(w);
}

// A relation record on slot SQLCA: master, then pairs of related table and relation text
// "related = master" (column names without " = " of their own; an empty text records no relation).
inline str_tbl_cols record(const QString& master, const QList<QPair<QString, QString>>& related)
{
    str_tbl_cols r;
    r.s_tbl_master = master;
    r.s_sqlca = QStringLiteral("SQLCA");
    int position = 0;
    for (const auto& [table, relation] : related) {
        ++position;
        r.s_tables.set(position, table);
        const QStringList columns = relation.split(QStringLiteral(" = "));
        if (columns.size() == 2)
            r.setRelation(position, columns[0], columns[1]);
    }
    return r;
}

}  // namespace multi
