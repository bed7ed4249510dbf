#pragma once
// The connection object: stands in for the platform's database connection (one per slot).
// Settings are plain properties; connect() picks the backend from the server name (each backend
// registers the names it serves, backend_registry.h):
//   "sample"                    the embedded sample database (SQLite file in the user's data folder)
//   "sqlite:PATH"               an existing SQLite file
//   "postgresql://" "postgres://"  PostgreSQL; login ID and password go as separate libpq parameters
//   anything else              Oracle, through its client library loaded at run time (oracle/):
//                              a connect string, "@TNS:alias", or empty for the default database.
//                              Without a client library connect answers -1 naming what it looked for.
// Every operation sets sqlCode() (0 success, 100 not found, negative error: on Oracle minus the ORA
// number, except that a failed connect answers -1 on every backend) and lastError();
// none throws. Passwords are never logged, printed or written anywhere.
//
// Threads: the connection's database work runs on a worker thread of its own (platform/jobs), which
// alone touches the native handles; these calls are made from the window's thread. Every call that
// reaches the database returns at once and answers later through the event loop, on the window's
// thread; calls take turns on the worker in the order made. Each names a context object (the window
// that asked): once the context is destroyed its answer is dropped, while the connection still
// settles what the call left (its transaction state, a cursor nobody takes is stopped). A call the
// connection refuses (not connected, another owner's transaction) answers before it returns. While
// a call is under way the connection accepts cancel(), disconnect() and its own destruction.
// Nothing here waits for the worker: tests and benchmarks wait with an event loop of their own.
//
// A lost PostgreSQL connection (the server restarted or ended the session) is connected again by
// the next describe, openCursor or execute, once per step, with the
// server name, login ID and password of the last connect (kept in memory only), on the worker
// within the step's own call. A step that itself finds the connection lost runs again on the new
// one when no transaction was open. A transaction open when the connection was lost is never
// continued on a new connection: the step that finds the loss fails with a message that says so,
// and so does every write until a commit (which fails: nothing was committed) or a rollback
// (which answers 0) ends it; inTransaction() stays true until then, while reads (describe,
// openCursor) work on the new connection. The caller keeps its edits and can apply them again.

#include "platform/db/bind_values.h"
#include "platform/db/connection_notifier.h"
#include "platform/db/connection_state.h"
#include "platform/db/cursor.h"
#include "platform/db/db_types.h"
#include "platform/db/plan.h"
#include "platform/db/row_batch.h"
#include "platform/db/script_split.h"
#include "platform/db/server_message.h"
#include "platform/db/target.h"
#include "platform/db/transaction.h"
#include "platform/jobs/worker.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class Backend;
class Catalog;
class CursorChannel;

class Connection {
public:
    // SQLite: how long a statement waits for a lock another connection holds on the file before
    // it fails with "database is locked".
    static constexpr std::chrono::milliseconds kBusyPatience { 5000 };
    // How long destroying the connection waits for its worker to end (what it was doing, then the
    // close): a call blocked on a network that is gone is left to end by itself.
    static constexpr std::chrono::milliseconds kClosePatience { 500 };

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
    // For the next connect alone: the password to change to as the session begins, where the
    // database refused the old one as expired (SQLSTATE kSqlstatePasswordExpired). Once connected
    // it is the logon's password (logPass()); either way it is forgotten after that connect.
    void setNewLogPass(const QString& v) { m_newLogPass = v; }
    QString serverName() const { return m_serverName; }
    void setServerName(const QString& v) { m_serverName = v; }
    QString dbParm() const { return m_dbParm; }
    void setDbParm(const QString& v) { m_dbParm = v; }
    // What the settings' server name reaches, as the windows show it, told by the backend that
    // serves the name (connected or not).
    Target target() const;
    // The script cut into statements by the rules of the database the server name reaches
    // (connected or not): what a window runs one statement at a time. Reads no database.
    ScriptSplit splitScript(const QString& script) const;
    // The bind variables (:name, :1) one statement names, by the same rules: never in a quote, a
    // comment or a body, never a '::' cast, nor anything in Oracle's stored code (a trigger's :NEW).
    // Reads no database.
    std::vector<BindMarker> bindMarkers(const QString& statement) const;

