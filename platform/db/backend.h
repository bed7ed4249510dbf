#pragma once
// The hooks a database backend implements for Connection (internal to the database layer).
// One backend object per open connection; destroying it closes the connection, and cursors it
// handed out then answer Failed instead of touching a closed handle.
#include "platform/db/cursor.h"
#include "platform/db/db_types.h"

#include <QString>
#include <QVariantList>
#include <memory>

namespace db {

class Backend {
public:
    virtual ~Backend() = default;

    virtual QString name() const = 0;
    virtual QString placeholder(int n) const = 0;
    virtual bool inTransaction() const = 0;

    virtual Error commit() = 0;
    virtual Error rollback() = 0;
    virtual Error describe(const QString& sql, Description& out) = 0;
    // nullptr with error set on failure.
    virtual std::unique_ptr<Cursor> openCursor(const QString& sql, Error& error) = 0;
    // returned is nullptr when the caller does not want the rows of a RETURNING clause.
    virtual Error execute(
        const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned) = 0;
};

}  // namespace db
