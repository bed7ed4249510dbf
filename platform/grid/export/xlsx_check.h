#pragma once
// libxlsxwriter keeps each worksheet in temporary files and does not notice when writing them
// fails (a full temporary folder, the process's file-size limit): the workbook then closes without
// an error around a worksheet cut short. The finished file is read back to catch that.
#include <QString>

namespace grid {

// Whether the workbook at path holds its first worksheet whole: the part is there and its XML,
// inflated to the end, closes the worksheet.
bool worksheetIsComplete(const QString& path);

}  // namespace grid