    long sqlCode() const { return m_lastError.code; }
    const Error& lastError() const { return m_lastError; }
    bool isConnected() const;
    // True while a call has not answered yet.
    bool isBusy() const { return !m_pending.empty(); }

    // Connect with the current settings; disconnects first when connected. done runs later with
    // the result, as lastError() then holds it (sqlCode() its code), as every call below does. A
    // logon the database accepts with a warning (a password that expires soon) answers ok() with
    // the warning's text as the message and SQLSTATE kSqlstateLogonWarning. Refused while another
    // call is under way. A disconnect() or the connection's destruction meanwhile leaves it
    // unconnected: done gets "not connected".
    std::shared_ptr<jobs::Ticket> connectAsync(QObject* context, std::function<void(const Error&)> done);
    // Which logon the connection serves: a number no other logon of the program had, new with each
    // connect and disconnect(). Connecting again after the server lost the connection keeps it,
    // since that reaches the same database with the same logon.
    quint64 logonSerial() const { return m_logonSerial; }
    // Returns at once: the connection's close runs on the worker after what was asked of it before,
    // whose statement waiting now is cancelled on the server and returns an error. Calls made
    // without waiting that are still under way then stay, with the close, on that worker, which
    // ends by itself (a call the network left blocked wakes at no cancel), and answer "not
    // connected"; the connection goes on with a new worker, so a logon right after never waits
    // for them. Destroying the connection likewise; the destructor then waits for the worker to
    // end, which the cancel makes quick, but at most kClosePatience: a call no cancel reaches (the
    // network gone) keeps only the worker, which ends by itself once the call returns.
    Error disconnect();
    // Ends the transaction nobody owns (the changes of executeAsync). A commit that fails (a lock
    // it cannot get, a deferred constraint, a lost connection) leaves no transaction open: what was
    // not committed is rolled back, inTransaction() is false, and done, sqlCode() and lastError()
    // report the commit's failure. done may be empty.
    std::shared_ptr<jobs::Ticket> commitAsync(QObject* context, std::function<void(const Error&)> done = {});
    std::shared_ptr<jobs::Ticket> rollbackAsync(QObject* context, std::function<void(const Error&)> done = {});
    // Stops the call under way now (a Stop button); does nothing when none is, and a retrieval's
    // next() is stopped by Cursor::stop(). PostgreSQL is asked to cancel the statement (PQcancel)
    // and SQLite stops waiting for a lock, both inside the call's wait on the worker; Oracle's
    // call is broken from this thread (OCIBreak). A call not begun yet does not begin (a commit
    // rolls back instead). The call then returns an error, code -1 and SQLSTATE 57014, with the
    // message "cancelled by the user" or the server's own ("canceling statement due to user
    // request"), unless the database had already finished the call's last step when the cancel
    // came (a commit that went through stays committed). The connection stays usable, and a
    // transaction stays as it was before the cancelled statement (a cancelled commit: rolled back).
    void cancel();
    // Tests shorten kBusyPatience; takes effect at the next connect.
    void setBusyPatience(std::chrono::milliseconds patience) { m_busyPatience = patience; }

    // Describe one statement without running it (no rows, no side effects, no waiting on its work).
    // Refuses text that holds more than one statement, and anything but a row-returning statement,
    // and on SQLite a PRAGMA that sets a value (SQLite applies it while compiling, see openCursor).
    // ResultDescription::updateTable and keyColumns are set when every column that comes from a table
    // comes from the same one, that table has a primary key, and all its key columns are in the result.
    // done runs later with the error and, when it is ok(), the description. The ticket cancels
    // this call alone.
    std::shared_ptr<jobs::Ticket> describeAsync(
        QObject* context, const QString& sql, std::function<void(const Error&, const ResultDescription&)> done);
    // The same for a statement that names bind variables (bindMarkers); values may be left out, as
    // describing needs none.
    std::shared_ptr<jobs::Ticket> describeAsync(QObject* context, const QString& sql, std::vector<BindValue> values,
        std::function<void(const Error&, const ResultDescription&)> done);

