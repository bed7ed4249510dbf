/*
 * Builds the SQL text that lists schemas, tables, columns, indexes and foreign keys, and runs none
 * of it. The queries about one schema or table are templates whose {schema} and {table} marks are
 * replaced through fill. The order of the selected columns is a contract with whoever reads the
 * rows. The word lists extend those of the base class.
 */
#include "platform/db/postgres/postgres_catalog.h"

#include "platform/db/sql_text.h"

namespace db::postgres {

// The escape form reads the same whatever standard_conforming_strings says, so a backslash in a
// name never ends the literal early.
QString PostgresCatalog::literal(const QString& name) const
{
    // Doubling and the E prefix depend on each other: a\b becomes a\\b, which only an escape
    // string reads back as one backslash.
    return QLatin1Char('E') + sqltext::quoteLiteral(QString(name).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
}

QString PostgresCatalog::schemas() const
{
    // True sorts above false, so desc puts the current schema first. When the search path names no
    // existing schema, current_schema() is null: each row then gets 'N' and the order is by name
    // alone.
    return QStringLiteral(
        "select n.nspname, case when n.nspname = current_schema() then 'Y' else 'N' end "
        "from pg_catalog.pg_namespace n where n.nspname !~ '^pg_' and n.nspname <> 'information_schema' "
        "order by n.nspname = current_schema() desc, n.nspname");
}

QString PostgresCatalog::objects(const QString& schema) const
{
    // Partitions are left out because their partitioned parent (relkind 'p') is listed. Foreign
    // tables count as tables, materialized views as views.
    return fill("select c.relname, case when c.relkind in ('v', 'm') then 'view' else 'table' end "
                "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                "where n.nspname = {schema} and c.relkind in ('r', 'p', 'f', 'v', 'm') "
                "and not c.relispartition order by c.relname",
        schema);
}

QString PostgresCatalog::columns(const QString& schema, const QString& table) const
{
    // The fourth column is the 1-based place in the primary key. indkey counts from 0, hence the
    // lower bound: with indkey "2 5", attnum 5 is found at 1, and 1 - 0 + 1 = 2. A column outside
    // the key gives null, as does an INCLUDE column, which lies past indnkeyatts. Dropped columns
    // keep their pg_attribute row, so they are filtered out.
    return fill("select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                "case when a.attnotnull then 'N' else 'Y' end, "
                "(select k.position from pg_catalog.pg_index i, lateral (select "
                "array_position(i.indkey::int2[], a.attnum) - array_lower(i.indkey::int2[], 1) + 1 as position) k "
                "where i.indrelid = c.oid and i.indisprimary and k.position <= i.indnkeyatts) "
                "from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid "
                "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                "where n.nspname = {schema} and c.relname = {table} and a.attnum > 0 and not a.attisdropped "
                "order by a.attnum",
        schema, table);
}

QString PostgresCatalog::indexes(const QString& schema, const QString& table) const
{
    // Asking pg_get_indexdef for each key position also covers expressions, which have no column
    // name to join to.
    return fill("select ic.relname, case when x.indisunique then 'Y' else 'N' end, "
                "(select string_agg(pg_catalog.pg_get_indexdef(x.indexrelid, k, true), ', ' order by k) "
                "from generate_series(1, x.indnkeyatts) k) "
                "from pg_catalog.pg_index x join pg_catalog.pg_class ic on ic.oid = x.indexrelid "
                "join pg_catalog.pg_class c on c.oid = x.indrelid "
                "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                "where n.nspname = {schema} and c.relname = {table} order by ic.relname",
        schema, table);
}

QString PostgresCatalog::foreignKeys(const QString& schema, const QString& table) const
{
    // conkey and confkey are parallel arrays; ordering both by ordinality keeps the nth local
    // column facing the nth referenced one.
    return fill("select k.conname, "
                "(select string_agg(a.attname, ', ' order by u.i) from unnest(k.conkey) with ordinality "
                "u(attnum, i) join pg_catalog.pg_attribute a on a.attrelid = k.conrelid and a.attnum = u.attnum), "
                "k.confrelid::pg_catalog.regclass::text, "
                "(select string_agg(a.attname, ', ' order by u.i) from unnest(k.confkey) with ordinality "
                "u(attnum, i) join pg_catalog.pg_attribute a on a.attrelid = k.confrelid and a.attnum = u.attnum) "
                "from pg_catalog.pg_constraint k join pg_catalog.pg_class c on c.oid = k.conrelid "
                "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                "where k.contype = 'f' and n.nspname = {schema} and c.relname = {table} order by k.conname",
        schema, table);
}

QStringList PostgresCatalog::keywords() const
{
    // The split is on single spaces, so each piece of the literal but the last must end in one, or
    // two words would fuse.
    return Catalog::keywords()
        + QStringLiteral(
            "ANALYZE ARRAY BEGIN COPY DO EXPLAIN FETCH FILTER GENERATED IDENTITY ILIKE LATERAL LIMIT MATERIALIZED "
            "OFFSET ONLY OVER PARTITION RETURNING SCHEMA SEQUENCE SIMILAR TABLESAMPLE TRUNCATE VACUUM WINDOW")
              .split(QLatin1Char(' '));
}

QStringList PostgresCatalog::functions() const
{
    return Catalog::functions()
        + QStringLiteral("ARRAY_AGG CONCAT CURRENT_DATE CURRENT_SCHEMA CURRENT_TIMESTAMP DATE_TRUNC EXTRACT FORMAT "
                         "GENERATE_SERIES GREATEST JSON_AGG JSONB_BUILD_OBJECT LEAST LEFT LENGTH NOW RIGHT ROUND "
                         "ROW_NUMBER STRING_AGG TO_CHAR TO_DATE UNNEST")
              .split(QLatin1Char(' '));
}

}  // namespace db::postgres
