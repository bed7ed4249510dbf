#pragma once
// The hooks a database backend implements for Connection (internal to the database layer).
// One backend object per open connection; destroying it closes the connection, and cursors it
// handed out then answer Failed instead of touching a closed handle.
#include "platform/db/bind_values.h"
#include "platform/db/cursor.h"
#include "platform/db/db_types.h"
#include "platform/db/plan.h"
#include "platform/db/row_batch.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace db {

class Backend {
public:
    virtual ~Backend() = default;

    virtual QString name() const = 0;
    virtual QString placeholder(int n) const = 0;
    // SQL text that is true when lhs and rhs are equal or both NULL.
    virtual QString nullSafeEquals(const QString& lhs, const QString& rhs) const = 0;
    // SQL text giving column's stored value in the form a retrieval hands it out, so that a value
    // as retrieved compares equal to what the table holds; nullopt for a type the database cannot
    // compare with a bound value at all (declaredType as the description gives it).
    virtual std::optional<QString> asRetrieved(const QString& column, ColumnType, const QString& declaredType) const
    {
        (void)declaredType;
        return column;
    }
    // SQL text that is true when the key column holds the value a retrieval handed out, written so
    // that the key's index still finds the row.
    virtual QString keyEquals(const QString& column, ColumnType, const QString& value) const
    {
        return column + QStringLiteral(" = ") + value;
    }
    // SQL text reading a bound value (a placeholder), given as a retrieval hands out values of a
    // column of that type, as a value of the column's own type, for comparing with the column.
    virtual QString boundAs(const QString& value, ColumnType, const QString& declaredType) const
    {
        (void)declaredType;
        return value;
    }
    // Whether the name, written without quotes, reaches the same object (no case folding changes
    // it, no character or keyword keeps it from being one identifier).
    virtual bool readsUnquoted(const QString& name) const = 0;
    // Whether a retrieval made while a write transaction is open is still kept from changing
    // anything by the database itself (a read-only savepoint, a statement SQLite proves read-only).
    // Oracle refuses SET TRANSACTION READ ONLY inside a transaction: a retrieval there is not.
    virtual bool guardsReadsInTransaction() const { return true; }
    // Whether running the statement commits the changes pending first (Oracle's DDL), where the
    // others keep DDL inside the transaction.
    virtual bool commitsPendingChanges(const QString& statement) const
    {
        (void)statement;
        return false;
    }
    // Whether another statement ends a retrieval still streaming (true) or runs beside it.
    virtual bool streamsOneStatement() const { return true; }
    virtual bool inTransaction() const = 0;
    // Whether the open transaction holds changes, as the server tells (a transaction that only
    // read holds none); on the worker, after a statement. knownBefore: the last answer was yes and
    // the transaction has not ended since, so a backend whose reading costs a round trip may answer
    // yes again without asking (a transaction that has written stays one that has).
    virtual bool hasChangesPending(bool knownBefore)
    {
        (void)knownBefore;
        return inTransaction();
    }
    // True once the connection to the server is known to be lost: nothing more can work on it.
    virtual bool isBroken() const = 0;

    // Every hook runs on the connection's worker, but the dialect ones above (no handle needed)
    // may be called from any thread. The five below deliver the worker's interrupts while they wait
    // for the database (InterruptPoll); an interrupt may call cancel(), after which the hook soon
    // returns an error. A backend whose client blocks inside the call (Oracle) is broken by
    // interruptFromAnyThread() instead.
    virtual Error commit() = 0;
    virtual Error rollback() = 0;
    // binds: the statement's variables (their markers; values need not be given to describe).
    virtual Error describe(const QString& sql, const Binds& binds, ResultDescription& out) = 0;
    // nullptr with error set on failure. Every variable binds has a checked value (Binds::check).
    virtual std::unique_ptr<Cursor> openCursor(const QString& sql, const Binds& binds, Error& error) = 0;
    // returned is nullptr when the caller does not want the rows of a RETURNING clause. With rows
    // given instead, the RETURNING clause lists columns of types (as the grid holds them), and each
    // row it gives is appended to rows decoded as this backend's cursors decode those columns.
    virtual Error execute(const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned)
        = 0;
    // The plan of one statement, its variables bound, read in the database's read-only way:
    // analyze runs the statement to measure it, which the database refuses for a change. A
    // backend without plans answers that it has none.
    virtual Error explain(const QString& sql, const Binds& binds, bool analyze, Plan& out)
    {
        (void)binds;
        (void)analyze;
        out = {};
        return Error::failure(QStringLiteral("this database gives no plans"), sql, QStringLiteral("0A000"));
    }
    // One statement naming bind variables, each with a checked value, run as execute runs it.
    virtual Error executeBinds(const QString& sql, const Binds& binds, qint64* affectedRows) = 0;
    virtual Error executeReadingBack(const QString& sql, const QVariantList& params, qint64* affectedRows,
        const std::vector<ColumnType>& types, RowBatch& rows)
        = 0;
    // Statements without bound values from the front of statements, each run as execute() runs it
    // (a failing one undoes only itself), but sent to the server together, where a round trip each
    // would cost more than the statements. Answers how many it took; 0 (the default) when it sends
    // none together, and the caller runs them one at a time. ran hears, in order, of each one that
    // ran: the rows it changed and the seconds it took. The first failure ends the run and goes to
    // error; nothing after it runs.
    using StatementRan = std::function<void(qint64 affected, double seconds)>;
    virtual size_t executeTogether(std::span<const QString> statements, const StatementRan& ran, Error& error)
    {
        (void)statements;
        (void)ran;
        (void)error;
        return 0;
    }

    // Oracle's DBMS_OUTPUT: enabled, every statement's lines are read after it and told
    // (server_messages::tell). The others send what they send and answer ok().
    virtual Error setServerOutput(bool on)
    {
        (void)on;
        return {};
    }
    // Whether setServerOutput changes anything (a round trip); where not, it is answered at once.
    virtual bool switchesServerOutput() const { return false; }

    // Makes the hook waiting now give up (does nothing when none waits). On the worker.
    virtual void cancel() = 0;
    // The same from any thread, for a client that blocks inside its calls (Oracle's OCIBreak) and
    // so never reaches a wait that delivers the worker's interrupts. Safe beside every other hook,
    // close() included; does nothing when no call runs. The others need nothing here.
    virtual void interruptFromAnyThread() { }
    // Closes the connection now. The object stays safe to call (everything fails) until destroyed.
    virtual void close() = 0;
};

}  // namespace db
