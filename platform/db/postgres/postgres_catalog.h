/*
 * Implements the Catalog interface for PostgreSQL as a class without data of its own. Its query
 * methods hand back SQL text for the caller to run, and literal adapts the quoting of names to the
 * server's escape strings.
 */
#pragma once
// PostgreSQL's catalog for the object browser: pg_catalog.
#include "platform/db/catalog.h"

namespace db::postgres {

class PostgresCatalog : public Catalog {
public:
    QString schemas() const override;
    QString objects(const QString& schema) const override;
    QString columns(const QString& schema, const QString& table) const override;
    QString indexes(const QString& schema, const QString& table) const override;
    QString foreignKeys(const QString& schema, const QString& table) const override;
    QStringList keywords() const override;
    QStringList functions() const override;
    QString ddl(DdlKind kind, const QString& schema, const QString& name) const override;

protected:
    QString literal(const QString& name) const override;
};

}  // namespace db::postgres
