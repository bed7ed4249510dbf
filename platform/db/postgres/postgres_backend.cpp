/*
 * Carries out the user's statements on one PostgreSQL session through libpq. The first change
 * begins a write transaction that stays open until commit() or rollback(), and the session's flag
 * for it steers the rest: reads run in a read-only transaction when it is off and in a read-only
 * savepoint when it is on. A hook that sends the user's work checks the handle, holds a CallScope
 * and interrupts the active cursor before its first command, because the connection serves one
 * command at a time. Named binds go out as $1, $2 and so on, and errors are mapped back to the
 * user's text.
 */
#include "platform/db/postgres/postgres_backend.h"

#include "platform/db/postgres/postgres_cursor.h"
#include "platform/db/postgres/postgres_cursor_p.h"
#include "platform/db/postgres/postgres_row.h"
#include "platform/db/postgres/postgres_session.h"
#include "platform/db/sql_text.h"
#include "platform/db/statement_guard.h"
#include "platform/db/transaction_guard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <cstring>

namespace db::postgres {

namespace {
// Seconds a connect waits for an unreachable server before it fails.
constexpr const char* kConnectTimeout = "15";

// The declared type, table, column and nullability of every result column in one round trip; the
// table name is left unqualified when its schema is the first of the search path.
const char* const kColumnsQuery
    = "SELECT pg_catalog.format_type(f.typ, f.mod), n.nspname, c.relname, a.attname, a.attnotnull, "
      "n.nspname = pg_catalog.current_schema(), n.oid = pg_catalog.pg_my_temp_schema(), c.oid, "
      "(SELECT pg_catalog.json_agg(e.enumlabel ORDER BY e.enumsortorder) FROM pg_catalog.pg_enum e "
      "WHERE e.enumtypid = f.typ) "
      "FROM unnest($1::oid[], $2::int4[], $3::oid[], $4::int4[]) WITH ORDINALITY AS f(tab, col, typ, mod, ord) "
      "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = f.tab AND a.attnum = f.col AND f.col > 0 "
      "LEFT JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
      "LEFT JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "ORDER BY f.ord";
// Names come in the order of the index, not of the table, and a table without a primary key gives
// no rows.
const char* const kPrimaryKeyQuery
    = "SELECT a.attname FROM pg_catalog.pg_index i "
      "CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
      "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
      "WHERE i.indrelid = $1::oid AND i.indisprimary ORDER BY k.ord";

// Lists pg_temp last in the search path (unless the path names it already): a relation named cat
// or syscatalog that the user creates later in the session is then found before our views.
const char* const kTemporaryLast
    = "SELECT pg_catalog.set_config('search_path', CASE "
      "WHEN pg_catalog.current_setting('search_path') = '' THEN 'pg_temp' "
      "WHEN pg_catalog.current_setting('search_path') ~ 'pg_temp' THEN pg_catalog.current_setting('search_path') "
      "ELSE pg_catalog.current_setting('search_path') || ', pg_temp' END, false)";
// to_regclass gives NULL for a name the search path does not find, where a cast to regclass would
// raise an error.
const char* const kCatalogCheck = "SELECT pg_catalog.to_regclass($1) IS NULL, pg_catalog.to_regclass($2) IS NULL";
// Temporary relations, ours included, live in pg_temp_N schemas, which the pg_ pattern leaves out.
const char* const kCatView = "CREATE TEMP VIEW cat (table_name, table_type) AS "
                             "SELECT c.relname::text, CASE WHEN c.relkind IN ('v', 'm') THEN 'VIEW' ELSE 'TABLE' END "
                             "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND pg_catalog.pg_table_is_visible(c.oid) "
                             "AND n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema' ORDER BY 1";
// Unlike cat, this view does not ask whether a relation is visible, so it lists every schema the
// name filters let through. The backslash makes the underscore in the LIKE pattern literal.
const char* const kSyscatalogView
    = "CREATE TEMP VIEW syscatalog (creator, tname, tabletype, remarks) AS "
      "SELECT n.nspname::text, c.relname::text, CASE WHEN c.relkind IN ('v', 'm') THEN 'VIEW' ELSE 'TABLE' END, "
      "pg_catalog.obj_description(c.oid, 'pg_class') "
      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
      "AND n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema' ORDER BY 1, 2";

// Writes numbers as the text of a PostgreSQL array: 3, 7 gives {3,7}, and no numbers give {}.
// Digits need no quoting.
QByteArray arrayLiteral(const std::vector<qint64>& numbers)
{
    QByteArray text("{");
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            text += ',';
        text += QByteArray::number(numbers[i]);
    }
    return text + '}';
}

Error notConnected(const QString& statement)
{
    return Error::failure(sqltext::kNotConnected, statement, QStringLiteral("08003"));
}

// One hook of the backend's at work on the session, for the length of the hook.
class CallScope {
public:
    explicit CallScope(PostgresSession& session)
        : m_session(session)
    {
        // Paired with endCall() in the destructor, so each early return of a hook closes the call
        // too.
        m_session.beginCall();
    }
    ~CallScope() { m_session.endCall(); }
    // A copy would end the same call twice.
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    PostgresSession& m_session;
};

using Wait = PostgresSession::Wait;

// Built-in types with no "=" of their own (json, xml, the snapshots), or whose "=" compares
// something other than the value (the geometric types compare areas or lengths). A column of one
// of them, or an array of one, compares by its text: exactly what a retrieval hands out.
bool comparesByText(const QString& declaredType)
{
    static const QStringList kTypes { QStringLiteral("json"), QStringLiteral("xml"), QStringLiteral("point"),
        QStringLiteral("line"), QStringLiteral("lseg"), QStringLiteral("box"), QStringLiteral("path"),
        QStringLiteral("polygon"), QStringLiteral("circle"), QStringLiteral("txid_snapshot"),
        QStringLiteral("pg_snapshot") };
    // Strips every array suffix before the lookup: json[][] is looked up as json. The match is
    // exact, so jsonb, which has an equality of its own, is compared as it stands.
    QString element = declaredType;
    while (element.endsWith(QLatin1String("[]")))
        element.chop(2);
    return kTypes.contains(element);
}
}  // namespace

