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
    QString sql = fill("select name, type from {schema_name}.sqlite_master where type in ('table', 'view') "
                       "and name not like 'sqlite\\_%' escape '\\'",
        schema);
    if (schema == QLatin1String("temp"))
        sql += QStringLiteral(" and name not in (%1)").arg(QLatin1String(kOwnViews));
    return sql + QStringLiteral(" order by name collate nocase");
}

QString SqliteCatalog::columns(const QString& schema, const QString& table) const
{
    return fill("select name, type, case when \"notnull\" then 'N' else 'Y' end, nullif(pk, 0) "
                "from pragma_table_info({table}, {schema}) order by cid",
        schema, table);
}

QString SqliteCatalog::indexes(const QString& schema, const QString& table) const
{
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

}  // namespace db::sqlite
