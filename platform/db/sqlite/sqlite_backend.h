#pragma once
// The SQLite backend: one database file, opened read-write. Statements are prepared one at a time
// (a second statement in the text is refused), retrievals must be read-only by SQLite's own verdict,
// and data-changing statements run in a transaction that the first of them begins.
#include "platform/db/backend.h"
#include "platform/db/sql_text.h"

#include <chrono>
#include <memory>

namespace db::sqlite {

class SqliteSession;

class SqliteBackend final : public Backend {
public:
    // Opens the database file at path, taken as the plain file name it is (never as a URI or as
    // ":memory:"); with create, makes it when missing. A statement waits at most busyPatience for
    // another connection's lock. nullptr and error set when the file is missing (without create),
    // cannot be opened or is not a database.
    static std::unique_ptr<SqliteBackend> open(
        const QString& path, bool create, std::chrono::milliseconds busyPatience, Error& error);
    ~SqliteBackend() override;

    QString name() const override { return QStringLiteral("sqlite"); }
    QString placeholder(int n) const override { return QStringLiteral("?%1").arg(n); }
    bool readsUnquoted(const QString& name) const override
    {
        return sqltext::isPlainIdentifier(name, sqltext::Folding::None);
    }
    QString nullSafeEquals(const QString& lhs, const QString& rhs) const override
    {
        return lhs + QStringLiteral(" IS ") + rhs;
    }
    std::optional<QString> asRetrieved(
        const QString& column, ColumnType type, const QString& declaredType) const override;
    QString keyEquals(const QString& column, ColumnType type, const QString& value) const override;
    bool streamsOneStatement() const override { return false; }
    bool inTransaction() const override;
    bool hasChangesPending(bool knownBefore) override;
    bool isBroken() const override { return false; }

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
    void cancel() override;
    void close() override;

private:
    explicit SqliteBackend(std::shared_ptr<SqliteSession> session);
    // What a caller wants of a RETURNING clause (Backend::execute, executeReadingBack).
    struct Returning {
        QVariantList* values = nullptr;
        const std::vector<ColumnType>* types = nullptr;
        RowBatch* rows = nullptr;
    };
    // named: bound by name instead of params.
    Error executeInCall(const QString& sql, const QVariantList& params, qint64* affectedRows, Returning returning,
        const Binds* named = nullptr);
    // Session-temporary cat and syscatalog views, unless the database has objects of those names.
    void createCatalogViews();

    std::shared_ptr<SqliteSession> m_session;
};

}  // namespace db::sqlite
