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

QStringList OracleCatalog::keywords() const
{
    return Catalog::keywords()
        + QStringLiteral("BEGIN CONNECT DECLARE DUAL EXCEPTION FETCH LOOP MERGE MINUS MODIFY NOCOPY OFFSET PACKAGE "
                         "PRIOR PROCEDURE ROWNUM SEQUENCE START SYNONYM SYSDATE TRIGGER")
              .split(QLatin1Char(' '));
}

QStringList OracleCatalog::functions() const
{
    return Catalog::functions()
        + QStringLiteral("ADD_MONTHS DECODE INSTR LENGTH LISTAGG LPAD MONTHS_BETWEEN NVL NVL2 REGEXP_LIKE "
                         "REGEXP_REPLACE ROUND RPAD SYS_CONTEXT TO_CHAR TO_DATE TO_NUMBER TRUNC")
              .split(QLatin1Char(' '));
}

QString OracleCatalog::ddl(DdlKind kind, const QString& schema, const QString& name) const
{
    // DBMS_METADATA writes what the dictionary holds; GET_DEPENDENT_DDL fails (ORA-31608) where
    // the object has no dependents of the kind, so each is asked only where the dictionary shows
    // one. Without the privilege to see the object it answers ORA-31603, which is said as it is.
    switch (kind) {
    case DdlKind::Table:
        return fill(
            "select dbms_metadata.get_ddl('TABLE', {table}, {schema}) from dual "
            "union all select dbms_metadata.get_dependent_ddl('INDEX', {table}, {schema}) from dual "
            "where exists (select 1 from all_indexes i where i.table_owner = {schema} and i.table_name = {table} "
            "and not exists (select 1 from all_constraints k where k.owner = i.owner "
            "and k.index_name = i.index_name)) "
            "union all select dbms_metadata.get_dependent_ddl('TRIGGER', {table}, {schema}) from dual "
            "where exists (select 1 from all_triggers where table_owner = {schema} and table_name = {table}) "
            "union all select dbms_metadata.get_dependent_ddl('COMMENT', {table}, {schema}) from dual "
            "where exists (select 1 from all_tab_comments where owner = {schema} and table_name = {table} "
            "and comments is not null union all select 1 from all_col_comments where owner = {schema} "
            "and table_name = {table} and comments is not null) "
            "union all select dbms_metadata.get_dependent_ddl('OBJECT_GRANT', {table}, {schema}) from dual "
            "where exists (select 1 from all_tab_privs where table_schema = {schema} and table_name = {table})",
            schema, name);
    case DdlKind::View:
        return fill("select dbms_metadata.get_ddl('VIEW', {table}, {schema}) from dual", schema, name);
    case DdlKind::Index:
        return fill("select dbms_metadata.get_ddl('INDEX', {table}, {schema}) from dual", schema, name);
    case DdlKind::Sequence:
        return fill("select dbms_metadata.get_ddl('SEQUENCE', {table}, {schema}) from dual", schema, name);
    }
    return {};
}

}  // namespace db::oracle