// The cast is appended to column as given and binds tighter than arithmetic: a name or a bracketed
// expression is cast whole, but of a + b only b would be.
std::optional<QString> PostgresBackend::asRetrieved(
    const QString& column, ColumnType, const QString& declaredType) const
{
    return comparesByText(declaredType) ? column + QStringLiteral("::text") : column;
}

// Returns null with error set when the server cannot be reached or refuses the date setting;
// missing catalog views do not fail it.
std::unique_ptr<PostgresBackend> PostgresBackend::connect(
    const QString& uri, const QString& user, const QString& password, Error& error)
{
    // values holds bare pointers into these three arrays, so they have to live until
    // PQconnectdbParams returns.
    const QByteArray uriText = uri.toUtf8();
    const QByteArray userText = user.toUtf8();
    QByteArray passwordText = password.toUtf8();
    // Later keywords override what the expanded URI holds, so the login travels only here.
    std::vector<const char*> keys { "dbname" };
    std::vector<const char*> values { uriText.constData() };
    // An empty user or password is left out rather than sent empty, so what the URI or libpq's own
    // defaults say still applies.
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(userText.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(passwordText.constData());
    }
    // The encoding and the timeout come after the URI and so override it. The fallback name counts
    // only where neither the URI nor the environment names the application.
    for (const auto& [key, value] :
        { std::pair { "client_encoding", "UTF8" }, std::pair { "fallback_application_name", "vantorin" },
            std::pair { "connect_timeout", kConnectTimeout } }) {
        keys.push_back(key);
        values.push_back(value);
    }
    // libpq finds the end of both lists by a null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument, 1, lets libpq expand the dbname value as a connection URI.
    ConnectionHandle conn(PQconnectdbParams(keys.data(), values.data(), 1));
    // libpq keeps its own copies of the values, so this buffer is overwritten as soon as the call
    // is over.
    passwordText.fill('\0');
    // libpq gives no connection object only when memory runs out; other failures come back as an
    // object with a bad status, whose message is read here before the handle goes.
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        error = connectionError(conn.get(), {}, QStringLiteral("08001"));
        return nullptr;
    }
    // Shared, since each open cursor's state holds the session as well.
    auto session = std::make_shared<PostgresSession>(std::move(conn));
    // Notices are the window's server output, never the terminal's; those of our own commands
    // ("there is no transaction in progress") go nowhere.
    PQsetNoticeReceiver(session->handle(), PostgresSession::receiveNotice, session.get());
    // Fixes the form in which dates arrive as text, year first, whatever the server or the role
    // has set.
    if (error = session->command("SET DateStyle = 'ISO, YMD'"); !error.ok())
        return nullptr;
    std::unique_ptr<PostgresBackend> backend(new PostgresBackend(std::move(session)));
    backend->createCatalogViews();
    return backend;
}

PostgresBackend::PostgresBackend(std::shared_ptr<PostgresSession> session)
    : m_session(std::move(session))
{
}

// A cursor's state may still hold the session, so it is closed here and not left to the last
// reference.
PostgresBackend::~PostgresBackend() { m_session->close(); }

