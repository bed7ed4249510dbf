#pragma once
// The parsed form of a grid description, and its text. The text holds one element per line:
//   release 1;
//   style(type=grid)
//   table(update="emp" key="emp_id")
//   query(sql="select * from emp")
//   column(name=emp_id band=detail type=integer heading="Emp Id" dbname="emp.emp_id" key=yes update=yes)
// Every column element starts with "column(name=" + the name + " band=detail"; other components find
// the column names by those two markers, so names never hold a line break or " band=".
#include "platform/db/db_types.h"
#include "platform/runtime/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace grid {

struct ColumnDef {
    QString name;
    db::ColumnType type = db::ColumnType::Text;
    QString heading;
    // The table and column the values come from, as the database names them; both empty for
    // expressions. Written together as dbname="table.column".
    QString dbTable;
    QString dbColumn;
    QString dbType;  // the database's own type name
    QStringList choices;  // the values the type allows (see db::ColumnInfo); written values="a,b"
    bool key = false;  // part of the update table's primary key
    bool update = false;  // written back by apply changes
    bool nullable = true;
    bool bold = false;
    bool editable = true;  // false keeps the user from editing the column's cells
    int width = 0;  // in characters; 0 lets the grid choose

    bool operator==(const ColumnDef&) const = default;
};

class Description {
public:
    static constexpr int kRelease = 1;

    QString style = QStringLiteral("grid");
    // The table changes are written to, as the database names it: its schema (empty for the
    // connection's default) and its name, empty when the rows cannot be written back. Written
    // together as update="schema.table".
    QString updateSchema;
    QString updateTable;
    QStringList keyColumns;  // names of the key columns in the update table
    QString query;
    std::vector<ColumnDef> columns;

    bool operator==(const Description&) const = default;

    // Parses text; a failure names the line. Never throws, whatever the input. A blank text is a
    // grid without columns (what a window creates when it has no connection to describe a statement on).
    static rt::ResultOf<Description> parse(const QString& text);
    QString toText() const;

    int columnIndex(const QString& name) const;  // -1 when there is no such column
    bool isUpdatable() const;  // an update table, its key, and every key column present

    // A column name that the description can hold: no line breaks or tabs, no " band=", not empty.
    static QString validName(const QString& name, int position);
    // "emp_id" -> "Emp Id": the heading the grid gives a column when generating.
    static QString headingFor(const QString& name);
};

}  // namespace grid
