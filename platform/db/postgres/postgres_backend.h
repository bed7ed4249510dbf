#pragma once
// The PostgreSQL backend (libpq). Every statement of the user's goes through the extended query
// protocol, which refuses text with a second statement; describing prepares without executing;
// retrievals run read-only by the server's own rule; data-changing statements run in a transaction
// that the first of them begins, each inside a savepoint so that a failed one undoes only itself
// (an INSERT, UPDATE or DELETE sent with its savepoint in one round trip, a run of them together).
#include "platform/db/backend.h"
#include "platform/db/sql_text.h"

#include <memory>

struct pg_result;  // libpq's PGresult, kept out of this header

namespace db::postgres {

class PostgresSession;

class PostgresBackend final : public Backend {
public:
    // Connects with the URI as libpq's dbname (expanded) and user and password as separate
    // parameters. nullptr and error set (the server's or libpq's message) on failure.
    static std::unique_ptr<PostgresBackend> connect(
        const QString& uri, const QString& user, const QString& password, Error& error);
    ~PostgresBackend() override;

    QString name() const override { return QStringLiteral("postgresql"); }
    QString placeholder(int n) const override { return QStringLiteral("$%1").arg(n); }
    bool readsUnquoted(const QString& name) const override
    {
        return sqltext::isPlainIdentifier(name, sqltext::Folding::Lower);
    }
    QString nullSafeEquals(const QString& lhs, const QString& rhs) const override
    {
        return lhs + QStringLiteral(" IS NOT DISTINCT FROM ") + rhs;
    }
    std::optional<QString> asRetrieved(
        const QString& column, ColumnType type, const QString& declaredType) const override;
    bool inTransaction() const override;
    bool hasChangesPending(bool knownBefore) override;
    bool isBroken() const override;

    Error commit() override;
    Error rollback() override;
    Error describe(const QString& sql, const Binds& binds, ResultDescription& out) override;
    std::unique_ptr<Cursor> openCursor(const QString& sql, const Binds& binds, Error& error) override;
    Error executeBinds(const QString& sql, const Binds& binds, qint64* affectedRows) override;
    Error explain(const QString& sql, const Binds& binds, bool analyze, Plan& out) override;
    Error execute(
        const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned) override;
    Error executeReadingBack(const QString& sql, const QVariantList& params, qint64* affectedRows,
        const std::vector<ColumnType>& types, RowBatch& rows) override;
    // The INSERT, UPDATE and DELETE statements at the front, once the transaction is open, in one
    // pipeline with their savepoints.
    size_t executeTogether(std::span<const QString> statements, const StatementRan& ran, Error& error) override;
    void cancel() override;
    void close() override;

private:
    explicit PostgresBackend(std::shared_ptr<PostgresSession> session);
    // Prepares and describes the unnamed statement, then reads its columns from the catalog.
    // Never executes sql; a failure inside an open transaction aborts it (callers protect).
    Error describeUnprotected(const QString& sql, ResultDescription& out);
    Error lookUpColumns(const pg_result* described, ResultDescription& out);
    // The statement in the connection's transaction, begun here when none is open.
    Error executeInTransaction(
        const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned, RowBatch* rows);
    // inSavepoint: run inside a savepoint of its own, sent with it in one round trip.
    Error runBound(const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned,
        RowBatch* rows, bool inSavepoint = false);
    // Session-temporary cat and syscatalog views, unless relations of those names are in the search path.
    void createCatalogViews();

    std::shared_ptr<PostgresSession> m_session;
};

}  // namespace db::postgres
