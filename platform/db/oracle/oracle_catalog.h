#pragma once
// Oracle's catalog for the object browser: the ALL_ dictionary views.
#include "platform/db/catalog.h"

namespace db::oracle {

class OracleCatalog : public Catalog {
public:
    QString schemas() const override;
    bool listsOwnersApart() const override { return true; }
    QString allOwners() const override;
    QString objects(const QString& schema) const override;
    QString columns(const QString& schema, const QString& table) const override;
    QString indexes(const QString& schema, const QString& table) const override;
    QString foreignKeys(const QString& schema, const QString& table) const override;
    QStringList keywords() const override;
    QStringList functions() const override;
    QString ddl(DdlKind kind, const QString& schema, const QString& name) const override;
};

}  // namespace db::oracle
