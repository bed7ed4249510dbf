/*
 * Builds the text of the statements that read a database's catalog; nothing here runs one.
 * dialectOf turns a connection's backend name into a Dialect, and each query function switches on
 * that value to choose its SQL, giving back a null string for Unknown. Schema and table names get
 * into the text through fill, which quotes them on the way. A query keeps its columns in the same
 * order in each dialect, so a change to one select list has to be made in the others too.
 */
#include "browser/catalog_queries.h"

#include "platform/db/connection.h"
#include "platform/db/sql_text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace catalog {

namespace {
using db::sqltext::quoteIdentifier;
using db::sqltext::quoteLiteral;

// The program's own session views (the table views' lists), which are no user's objects.
const char* const kSqliteOwnViews = "'cat', 'syscatalog'";

// A name as a string literal. PostgreSQL's escape form reads the same whatever
// standard_conforming_strings says, so a backslash in a name never ends the literal early.
QString literal(Dialect dialect, const QString& name)
{
    // Outside PostgreSQL the quoted name goes in as it is. For PostgreSQL the backslashes are
    // doubled before quoting, because the E form reads them as escapes: a\b goes out as E'a\\b'.
    if (dialect != Dialect::Postgres)
        return quoteLiteral(name);
    return QLatin1Char('E') + quoteLiteral(QString(name).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
}

// The text with {schema}, {table} (as literals) and {schema_name} (as an identifier) put in, in
// one pass: a name that itself reads like a marker stays as it is.
QString fill(Dialect dialect, const char* text, const QString& schema, const QString& table = {})
{
    const QString source = QString::fromLatin1(text);
    // The closing brace is part of each marker, so {schema} does not match the start of
    // {schema_name} and the order of the list is free.
    const std::pair<QLatin1String, QString> markers[] = {
        { QLatin1String("{schema_name}"), quoteIdentifier(schema) },
        { QLatin1String("{schema}"), literal(dialect, schema) },
        { QLatin1String("{table}"), literal(dialect, table) },
    };
    QString out;
    qsizetype at = 0;
    while (at < source.size()) {
        const auto marker = std::find_if(std::begin(markers), std::end(markers),
            [&](const auto& m) { return QStringView(source).mid(at).startsWith(m.first); });
        if (marker == std::end(markers)) {
            out += source[at++];
            continue;
        }
        // The value goes to the output and is not scanned again; the position moves on by the
        // marker's length in the source. A table named {schema} comes out as that literal.
        out += marker->second;
        at += marker->first.size();
    }
    return out;
}

QString sqliteObjects(const QString& schema)
{
    // Each SQLite database has its own sqlite_master, so the schema stands before it as an
    // identifier. The escaped underscore matches itself alone: sqlite_sequence is left out, a
    // user's sqliteX stays.
    QString sql = fill(Dialect::Sqlite,
        "select name, type from {schema_name}.sqlite_master where type in ('table', 'view') "
        "and name not like 'sqlite\\_%' escape '\\'",
        schema);
    if (schema == QLatin1String("temp"))
        sql += QStringLiteral(" and name not in (%1)").arg(QLatin1String(kSqliteOwnViews));
    return sql + QStringLiteral(" order by name collate nocase");
}
}  // namespace

Dialect dialectOf(const db::Connection& connection)
{
    const QString backend = connection.backendName();
    if (backend == QLatin1String("sqlite"))
        return Dialect::Sqlite;
    if (backend == QLatin1String("postgresql"))
        return Dialect::Postgres;
    if (backend == QLatin1String("oracle"))
        return Dialect::Oracle;
    return Dialect::Unknown;
}

QString schemas(Dialect dialect)
{
    switch (dialect) {
    case Dialect::Sqlite:
        // temp always exists; it is listed once it holds something of the user's.
        return QStringLiteral("select name, case when name = 'main' then 'Y' else 'N' end from pragma_database_list "
                              "where name <> 'temp' or exists (select 1 from temp.sqlite_master "
                              "where name not in (%1)) order by seq")
            .arg(QLatin1String(kSqliteOwnViews));
    case Dialect::Postgres:
        // False sorts before true in PostgreSQL, so desc brings the current schema to the top and
        // the rest follow by name. When the search path reaches no schema, current_schema() is
        // null and no row gets Y.
        return QStringLiteral(
            "select n.nspname, case when n.nspname = current_schema() then 'Y' else 'N' end "
            "from pg_catalog.pg_namespace n where n.nspname !~ '^pg_' and n.nspname <> 'information_schema' "
            "order by n.nspname = current_schema() desc, n.nspname");
    case Dialect::Oracle:
        return QStringLiteral("select user, 'Y' from dual");
    case Dialect::Unknown:
        break;
    }
    return {};
}

QString allOwners(Dialect dialect)
{
    if (dialect != Dialect::Oracle)
        return schemas(dialect);
    return QStringLiteral(
        "select username, case when username = user then 'Y' else 'N' end from all_users order by username");
}

QString objects(Dialect dialect, const QString& schema)
{
    switch (dialect) {
    case Dialect::Sqlite:
        return sqliteObjects(schema);
    case Dialect::Postgres:
        // Views and materialized views (v, m) both answer view; ordinary, partitioned and foreign
        // tables (r, p, f) answer table. relispartition leaves out the parts, so a table split
        // into twelve months shows as one row.
        return fill(dialect,
            "select c.relname, case when c.relkind in ('v', 'm') then 'view' else 'table' end "
            "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = {schema} and c.relkind in ('r', 'p', 'f', 'v', 'm') "
            "and not c.relispartition order by c.relname",
            schema);
    case Dialect::Oracle:
        // Tables in the recycle bin are left out, and a null in dropped counts as not dropped.
        // order by 1 sorts the whole union, so tables and views come mixed.
        return fill(dialect,
            "select table_name, 'table' from all_tables where owner = {schema} "
            "and nvl(dropped, 'NO') = 'NO' "
            "union all select view_name, 'view' from all_views where owner = {schema} order by 1",
            schema);
    case Dialect::Unknown:
        break;
    }
    return {};
}

QString columns(Dialect dialect, const QString& schema, const QString& table)
{
    switch (dialect) {
    case Dialect::Sqlite:
        // pk is 0 for a column outside the primary key, which nullif turns into NULL, and
        // otherwise the place in the key from 1. notnull is quoted because it is also an SQLite
        // keyword.
        return fill(dialect,
            "select name, type, case when \"notnull\" then 'N' else 'Y' end, nullif(pk, 0) "
            "from pragma_table_info({table}, {schema}) order by cid",
            schema, table);
    case Dialect::Postgres:
        // indkey counts from 0 and array_position answers in the array's own subscripts, so the
        // lower bound comes off and 1 goes on: the second key column gives 1 - 0 + 1 = 2. A column
        // not in the index gives null, which fails the comparison and leaves the subquery empty.
        // The indnkeyatts limit keeps out columns merely included in the index, and positive
        // attnum skips the system columns.
        return fill(dialect,
            "select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
            "case when a.attnotnull then 'N' else 'Y' end, "
            "(select k.position from pg_catalog.pg_index i, lateral (select "
            "array_position(i.indkey::int2[], a.attnum) - array_lower(i.indkey::int2[], 1) + 1 as position) k "
            "where i.indrelid = c.oid and i.indisprimary and k.position <= i.indnkeyatts) "
            "from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid "
            "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = {schema} and c.relname = {table} and a.attnum > 0 and not a.attisdropped "
            "order by a.attnum",
            schema, table);
    case Dialect::Oracle:
        // Oracle reads null as empty text in ||, so a case without a match adds nothing. Precision
        // 10 with scale 2 reads NUMBER(10,2), with scale 0 NUMBER(10). A VARCHAR2 of 20 counted in
        // characters reads VARCHAR2(20 CHAR), in bytes VARCHAR2(20).
        return fill(Dialect::Oracle,
            "select c.column_name, c.data_type || case "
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
    case Dialect::Unknown:
        break;
    }
    return {};
}

QString indexes(Dialect dialect, const QString& schema, const QString& table)
{
    switch (dialect) {
    case Dialect::Sqlite:
        return fill(dialect,
            "select il.name, case when il.\"unique\" then 'Y' else 'N' end, "
            "(select group_concat(coalesce(ii.name, '(expression)'), ', ') from "
            "(select name from pragma_index_info(il.name, {schema}) order by seqno) ii) "
            "from pragma_index_list({table}, {schema}) il order by il.name",
            schema, table);
    case Dialect::Postgres:
        // pg_get_indexdef with a column number gives that part alone, column or expression.
        // Counting up to indnkeyatts leaves out INCLUDE columns: an index on lower(name), id
        // including city lists lower(name), id.
        return fill(dialect,
            "select ic.relname, case when x.indisunique then 'Y' else 'N' end, "
            "(select string_agg(pg_catalog.pg_get_indexdef(x.indexrelid, k, true), ', ' order by k) "
            "from generate_series(1, x.indnkeyatts) k) "
            "from pg_catalog.pg_index x join pg_catalog.pg_class ic on ic.oid = x.indexrelid "
            "join pg_catalog.pg_class c on c.oid = x.indrelid "
            "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = {schema} and c.relname = {table} order by ic.relname",
            schema, table);
    case Dialect::Oracle:
        // The filter is on the table's owner, while the columns are looked up by the index's
        // owner, since an index may live in another schema than its table.
        return fill(dialect,
            "select i.index_name, case i.uniqueness when 'UNIQUE' then 'Y' else 'N' end, "
            "(select listagg(k.column_name, ', ') within group (order by k.column_position) "
            "from all_ind_columns k where k.index_owner = i.owner and k.index_name = i.index_name) "
            "from all_indexes i where i.table_owner = {schema} and i.table_name = {table} "
            "order by i.index_name",
            schema, table);
    case Dialect::Unknown:
        break;
    }
    return {};
}

QString foreignKeys(Dialect dialect, const QString& schema, const QString& table)
{
    switch (dialect) {
    case Dialect::Sqlite:
        return fill(dialect,
            "select null, group_concat(\"from\", ', '), max(\"table\"), group_concat(\"to\", ', ') "
            "from (select * from pragma_foreign_key_list({table}, {schema}) order by id, seq) "
            "group by id order by id",
            schema, table);
    case Dialect::Postgres:
        // with ordinality keeps the order of conkey and confkey, so the nth column on the left
        // refers to the nth on the right. The regclass text carries the schema when the search
        // path does not reach the table.
        return fill(dialect,
            "select k.conname, "
            "(select string_agg(a.attname, ', ' order by u.i) from unnest(k.conkey) with ordinality "
            "u(attnum, i) join pg_catalog.pg_attribute a on a.attrelid = k.conrelid and a.attnum = u.attnum), "
            "k.confrelid::pg_catalog.regclass::text, "
            "(select string_agg(a.attname, ', ' order by u.i) from unnest(k.confkey) with ordinality "
            "u(attnum, i) join pg_catalog.pg_attribute a on a.attrelid = k.confrelid and a.attnum = u.attnum) "
            "from pg_catalog.pg_constraint k join pg_catalog.pg_class c on c.oid = k.conrelid "
            "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
            "where k.contype = 'f' and n.nspname = {schema} and c.relname = {table} order by k.conname",
            schema, table);
    case Dialect::Oracle:
        // The left join keeps a key whose referenced constraint the user cannot see. nvl2 then
        // shows that constraint's owner and name in place of the table, and the last list, with no
        // rows to gather, is NULL.
        return fill(dialect,
            "select f.constraint_name, "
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
    case Dialect::Unknown:
        break;
    }
    return {};
}

}  // namespace catalog
