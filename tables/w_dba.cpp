/*
 * Fills in the base sheet for the catalog's tables, each named by creator and table. A click
 * passes through the base handler, then chooseFromList, which calls tableAt for the name to count
 * and preview.
 */
#include "tables/w_dba.h"

#include "platform/db/connection.h"
#include "platform/grid/data_window.h"
#include "platform/runtime/runtime.h"

#include <QPointer>

VT_REGISTER_WINDOW(w_dba);

w_dba::w_dba(QWidget* parent)
    : w_tbl_view(parent)
{
    setObjectName(QStringLiteral("w_dba"));
}

void w_dba::open()
{
    // The base open raises ue_initialize, which closes the sheet on an unusable connection, so
    // check the pointer before isOpen() reads a member.
    const QPointer<w_dba> alive(this);
    w_tbl_view::open();
    if (alive && isOpen())
        setWindowTitle(QStringLiteral("DBA Workspace"));
}

void w_dba::tablesListed(long rows)
{
    w_tbl_view::tablesListed(rows);
    if (isOpen() && dw_tables->rowCount() == 0)
        closeSheet();
}

void w_dba::tablesClicked(long row, const QString& objectKind)
{
    w_tbl_view::tablesClicked(row, objectKind);
    chooseFromList(row, objectKind);
}

QString w_dba::tablesDefinition() const { return QStringLiteral(":/tables/d_syscatalog.vdw"); }

QString w_dba::tableAt(long row) const
{
    // Both parts as the catalog gives them: a blank at either end belongs to the name.
    const QString creator = dw_tables->getItem(row, QStringLiteral("creator")).toString();
    const QString table = dw_tables->getItem(row, QStringLiteral("tname")).toString();
    const db::Connection* slot = dw_tables->transObject();
    if (!slot)
        return creator + QLatin1Char('.') + table;
    // Each part is converted by itself, so the dot between them stays a separator.
    return slot->nameInStatement(creator) + QLatin1Char('.') + slot->nameInStatement(table);
}
