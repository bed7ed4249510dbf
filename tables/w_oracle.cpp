#include "tables/w_oracle.h"

#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"

VT_REGISTER_WINDOW(w_oracle);

w_oracle::w_oracle(QWidget* parent)
    : w_tbl_view(parent)
{
    setObjectName(QStringLiteral("w_oracle"));
}

void w_oracle::tablesClicked(long row, const QString& objectKind)
{
    w_tbl_view::tablesClicked(row, objectKind);
    chooseFromList(row, objectKind);
}

QString w_oracle::tablesDefinition() const { return QStringLiteral(":/tables/d_tables_oracle.vdw"); }

QString w_oracle::tableAt(long row) const
{
    // cat names the connected user's own objects, unqualified, and exactly: a blank at either end
    // belongs to the name.
    const QString name = dw_tables->getItem(row, QStringLiteral("table_name")).toString();
    const db::Connection* slot = dw_tables->transObject();
    return slot ? slot->nameInStatement(name) : name;
}
