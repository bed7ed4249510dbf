/*
 * Supplies SQLite's versions of the queries and word lists that Catalog declares, each worked out
 * from its arguments alone; with no fields and only const methods, a single shared instance can
 * serve every connection.
 */
#pragma once
// SQLite's catalog for the object browser: its pragmas and sqlite_master.
#include "platform/db/catalog.h"

namespace db::sqlite {

class SqliteCatalog : public Catalog {
public:
    QString schemas() const override;
    QString objects(const QString& schema) const override;
    QString columns(const QString& schema, const QString& table) const override;
    QString indexes(const QString& schema, const QString& table) const override;
    QString foreignKeys(const QString& schema, const QString& table) const override;
    QStringList keywords() const override;
    QStringList functions() const override;
    QString ddl(DdlKind kind, const QString& schema, const QString& name) const override;
};

}  // namespace db::sqlite
