#pragma once
// Read access to the rows a grid shows, in display order, for the writers that turn a grid into
// a file or a printout (Save As, print). Rows deleted but not yet saved are shown and written.
#include "platform/db/db_types.h"

#include <QString>
#include <QVariant>
#include <string_view>

namespace grid {

class RowSource {
public:
    virtual ~RowSource() = default;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;  // name as in the description
    virtual QString columnHeading(int column) const = 0;  // heading text shown above the column
    virtual db::ColumnType columnType(int column) const = 0;
    // The table the grid updates ("" when none): a default table name for INSERT statements, with
    // its schema ("" for the connection's default).
    virtual QString tableName() const = 0;
    virtual QString tableSchema() const { return {}; }
    // The decimals a numeric column's declared type keeps ("numeric(7,2)": 2); -1 when it names none.
    virtual int columnScale(int column) const
    {
        (void)column;
        return -1;
    }

    // Every row held, including rows fetched but not yet shown in the view.
    virtual qint64 heldRowCount() const = 0;
    virtual bool isNull(qint64 row, int column) const = 0;  // row and column from 0
    // The value in its canonical text form: ISO 8601 dates, '.' as decimal point, integers plain,
    // reals in the shortest form that reads back exactly, booleans "t"/"f" ("" for NULL).
    virtual QString text(qint64 row, int column) const = 0;
    // The same as UTF-8 appended to out, without a temporary QString (for fast writers).
    virtual void appendUtf8(qint64 row, int column, std::string& out) const = 0;
    // Typed value (qint64, double, QString, QDate, QDateTime, bool, QByteArray); null QVariant for NULL.
    virtual QVariant value(qint64 row, int column) const = 0;
};

}  // namespace grid