// Adds the views cat and syscatalog for this session, each only where the search path finds no
// relation of that name.
void PostgresBackend::createCatalogViews()
{
    ResultHandle missing;
    if (!m_session->query(kCatalogCheck, { "cat", "syscatalog" }, Wait::Block, missing).ok()
        || PQntuples(missing.get()) != 1)
        return;
    // Booleans arrive as text, t or f.
    const bool catMissing = PQgetvalue(missing.get(), 0, 0)[0] == 't';
    const bool syscatalogMissing = PQgetvalue(missing.get(), 0, 1)[0] == 't';
    // With both names taken, the search path is left alone too.
    if (!catMissing && !syscatalogMissing)
        return;
    // A failure (no TEMP privilege, a standby) leaves the view missing, which a query of it then
    // reports; connecting still works.
    (void)m_session->command(kTemporaryLast);
    // The two views are created independently: a failure of the first does not keep the second
    // from being tried.
    if (catMissing)
        (void)m_session->command(kCatView);
    if (syscatalogMissing)
        (void)m_session->command(kSyscatalogView);
}

// Tells of the write transaction only; the read-only one that explain() or openCursor() begins
// does not set this flag.
bool PostgresBackend::inTransaction() const { return m_session->writeTransaction(); }

// Answers from local state where it can, and asks the server only about an idle, healthy
// transaction not yet known to hold changes.
bool PostgresBackend::hasChangesPending(bool knownBefore)
{
    if (!m_session->writeTransaction())
        return false;
    // A failed statement's transaction may hold earlier changes, and takes no question until it
    // is rolled back: it counts as holding them.
    if (knownBefore || PQtransactionStatus(m_session->handle()) != PQTRANS_INTRANS)
        return true;
    // The server gives a transaction its id at its first change, and not before.
    ResultHandle assigned;
    // A question that fails counts as changes pending, so that the caller does not take possible
    // work for nothing.
    if (Error e = m_session->query("SELECT txid_current_if_assigned() IS NOT NULL", {}, Wait::Block, assigned); !e.ok())
        return true;
    return PQntuples(assigned.get()) == 1 && PQgetvalue(assigned.get(), 0, 0)[0] == 't';
}

bool PostgresBackend::isBroken() const { return m_session->isBroken(); }

void PostgresBackend::cancel() { m_session->cancel(); }

void PostgresBackend::close() { m_session->close(); }

Error PostgresBackend::commit()
{
    if (!m_session->handle())
        return notConnected(QStringLiteral("COMMIT"));
    // With no write transaction there is nothing to commit, and the server is not asked.
    if (!m_session->writeTransaction())
        return {};
    const CallScope call(*m_session);
    m_session->interruptActive();
    ResultHandle result;
    const Error e = m_session->run([](PGconn* conn) { return PQsendQuery(conn, "COMMIT"); }, QStringLiteral("COMMIT"),
        Wait::Interruptible, &result);
    // A COMMIT that fails ends the transaction all the same; the server says what is left.
    m_session->syncWriteTransaction();
    if (!e.ok())
        return e;
    // COMMIT of a transaction that had failed answers ROLLBACK rather than an error.
    if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0) {
        // Without this check the caller would take lost changes for saved ones, since the server
        // reports no error here.
        return Error::failure(QStringLiteral("the transaction could not be committed and was rolled back"),
            QStringLiteral("COMMIT"), QStringLiteral("40000"));
    }
    return {};
}

// Like commit(), succeeds at once when no write transaction is open.
Error PostgresBackend::rollback()
{
    if (!m_session->handle())
        return notConnected(QStringLiteral("ROLLBACK"));
    if (!m_session->writeTransaction())
        return {};
    const CallScope call(*m_session);
    m_session->interruptActive();
    Error e = m_session->command("ROLLBACK", Wait::Interruptible);
    // Cleared whether or not the command succeeded, so the next change begins a transaction of its
    // own.
    m_session->setWriteTransaction(false);
    return e;
}

namespace {
// Counts from 1. Both the text that is sent and the mapping of error positions use this function,
// and they have to agree on its length: $9 takes two characters, $10 three.
QString dollarPlaceholder(int n) { return QStringLiteral("$%1").arg(n); }

// The server reads $n in place of each :name; what it says of that text is said of the user's.
Error inUsersStatement(Error e, const QString& sql, const Binds& binds)
{
    // Without binds the user's own text was sent, and its positions already fit.
    if (e.ok() || binds.empty())
        return e;
    // Example: a = :name AND b is sent as a = $1 AND b. The marker's five characters became two,
    // so shift is -3, and an error at 11 moves to 14, where b stands in the user's text.
    if (e.position >= 0) {
        const QStringList names = binds.names();
        qsizetype shift = 0;
        for (const BindMarker& m : binds.markers) {
            // A name used twice has one number, that of its place in names, so its length is
            // looked up and not counted along.
            const qsizetype sent = dollarPlaceholder(int(names.indexOf(m.name)) + 1).size();
            // Markers from the error's place onwards do not move it. Stopping here relies on the
            // markers being in text order.
            if (m.begin + shift >= e.position)
                break;
            shift += sent - (m.end - m.begin);
        }
        e.position -= shift;
    }
    e.statement = sql;
    return e;
}
}  // namespace

