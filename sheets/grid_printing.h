#pragma once
// Printing a grid from the data windows: the table views print the grid alone, the SQL Workspace
// prints its statement above the grid, and the monitor prints a dated report of one related grid.
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

namespace grid {
class DataWindow;
}

namespace grid_printing {

// The SQL Workspace's and the monitor's top print margin, in the grid's layout units.
constexpr int kReportTopMargin = 250;

// Open a job, print the grid, close the job (once the grid, on a thread of its own, has printed).
// For the table views; connection, when given, heads the printout with the date.
void printTableView(grid::DataWindow* dw, const QString& connection = {});
// Open a job, margin 250, the date and connection, the statement as one text line, the grid, close
// (the same way).
void printSqlWorkspace(grid::DataWindow* dw, const QString& statement, const QString& connection = {});

// The same printouts shown first in a print preview over parent, where the user prints them on a
// printer or into a PDF chosen there, or closes the preview; drawn on the window's thread.
void previewTableView(QWidget* parent, grid::DataWindow* dw, const QString& connection);
void previewSqlWorkspace(QWidget* parent, grid::DataWindow* dw, const QString& statement, const QString& connection);

// The connection as a printout's heading names it: "ALICE @ sample (SQLCA)"; empty for no slot.
QString connectionHeading(const QString& slotName);

// Open a job, print the lines of text (a plan: no grid), close; false when it could not be printed
// (the job said why).
bool printText(const QString& text);

// "Report on: m/d/yyyy   hh:mm".
QString reportDateLine(const QDateTime& when);

// The monitor's report; the grid prints on a thread of its own (DataWindow::printThen), "Please wait..."
// and the busy pointer shown until it has ended. clickedGrid names the related grid clicked
// last ("dw_2" .. "dw_5", or "" when none was); grids holds dw_2 .. dw_5 in that order; relations the conditions that
// filled them (position 1 for dw_2, an empty text where a grid was never filled).
void printMonitor(const QString& clickedGrid, const QList<grid::DataWindow*>& grids, const QStringList& relations);

}  // namespace grid_printing
