/*
 * Writes a grid's held rows into an Excel workbook with one worksheet. Row 0 takes the headings;
 * each cell then goes through writeCell(), which picks a number, date, boolean or string by the
 * value's kind and falls back to text where a number or date would not do. The workbook is built
 * under a staged file's temporary path, closed, checked for completeness and only then committed.
 * xlsxCellsCut() goes over the same cells without writing and counts the texts too long for a
 * cell.
 */
#include "platform/grid/export/save_as.h"
#include "platform/grid/export/save_as_p.h"
#include "platform/grid/export/write_progress.h"
#include "platform/grid/export/xlsx_check.h"
#include "platform/grid/row_source.h"
#include "platform/print/staged_file.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QObject>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace grid {
namespace {

constexpr int kExactDigits = 15;  // what an Excel number keeps
// Excel's limit for the text of one cell, compared with QString sizes and so counted in UTF-16
// units.
constexpr qsizetype kMaxCellText = 32767;
constexpr qint64 kMaxRows = LXW_ROW_MAX - 1;  // one row goes to the headings
constexpr double kDateWidth = 11;
constexpr double kDateTimeWidth = 20;

// Frees a workbook without writing it out, which is what the returns ahead of workbook_close()
// need.
struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

// The workbook owns these formats and frees them with itself, so the pointers must not outlive it.
struct Formats {
    lxw_format* heading = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    std::vector<lxw_format*> numbers;  // per column: its declared scale as a number format, or none
};

lxw_datetime excelDateTime(const QDate& date, const QTime& time)
{
    return lxw_datetime { date.year(), date.month(), date.day(), time.hour(), time.minute(),
        time.second() + time.msec() / 1000.0 };
}

lxw_error writeString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, QString text)
{
    // The cut must not split a surrogate pair: if the last unit to keep, at index 32766, is a high
    // surrogate, it goes as well and 32,766 units remain.
    if (text.size() > kMaxCellText)
        text.truncate(text.at(kMaxCellText - 1).isHighSurrogate() ? kMaxCellText - 1 : kMaxCellText);
    return worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr);
}

// UTF-8 text as a string cell; through a QString only when it may be too long for one (UTF-8
// takes at least a byte a character: a text no longer in bytes fits), or is no UTF-8 at all.
lxw_error writeUtf8(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const std::string& text)
{
    if (text.size() > std::size_t(kMaxCellText) || !QByteArrayView(text).isValidUtf8())
        return writeString(sheet, r, c, QString::fromStdString(text));
    return worksheet_write_string(sheet, r, c, text.c_str(), nullptr);
}

lxw_error writeCell(const RowSource& rows, qint64 row, int column, db::ColumnType type, lxw_worksheet* sheet,
    const Formats& formats, std::string& scratch)
{
    const auto r = lxw_row_t(row + 1);
    const auto c = lxw_col_t(column);
    switch (valueKind(rows, row, column, type)) {
    case ValueKind::Null:
        return LXW_NO_ERROR;
    case ValueKind::Boolean:
        return worksheet_write_boolean(sheet, r, c, rows.value(row, column).toBool(), nullptr);
    case ValueKind::Blob:
        return writeString(sheet, r, c, QString::fromLatin1(rows.value(row, column).toByteArray().toHex()));
    case ValueKind::Real: {
        const double number = rows.value(row, column).toDouble();
        // A worksheet's number cell cannot hold NaN or infinity, so these are written as text.
        return qIsFinite(number) ? worksheet_write_number(sheet, r, c, number, nullptr)
                                 : writeString(sheet, r, c, rows.text(row, column));
    }
    case ValueKind::Integer:
    case ValueKind::Numeric: {
        scratch.clear();
        rows.appendUtf8(row, column, scratch);
        const std::string_view literal(scratch);
        double number = 0;
        // The exact text decides, before any rounding. "523.10" has 4 significant digits and
        // becomes a number; "12345678901234567890" has 19 and stays text, as does "1e999", which
        // from_chars reports as out of range.
        if (isNumberLiteral(literal) && significantDigits(literal) <= kExactDigits
            && std::from_chars(literal.data(), literal.data() + literal.size(), number).ec == std::errc())
            return worksheet_write_number(sheet, r, c, number, formats.numbers[std::size_t(column)]);
        return writeUtf8(sheet, r, c, scratch);
    }
    case ValueKind::Date: {
        const QDate date = rows.value(row, column).toDate();
        // Excel's calendar starts in 1900.
        if (date.isValid() && date.year() >= 1900 && date.year() <= 9999) {
            lxw_datetime value = excelDateTime(date, QTime(0, 0));
            return worksheet_write_datetime(sheet, r, c, &value, formats.date);
        }
        return writeString(sheet, r, c, rows.text(row, column));
    }
    case ValueKind::DateTime: {
        const QDateTime dateTime = rows.value(row, column).toDateTime();
        // An invalid value, or a year Excel's calendar does not cover, is written as the row
        // source's text instead.
        if (dateTime.isValid() && dateTime.date().year() >= 1900 && dateTime.date().year() <= 9999) {
            lxw_datetime value = excelDateTime(dateTime.date(), dateTime.time());
            return worksheet_write_datetime(sheet, r, c, &value, formats.dateTime);
        }
        return writeString(sheet, r, c, rows.text(row, column));
    }
    case ValueKind::Text:
        scratch.clear();
        rows.appendUtf8(row, column, scratch);
        return writeUtf8(sheet, r, c, scratch);
    }
    return LXW_NO_ERROR;
}