    // Open a read-only retrieval of one SELECT. Rows stream through the cursor; destroying or
    // stopping the cursor reads no further rows. A statement that would change data fails and
    // changes nothing: here (SQLite knows from the compiled statement) or at the first next()
    // (PostgreSQL refuses it when it runs in the retrieval's read-only transaction). A retrieval also leaves the
    // session as it found it: SQLite refuses a PRAGMA that sets a value (the busy handler, the locking mode, foreign
    // keys); on PostgreSQL the end of the retrieval's read-only scope undoes settings it changed (set_config) and
    // releases every session-level advisory lock. The cursor holds no reference that outlives the connection: after
    // disconnect() (or the connection's destruction) it answers Failed. PostgreSQL streams one statement at a time:
    // another read on the connection first ends the retrieval while it still reads rows, whose cursor then answers
    // Failed ("interrupted"); a statement that changes data (executeAsync, saveAsync, a transaction's writes) is
    // refused then instead, with kRetrievalReading, and the retrieval goes on. SQLite keeps several retrievals open
    // side by side, and writes beside them. done runs later with the cursor, or with nullptr and the error (also set as
    // lastError()). The connection counts as busy meanwhile (isBusy(), cancel()). The ticket cancels this call alone; a
    // cursor whose context is gone by the answer is stopped.
    std::shared_ptr<jobs::Ticket> openCursorAsync(
        QObject* context, const QString& sql, std::function<void(std::unique_ptr<Cursor>, const Error&)> done);
    // The same with the statement's bind variables bound to values (one per name; a value for a name
    // the statement does not name is ignored). A name without a value, or a value its type cannot
    // read, is refused before anything runs (Binds::check).
    std::shared_ptr<jobs::Ticket> openCursorAsync(QObject* context, const QString& sql, std::vector<BindValue> values,
        std::function<void(std::unique_ptr<Cursor>, const Error&)> done);

    // The plan of one statement, its bind variables bound to values (refused as openCursorAsync
    // refuses them), read as a retrieval reads: in a read-only transaction (PostgreSQL, with
    // analyze running the statement to measure each step, which the database refuses for a change),
    // as SQLite's EXPLAIN QUERY PLAN, or on Oracle by EXPLAIN PLAN in a transaction of its own that
    // is always rolled back (refused while changes are pending on the connection). done runs later
    // with the plan, as describeAsync's.
    std::shared_ptr<jobs::Ticket> explainAsync(QObject* context, const QString& sql, std::vector<BindValue> values,
        bool analyze, std::function<void(const Error&, const Plan&)> done);

    // Run one data-changing statement with bound values inside the connection's transaction that
    // nobody owns (begun on first use, ended by commitAsync or rollbackAsync); refused while an
    // owner's transaction is open (begin()). done gets the affected row count. As on Oracle, a
    // statement that fails undoes only itself; when the statement that would have begun the
    // transaction fails, no transaction is left open.
    std::shared_ptr<jobs::Ticket> executeAsync(QObject* context, const QString& sql, const QVariantList& params,
        std::function<void(const Error&, qint64)> done);

    // A save in one step without waiting: the changes run in order in the connection's
    // transaction, then it commits. At the first failure (the database's error, a change that does
    // not touch exactly one row, a cancel) nothing more runs and everything is rolled back, so no
    // lock waits on the user reading why. done runs later, as openCursorAsync's, with the error
    // (ok() once committed) and, for each change, the rows of its RETURNING clause as
    // Transaction::executeChangesAsync gives them. A save is never run again on a connection made
    // anew: part of it may have reached the database before the loss. The ticket cancels this call
    // alone; a cancel that comes once the commit has gone through leaves it committed.
    std::shared_ptr<jobs::Ticket> saveAsync(QObject* context, std::vector<Change> changes,
        std::function<void(const Error&, const std::vector<RowBatch>&)> done);

    // A small read (the catalog's lists) in one call: every row, each value in its text form (a
    // null QString for NULL), read on the worker and handed over at once. done runs later, as
    // describeAsync's; the ticket cancels it.
    std::shared_ptr<jobs::Ticket> readRowsAsync(
        QObject* context, const QString& sql, std::function<void(const Error&, const std::vector<QStringList>&)> done);
    // Whether another statement run now would end a retrieval still reading rows on the
    // connection (a write would be refused): PostgreSQL and Oracle stream one statement at a time.
    bool wouldEndRetrieval() const;

