/*
 * Computes every cell from its row and column numbers and stores nothing but the row count, so a
 * huge grid costs no memory and repeated reads agree. The texts are made in appendUtf8; text()
 * wraps it, while value() parses that text or repeats its formula for a typed result. A change to
 * a column therefore has to be made in the switch, the name and type tables, the column constants
 * and value() together.
 */
#pragma once
// A grid of any size made up on the fly, eight columns with the cheap appendUtf8 a compact grid
// store has: for the large-grid Save As test and for the writers' figures in scripts/bench.
// Every tenth note needs quoting or escaping in every format; every seventh is NULL.
#include "platform/grid/row_source.h"

#include <charconv>
#include <string>

class GeneratedRows : public grid::RowSource {
public:
    static constexpr int kColumns = 8;
    static constexpr int kId = 0, kName = 3, kNote = 7;
    static constexpr const char* kMarkedNote = "O'Brien said \"hi\", <b>&</b>";
    static constexpr const char* kBrokenNote = "tab\there, line\nbreak \\ back";

    explicit GeneratedRows(qint64 rows)
        : m_rows(rows)
    {
    }

    int columnCount() const override { return kColumns; }
    QString columnName(int column) const override { return QString::fromLatin1(kNames[column]); }
    QString columnHeading(int column) const override { return columnName(column); }
    db::ColumnType columnType(int column) const override { return kTypes[column]; }
    QString tableName() const override { return QStringLiteral("generated"); }
    qint64 heldRowCount() const override { return m_rows; }
    // NULL wins over the special notes: rows 35 and 70 would get one by their last digit but are
    // multiples of 7.
    bool isNull(qint64 row, int column) const override { return column == kNote && row % 7 == 0; }
    QString text(qint64 row, int column) const override
    {
        std::string out;
        appendUtf8(row, column, out);
        return QString::fromStdString(out);
    }
    // Appends without clearing out. A NULL note adds nothing, so only isNull tells it apart from
    // an empty text.
    void appendUtf8(qint64 row, int column, std::string& out) const override
    {
        // Large enough for any 64-bit integer (at most 20 characters) and for the shortest form of
        // any double, so the error code of to_chars is not looked at.
        char buffer[32];
        auto number
            = [&](qint64 value) { out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr); };
        switch (column) {
        case 0:
            number(row + 1);
            break;
        case 1:
            number((row * 37) % 1000);
            break;
        case 2:
            number(row % 10000);
            // Row 12 gives 12.50 and row 13 gives 13.25.
            out += row % 2 ? ".25" : ".50";
            break;
        case 3:
            out += "name ";
            number(row);
            break;
        case 4:
            out += row % 3 ? "t" : "f";
            break;
        case 5:
            // Months run from 01 to 09 and days from 10 to 19, so every date exists: row 12 gives
            // 2024-04-12.
            out += "2024-0";
            number(1 + row % 9);
            out += "-1";
            number(row % 10);
            break;
        case 6:
            // Quarters are exact in binary, so the text stays short: row 10 gives 2.5, row 8 just
            // 2.
            out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, double(row) / 4).ptr);
            break;
        default:
            if (isNull(row, column))
                break;
            out += row % 10 == 0 ? kMarkedNote : row % 10 == 5 ? kBrokenNote : "plain note";
        }
    }
    QVariant value(qint64 row, int column) const override
    {
        if (isNull(row, column))
            return {};
        switch (kTypes[column]) {
        case db::ColumnType::Integer:
            return text(row, column).toLongLong();
        case db::ColumnType::Real:
            return double(row) / 4;
        case db::ColumnType::Boolean:
            // Must agree with the t and f written by appendUtf8: row 3 is false in both.
            return row % 3 != 0;
        default:
            // Numeric and date cells stay texts, which keeps a price such as 12.50 with its
            // trailing zero.
            return text(row, column);
        }
    }

private:
    static constexpr const char* kNames[kColumns] = { "id", "qty", "price", "name", "flag", "day", "ratio", "note" };
    static constexpr db::ColumnType kTypes[kColumns]
        = { db::ColumnType::Integer, db::ColumnType::Integer, db::ColumnType::Numeric, db::ColumnType::Text,
              db::ColumnType::Boolean, db::ColumnType::Date, db::ColumnType::Real, db::ColumnType::Text };
    qint64 m_rows;
};