Error PostgresBackend::describe(const QString& sql, const Binds& binds, ResultDescription& out)
{
    if (!m_session->handle())
        return notConnected(sql);
    const CallScope call(*m_session);
    m_session->interruptActive();
    const QString sent = binds.empty() ? sql : numberedStatement(sql, binds, dollarPlaceholder);
    Error e = inUsersStatement(m_session->protect([&] { return describeUnprotected(sent, out); }), sql, binds);
    // describeUnprotected() leaves the numbered text in out.statement; the user's own goes back
    // in, on failure too.
    out.statement = sql;
    return e;
}

// The numbering and valuesInOrder() have to follow the same order of names, or values would reach
// the wrong placeholders. The check of the connection is left to execute().
Error PostgresBackend::executeBinds(const QString& sql, const Binds& binds, qint64* affectedRows)
{
    return inUsersStatement(
        execute(numberedStatement(sql, binds, dollarPlaceholder), valuesInOrder(binds), affectedRows, nullptr), sql,
        binds);
}

namespace {
// Adds a step and then, by recursion, its children, which gives the order Plan::nodes needs: each
// node before its children.
void addPlanNode(const QJsonObject& node, int parent, int depth, Plan& out)
{
    PlanNode n;
    n.operation = node.value(QLatin1String("Node Type")).toString();
    // A Hash Join of type Inner becomes Inner Hash Join.
    if (const QString join = node.value(QLatin1String("Join Type")).toString(); !join.isEmpty())
        n.operation = join + QLatin1Char(' ') + n.operation;
    QStringList detail;
    if (const QString relation = node.value(QLatin1String("Relation Name")).toString(); !relation.isEmpty()) {
        const QString alias = node.value(QLatin1String("Alias")).toString();
        // A table orders under the alias o shows as orders o; an alias equal to the name is not
        // repeated.
        detail << (alias.isEmpty() || alias == relation ? relation : relation + QLatin1Char(' ') + alias);
    }
    if (const QString index = node.value(QLatin1String("Index Name")).toString(); !index.isEmpty())
        detail << QStringLiteral("using ") + index;
    // Conditions come as strings and sort keys as arrays, which are joined with commas.
    for (const char* key : { "Hash Cond", "Merge Cond", "Index Cond", "Join Filter", "Filter", "Sort Key" }) {
        const QJsonValue v = node.value(QLatin1String(key));
        if (v.isString())
            detail << QLatin1String(key) + QStringLiteral(": ") + v.toString();
        else if (v.isArray()) {
            QStringList keys;
            for (const QJsonValue& k : v.toArray())
                keys << k.toString();
            detail << QLatin1String(key) + QStringLiteral(": ") + keys.join(QStringLiteral(", "));
        }
    }
    // The server gives block counts only when asked for BUFFERS, which explain() does together
    // with ANALYZE.
    if (node.contains(QLatin1String("Shared Hit Blocks")))
        detail << QStringLiteral("buffers hit=%1 read=%2")
                      .arg(node.value(QLatin1String("Shared Hit Blocks")).toInteger())
                      .arg(node.value(QLatin1String("Shared Read Blocks")).toInteger());
    n.detail = detail.join(QStringLiteral("; "));
    // The default of -1 keeps a missing figure apart from a true 0.
    n.estimatedRows = node.value(QLatin1String("Plan Rows")).toDouble(-1);
    n.cost = node.value(QLatin1String("Total Cost")).toDouble(-1);
    if (node.contains(QLatin1String("Actual Loops"))) {
        n.loops = node.value(QLatin1String("Actual Loops")).toDouble();
        // Rows per loop, as the estimate and PostgreSQL's own text give them; the time of all its
        // loops, the step's whole share.
        n.actualRows = node.value(QLatin1String("Actual Rows")).toDouble();
        // The server gives the average time of one loop: 0.5 ms over 200 loops makes 100 ms. A
        // step that never ran has 0 loops and so 0 ms.
        n.totalMs = node.value(QLatin1String("Actual Total Time")).toDouble() * n.loops;
    }
    n.parent = parent;
    n.depth = depth;
    out.nodes.push_back(n);
    // Children get the index and not a reference, since appending them may move the nodes in
    // memory.
    const int self = int(out.nodes.size()) - 1;
    // A step without Plans gives an empty array, which ends the recursion.
    for (const QJsonValue& child : node.value(QLatin1String("Plans")).toArray())
        addPlanNode(child.toObject(), self, depth + 1, out);
}
}  // namespace