// The characters of the string writeCell gives Excel for a cell; 0 for a value written as a number.
qsizetype stringLength(const RowSource& rows, qint64 row, int column, db::ColumnType type, std::string& scratch)
{
    // Nulls, booleans and blobs are measured by what writeCell() makes of them, so a change there
    // needs the same change here.
    switch (valueKind(rows, row, column, type)) {
    case ValueKind::Null:
    case ValueKind::Boolean:
        return 0;
    case ValueKind::Blob:
        // Two hex digits a byte: 16,383 bytes give 32,766 characters and fit, 16,384 give 32,768
        // and are cut.
        return rows.value(row, column).toByteArray().size() * 2;
    default:
        break;
    }
    // The byte count returned for a short text may be above its true length. That is enough for
    // xlsxCellsCut(), which only compares the result with the limit.
    scratch.clear();
    rows.appendUtf8(row, column, scratch);
    // UTF-8 takes at least a byte a character: only a longer text needs counting.
    if (scratch.size() <= std::size_t(kMaxCellText))
        return qsizetype(scratch.size());
    // 20,000 letters of two bytes each take 40,000 bytes, yet count as 20,000 here and fit.
    return QString::fromUtf8(scratch.data(), qsizetype(scratch.size())).size();
}

// systemError is an errno value; 0 leaves the system's reason out of the message.
QString excelError(const QString& path, lxw_error error, int systemError = 0)
{
    QString reason = QString::fromUtf8(lxw_strerror(error));
    if (systemError != 0)
        reason += QStringLiteral(" (%1)").arg(qt_error_string(systemError));
    return QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace

qint64 xlsxCellsCut(const RowSource& rows)
{
    const qint64 count = rows.heldRowCount();
    const int columns = rows.columnCount();
    std::vector<db::ColumnType> types;
    for (int column = 0; column < columns; ++column)
        types.push_back(rows.columnType(column));
    std::string scratch;
    qint64 cut = 0;
    for (qint64 row = 0; row < count; ++row)
        for (int column = 0; column < columns; ++column)
            cut += stringLength(rows, row, column, types[std::size_t(column)], scratch) > kMaxCellText;
    return cut;
}

// progress may be null, and the export then can be neither counted nor cancelled. withNames puts
// the column names in the heading row instead of the headings the grid shows.
rt::Result writeXlsx(const RowSource& rows, const QString& path, WriteProgress* progress, bool withNames)
{
    const qint64 count = rows.heldRowCount();
    const int columns = rows.columnCount();
    // Checked before any file is created. A sheet has 1,048,576 rows and one holds the headings,
    // so 1,048,575 rows of data are the most.
    if (count > kMaxRows || columns > LXW_COL_MAX)
        return rt::Result::failure(
            QObject::tr("Excel takes at most %1 rows and %2 columns; this result has %3 rows and %4 columns.")
                .arg(kMaxRows)
                .arg(LXW_COL_MAX)
                .arg(count)
                .arg(columns));
    // Declared before the workbook, so that on an early return the workbook is freed first and the
    // staged file is destroyed after it.
    print::StagedFile file;
    if (rt::Result created = file.create(path); !created.ok())
        return created;
    const QByteArray tempName = file.tempPath().toLocal8Bit();
    // Constant memory: rows go to disk as they are written, so a large grid does not pile up.
    lxw_workbook_options options {};
    // The library then keeps just the current row in memory, so rows must be written from top to
    // bottom: the row loop below has to stay the outer one.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    Workbook workbook(workbook_new_opt(tempName.constData(), &options));
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook.get(), nullptr) : nullptr;
    if (!sheet)
        return rt::Result::failure(excelError(path, LXW_ERROR_MEMORY_MALLOC_FAILED));
    Formats formats;
    formats.heading = workbook_add_format(workbook.get());
    format_set_bold(formats.heading);
    formats.date = workbook_add_format(workbook.get());
    format_set_num_format(formats.date, "yyyy-mm-dd");
    formats.dateTime = workbook_add_format(workbook.get());
    format_set_num_format(formats.dateTime, "yyyy-mm-dd hh:mm:ss");

    std::vector<db::ColumnType> types;
    lxw_error result = LXW_NO_ERROR;
    for (int column = 0; column < columns && result == LXW_NO_ERROR; ++column) {
        types.push_back(rows.columnType(column));
        const auto c = lxw_col_t(column);
        // A decimal shows the decimals its column keeps, as the grid does: 523.10 stays 523.10.
        lxw_format* number = nullptr;
        // A scale of 2 gives the pattern "0.00", 0 gives "0", and a negative one leaves the column
        // without a format. The pattern stops at 30 decimals.
        if (const int scale = rows.columnScale(column); types.back() == db::ColumnType::Numeric && scale >= 0) {
            number = workbook_add_format(workbook.get());
            const QByteArray pattern = scale > 0 ? "0." + QByteArray(qMin(scale, 30), '0') : QByteArray("0");
            format_set_num_format(number, pattern.constData());
        }
        // Pushed for every column, null included, because writeCell() indexes the list by column.
        formats.numbers.push_back(number);
        if (types.back() == db::ColumnType::Date)
            worksheet_set_column(sheet, c, c, kDateWidth, nullptr);
        else if (types.back() == db::ColumnType::DateTime)
            worksheet_set_column(sheet, c, c, kDateTimeWidth, nullptr);
        const QString heading = withNames ? rows.columnName(column) : headingOf(rows, column);
        result = worksheet_write_string(sheet, 0, c, heading.toUtf8().constData(), formats.heading);
    }
    std::string scratch;
    for (qint64 row = 0; row < count && result == LXW_NO_ERROR; ++row) {
        for (int column = 0; column < columns && result == LXW_NO_ERROR; ++column)
            result = writeCell(rows, row, column, types[std::size_t(column)], sheet, formats, scratch);
        // Asked after a whole row, so a cancel takes effect between rows, and also after the last
        // one.
        if (progress && !progress->rowWritten())
            return rt::Result::failure(cancelledMessage());  // the workbook is freed unwritten
    }
    if (result != LXW_NO_ERROR)
        return rt::Result::failure(excelError(path, result));
    // workbook_close frees the workbook whether or not it succeeds. The system's reason for a
    // failed write (a full disk) is only in errno.
    errno = 0;
    // release() gives up ownership, as the deleter would otherwise free the workbook a second
    // time.
    result = workbook_close(workbook.release());
    if (result != LXW_NO_ERROR)
        return rt::Result::failure(excelError(path, result, errno));
    // Has to come after the close, which assembles the file, and before the commit, so that a
    // worksheet found short is not committed to path.
    if (!worksheetIsComplete(file.tempPath()))
        return rt::Result::failure(QObject::tr("Cannot write %1: the worksheet was cut short while it was written "
                                               "(is the disk full, or the file size limit reached?)")
                                       .arg(QDir::toNativeSeparators(path)));
    return file.commit();
}

}  // namespace grid
