#include "platform/db/oracle/oracle_catalog.h"

namespace db::oracle {

QString OracleCatalog::schemas() const { return QStringLiteral("select user, 'Y' from dual"); }

QString OracleCatalog::allOwners() const
{
    return QStringLiteral(
        "select username, case when username = user then 'Y' else 'N' end from all_users order by username");
}

QString OracleCatalog::objects(const QString& schema) const
{
    return fill("select table_name, 'table' from all_tables where owner = {schema} "
                "and nvl(dropped, 'NO') = 'NO' "
                "union all select view_name, 'view' from all_views where owner = {schema} order by 1",
        schema);
}

QString OracleCatalog::columns(const QString& schema, const QString& table) const
{
    return fill("select c.column_name, c.data_type || case "
                "when c.data_type in ('VARCHAR2', 'NVARCHAR2', 'CHAR', 'NCHAR') "
                "then '(' || c.char_length || case c.char_used when 'C' then ' CHAR' end || ')' "
                "when c.data_type = 'RAW' then '(' || c.data_length || ')' "
                "when c.data_type = 'NUMBER' and c.data_precision is not null "
                "then '(' || c.data_precision || case when c.data_scale <> 0 then ',' || c.data_scale end || ')' end, "
                "c.nullable, (select k.position from all_cons_columns k join all_constraints p "
                "on p.owner = k.owner and p.constraint_name = k.constraint_name "
                "where p.owner = c.owner and p.table_name = c.table_name and p.constraint_type = 'P' "
                "and k.column_name = c.column_name) "
                "from all_tab_columns c where c.owner = {schema} and c.table_name = {table} order by c.column_id",
        schema, table);
}

QString OracleCatalog::indexes(const QString& schema, const QString& table) const
{
    return fill("select i.index_name, case i.uniqueness when 'UNIQUE' then 'Y' else 'N' end, "
                "(select listagg(k.column_name, ', ') within group (order by k.column_position) "
                "from all_ind_columns k where k.index_owner = i.owner and k.index_name = i.index_name) "
                "from all_indexes i where i.table_owner = {schema} and i.table_name = {table} "
                "order by i.index_name",
        schema, table);
}

QString OracleCatalog::foreignKeys(const QString& schema, const QString& table) const
{
    return fill("select f.constraint_name, "
                "(select listagg(k.column_name, ', ') within group (order by k.position) "
                "from all_cons_columns k where k.owner = f.owner and k.constraint_name = f.constraint_name), "
                "nvl2(r.table_name, r.owner || '.' || r.table_name, f.r_owner || '.' || f.r_constraint_name), "
                "(select listagg(k.column_name, ', ') within group (order by k.position) "
                "from all_cons_columns k where k.owner = r.owner and k.constraint_name = r.constraint_name) "
                "from all_constraints f left join all_constraints r "
                "on r.owner = f.r_owner and r.constraint_name = f.r_constraint_name "
                "where f.constraint_type = 'R' and f.owner = {schema} and f.table_name = {table} "
                "order by f.constraint_name",
        schema, table);
}

}  // namespace db::oracle
