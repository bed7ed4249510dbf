#pragma once
// The per-format writers behind saveAs(). The text writers fill the output's buffer and return
// false as soon as a write fails; the Excel and PDF writers manage their own temporary file.
#include "platform/db/db_types.h"
#include "platform/runtime/result.h"

#include <QString>
#include <string>
#include <string_view>

namespace grid {

class ChunkedOutput;
class RowSource;
class WriteProgress;

struct TextOptions;

bool writeCsv(const RowSource& rows, ChunkedOutput& out, const TextOptions& options);
bool writeTab(const RowSource& rows, ChunkedOutput& out, const TextOptions& options);
bool writeHtml(const RowSource& rows, ChunkedOutput& out);
bool writeXml(const RowSource& rows, ChunkedOutput& out);
bool writeJson(const RowSource& rows, ChunkedOutput& out);
bool writeSql(const RowSource& rows, ChunkedOutput& out);
rt::Result writeXlsx(const RowSource& rows, const QString& path, WriteProgress* progress, bool withNames = false);
// How many cells writeXlsx would cut at Excel's cell limit of 32767 characters.
qint64 xlsxCellsCut(const RowSource& rows);
rt::Result writePdf(const RowSource& rows, const QString& path, WriteProgress* progress);

// What a cell holds: the column's type, or for a column without one (Any) the value's own type.
enum class ValueKind { Null, Integer, Real, Numeric, Text, Date, DateTime, Boolean, Blob };
ValueKind valueKind(const RowSource& rows, qint64 row, int column, db::ColumnType type);

// Whether text is a JSON (and SQL) number literal: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumberLiteral(std::string_view text);
// Digits from the first to the last non-zero digit of a number literal's mantissa.
int significantDigits(std::string_view text);

// The heading a presentation format shows: the column's heading, or its name when it has none.
QString headingOf(const RowSource& rows, int column);
// What a header line holds for the column: its name, or as headingOf.
QString headerOf(const RowSource& rows, int column, const TextOptions& options);

}  // namespace grid
