#pragma once
// Save As: a grid's rows written to a file, in display order, as UTF-8.
//
// Every writer streams row by row into a temporary file in the target folder and gives it the
// chosen name only when it is complete, so a failure (unwritable folder, disk full) leaves any
// earlier file of that name untouched and no partial file behind.
//
// What each format writes (a binary value keeps its bytes in every format: as "\x" and hex digits
// wherever values are written as text):
// - Csv: as PostgreSQL's COPY ... CSV HEADER: a header of column names, LF line ends, a field
//   quoted only when it holds a comma, a double quote, CR or LF, or is empty text (""); NULL is an
//   empty unquoted field. Values in the grid's canonical text form.
// - Tab: as PostgreSQL's COPY text format with a header of column names: tab-separated, LF line
//   ends, backslash escapes \\ \t \n \r \b \f \v, NULL as \N.
// - Html: a complete document with one table, the column headings in <th>; NULL is an empty cell
//   of class "null".
// - Xml: root <rows>, one <row> per row, one element per column named as the column, or
//   <column name="..."> when the name is not a valid XML element name; NULL is an empty element
//   with xsi:nil="true". Characters XML cannot carry (control characters) become U+FFFD.
// - Json: an array of objects keyed by column name. Integers and reals are JSON numbers (non-finite
//   reals are strings); a decimal is a number when it has at most 15 significant digits, so that it
//   reads back exactly as a double, and a string otherwise. Dates are ISO 8601 strings, booleans
//   true/false, NULL null, binary values hex strings.
// - Sql: one INSERT INTO "table" ("col", ...) VALUES (...); per row into tableName(), "result" when
//   the grid has none (a dotted name is quoted part by part); strings in single quotes with quotes
//   doubled, numbers plain, booleans TRUE/FALSE, binary values X'hex', NULL as NULL.
// - Xlsx: one worksheet, a bold header row of the column headings; numbers, dates and booleans as
//   Excel values, texts as strings. Empty text and NULL are both empty cells (Excel has no empty
//   strings); integers and decimals beyond 15 digits are strings, to keep every digit; binary
//   values hex strings. Texts longer than Excel's 32767-character cell limit are cut there (the
//   dialog asks first). At most 1048575 rows.
// - Pdf: the grid printed (headings on every page) into a PDF.
#include "platform/grid/export/file_format.h"
#include "platform/grid/export/text_options.h"
#include "platform/runtime/result.h"

#include <QString>
#include <optional>

class QWidget;

namespace grid {

class RowSource;
class WriteProgress;

// Writes rows to path. With progress, the rows written are counted as they go, and its ticket
// cancelled stops the writing at the next row: the answer is then cancelledMessage() and no file
// is left.
// options: for CSV, tab-separated text and Excel's header line (text_options.h); the formats' own
// defaults when not given.
rt::Result saveAs(const RowSource& rows, FileFormat format, const QString& path, WriteProgress* progress = nullptr,
    const std::optional<TextOptions>& options = std::nullopt);
QString cancelledMessage();

struct SaveAsTarget {
    QString path;
    FileFormat format = FileFormat::Csv;
    std::optional<TextOptions> options = std::nullopt;  // as chosen in the dialog
};

// The facility's own Save As dialog (a Qt file dialog named "saveas_dialog" offering every
// format): where and how to write the rows. The format follows a known file name suffix, else the
// chosen filter; for CSV, tab-separated text and Excel the choices of text_options.h show at the
// dialog's foot ("saveas_options"), remembered per format. Before an Excel file would cut cells at Excel's limit, a box
// titled "Save As" names how many and asks: Yes takes it so, No opens the dialog again for another format, Cancel
// chooses nothing. nullopt when the user chose nothing.
std::optional<SaveAsTarget> chooseSaveAsTarget(const RowSource& rows, QWidget* parent);

}  // namespace grid