// Has the server explain the statement and turns its JSON into a tree. out is emptied first, so a
// failure leaves no earlier plan in it.
Error PostgresBackend::explain(const QString& sql, const Binds& binds, bool analyze, Plan& out)
{
    out = {};
    if (!m_session->handle())
        return notConnected(sql);
    const CallScope call(*m_session);
    m_session->interruptActive();
    // Read-only as a retrieval is: with ANALYZE the server runs the statement, and refuses a change.
    const bool savepoint = m_session->writeTransaction();
    // A savepoint inside the user's transaction keeps a failed EXPLAIN from spoiling the changes
    // made before it.
    if (Error e = m_session->command(savepoint ? kBeginReadOnlySavepoint : kBeginReadOnly, Wait::Interruptible);
        !e.ok())
        return e;
    // Never dismissed: the read-only scope ends on success as on failure, since the plan is
    // complete once the result is read.
    TransactionGuard end(
        [this, savepoint] { (void)m_session->command(savepoint ? kEndReadOnlySavepoint : kEndReadOnly); });
    const QString prefix = analyze ? QStringLiteral("EXPLAIN (FORMAT JSON, ANALYZE, BUFFERS) ")
                                   : QStringLiteral("EXPLAIN (FORMAT JSON) ");
    const QByteArray text
        = (prefix + (binds.empty() ? sql : numberedStatement(sql, binds, dollarPlaceholder))).toUtf8();
    const BoundValues bound(valuesInOrder(binds));
    ResultHandle result;
    // The final 0 asks for results as text.
    const auto send = [&](PGconn* conn) {
        return PQsendQueryParams(conn, text.constData(), bound.count(), bound.types.data(), bound.values.data(),
            bound.lengths.data(), bound.formats.data(), 0);
    };
    if (Error e = m_session->run(send, sql, Wait::Interruptible, &result); !e.ok()) {
        // Positions count from the start of what was sent. The plain prefix is 22 characters, so
        // 29 becomes 7; a place inside the prefix has none in the user's statement and becomes -1.
        // With binds, the result is then mapped from $n back to the names.
        e.position = e.position >= prefix.size() ? e.position - prefix.size() : -1;
        e.statement = sql;
        return binds.empty() ? e : inUsersStatement(e, sql, binds);
    }
    if (PQntuples(result.get()) < 1)
        return Error::failure(QStringLiteral("the server gave no plan"), sql, QStringLiteral("XX000"));
    // The JSON is an array with one object, whose Plan member is the root step.
    const QJsonArray plans = QJsonDocument::fromJson(QByteArray(PQgetvalue(result.get(), 0, 0))).array();
    const QJsonObject top = plans.first().toObject();
    addPlanNode(top.value(QLatin1String("Plan")).toObject(), -1, 0, out);
    out.analyzed = analyze;
    // Only now, since a node's self time needs the totals of all its children.
    if (analyze)
        out.computeSelfTimes();
    // Execution Time comes only with ANALYZE; a missing key adds no note.
    for (const char* key : { "Planning Time", "Execution Time" })
        if (top.contains(QLatin1String(key)))
            out.notes
                << QStringLiteral("%1: %2 ms").arg(QLatin1String(key)).arg(top.value(QLatin1String(key)).toDouble());
    return {};
}

