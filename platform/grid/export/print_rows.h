#pragma once
// Printing a grid into a print job: the column headings, then the rows, page after page, with the
// headings repeated at the top of every page.
#include <QtGlobal>
#include <functional>

namespace print {
class Job;
}

namespace grid {

class RowSource;
class WriteProgress;

// Grid layout units: 1 unit = 1/1000 inch (so a top margin of 250 is a quarter inch).
constexpr int kLayoutUnitsPerInch = 1000;

// Prints rows into an open job, starting at the job's current position after a gap of
// topMarginUnits (layout units), which applies to the first page only. Column widths follow the
// headings and the first rows' texts; a text too long for its column is cut with "…", and line
// breaks in a text print as spaces. Columns that do not fit across the page continue on the
// following pages, with all rows again and the leftmost column repeated at their left. An empty grid prints its
// headings. Returns false (printing nothing) when the job is not open. progress, when given, counts the rows printed
// (once per band of columns) and stops the printing at the next row once cancelled.
bool printRows(const RowSource& rows, print::Job& job, int topMarginUnits = 0, WriteProgress* progress = nullptr);

// Whether the rows split into bands of columns across a portrait page of the open job but fit one
// landscape page across: then a printout is better turned.
bool printsBetterInLandscape(const RowSource& rows, print::Job& job);

// The pages a whole printout (as printReport prints it) would take, laid out and drawn nowhere.
int countPages(
    const RowSource& rows, print::Job& job, const std::function<void(print::Job&)>& heading, int topMarginUnits = 0);

// A whole printout: heading (when given) prints what goes above the rows, then printRows; each page
// ends with "Page n of m". pages: what countPages gave for it, or 0 to count them here first.
bool printReport(const RowSource& rows, print::Job& job, const std::function<void(print::Job&)>& heading,
    int topMarginUnits = 0, WriteProgress* progress = nullptr, int pages = 0);

}  // namespace grid
