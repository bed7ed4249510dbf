/*
 * Holds the rows a test adds and answers every question about a cell from the stored QVariant.
 * isNull, text and value all look it up through cell(), and appendUtf8 goes through text(), so the
 * forms of a cell cannot drift apart. Rows and columns are indexed directly, so callers must stay
 * within the counts the grid reports.
 */
#pragma once
// An in-memory grid for the writer tests: columns with types, rows of QVariants (an invalid
// QVariant is NULL), texts in the grid's canonical form.
#include "platform/grid/row_source.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <vector>

struct MemoryColumn {
    QString name;
    db::ColumnType type = db::ColumnType::Text;
    QString heading;  // the name when empty
};

class MemoryRowSource : public grid::RowSource {
public:
    MemoryRowSource(std::vector<MemoryColumn> columns, QString table = {}, QString schema = {})
        : m_columns(std::move(columns))
        , m_table(std::move(table))
        , m_schema(std::move(schema))
    {
    }

    // Values go in column order, one for each column, with an invalid QVariant for NULL; the
    // length is not checked here.
    void addRow(QVariantList values) { m_rows.push_back(std::move(values)); }

    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int column) const override { return m_columns[std::size_t(column)].name; }
    QString columnHeading(int column) const override
    {
        const MemoryColumn& c = m_columns[std::size_t(column)];
        return c.heading.isEmpty() ? c.name : c.heading;
    }
    db::ColumnType columnType(int column) const override { return m_columns[std::size_t(column)].type; }
    QString tableName() const override { return m_table; }
    QString tableSchema() const override { return m_schema; }
    qint64 heldRowCount() const override { return qint64(m_rows.size()); }
    // A QVariant holding an empty QString is still valid, so empty texts and NULLs stay distinct.
    bool isNull(qint64 row, int column) const override { return !cell(row, column).isValid(); }

    QString text(qint64 row, int column) const override
    {
        const QVariant& value = cell(row, column);
        // The type of the stored value decides, not the column's declared type: a Numeric cell
        // given as the string 12.50 keeps its exact digits.
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            return {};
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("t") : QStringLiteral("f");
        case QMetaType::Double:
            // The fewest digits that read back as the same double, so 0.1 stays 0.1.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime: {
            const QDateTime stamp = value.toDateTime();
            // Milliseconds appear only when they are not zero: 13:45:30 has no fraction, while 250
            // ms past midnight ends in 00:00:00.250.
            return stamp.toString(stamp.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
        }
        case QMetaType::QByteArray:
            return QStringLiteral("\\x") + QString::fromLatin1(value.toByteArray().toHex());
        default:
            // Strings pass through unchanged, and 64-bit integers are printed without going
            // through a double, so 9007199254740993 keeps its last digit.
            return value.toString();
        }
    }
    void appendUtf8(qint64 row, int column, std::string& out) const override { out += text(row, column).toStdString(); }
    QVariant value(qint64 row, int column) const override { return cell(row, column); }

private:
    const QVariant& cell(qint64 row, int column) const { return m_rows[std::size_t(row)][column]; }

    std::vector<MemoryColumn> m_columns;
    QString m_table;
    QString m_schema;
    std::vector<QVariantList> m_rows;
};