// Describes the statement, sends it and hands back a cursor that reads the rows as they arrive.
// The read-only scope opened here outlives the call and passes to the cursor's state.
std::unique_ptr<Cursor> PostgresBackend::openCursor(const QString& sql, const Binds& binds, Error& error)
{
    if (!m_session->handle()) {
        error = notConnected(sql);
        return nullptr;
    }
    const CallScope call(*m_session);
    m_session->interruptActive();
    // Chosen once and kept in the cursor's state, because what was begun, a savepoint or a
    // transaction, decides how it has to be ended.
    const auto scope = m_session->writeTransaction() ? PostgresCursorState::Scope::Savepoint
                                                     : PostgresCursorState::Scope::Transaction;
    const bool savepoint = scope == PostgresCursorState::Scope::Savepoint;
    if (error = m_session->command(savepoint ? kBeginReadOnlySavepoint : kBeginReadOnly, Wait::Interruptible);
        !error.ok())
        return nullptr;
    // Until it is dismissed, each failed return below ends the scope that was just begun.
    TransactionGuard guard(
        [this, savepoint] { (void)m_session->command(savepoint ? kEndReadOnlySavepoint : kEndReadOnly); });

    ResultDescription description;
    const QString sent = binds.empty() ? sql : numberedStatement(sql, binds, dollarPlaceholder);
    // Needs no protection of its own: a failed parse is undone with the scope already open.
    if (error = inUsersStatement(describeUnprotected(sent, description), sql, binds); !error.ok())
        return nullptr;
    description.statement = sql;
    // Fetched again after the describing, during which the connection may have been lost.
    PGconn* conn = m_session->handle();
    if (!conn) {
        error = notConnected(sql);
        return nullptr;
    }
    const QByteArray text = sent.toUtf8();
    // Told while its rows are read, until the next statement of the user's.
    m_session->setReportedStatement(sql);
    const BoundValues bound(valuesInOrder(binds));
    // This only hands the statement over. Single row mode has to be chosen right after it, before
    // any result is fetched.
    if (!PQsendQueryParams(conn, text.constData(), bound.count(), bound.types.data(), bound.values.data(),
            bound.lengths.data(), bound.formats.data(), 0)) {
        error = connectionError(conn, sql);
        return nullptr;
    }
    // Rows arrive one result each as the server sends them, instead of all at the end.
    if (!PQsetSingleRowMode(conn)) {
        // The statement is already on its way, so it is stopped and its results are read off
        // before the guard can send its own command.
        m_session->cancelRunning();
        m_session->discardResults();
        error = Error::failure(
            QStringLiteral("the server cannot stream this statement's rows"), sql, QStringLiteral("XX000"));
        return nullptr;
    }

    // Taken before description is moved into the cursor.
    std::vector<ColumnType> types;
    for (const ColumnInfo& column : description.columns)
        types.push_back(column.type);
    auto state = std::make_shared<PostgresCursorState>(m_session, scope, std::move(types), sql);
    // A bare pointer, which leaves the state in the cursor's ownership. Later hooks call
    // interruptActive() before they send, as rows may still be arriving.
    m_session->setActiveCursor(state.get());
    // From here the scope has to stay open, since ending it would cut off the rows still to be
    // read.
    guard.dismiss();
    error = {};
    return std::make_unique<PostgresCursor>(std::move(state), std::move(description));
}

Error PostgresBackend::execute(
    const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned)
{
    return executeInTransaction(sql, params, affectedRows, returned, nullptr);
}

Error PostgresBackend::executeReadingBack(const QString& sql, const QVariantList& params, qint64* affectedRows,
    const std::vector<ColumnType>& types, RowBatch& rows)
{
    // Sets the number of columns expected; takeResult() adds rows only from a result of that
    // width.
    rows.reset(int(types.size()));
    return executeInTransaction(sql, params, affectedRows, nullptr, &rows);
}

// Runs a change inside the write transaction, beginning it if none is open. In an open one, a
// failure undoes only this statement; as the first, it takes the new transaction with it.
Error PostgresBackend::executeInTransaction(
    const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned, RowBatch* rows)
{
    // Set first, so that a failure reports no rows and not the caller's old value.
    if (affectedRows)
        *affectedRows = 0;
    if (!m_session->handle())
        return notConnected(sql);
    const CallScope call(*m_session);
    m_session->interruptActive();
    if (m_session->writeTransaction()) {
        // A statement of another kind may end the transaction itself (COMMIT) or start a COPY,
        // which the pipeline cannot take: it goes with its savepoint one query at a time.
        Error e = db::returnsNoRows(sql)
            ? runBound(sql, params, affectedRows, returned, rows, true)
            : m_session->protect([&] { return runBound(sql, params, affectedRows, returned, rows); });
        // The statement may itself have been a COMMIT or ROLLBACK, so the flag is matched to the
        // server again, after errors too.
        m_session->syncWriteTransaction();
        return e;
    }

    // The first data-changing statement opens the transaction that commit() or rollback() ends;
    // if that very statement fails, nothing is left open.
    if (Error e = m_session->command("BEGIN", Wait::Interruptible); !e.ok())
        return e;
    m_session->setWriteTransaction(true);
    // Runs when the statement fails: it rolls back the transaction begun just above and clears the
    // flag.
    TransactionGuard guard([this] {
        (void)m_session->command("ROLLBACK");
        m_session->setWriteTransaction(false);
    });
    Error e = runBound(sql, params, affectedRows, returned, rows);
    if (e.ok()) {
        guard.dismiss();
        m_session->syncWriteTransaction();
    }
    return e;
}

