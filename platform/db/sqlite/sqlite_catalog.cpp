#include "platform/db/sqlite/sqlite_catalog.h"

namespace db::sqlite {

namespace {
// The program's own session views (the table views' lists), which are no user's objects.
const char* const kOwnViews = "'cat', 'syscatalog'";
}  // namespace

QString SqliteCatalog::schemas() const
{
    // temp always exists; it is listed once it holds something of the user's.
    return QStringLiteral("select name, case when name = 'main' then 'Y' else 'N' end from pragma_database_list "
                          "where name <> 'temp' or exists (select 1 from temp.sqlite_master "
                          "where name not in (%1)) order by seq")
        .arg(QLatin1String(kOwnViews));
}

QString SqliteCatalog::objects(const QString& schema) const
{
    // The underscore is escaped because LIKE takes a bare one for any character: sqlite_sequence
    // is hidden, but a user's sqlite3data stays listed.
    QString sql = fill("select name, type from {schema_name}.sqlite_master where type in ('table', 'view') "
                       "and name not like 'sqlite\\_%' escape '\\'",
        schema);
    // Only temp is filtered, so a user's own table named cat in main still shows.
    if (schema == QLatin1String("temp"))
        sql += QStringLiteral(" and name not in (%1)").arg(QLatin1String(kOwnViews));
    return sql + QStringLiteral(" order by name collate nocase");
}

QString SqliteCatalog::columns(const QString& schema, const QString& table) const
{
    // pk is the column's place in the primary key, counted from 1, and 0 outside it, which becomes
    // null.
    return fill("select name, type, case when \"notnull\" then 'N' else 'Y' end, nullif(pk, 0) "
                "from pragma_table_info({table}, {schema}) order by cid",
        schema, table);
}

QString SqliteCatalog::indexes(const QString& schema, const QString& table) const
{
    // An expression in an index has no column name and group_concat skips nulls, so an index on
    // (a, lower(b)) reads "a, (expression)".
    return fill("select il.name, case when il.\"unique\" then 'Y' else 'N' end, "
                "(select group_concat(coalesce(ii.name, '(expression)'), ', ') from "
                "(select name from pragma_index_info(il.name, {schema}) order by seqno) ii) "
                "from pragma_index_list({table}, {schema}) il order by il.name",
        schema, table);
}

QString SqliteCatalog::foreignKeys(const QString& schema, const QString& table) const
{
    return fill("select null, group_concat(\"from\", ', '), max(\"table\"), group_concat(\"to\", ', ') "
                "from (select * from pragma_foreign_key_list({table}, {schema}) order by id, seq) "
                "group by id order by id",
        schema, table);
}

QStringList SqliteCatalog::keywords() const
{
    // The space ending each literal but the last keeps the words on either side of the break apart
    // for split.
    return Catalog::keywords()
        + QStringLiteral("ABORT AUTOINCREMENT ATTACH BEGIN CONFLICT DETACH EXPLAIN GLOB IGNORE INDEXED LIMIT OFFSET "
                         "PRAGMA RAISE REINDEX RENAME REPLACE RETURNING ROWID STRICT TEMP TRIGGER VACUUM WITHOUT")
              .split(QLatin1Char(' '));
}

QStringList SqliteCatalog::functions() const
{
    return Catalog::functions()
        + QStringLiteral(
            "CHANGES CHAR DATE DATETIME GLOB GROUP_CONCAT HEX IFNULL IIF INSTR JSON JSON_EXTRACT JULIANDAY LENGTH "
            "LIKELIHOOD LTRIM PRINTF QUOTE RANDOM REPLACE ROUND RTRIM STRFTIME TIME TOTAL TYPEOF UNICODE ZEROBLOB")
              .split(QLatin1Char(' '));
}

QString SqliteCatalog::ddl(DdlKind kind, const QString& schema, const QString& name) const
{
    // The statements as the user wrote them, as SQLite keeps them: a table or view first, then
    // its indexes and triggers (the indexes SQLite makes itself for a key have no text).
    switch (kind) {
    case DdlKind::Table:
    case DdlKind::View:
        // tbl_name is the owning table or view, also in the rows of its indexes and triggers, so
        // one comparison finds them all.
        return fill("select sql from {schema_name}.sqlite_master where tbl_name = {table} and sql is not null "
                    "and type in ('table', 'view', 'index', 'trigger') "
                    "order by case type when 'table' then 0 when 'view' then 0 when 'index' then 1 else 2 end, name",
            schema, name);
    case DdlKind::Index:
        return fill("select sql from {schema_name}.sqlite_master where type = 'index' and name = {table} "
                    "and sql is not null",
            schema, name);
    // SQLite has no sequence objects, so there is no query to give.
    case DdlKind::Sequence:
        return {};
    }
    return {};
}

}  // namespace db::sqlite
