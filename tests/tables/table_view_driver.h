#pragma once
// Drives the table views as a user does: opened as sheets of the frame, the table list clicked on
// a row, a heading or the blank area below the rows.
#include "connect/connection_slots.h"
#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/sheets.h"
#include "sheets/query_grid.h"
#include "tables/w_tbl_view.h"

#include <algorithm>

#include <QCoreApplication>
#include <QHeaderView>
#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QTest>

namespace tableview {

// Opens a sheet of the class with the record (none when record is null) and lets its open
// handling run, its table list retrieved.
inline void waitForRetrievals(QWidget* sheet);

inline w_tbl_view* open(QMdiArea* area, const QString& className, const QVariant& record = {})
{
    QWidget* w = rt::openSheet(area, className, record);
    QCoreApplication::processEvents();
    const QPointer<QWidget> alive(w);
    waitForRetrievals(w);
    return qobject_cast<w_tbl_view*>(alive.data());
}

// The row of the list whose column holds value, 0 when none does.
inline long rowOf(const grid::DataWindow* list, const QString& column, const QString& value)
{
    for (long row = 1; row <= list->rowCount(); ++row)
        if (list->getItem(row, column).toString() == value)
            return row;
    return 0;
}

// Until the sheet no longer checks its connection, no slot is busy, no grid of it describes its statement or retrieves
// any more (rows arrive while the window goes on), or the sheet is gone.
inline void waitForRetrievals(QWidget* sheet)
{
    const QPointer<QWidget> alive(sheet);
    const auto retrieving = [&alive] {
        if (!alive)
            return false;
        if (const auto* view = qobject_cast<const w_tbl_view*>(alive.data()); view && view->isCheckingConnection())
            return true;
        // A statement checked without a grid (the monitor's table that no grid shows) keeps its slot busy.
        for (const QString& name : sqlca_slots::names())
            if (const db::Connection* slot = sqlca_slots::byName(name); slot && slot->isBusy())
                return true;
        const QList<grid::DataWindow*> grids = alive->findChildren<grid::DataWindow*>();
        return std::any_of(grids.begin(), grids.end(),
            [](const grid::DataWindow* g) { return query_grid::isBuilding(g) || g->isRetrieving(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!retrieving(), 60000);
}

// A click on the row, and what it starts carried to its end.
inline void clickRow(grid::DataWindow* dw, long row)
{
    QWidget* sheet = dw->parentWidget();
    const QRect cell = dw->visualRect(dw->model()->index(int(row - 1), 0));
    QTest::mouseClick(dw->viewport(), Qt::LeftButton, {}, cell.center());
    waitForRetrievals(sheet);
}

// The press alone, which is what the grid answers: for a click that closes the window, whose
// release would reach a grid no longer there.
inline void pressRow(grid::DataWindow* dw, long row)
{
    QWidget* sheet = dw->parentWidget();
    const QRect cell = dw->visualRect(dw->model()->index(int(row - 1), 0));
    QTest::mousePress(dw->viewport(), Qt::LeftButton, {}, cell.center());
    waitForRetrievals(sheet);
}

// The Retrieve button, and the retrieval carried to its end.
inline void clickRetrieve(w_tbl_view* view)
{
    QTest::mouseClick(view->cb_retrieve, Qt::LeftButton);
    waitForRetrievals(view);
}

inline void clickHeading(grid::DataWindow* dw)
{
    QHeaderView* header = dw->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
}

// A click under the last row, where the list has no row.
inline void clickBelowRows(grid::DataWindow* dw)
{
    QTest::mouseClick(dw->viewport(), Qt::LeftButton, {}, QPoint(10, dw->viewport()->height() - 3));
}

// Clicks the table's row in a list whose column names the tables.
inline bool clickTable(w_tbl_view* view, const QString& column, const QString& table)
{
    const long row = rowOf(view->dw_tables, column, table);
    if (row > 0)
        clickRow(view->dw_tables, row);
    return row > 0;
}

// The count line as it reads: "First 5 rows retrieved", "3 rows retrieved".
inline QString countLine(const w_tbl_view* view)
{
    QStringList words;
    if (view->st_preview->isVisible())
        words << view->st_preview->text();
    words << view->st_retrieved->text();
    if (view->st_1->isVisible())
        words << view->st_1->text();
    return words.join(QLatin1Char(' '));
}

inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace tableview