namespace {
void takeResult(const PGresult* result, qint64* affectedRows, QVariantList* returned, RowBatch* rows)
{
    if (affectedRows) {
        // libpq gives an empty string for a command that counts no rows, which is read as 0. The
        // cast is there because PQcmdTuples takes a non-const pointer, though it only reads.
        const char* count = PQcmdTuples(const_cast<PGresult*>(result));
        *affectedRows = *count ? std::strtoll(count, nullptr, 10) : 0;
    }
    if (returned) {
        // Values go into one flat list, row by row: two rows of a and b give a1, b1, a2, b2.
        for (int row = 0; row < PQntuples(result); ++row) {
            for (int column = 0; column < PQnfields(result); ++column)
                returned->append(resultValue(result, row, column));
        }
    }
    // A result of another width, such as that of a statement returning nothing, is left out rather
    // than put under the wrong columns.
    if (rows && PQnfields(result) == rows->columnCount()) {
        for (int row = 0; row < PQntuples(result); ++row)
            rows->append(PostgresRow(result, row));
    }
}
}  // namespace

// Sends one statement with its values, either as a plain query or, with inSavepoint, through the
// session's savepoint run. The caller has already begun the transaction.
Error PostgresBackend::runBound(const QString& sql, const QVariantList& params, qint64* affectedRows,
    QVariantList* returned, RowBatch* rows, bool inSavepoint)
{
    // send points into bound and text, so both have to outlive the run.
    const BoundValues bound(params);
    const QByteArray text = sql.toUtf8();
    const auto send = [&](PGconn* conn) {
        return PQsendQueryParams(conn, text.constData(), bound.count(), bound.types.data(), bound.values.data(),
            bound.lengths.data(), bound.formats.data(), 0);
    };
    // Names the statement that server notices are reported under while it runs.
    m_session->setReportedStatement(sql);
    if (inSavepoint) {
        // A batch of one: the span covers sql itself, so the index passed to both callbacks is not
        // needed.
        return m_session->runInSavepoints(
            std::span(&sql, 1), [&](PGconn* conn, size_t) { return send(conn); },
            [&](size_t, const PGresult* result, double) { takeResult(result, affectedRows, returned, rows); });
    }
    ResultHandle result;
    if (Error e = m_session->run(send, sql, Wait::Interruptible, &result); !e.ok())
        return e;
    takeResult(result.get(), affectedRows, returned, rows);
    return {};
}

