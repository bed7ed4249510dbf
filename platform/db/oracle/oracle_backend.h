#pragma once
// The Oracle backend, over Oracle's client library (OCI) loaded at run time. Text is checked to hold
// one statement before it is sent (a trailing ';' or '/' is dropped); describing prepares and runs
// in describe-only mode; retrievals take only queries (by the statement type Oracle reports) in a
// READ ONLY transaction of their own; data-changing statements run in the session's transaction,
// which only commit() and rollback() end.
#include "platform/db/backend.h"
#include "platform/db/oracle/oci_api.h"
#include "platform/db/sql_text.h"

#include <memory>

namespace db::oracle {

class OracleSession;
struct ColumnBuffer;

class OracleBackend final : public Backend {
public:
    // Loads the client library if need be and logs on. The server name is the connect string (a
    // TNS alias, host:port/service, a descriptor); "@TNS:alias" stands for the alias and the empty
    // name for the default database. With newPassword, the password is changed to it as the
    // session begins. nullptr and error set (code -1, the ORA text, or what the library search
    // tried) on failure; a logon with a warning leaves error ok() with its text (OracleSession).
    static std::unique_ptr<OracleBackend> connect(const QString& serverName, const QString& user,
        const QString& password, const QString& newPassword, Error& error);
    ~OracleBackend() override;

    QString name() const override { return QStringLiteral("oracle"); }
    QString placeholder(int n) const override { return QStringLiteral(":%1").arg(n); }
    bool readsUnquoted(const QString& name) const override
    {
        return db::sqltext::isPlainIdentifier(name, db::sqltext::Folding::Upper);
    }
    // DECODE finds two NULLs equal, and names each value once, as positional binding needs.
    QString nullSafeEquals(const QString& lhs, const QString& rhs) const override
    {
        return QStringLiteral("DECODE(%1, %2, 1, 0) = 1").arg(lhs, rhs);
    }
    std::optional<QString> asRetrieved(
        const QString& column, ColumnType type, const QString& declaredType) const override;
    QString boundAs(const QString& value, ColumnType type, const QString& declaredType) const override;
    bool inTransaction() const override;
    bool hasChangesPending(bool knownBefore) override;
    bool guardsReadsInTransaction() const override { return false; }
    bool commitsPendingChanges(const QString& statement) const override;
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
    Error setServerOutput(bool on) override;
    bool switchesServerOutput() const override { return true; }
    void cancel() override;
    // Breaks the call running on the session (OCIBreak), from the thread that stops it.
    void interruptFromAnyThread() override;
    void close() override;

private:
    explicit OracleBackend(std::shared_ptr<OracleSession> session);
    // A prepared query of the user's: refuses anything but one SELECT.
    // The one statement of sql, checked, with the connection ready to run it.
    Error takeStatement(const QString& sql, QString& statement);
    Error prepareQuery(const QString& sql, void*& stmt);
    // The statement's columns, and for each the buffer its rows are read into.
    Error describePrepared(void* stmt, const QString& sql, ResultDescription& out, std::vector<ColumnBuffer>& buffers);
    Error findUpdateTable(ResultDescription& out, const std::vector<ColumnBuffer>& buffers);
    // When a column takes no text define, stmt becomes the query around the user's that selects
    // what is shown in its place (ColumnBuffer::shownAs), and buffers that query's.
    Error selectShownForms(
        const ResultDescription& description, oci::OCIStmt*& stmt, std::vector<ColumnBuffer>& buffers);
    // Rows of a dictionary query of our own (at most two columns), every value as text.
    Error dictionary(const char* sql, int columns, const QStringList& values, std::vector<QStringList>& rows);
    Error endTransaction(bool commit);
    // execute(), the values of its RETURNING clause into returned or, decoded as the cursors decode
    // columns of types, into rows.
    // names: params bound by these names rather than by position.
    Error executeReturning(const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned,
        const std::vector<ColumnType>* types, RowBatch* rows, const QStringList& names = {});
    // After a statement of the given type: the session's formats set again when it may have changed them.
    Error pinFormatsAfter(oci::ub2 statementType, const QString& sql);
    // While DBMS_OUTPUT is on: the lines the statement sql put, read with GET_LINES and told.
    void tellServerOutput(const QString& sql);
    // After ORA-24344 (info): the errors USER_ERRORS (ALL_ERRORS for another schema's) lists for
    // the object sql created, each told at its line and column in sql; the failure to answer.
    Error compileErrors(const QString& sql, Error info);
    // Whether text needs the national character set form to keep every character.
    void readCharacterSet();

    std::shared_ptr<OracleSession> m_session;
    bool m_nationalBinds = false;
    int m_plans = 0;  // plans explained: each gets a statement ID of its own in PLAN_TABLE
    bool m_serverOutput = false;
};

}  // namespace db::oracle