    // Server output (PostgreSQL's notices, Oracle's DBMS_OUTPUT while enabled) of the calls made for
    // object, or for anything inside it (a grid of its window), goes to receive as it arrives, on
    // the window's thread, in order and before the call's answer; once object is gone it is dropped.
    // One receiver per object; an empty receive removes it. Calls made for nobody's object lose it.
    void setMessageReceiver(QObject* object, std::function<void(const ServerMessage&)> receive);
    // Oracle: enables or disables DBMS_OUTPUT for the session, read after each statement while on;
    // the others answer ok() before the return (PostgreSQL always sends its notices, SQLite has
    // none).
    std::shared_ptr<jobs::Ticket> setServerOutputAsync(
        QObject* context, bool on, std::function<void(const Error&)> done);

    bool inTransaction() const;
    // Whether running statement would commit the changes pending first, unasked (Oracle commits
    // before and after any DDL; PostgreSQL and SQLite keep DDL in the transaction): a window asks
    // before it runs such a statement beside pending changes.
    bool commitsPendingChanges(const QString& statement) const;

    // Begins a transaction owned by owner (a window), named ownerName in the sentences other
    // owners are refused with. Refused (a handle that holds nothing, its error() saying why, also
    // lastError()) when not connected, while another owner's transaction is open, and while
    // changes nobody owns are pending: they would be committed with the owner's.
    Transaction begin(QObject* owner, const QString& ownerName);
    // The window that owns the open transaction; nullptr for none (or once that window is gone).
    QObject* transactionOwner() const;
    ConnectionState state() const;
    // Its stateChanged follows state(): emitted whenever it differs from the last one announced.
    ConnectionNotifier* notifier() const { return m_notifier.get(); }

    // Quote an identifier (table or column name) for this database.
    QString quoteIdentifier(const QString& name) const;
    // Quote a possibly schema-qualified table name ("schema.table").
    QString quoteTableName(const QString& schema, const QString& table) const;
    // A name read from the catalog as a statement must write it: as it stands when the database
    // reads it unquoted as the same name, quoted otherwise (mixed case where the database folds,
    // blanks, quotes, reserved words). Not connected: quoted unless plain lower case.
    QString nameInStatement(const QString& name) const;
    // The placeholder for the n-th bound value (1-based): "?" or "$n".
    QString placeholder(int n) const;
    // SQL text that is true when lhs and rhs are equal or both NULL ("lhs IS rhs" on SQLite,
    // "lhs IS NOT DISTINCT FROM rhs" on PostgreSQL and when not connected).
    QString nullSafeEquals(const QString& lhs, const QString& rhs) const;
    // SQL text giving a column's stored value in the form a retrieval hands it out (SQLite's
    // timestamps with a 'T', PostgreSQL's json as its text), for comparing a retrieved value with
    // what the table holds; nullopt for a type the database cannot compare (Oracle's LOBs).
    // declaredType is the database's own type name, as a description gives it.
    std::optional<QString> asRetrieved(const QString& column, ColumnType type, const QString& declaredType) const;
    // SQL text that is true when a key column holds the value (a placeholder) as a retrieval handed
    // it out; unlike a comparison with asRetrieved, the key's index still serves.
    QString keyEquals(const QString& column, ColumnType type, const QString& value) const;
    // SQL text reading a bound value (a placeholder) as a retrieval handed it out as a value of the
    // column's own type (Oracle compares a value bound as text with the column's text otherwise).
    QString boundAs(const QString& value, ColumnType type, const QString& declaredType) const;
    // Which backend serves the connection: "sqlite", "postgresql", "oracle" or "" when not connected.
    // For the database layer and its tests: the windows ask target() and catalog() instead, and
    // scripts/check-layers keeps it out of them.
    QString backendName() const;
    // The object browser's reads of the connected database's catalog; empty text for every read
    // when not connected.
    const Catalog& catalog() const;

private:
    friend class Transaction;
    // The open transaction's owner; calls counts those of its calls not answered yet.
    struct Owner {
        quint64 id = 0;
        QPointer<QObject> object;
        QString name;
        int calls = 0;
    };
    // What the last connect used, for connecting again after the server lost the connection.
    struct Logon {
        QString serverName, logId, logPass, newLogPass;
    };
    // After a connect: the new password becomes the logon's once it was accepted.
    void settleNewPassword();
    // A read (describe, openCursor) may run while a lost transaction waits to be ended; a write may
    // not. A save is a write never run again on a connection made anew. Ending a transaction (commit,
    // rollback) makes way for itself as a read does.
    enum class Kind { Read, Write, Save, Ending };
    // One call on the worker: what it starts from, and what it leaves.
    struct Call {
        QString statement;
        std::shared_ptr<Backend> backend;  // replaced when the call connects again
        Error error;
        bool inTransaction = false;
        bool transactionLost = false;
        bool changesPending = false;  // as the server told, after the step
    };