// Runs the longest leading stretch of statements that return no rows as one batch, and returns how
// many it took. 0 means that nothing was sent and error is untouched, so the caller has to run the
// next statement another way.
size_t PostgresBackend::executeTogether(std::span<const QString> statements, const StatementRan& ran, Error& error)
{
    // The first change begins the transaction as execute() does; the pipeline only runs inside it.
    if (!m_session->handle() || !m_session->writeTransaction())
        return 0;
    size_t count = 0;
    // INSERT, UPDATE, SELECT, INSERT gives 2: the SELECT ends the stretch, and what follows is
    // left for a later call.
    while (count < statements.size() && db::returnsNoRows(statements[count]))
        ++count;
    // A single statement gains nothing from a batch.
    if (count < 2)
        return 0;
    const CallScope call(*m_session);
    m_session->interruptActive();
    // The texts are kept here because the sending callback passes bare pointers to them.
    std::vector<QByteArray> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
        texts.push_back(statements[i].toUtf8());
    error = m_session->runInSavepoints(
        statements.first(count),
        [&texts](PGconn* conn, size_t i) {
            return PQsendQueryParams(conn, texts[i].constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        },
        [&ran](size_t, const PGresult* result, double seconds) {
            // An empty count, as DDL gives, is told as 0.
            const char* changed = PQcmdTuples(const_cast<PGresult*>(result));
            ran(*changed ? std::strtoll(changed, nullptr, 10) : 0, seconds);
        });
    m_session->syncWriteTransaction();
    // The whole stretch counts as taken even when error is set, so the caller has to look at error
    // as well.
    return count;
}

// Learns a statement's columns without running it. A failure aborts an open transaction, so
// callers wrap it in protect() or a scope of their own.
Error PostgresBackend::describeUnprotected(const QString& sql, ResultDescription& out)
{
    out = ResultDescription {};
    out.statement = sql;
    const QByteArray text = sql.toUtf8();
    // Refused here, since the server accepts an empty statement without an error.
    if (sqltext::isBlank(std::string_view(text.constData(), size_t(text.size()))))
        return Error::failure(sqltext::kNoStatement, sql, QStringLiteral("42000"));
    // Parse and describe only: the server plans nothing and runs nothing, though parsing waits for
    // a lock another session holds on a table the statement names. The extended protocol refuses
    // text with more than one statement here.
    const auto prepare = [&](PGconn* conn) { return PQsendPrepare(conn, "", text.constData(), 0, nullptr); };
    if (Error e = m_session->run(prepare, sql, Wait::Interruptible); !e.ok())
        return e;
    // The empty name stands for the statement just parsed, so no other may be parsed in between.
    ResultHandle described;
    const auto describePrepared = [](PGconn* conn) { return PQsendDescribePrepared(conn, ""); };
    if (Error e = m_session->run(describePrepared, sql, Wait::Interruptible, &described); !e.ok())
        return e;
    // A statement with no result columns, such as an UPDATE, is no query.
    if (PQnfields(described.get()) == 0) {
        // A simple query, even an empty one, drops the unnamed statement: nothing of it stays.
        (void)m_session->command("");
        return Error::failure(sqltext::kNotAQuery, sql, QStringLiteral("42809"));
    }
    // The catalog query that follows parses into the unnamed statement, which drops this one.
    return lookUpColumns(described.get(), out);
}

// Fills in what libpq's description lacks: declared types, base tables and columns, enum labels
// and, where one table supplies the columns, its primary key.
Error PostgresBackend::lookUpColumns(const PGresult* described, ResultDescription& out)
{
    const int count = PQnfields(described);
    // Four parallel lists, one entry per result column; the query unnests them together and keeps
    // their order, so row i of its answer belongs to column i.
    std::vector<qint64> tables, columns, types, modifiers;
    for (int i = 0; i < count; ++i) {
        ColumnInfo column;
        column.name = QString::fromUtf8(PQfname(described, i));
        column.type = typeFromOid(PQftype(described, i));
        out.columns.push_back(column);
        // A computed column has table 0, which matches nothing in the catalog and comes back with
        // null names.
        tables.push_back(PQftable(described, i));
        columns.push_back(PQftablecol(described, i));
        types.push_back(PQftype(described, i));
        modifiers.push_back(PQfmod(described, i));
    }
    ResultHandle catalog;
    const std::vector<QByteArray> lists { arrayLiteral(tables), arrayLiteral(columns), arrayLiteral(types),
        arrayLiteral(modifiers) };
    if (Error e = m_session->query(kColumnsQuery, lists, Wait::Interruptible, catalog); !e.ok()) {
        // The user's statement replaces the text of the catalog query, which the user never wrote.
        e.statement = out.statement;
        return e;
    }
    // Without one row per column the answers cannot be matched up; the columns keep their names
    // and types, and nothing more.
    if (PQntuples(catalog.get()) != count)
        return {};

    QByteArray oneTable;
    bool single = true;
    QStringList baseColumns;
    for (int i = 0; i < count; ++i) {
        const PGresult* r = catalog.get();
        ColumnInfo& column = out.columns[size_t(i)];
        column.declaredType = QString::fromUtf8(PQgetvalue(r, i, 0));
        // Null for a type that is no enum; otherwise a JSON array of the labels in the enum's own
        // order.
        if (!PQgetisnull(r, i, 8))
            for (const QJsonValue label : QJsonDocument::fromJson(QByteArray(PQgetvalue(r, i, 8))).array())
                column.choices << label.toString();
        // A computed column has no base and does not count against the single table: id, a + b
        // from one table still has one.
        if (PQgetisnull(r, i, 2) || PQgetisnull(r, i, 3))
            continue;
        const QString table = QString::fromUtf8(PQgetvalue(r, i, 2));
        const bool inFirstSchema = PQgetvalue(r, i, 5)[0] == 't';
        const bool temporary = PQgetvalue(r, i, 6)[0] == 't';
        // Empty for the first schema of the search path, where the bare name is enough. A
        // temporary table gets the alias pg_temp, since its real schema is numbered by session.
        column.baseSchema = inFirstSchema ? QString()
            : temporary                   ? QStringLiteral("pg_temp")
                                          : QString::fromUtf8(PQgetvalue(r, i, 1));
        column.baseTable = table;
        column.baseColumn = QString::fromUtf8(PQgetvalue(r, i, 3));
        column.nullable = PQgetvalue(r, i, 4)[0] != 't';
        baseColumns << column.baseColumn;
        // Compared by oid, since tables in two schemas may share a name.
        const QByteArray tableOid(PQgetvalue(r, i, 7));
        if (oneTable.isEmpty())
            oneTable = tableOid;
        else if (oneTable != tableOid)
            single = false;
    }
    // With several base tables, or none, no single key identifies a row, so no key is looked up.
    if (!single || oneTable.isEmpty())
        return {};

    ResultHandle key;
    if (Error e = m_session->query(kPrimaryKeyQuery, { oneTable }, Wait::Interruptible, key); !e.ok()) {
        e.statement = out.statement;
        return e;
    }
    QStringList keyColumns;
    for (int row = 0; row < PQntuples(key.get()); ++row)
        keyColumns << QString::fromUtf8(PQgetvalue(key.get(), row, 0));
    const auto [schema, table] = firstBaseTable(out);
    // Gets the key's columns and the shown base columns side by side; a table without a primary
    // key passes an empty list.
    setUpdatableWhenKeyShown(out, schema, table, keyColumns, baseColumns);
    return {};
}

}  // namespace db::postgres
