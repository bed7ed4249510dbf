#pragma once
// The connection object: stands in for the platform's database connection (one per slot).
// Settings are plain properties; connect() picks the backend from the server name:
//   "sample"                    the embedded sample database (SQLite file in the user's data folder)
//   "sqlite:PATH"               an existing SQLite file
//   "postgresql://" "postgres://"  PostgreSQL; login ID and password go as separate libpq parameters
//   anything else              the Oracle client interface (not available: connect answers -1)
// Every operation sets sqlCode() (0 success, 100 not found, negative error) and lastError();
// none throws. Passwords are never logged, printed or written anywhere.
#include "platform/db/db_types.h"
#include "platform/db/cursor.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace db {

class Backend;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Settings (written by the logon before connect).
    QString dbms() const { return m_dbms; }
    void setDbms(const QString& v) { m_dbms = v; }
    QString logId() const { return m_logId; }
    void setLogId(const QString& v) { m_logId = v; }
    QString logPass() const { return m_logPass; }
    void setLogPass(const QString& v) { m_logPass = v; }
    QString serverName() const { return m_serverName; }
    void setServerName(const QString& v) { m_serverName = v; }
    QString dbParm() const { return m_dbParm; }
    void setDbParm(const QString& v) { m_dbParm = v; }

    long sqlCode() const { return m_lastError.code; }
    const Error& lastError() const { return m_lastError; }
    bool isConnected() const;

    // Connect with the current settings; disconnects first when connected. Returns sqlCode().
    long connect();
    long disconnect();
    long commit();
    long rollback();

    // Describe one statement without running it (no rows, no side effects, no waiting on its work).
    // Refuses text that holds more than one statement, and anything but a row-returning statement.
    // Description::updateTable and keyColumns are set when every column that comes from a table
    // comes from the same one, that table has a primary key, and all its key columns are in the result.
    [[nodiscard]] Error describe(const QString& sql, Description& out);

    // Open a read-only retrieval of one SELECT. Rows stream through the cursor; destroying or
    // stopping the cursor reads no further rows. A statement that would change data fails and
    // changes nothing: here (SQLite knows from the compiled statement) or at the first next()
    // (PostgreSQL refuses it when it runs in the retrieval's read-only transaction). Returns
    // nullptr with lastError() set on failure. The cursor holds no reference that outlives the
    // connection: after disconnect() (or the connection's destruction) it answers Failed.
    // PostgreSQL streams one statement at a time: any other statement on the connection first
    // ends the retrieval, whose cursor then answers Failed ("interrupted"). SQLite keeps several
    // retrievals open side by side, but refuses other work (an error, code -1) while a retrieval's
    // next() lets the event loop run inside a long step.
    [[nodiscard]] std::unique_ptr<Cursor> openCursor(const QString& sql);

    // Run one data-changing statement with bound values inside the connection's transaction
    // (begun on first use, ended by commit() or rollback()). affectedRows gets the row count.
    // As on Oracle, a statement that fails undoes only itself; when the statement that would have
    // begun the transaction fails, no transaction is left open.
    [[nodiscard]] Error execute(const QString& sql, const QVariantList& params, qint64* affectedRows = nullptr);
    // Same, returning the values of the statement's RETURNING clause (the caller writes it; both
    // backends support it), e.g. for inserts whose key the database generates. Several returned rows
    // come one after another in returned.
    [[nodiscard]] Error executeReturning(const QString& sql, const QVariantList& params, QVariantList& returned);

    bool inTransaction() const;
    // Quote an identifier (table or column name) for this database.
    QString quoteIdentifier(const QString& name) const;
    // Quote a possibly schema-qualified table name ("schema.table").
    QString quoteTableName(const QString& name) const;
    // The placeholder for the n-th bound value (1-based): "?" or "$n".
    QString placeholder(int n) const;
    // Which backend serves the connection: "sqlite", "postgresql" or "" when not connected.
    QString backendName() const;

private:
    void setResult(Error e);

    QString m_dbms, m_logId, m_logPass, m_serverName, m_dbParm;
    Error m_lastError;
    std::unique_ptr<Backend> m_backend;
};

}  // namespace db