    void setResult(Error e);
    // On the worker.
    static std::shared_ptr<Backend> open(const Logon& logon, std::chrono::milliseconds busyPatience, Error& error);
    static Error reconnect(std::shared_ptr<Backend>& backend, const Logon& logon, std::chrono::milliseconds patience,
        const QString& statement);
    void closeOnWorker(std::shared_ptr<Backend> backend);
    void dropBackend();
    // After a disconnect that left calls under way: they keep the worker, the connection takes a
    // new one.
    void retireBusyWorker();
    // Retrievals open on the connection end with why, unless all their rows are in.
    void endRetrievals(const Error& why);
    // The retrievals open on the connection whose rows are still being read from the server.
    std::vector<std::shared_ptr<CursorChannel>> readingRetrievals() const;
    // Before another statement: PostgreSQL and Oracle stream one statement at a time, so a read
    // ends the retrievals still reading rows, and a write is refused (kRetrievalReading) instead;
    // SQLite keeps them.
    Error makeWayFor(const QString& statement, Kind kind);
    // Refuses a call that cannot start now (not connected, a retrieval in the way).
    // A write or an ending is the owner's alone while an owner's transaction is open (owner 0:
    // a call made without a handle).
    Error admit(const QString& statement, Kind kind, quint64 owner = 0);
    // What a call does on the worker: the step, with the reconnecting the class comment describes.
    template <typename Step>
    std::function<void()> onWorker(
        const std::shared_ptr<Call>& call, const std::shared_ptr<jobs::Ticket>& ticket, Kind kind, Step step) const;
    // What a call leaves: the backend (connected anew, perhaps) and its transaction state.
    void settleCall(Call& call, bool ran, const std::shared_ptr<Backend>& original);
    // Runs one step on the worker, connecting again before or after it as the class comment says;
    // done runs later on the window's thread (at once when refused) while context lives. The
    // connection's own calls name no context and are always answered.
    // speaker: whose server messages the step's are where context names nobody (a retrieval answered
    // whatever became of its context); an owner's calls are the owner's.
    template <typename Step>
    std::shared_ptr<jobs::Ticket> runAsync(const QString& statement, Kind kind, Step step, QObject* context,
        std::function<void(const Error&)> done, quint64 owner = 0, QObject* speaker = nullptr);
    std::shared_ptr<jobs::Ticket> endTransactionAsync(
        bool commit, QObject* context, std::function<void(const Error&)> done, quint64 owner = 0);
    // The calls of a Transaction handle (owner: its id).
    bool holdsTransaction(quint64 owner) const { return m_owner && m_owner->id == owner; }
    std::shared_ptr<jobs::Ticket> executeFor(
        quint64 owner, const QString& sql, const QVariantList& params, std::function<void(const Error&, qint64)> done);
    std::shared_ptr<jobs::Ticket> executeBindsFor(quint64 owner, const QString& sql, std::vector<BindValue> values,
        std::function<void(const Error&, qint64)> done);
    std::shared_ptr<jobs::Ticket> executeEachFor(quint64 owner, std::vector<QString> statements,
        std::function<void(const Error&, const std::vector<Transaction::Ran>&)> done);
    std::shared_ptr<jobs::Ticket> executeChangesFor(quint64 owner, std::vector<Change> changes,
        std::function<void(const Error&, const std::vector<RowBatch>&)> done);
    std::shared_ptr<jobs::Ticket> endTransactionFor(quint64 owner, bool commit, std::function<void(const Error&)> done);
    // A handle destroyed while open: its transaction is rolled back.
    void abandonTransaction(quint64 owner);
    // Whether context is the owner of the open transaction, or inside it (a grid of its window).
    bool isOwnersCall(const QObject* context) const;
    // A retrieval the database cannot keep read-only beside another owner's pending changes is
    // refused, with why; ok() otherwise.
    Error unguardedRead(const QObject* context, const QString& statement) const;
    // The window an owner's calls answer to: their answers are dropped once it is gone.
    QPointer<QObject> ownerObject(quint64 owner) const;
    // Wraps done of an owner's call: counted as under way for it until done runs.
    std::function<void()> countOwnerCall(quint64 owner);
    // Emits the state when it differs from the last one announced.
    void announce();
    // An Async call refused before it began: the result set, done told at once.
    std::shared_ptr<jobs::Ticket> refuseAsync(Error e, const std::function<void(const Error&)>& done);
    // Posts work for call under ticket; settle runs on the window's thread once it has run (or was
    // abandoned), its error then the result and done's, unless the connection is gone by then. done
    // runs while context lives (always without one).
    std::shared_ptr<jobs::Ticket> postCall(const std::shared_ptr<Call>& call,
        const std::shared_ptr<jobs::Ticket>& ticket, std::function<void()> work, std::function<Error(bool ran)> settle,
        QObject* context, std::function<void(const Error&)> done, QObject* speaker = nullptr);
    // The route of the server's messages for a call made for object (or for an object inside a
    // receiver's): to that receiver, through the application's event loop; empty for none.
    server_messages::Route routeFor(QObject* object) const;
    // The worker's part of ending a transaction, and what the caller answers from what it left.
    struct Ending;
    static std::function<void()> endTransactionStep(
        bool commit, const std::shared_ptr<Call>& call, const std::shared_ptr<jobs::Ticket>& ticket, Ending& ending);
    static Error endingResult(bool commit, const Call& call, bool ran, const Ending& ending);
    // On the worker: the statement opened, its rows read ahead into channel.
    static Error openChannelOnWorker(Backend& backend, const QString& sql, const Binds& binds,
        const std::shared_ptr<jobs::Worker>& worker, std::shared_ptr<CursorChannel>& channel);
    // On the worker: the save's changes in order, ending at the first failure.
    static Error executeChangesOnWorker(
        Backend& backend, const std::vector<Change>& changes, std::vector<RowBatch>& returned);
    // On the worker: the save's changes, then the commit, or the rollback after a failure.
    static Error saveOnWorker(Backend& backend, const std::vector<Change>& changes, std::vector<RowBatch>& returned);
    // On the worker: every row of the statement, as text.
    static Error readRowsOnWorker(Backend& backend, const QString& sql, std::vector<QStringList>& rows);

    QString m_dbms, m_logId, m_logPass, m_newLogPass, m_serverName, m_dbParm;
    Error m_lastError;
    Logon m_logon;
    std::chrono::milliseconds m_busyPatience = kBusyPatience;
    std::shared_ptr<jobs::Worker> m_worker = std::make_shared<jobs::Worker>();
    // Used here for what needs no handle (quoting, placeholders); its calls run on the worker,
    // each with a copy, which keeps it alive until the call has returned.
    std::shared_ptr<Backend> m_backend;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<std::shared_ptr<jobs::Ticket>> m_pending;  // calls not answered yet
    std::vector<std::weak_ptr<CursorChannel>> m_channels;
    bool m_transactionLost = false;
    bool m_inTransaction = false;  // as the last call left it
    bool m_changesPending = false;  // the open transaction holds changes, as the server told
    quint64 m_logonSerial = 0;
    std::optional<Owner> m_owner;
    struct Receiver {
        QPointer<QObject> object;
        std::function<void(const ServerMessage&)> receive;
    };
    std::vector<Receiver> m_receivers;
    std::unique_ptr<ConnectionNotifier> m_notifier = std::make_unique<ConnectionNotifier>();
    ConnectionState m_announced;
};

}  // namespace db
