/*
 * Builds the text in one string: tabSeparatedCells passes the headings and then each row to
 * appendLine, which adds every field through appendField.
 */
#include "platform/grid/clipboard_text.h"

namespace grid {
namespace {

void appendField(QString& out, const QString& field)
{
    const bool quoted = field.contains(u'\t') || field.contains(u'\n') || field.contains(u'\r') || field.contains(u'"');
    if (!quoted) {
        out += field;
        return;
    }
    out += u'"';
    // A field a"b becomes "a""b" with its outer quotes; the doubling works on a copy.
    out += QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\""));
    out += u'"';
}

// fieldOf turns a column number into its text, so headings and rows share this code. Each line
// ends in a line break, the last one too.
template <typename FieldOf> void appendLine(QString& out, const std::vector<int>& columns, FieldOf fieldOf)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += u'\t';
        appendField(out, fieldOf(columns[i]));
    }
    out += u'\n';
}

}  // namespace

QString tabSeparatedCells(
    const RowSource& rows, const std::vector<qint64>& rowList, const std::vector<int>& columns, bool withHeadings)
{
    QString out;
    if (withHeadings)
        appendLine(out, columns, [&rows](int column) { return rows.columnHeading(column); });
    for (const qint64 row : rowList) {
        appendLine(out, columns,
            [&rows, row](int column) { return rows.isNull(row, column) ? QString() : rows.text(row, column); });
    }
    return out;
}

}  // namespace grid
