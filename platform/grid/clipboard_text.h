#pragma once
// Cells as text a spreadsheet pastes back into the same cells.
#include "platform/grid/row_source.h"

#include <QString>
#include <vector>

namespace grid {

// One line per row (display positions from 0), the columns' fields between tabs in the given order,
// NULL as an empty field; a field holding a tab, a line break or a double quote goes between double
// quotes with its quotes doubled. With headings, the columns' headings come first.
QString tabSeparatedCells(
    const RowSource& rows, const std::vector<qint64>& rowList, const std::vector<int>& columns, bool withHeadings);

}  // namespace grid
