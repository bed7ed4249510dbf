/*
 * Runs database calls on a worker thread and brings their answers back to the window's thread. A
 * statement passes admit(), gets a Call with copies of the backend and the transaction flags, and
 * goes out through postCall(); the worker changes the Call, and settling copies it back into the
 * members before done is told. m_pending holds the tickets of calls under way, m_alive tells a
 * late answer whether the connection still exists, and m_owner is the claim of the one Transaction
 * that may write. Retrievals live on in channels that m_channels watches through weak pointers.
 */
#include "platform/db/connection.h"

#include "platform/db/backend.h"
#include "platform/db/backend_registry.h"
#include "platform/db/batched_cursor.h"
#include "platform/db/catalog.h"
#include "platform/db/sql_text.h"
#include "platform/jobs/application_thread.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <future>
#include <utility>

namespace db {

namespace {
Error notConnected(const QString& statement = {})
{
    return Error::failure(sqltext::kNotConnected, statement, QStringLiteral("08003"));
}

Error busy(const QString& statement) { return Error::failure(sqltext::kBusy, statement, QStringLiteral("55006")); }

Error ownedElsewhere(const QString& statement, const QString& owner)
{
    return Error::failure(QStringLiteral("%1 holds an open transaction on this connection: commit or roll it back "
                                         "there first")
                              .arg(owner),
        statement, QStringLiteral("55006"));
}

// cause: what the database said when the loss was found, if it was found just now.
Error transactionLost(const QString& statement, const QString& cause = {})
{
    QString message = QStringLiteral("the connection to the server was lost, and with it the open transaction: none "
                                     "of its changes were saved. Roll back, then apply them again.");
    if (!cause.isEmpty())
        message += QLatin1Char('\n') + cause;
    return Error::failure(message, statement, QStringLiteral("08006"));
}
}  // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    // A call still waiting is cancelled; the worker ends once it and the backend's close have run.
    *m_alive = false;
    // The flag is lowered first: announce() at the end of dropBackend() then emits nothing, and
    // answers still to come leave this object's members alone.
    dropBackend();
    // A call on a network that is gone wakes at no break: past a short patience the worker is left
    // to end by itself, this last task keeping it until then, and the window goes at once.
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    // Both handlers fulfil the promise, so a task dropped without running does not hold the window
    // for the whole patience. The promise is shared because the wait may give up before the task
    // has run.
    m_worker->post(
        std::make_shared<jobs::Ticket>(), [ended, keep = m_worker] { ended->set_value(); },
        [ended] { ended->set_value(); });
    (void)done.wait_for(kClosePatience);
}

bool Connection::isConnected() const { return m_backend != nullptr; }

void Connection::setResult(Error e) { m_lastError = std::move(e); }

Target Connection::target() const { return registrationFor(m_serverName).describe(m_serverName, m_dbms); }

const Catalog& Connection::catalog() const
{
    // An empty catalog stands in while there is no backend, so the reference is valid either way.
    // The server name comes from m_logon, the copy taken at connecting, and not from m_serverName.
    static const Catalog none;
    return m_backend ? registrationFor(m_logon.serverName).catalog() : none;
}

// Runs on the worker and touches no member of the connection: what it needs comes in as arguments.
std::shared_ptr<Backend> Connection::open(const Logon& logon, std::chrono::milliseconds busyPatience, Error& error)
{
    std::unique_ptr<Backend> backend = registrationFor(logon.serverName)
                                           .open({ .serverName = logon.serverName,
                                                     .logId = logon.logId,
                                                     .logPass = logon.logPass,
                                                     .newLogPass = logon.newLogPass,
                                                     .busyPatience = busyPatience },
                                               error);
    // Keeps the rule that a missing backend comes with an error: without it, a caller looking at
    // the error alone would take the logon for a success.
    if (!backend && error.ok())
        error = Error::failure(QStringLiteral("cannot connect"), {}, QStringLiteral("08001"));
    return backend;
}

void Connection::closeOnWorker(std::shared_ptr<Backend> backend)
{
    if (!backend)
        return;
    // A backend nobody else holds then ends on the worker too.
    std::function<void()> close = [backend]() mutable {
        backend->close();
        backend.reset();
    };
    // Lets go of this function's own reference, so that it is not the last one and the backend
    // does not end on the window's thread.
    backend.reset();
    // The same function serves as both handlers, so the backend is closed whether the task runs or
    // is dropped. Its ticket is not in m_pending, so cancelling the pending calls does not reach
    // the close.
    m_worker->post(std::make_shared<jobs::Ticket>(), close, close);
}

void Connection::endRetrievals(const Error& why)
{
    // The weak pointers leave a channel's lifetime to others: one that has already gone is
    // skipped.
    for (const std::weak_ptr<CursorChannel>& weak : m_channels) {
        if (const std::shared_ptr<CursorChannel> channel = weak.lock())
            channel->fail(why);
    }
    m_channels.clear();
}

void Connection::dropBackend()
{
    // Cursors still open answer Failed from now on; the backend ends what runs on the server.
    endRetrievals(Error::closedDuringRetrieval());
    // Cancelled but left in the list: an answer takes its own ticket out, and disconnect() still
    // has to see here which calls may be blocked.
    for (const std::shared_ptr<jobs::Ticket>& pending : m_pending)
        pending->cancel();
    closeOnWorker(std::move(m_backend));
    m_backend.reset();
    // These flags describe the transaction of the backend just dropped. They are reset before
    // announce(), which would otherwise report changes or an owner that no longer exist.
    m_transactionLost = false;
    m_inTransaction = false;
    m_changesPending = false;
    m_owner.reset();
    announce();
}

namespace {
// One counter for the whole process: the first logon gets 1, the next 2, whichever connection
// makes it. Comparing two serials for equality is therefore enough to tell whether something was
// read under the present logon.
quint64 nextLogonSerial()
{
    static std::atomic<quint64> last { 0 };
    return ++last;
}
}  // namespace

// Call it after m_backend is set, since it judges the logon by that. A failed logon is emptied,
// while m_logPass keeps the password it had. After a successful password change the new one
// replaces the old in m_logPass and in m_logon, because reconnect() logs on again with m_logon and
// the old password would be refused.
void Connection::settleNewPassword()
{
    if (!m_backend) {
        m_logon = {};
        return;
    }
    if (m_logon.newLogPass.isEmpty())
        return;
    m_logPass = m_logon.logPass = m_logon.newLogPass;
    m_logon.newLogPass.clear();
}

// Drops the present backend, then opens a new one on the worker. The refusal while busy calls done
// before returning; otherwise done comes through the application's event loop. The state is
// announced twice: as busy after posting, and with the outcome after the answer.
std::shared_ptr<jobs::Ticket> Connection::connectAsync(QObject* context, std::function<void(const Error&)> done)
{
    Q_ASSERT(context);
    auto ticket = std::make_shared<jobs::Ticket>();
    if (isBusy()) {
        setResult(busy(QStringLiteral("CONNECT")));
        done(m_lastError);
        return ticket;
    }
    // The old backend's close is posted to the worker before the opening below.
    dropBackend();
    m_logonSerial = nextLogonSerial();
    // The new password is taken out of its member, so it serves this attempt and is not sent again
    // by the next one.
    m_logon = { m_serverName.trimmed(), m_logId, m_logPass, std::exchange(m_newLogPass, QString()) };
    m_pending.push_back(ticket);
    struct Opened {
        std::shared_ptr<Backend> backend;
        Error error;
    };
    // Shared between both threads, one after the other: the worker fills it, and the window's
    // thread reads it once the answer has been delivered.
    const auto opened = std::make_shared<Opened>();
    // A connection disconnected or destroyed meanwhile cancels the ticket: what was opened for it is
    // closed on the worker, or, once the worker has ended, where the answer finds it.
    const std::shared_ptr<jobs::Worker> worker = m_worker;
    auto answer = [this, alive = m_alive, worker, ticket, opened, context = QPointer<QObject>(context),
                      done = std::move(done)](bool ran) {
        jobs::deliverToApplicationThread([this, alive, worker, ticket, opened, context, done, ran] {
            if (!*alive || ticket->cancelled()) {
                if (std::shared_ptr<Backend> unwanted = std::move(opened->backend)) {
                    auto close = [unwanted]() mutable {
                        unwanted->close();
                        unwanted.reset();
                    };
                    unwanted.reset();
                    // Posted to the worker captured at the start: m_worker may not be touched once
                    // the connection is destroyed, and after a disconnect it may be another
                    // worker.
                    worker->post(std::make_shared<jobs::Ticket>(), close, close);
                }
                // After a disconnect the ticket is already out of the list, and erasing it again
                // does nothing.
                if (*alive)
                    std::erase(m_pending, ticket);
                if (context)
                    done(notConnected(QStringLiteral("CONNECT")));
                return;
            }
            std::erase(m_pending, ticket);
            Error error = std::move(opened->error);
            // A task that was dropped without running wrote neither a backend nor an error;
            // without this the answer would read as a success.
            if (!ran && error.ok())
                error = notConnected();
            m_backend = std::move(opened->backend);
            settleNewPassword();
            setResult(std::move(error));
            if (context)
                done(m_lastError);
            // Asked again, because done may have destroyed the connection.
            if (*alive)
                announce();
        });
    };
    m_worker->post(
        ticket,
        [opened, logon = m_logon, patience = m_busyPatience, answer] {
            opened->backend = open(logon, patience, opened->error);
            answer(true);
        },
        [answer] { answer(false); });
    announce();
    return ticket;
}

Error Connection::disconnect()
{
    if (!m_backend) {
        setResult(notConnected());
        return m_lastError;
    }
    // The close runs on the worker after what was asked before it, and before anything asked later.
    dropBackend();
    // Comes after dropBackend(), so that the close is already on the worker being retired, behind
    // the calls that use the backend.
    retireBusyWorker();
    // A new serial for the end of a logon too: the catalog cache sees the change at its next
    // lookup and forgets what it read.
    m_logonSerial = nextLogonSerial();
    m_logon = {};
    setResult({});
    return m_lastError;
}

void Connection::retireBusyWorker()
{
    if (m_pending.empty())
        return;
    // The calls still under way were cancelled, but a call the network left blocked wakes at no
    // cancel: they and the close stay on this worker, which this last task keeps until it ends by
    // itself, and they answer "not connected". What is asked from now on runs on a new worker.
    m_worker->post(std::make_shared<jobs::Ticket>(), [keep = m_worker] {});
    m_worker = std::make_shared<jobs::Worker>();
    // With the list empty the connection no longer counts these calls. Their answers find no
    // ticket to take out, which is how postCall() knows them for calls of a retired worker.
    m_pending.clear();
}

// Opens the new connection before closing the old one, and swaps it into the caller's pointer only
// on success. After a failure the broken backend is still there, so a later call finds it broken
// and tries again.
Error Connection::reconnect(
    std::shared_ptr<Backend>& backend, const Logon& logon, std::chrono::milliseconds patience, const QString& statement)
{
    Error error;
    std::shared_ptr<Backend> fresh = open(logon, patience, error);
    if (!fresh) {
        error.message
            = QStringLiteral("the connection to the server was lost, and connecting again failed: ") + error.message;
        error.statement = statement;
        return error;
    }
    backend->close();
    backend = std::move(fresh);
    return {};
}

// Needs m_backend, which admit() has checked. On a backend that streams one statement at a time, a
// retrieval still reading is in the way: a Write or Save is refused, while a Read or an Ending
// interrupts the retrieval and goes on. Other backends let both run side by side.
Error Connection::makeWayFor(const QString& statement, Kind kind)
{
    // Comes before the early returns, so that the list does not grow with finished retrievals on
    // backends that need no way made.
    std::erase_if(m_channels, [](const std::weak_ptr<CursorChannel>& weak) { return weak.expired(); });
    if (!m_backend->streamsOneStatement())
        return {};
    const std::vector<std::shared_ptr<CursorChannel>> reading = readingRetrievals();
    if (reading.empty())
        return {};
    // A change is never bought with another retrieval's rows: its holder decides whether to stop it.
    if (kind == Kind::Write || kind == Kind::Save)
        return Error::failure(sqltext::kRetrievalReading, statement, QStringLiteral("55006"));
    const Error why
        = Error::failure(QStringLiteral("the retrieval was interrupted by another statement on the same connection"),
            {}, QStringLiteral("57014"));
    for (const std::shared_ptr<CursorChannel>& channel : reading)
        channel->fail(why);
    return {};
}

namespace {
// The worker's interrupt runs inside the call's wait: the backend the call uses now, after a
// reconnect too. The immediate one runs on the cancelling thread and reaches the backend the call
// began with, which call->backend may no longer be: the worker swaps that on a reconnect.
template <typename CallState> std::shared_ptr<jobs::Ticket> ticketFor(const std::shared_ptr<CallState>& call)
{
    return std::make_shared<jobs::Ticket>(
        [call] {
            if (call->backend)
                call->backend->cancel();
        },
        [began = call->backend] {
            // The copy in began keeps the first backend from being destroyed while the cancelling
            // thread is using it.
            if (began)
                began->interruptFromAnyThread();
        });
}
}  // namespace

// Runs on the window's thread and copies back what the worker left in the call. original is the
// backend the call was given at the start; if m_backend is another one by now, the result no
// longer belongs to this connection's state and the members stay as they are.
void Connection::settleCall(Call& call, bool ran, const std::shared_ptr<Backend>& original)
{
    if (!ran && call.error.ok())
        call.error = notConnected(call.statement);
    if (m_backend != original) {
        // Disconnected meanwhile: a connection made again for the call is not wanted either.
        if (call.backend != original)
            closeOnWorker(std::move(call.backend));
        return;
    }
    // After a reconnect on the worker this is a different backend from before, and later calls
    // have to start from it.
    m_backend = call.backend;
    m_inTransaction = call.inTransaction;
    m_transactionLost = call.transactionLost;
    m_changesPending = call.inTransaction && call.changesPending;
}

// Decides on the window's thread, before anything is posted, whether a statement may go. If owner
// 3 holds the transaction, a write for owner 3 passes, a write for owner 0 is refused, and a read
// passes for either.
Error Connection::admit(const QString& statement, Kind kind, quint64 owner)
{
    if (!m_backend)
        return notConnected(statement);
    if (kind != Kind::Read && m_owner && m_owner->id != owner)
        return ownedElsewhere(statement, m_owner->name);
    // Last, because it can interrupt a retrieval: a statement refused by the checks above must not
    // cost someone their rows.
    return makeWayFor(statement, kind);
}

template <typename Step>
std::function<void()> Connection::onWorker(
    const std::shared_ptr<Call>& call, const std::shared_ptr<jobs::Ticket>& ticket, Kind kind, Step step) const
{
    // The logon and the patience are copied now, on the window's thread, because the members may
    // change while the task waits. What the task changes on the worker it changes in the call.
    return [call, ticket, kind, step, logon = m_logon, patience = m_busyPatience]() mutable {
        const QString& statement = call->statement;
        std::shared_ptr<Backend>& backend = call->backend;
        call->error = [&]() -> Error {
            // Cancelled while it waited its turn: nothing is sent to the server.
            if (ticket->cancelled())
                return Error::cancelled(statement);
            // A retrieval may have found the connection lost while a transaction was open.
            if (backend->isBroken() && backend->inTransaction())
                call->transactionLost = true;
            // A write after the loss would land on a new connection without the changes made
            // before it. It is refused until the transaction is ended; a read goes on and connects
            // again below.
            if (call->transactionLost && kind != Kind::Read)
                return transactionLost(statement);
            Error e;
            if (backend->isBroken())
                e = reconnect(backend, logon, patience, statement);
            if (!e.ok())
                return e;
            // Noted before the step, to tell afterwards whether a connection that broke during it
            // took an open transaction along.
            const bool hadTransaction = backend->inTransaction();
            e = step(*backend);
            // An error on a connection that still stands is the statement's own, and running it
            // again would not help.
            if (e.ok() || !backend->isBroken())
                return e;
            if (hadTransaction) {
                call->transactionLost = true;
                return transactionLost(statement, e.message);
            }
            // Nothing was open, so nothing is lost: the step runs again on a new connection.
            if (ticket->cancelled() || kind == Kind::Save)
                return e;
            // A save does not get here: the connection may have broken after its commit reached
            // the server, and a second run could apply the changes twice. A reconnect that fails
            // leaves its own error in e.
            if (e = reconnect(backend, logon, patience, statement); e.ok())
                e = step(*backend);
            return e;
        }();
        // Taken from the backend after the step, whatever the outcome, since a failed statement
        // can leave a transaction open as well.
        call->inTransaction = backend->inTransaction();
        // Only a write can make changes, and only an open transaction holds them.
        const bool wrote = kind == Kind::Write || kind == Kind::Save;
        // With no transaction open the flag falls. After a write the backend is asked, and given
        // the former value; a read, or a connection that has broken, leaves the flag as it was.
        if (!call->inTransaction)
            call->changesPending = false;
        else if (wrote && !backend->isBroken())
            call->changesPending = backend->hasChangesPending(call->changesPending);
    };
}

template <typename Step>
std::shared_ptr<jobs::Ticket> Connection::runAsync(const QString& statement, Kind kind, Step step, QObject* context,
    std::function<void(const Error&)> done, quint64 owner, QObject* speaker)
{
    // A refusal ends here: no Call is made and the worker gets no task, so the backend sees
    // nothing of the statement.
    if (Error e = admit(statement, kind, owner); !e.ok())
        return refuseAsync(std::move(e), done);
    // Kept beside the call because a reconnect replaces call->backend: settleCall() needs the
    // first one to tell a reconnect from a disconnect.
    const std::shared_ptr<Backend> original = m_backend;
    const auto call = std::make_shared<Call>(
        Call { statement, m_backend, {}, m_inTransaction, m_transactionLost, m_changesPending });
    const std::shared_ptr<jobs::Ticket> ticket = ticketFor(call);
    // The last argument names whose message receiver hears the server when there is no context:
    // the speaker if given, otherwise the object that owns the transaction.
    return postCall(
        call, ticket, onWorker(call, ticket, kind, std::move(step)),
        [this, call, original](bool ran) {
            settleCall(*call, ran, original);
            return call->error;
        },
        context, std::move(done), speaker ? speaker : ownerObject(owner).data());
}

// Calls done before returning, so a caller must be ready for its answer while it is still inside
// the call. The ticket returned belongs to no task.
std::shared_ptr<jobs::Ticket> Connection::refuseAsync(Error e, const std::function<void(const Error&)>& done)
{
    setResult(e);
    // A copy of the shared flag: done may destroy the connection, after which m_alive itself could
    // not be read.
    const std::shared_ptr<bool> alive = m_alive;
    if (done)
        done(e);
    if (*alive)
        announce();
    return std::make_shared<jobs::Ticket>();
}

// Puts work on the worker and brings back one answer: settle runs on the window's thread and turns
// the outcome into the error that done receives. Its ran argument is false when the worker dropped
// the task.
std::shared_ptr<jobs::Ticket> Connection::postCall(const std::shared_ptr<Call>& call,
    const std::shared_ptr<jobs::Ticket>& ticket, std::function<void()> work, std::function<Error(bool ran)> settle,
    QObject* context, std::function<void(const Error&)> done, QObject* speaker)
{
    const std::shared_ptr<bool> alive = m_alive;
    m_pending.push_back(ticket);
    // Looked up here because the list of receivers belongs to the window's thread; the worker gets
    // a finished function.
    server_messages::Route route = routeFor(context ? context : speaker);
    // The answer goes back through the application's event loop; a connection destroyed meanwhile
    // answers "not connected" without being touched. An answer its context no longer waits for is
    // dropped there, on the window's thread, where the context lives.
    const bool bound = context != nullptr;
    // bound tells two null pointers apart: with no context given the answer is wanted regardless,
    // while a context that was given and has gone makes it unwanted.
    auto answer = [this, alive, call, ticket, settle = std::move(settle), context = QPointer<QObject>(context), bound,
                      done = std::move(done)](bool ran) {
        jobs::deliverToApplicationThread([this, alive, call, ticket, settle, context, bound, done, ran] {
            const bool wanted = done && (!bound || context);
            // settle is left out here, since it writes to members that no longer exist.
            if (!*alive) {
                if (wanted)
                    done(notConnected(call->statement));
                return;
            }
            // A call left on a retired worker answers for a connection that is gone.
            if (std::erase(m_pending, ticket) == 0) {
                if (wanted)
                    done(notConnected(call->statement));
                return;
            }
            // Before done, so that done finds the new backend and transaction flags and can start
            // the next call from them.
            const Error e = settle(ran);
            setResult(e);
            if (wanted)
                done(e);
            if (*alive)
                announce();
        });
    };
    m_worker->post(
        ticket,
        [work = std::move(work), answer, route = std::move(route)] {
            {
                // The inner block ends the routing before the answer goes out, so the route does
                // not stay in force for the worker's next task.
                const server_messages::RouteScope routed(route);
                work();
            }
            answer(true);
        },
        [answer] { answer(false); });
    // The call now stands in m_pending, so this is where listeners learn that the connection is
    // busy.
    announce();
    return ticket;
}

// What ending a transaction found and left, on the worker, for the window's thread.
struct Connection::Ending {
    bool lost = false;  // the transaction had been lost with the connection
    bool broken = false;  // the connection is gone now
};

// Used in place of onWorker() for COMMIT and ROLLBACK, and unlike it makes no new connection: a
// transaction cannot be continued on another one. ending is held by reference, so whoever keeps
// the returned function must keep that object too.
std::function<void()> Connection::endTransactionStep(
    bool commit, const std::shared_ptr<Call>& call, const std::shared_ptr<jobs::Ticket>& ticket, Ending& ending)
{
    return [commit, call, ticket, &ending] {
        Backend& backend = *call->backend;
        // Read before the commit or rollback below, after which the backend no longer counts the
        // transaction as open.
        ending.lost = call->transactionLost || (backend.isBroken() && backend.inTransaction());
        // Stopped before it began: a cancelled commit rolls back.
        const bool cancelled = ticket->cancelled();
        // On a lost connection this fails at once; it still tells the backend the transaction is over.
        Error e = commit && !cancelled ? backend.commit() : backend.rollback();
        // The rollback's own result gives way to the cancellation, so the caller does not take a
        // stopped commit for a saved one.
        if (cancelled && commit)
            e = Error::cancelled(call->statement);
        // A failed commit that left the transaction open (SQLite keeps it on "database is locked" and
        // on deferred constraints) is rolled back: saving again then starts from a clean state
        // instead of finding its own earlier writes. The commit's error is the one reported.
        if (commit && !e.ok() && !backend.isBroken() && backend.inTransaction())
            (void)backend.rollback();
        ending.broken = backend.isBroken();
        call->inTransaction = backend.inTransaction();
        // The loss has now been dealt with, and writes are admitted again; the next one connects
        // anew if the backend is broken.
        call->transactionLost = false;
        // A transaction that could not be ended still holds its changes, so they go on being shown
        // as pending.
        call->changesPending = call->inTransaction;
        call->error = std::move(e);
    };
}

// Turns what the worker found into the caller's answer. A transaction lost earlier makes COMMIT
// fail with the loss, but ROLLBACK succeed, since its changes are gone as asked. A ROLLBACK that
// fails because the connection broke under it succeeds for the same reason; on a standing
// connection its error is reported.
Error Connection::endingResult(bool commit, const Call& call, bool ran, const Ending& ending)
{
    if (!ran)
        return call.error;
    if (ending.lost)
        return commit ? transactionLost(call.statement) : Error {};
    // Rolling back what the lost connection took with it: the changes are gone either way.
    if (!commit && !call.error.ok() && ending.broken)
        return {};
    return call.error;
}

// Passes admit() as an Ending: another owner's transaction cannot be ended from here, and on a
// backend that streams one statement a retrieval still reading is interrupted.
std::shared_ptr<jobs::Ticket> Connection::endTransactionAsync(
    bool commit, QObject* context, std::function<void(const Error&)> done, quint64 owner)
{
    const QString statement = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    if (Error e = admit(statement, Kind::Ending, owner); !e.ok())
        return refuseAsync(std::move(e), done);
    const std::shared_ptr<Backend> original = m_backend;
    const auto call = std::make_shared<Call>(
        Call { statement, m_backend, {}, m_inTransaction, m_transactionLost, m_changesPending });
    const std::shared_ptr<jobs::Ticket> ticket = ticketFor(call);
    const auto ending = std::make_shared<Ending>();
    // The shared ending is captured next to the step, which holds it by reference, and so outlives
    // the step on the worker. The settling function holds it too and reads it afterwards.
    return postCall(
        call, ticket, [step = endTransactionStep(commit, call, ticket, *ending), ending] { step(); },
        [this, call, original, ending, commit, owner](bool ran) {
            settleCall(*call, ran, original);
            // Ended, committed or not (a failed commit rolls back): other owners may write again.
            if (owner != 0 && holdsTransaction(owner))
                m_owner.reset();
            return endingResult(commit, *call, ran, *ending);
        },
        context, std::move(done), ownerObject(owner).data());
}

std::shared_ptr<jobs::Ticket> Connection::commitAsync(QObject* context, std::function<void(const Error&)> done)
{
    Q_ASSERT(context);
    return endTransactionAsync(true, context, std::move(done));
}

std::shared_ptr<jobs::Ticket> Connection::rollbackAsync(QObject* context, std::function<void(const Error&)> done)
{
    Q_ASSERT(context);
    return endTransactionAsync(false, context, std::move(done));
}

void Connection::cancel()
{
    // While connecting there is no m_backend yet, so this leaves the attempt alone; dropBackend()
    // is what cancels that.
    if (!isBusy() || !m_backend)
        return;
    for (const std::shared_ptr<jobs::Ticket>& pending : m_pending)
        pending->cancel();
}

std::shared_ptr<jobs::Ticket> Connection::describeAsync(
    QObject* context, const QString& sql, std::function<void(const Error&, const ResultDescription&)> done)
{
    return describeAsync(context, sql, {}, std::move(done));
}

std::shared_ptr<jobs::Ticket> Connection::describeAsync(QObject* context, const QString& sql,
    std::vector<BindValue> values, std::function<void(const Error&, const ResultDescription&)> done)
{
    Q_ASSERT(context);
    // Written on the worker, read here once the answer is back.
    const auto described = std::make_shared<ResultDescription>();
    const Binds binds { bindMarkers(sql), std::move(values) };
    return runAsync(
        sql, Kind::Read,
        [described, sql, binds](Backend& backend) {
            *described = ResultDescription {};
            // The step can run twice when the connection is made again, so the description was
            // emptied just before: nothing of a broken first try is mixed in.
            return backend.describe(sql, binds, *described);
        },
        context,
        [described, done = std::move(done)](const Error& e) { done(e, e.ok() ? *described : ResultDescription {}); });
}

// The channel takes over the cursor and goes on reading on the same worker that opened it. If no
// cursor could be opened, channel stays as it was and the error says why.
Error Connection::openChannelOnWorker(Backend& backend, const QString& sql, const Binds& binds,
    const std::shared_ptr<jobs::Worker>& worker, std::shared_ptr<CursorChannel>& channel)
{
    Error error;
    std::unique_ptr<Cursor> source = backend.openCursor(sql, binds, error);
    if (source)
        channel = CursorChannel::start(worker, std::move(source));
    return error;
}

// Walks up the parents, so a call made for a dialog or a field inside the owner's window counts as
// the owner's own. Once the owner object has gone, no call does.
bool Connection::isOwnersCall(const QObject* context) const
{
    if (!m_owner || !m_owner->object)
        return false;
    for (const QObject* at = context; at; at = at->parent()) {
        if (at == m_owner->object)
            return true;
    }
    return false;
}

Error Connection::unguardedRead(const QObject* context, const QString& statement) const
{
    // Refuses only when these come together: a transaction is open, an owner holds it, the caller
    // is not inside that owner, and the backend cannot keep reads guarded there. The owner's own
    // retrievals therefore go on beside its uncommitted changes.
    if (!m_backend || m_backend->guardsReadsInTransaction() || !m_owner || !m_inTransaction || isOwnersCall(context))
        return {};
    return Error::failure(QStringLiteral("%1 holds changes not committed yet on this connection, beside which a "
                                         "retrieval cannot be kept read-only: commit or roll them back there first")
                              .arg(m_owner->name),
        statement, QStringLiteral("25001"));
}

std::shared_ptr<jobs::Ticket> Connection::openCursorAsync(
    QObject* context, const QString& sql, std::function<void(std::unique_ptr<Cursor>, const Error&)> done)
{
    return openCursorAsync(context, sql, {}, std::move(done));
}

// Three refusals can come before the return, with a null cursor: an unguarded read, binds that do
// not fit, and those of runAsync(). Otherwise done gets a cursor that draws its rows from a
// channel filled on the worker.
std::shared_ptr<jobs::Ticket> Connection::openCursorAsync(QObject* context, const QString& sql,
    std::vector<BindValue> values, std::function<void(std::unique_ptr<Cursor>, const Error&)> done)
{
    Q_ASSERT(context);
    if (Error refused = unguardedRead(context, sql); !refused.ok()) {
        return refuseAsync(std::move(refused), [done](const Error& e) { done(nullptr, e); });
    }
    const Binds binds { bindMarkers(sql), std::move(values) };
    if (Error refused = binds.check(sql); !refused.ok())
        return refuseAsync(std::move(refused), [done](const Error& e) { done(nullptr, e); });
    // Copied here because disconnect() can replace m_worker, and the channel has to read on the
    // worker where its cursor was opened.
    const std::shared_ptr<jobs::Worker> worker = m_worker;
    // A pointer to a pointer: the outer one is a box both threads share, into which the worker
    // puts the channel.
    const auto channel = std::make_shared<std::shared_ptr<CursorChannel>>();
    const std::shared_ptr<bool> alive = m_alive;
    // Answered whatever became of context: a cursor nobody takes is stopped, on the worker.
    return runAsync(
        sql, Kind::Read,
        [worker, channel, sql, binds](
            Backend& backend) { return openChannelOnWorker(backend, sql, binds, worker, *channel); },
        nullptr,
        [this, alive, channel, sql, context = QPointer<QObject>(context), done = std::move(done)](const Error& e) {
            // runAsync() was given no context, so this also runs after the window has gone.
            // Dropping the answer there would leave an opened channel reading with nobody to stop
            // it.
            if (!e.ok() || !*channel || !*alive || !context) {
                if (*channel)
                    (*channel)->stop();
                // Without an error of its own, the call came back to a connection that is gone or
                // without a channel, and that has to reach the caller as a failure.
                if (context)
                    done(nullptr, e.ok() ? notConnected(sql) : e);
                return;
            }
            // Registered so that a later statement can find the retrieval and interrupt it, and so
            // that dropping the backend makes it fail.
            m_channels.push_back(*channel);
            done(std::make_unique<BatchedCursor>(*channel), e);
        },
        0, context);
}

std::shared_ptr<jobs::Ticket> Connection::explainAsync(QObject* context, const QString& sql,
    std::vector<BindValue> values, bool analyze, std::function<void(const Error&, const Plan&)> done)
{
    Q_ASSERT(context);
    const Binds binds { bindMarkers(sql), std::move(values) };
    // Checked before anything is posted, so a missing value costs no trip to the server and no
    // retrieval is interrupted for it.
    if (Error refused = binds.check(sql); !refused.ok())
        return refuseAsync(std::move(refused), [done](const Error& e) { done(e, {}); });
    if (Error refused = unguardedRead(context, sql); !refused.ok())
        return refuseAsync(std::move(refused), [done](const Error& e) { done(e, {}); });
    const auto plan = std::make_shared<Plan>();
    return runAsync(
        sql, Kind::Read,
        [plan, sql, binds, analyze](Backend& backend) { return backend.explain(sql, binds, analyze, *plan); }, context,
        [plan, done = std::move(done)](const Error& e) { done(e, e.ok() ? *plan : Plan {}); });
}

// Goes as a Write: it is refused while another owner holds the transaction, and while a retrieval
// is reading on a backend that streams one statement. After an error the count handed to done is
// 0, whatever the backend had written.
std::shared_ptr<jobs::Ticket> Connection::executeAsync(
    QObject* context, const QString& sql, const QVariantList& params, std::function<void(const Error&, qint64)> done)
{
    Q_ASSERT(context);
    // Written on the worker, read here once the answer is back.
    const auto affected = std::make_shared<qint64>(0);
    return runAsync(
        sql, Kind::Write,
        [sql, params, affected](Backend& backend) { return backend.execute(sql, params, affected.get(), nullptr); },
        context, [affected, done = std::move(done)](const Error& e) { done(e, e.ok() ? *affected : 0); });
}

// Runs the changes in order and stops at the first that fails. It neither commits nor rolls back,
// so those before the failure stay in the transaction for the caller to settle.
Error Connection::executeChangesOnWorker(
    Backend& backend, const std::vector<Change>& changes, std::vector<RowBatch>& returned)
{
    // One batch for a change, at the same index: with three changes of which the second reads
    // back, batches 0 and 2 stay empty. Assigning anew also clears what an earlier run left.
    returned.assign(changes.size(), {});
    for (size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        // Looked at between two statements, so a cancel that arrives while none is running still
        // stops the rest.
        if (jobs::Worker::runningTaskCancelled())
            return Error::cancelled();
        // Starts at -1, so a count the backend does not fill in fails the one-row check below
        // instead of passing it.
        qint64 affected = -1;
        if (!change.returning.empty())
            returned[i].reset(int(change.returning.size()));
        if (Error e = change.returning.empty()
                ? backend.execute(change.sql, change.params, &affected, nullptr)
                : backend.executeReadingBack(change.sql, change.params, &affected, change.returning, returned[i]);
            !e.ok())
            return e;
        // A change that names a message here has to touch exactly one row: 0, as when the row has
        // gone meanwhile, fails like 2 does. With an empty message the count is not looked at.
        if (!change.unlessOneRow.isEmpty() && affected != 1)
            return Error::failure(change.unlessOneRow, change.sql);
    }
    return {};
}

// All the changes are kept or none. The commit and the rollback take in the whole open
// transaction, so what was written in it before these changes is saved or lost together with them.
Error Connection::saveOnWorker(Backend& backend, const std::vector<Change>& changes, std::vector<RowBatch>& returned)
{
    Error e = executeChangesOnWorker(backend, changes, returned);
    // Catches a cancel that came during the last change, before the commit makes the changes
    // permanent.
    if (e.ok() && jobs::Worker::runningTaskCancelled())
        e = Error::cancelled();
    if (e.ok())
        e = backend.commit();
    // Whatever part of the save ran, or a commit that left the transaction open (SQLite keeps it on
    // "database is locked"), goes: saving again starts from a clean state.
    if (!e.ok() && !backend.isBroken() && backend.inTransaction())
        (void)backend.rollback();
    return e;
}

std::shared_ptr<jobs::Ticket> Connection::executeFor(
    quint64 owner, const QString& sql, const QVariantList& params, std::function<void(const Error&, qint64)> done)
{
    // Written on the worker, read here once the answer is back.
    const auto affected = std::make_shared<qint64>(0);
    // There is no context here; the owner's object, looked up while the claim still stands,
    // decides whether done is told. The call is counted before runAsync() can refuse it, and a
    // refusal runs the same function, so the count comes down either way.
    return runAsync(
        sql, Kind::Write,
        [sql, params, affected](Backend& backend) { return backend.execute(sql, params, affected.get(), nullptr); },
        nullptr,
        [affected, counted = countOwnerCall(owner), owned = ownerObject(owner), done = std::move(done)](
            const Error& e) {
            counted();
            if (owned)
                done(e, e.ok() ? *affected : 0);
        },
        owner);
}

std::shared_ptr<jobs::Ticket> Connection::executeBindsFor(
    quint64 owner, const QString& sql, std::vector<BindValue> values, std::function<void(const Error&, qint64)> done)
{
    const Binds binds { bindMarkers(sql), std::move(values) };
    // Without bind values the statement takes the plain way of executeFor(), which also does the
    // counting.
    if (binds.empty())
        return executeFor(owner, sql, {}, std::move(done));
    if (Error refused = binds.check(sql); !refused.ok())
        return refuseAsync(std::move(refused), [done](const Error& e) { done(e, 0); });
    const auto affected = std::make_shared<qint64>(0);
    return runAsync(
        sql, Kind::Write,
        [sql, binds, affected](Backend& backend) { return backend.executeBinds(sql, binds, affected.get()); }, nullptr,
        [affected, counted = countOwnerCall(owner), owned = ownerObject(owner), done = std::move(done)](
            const Error& e) {
            counted();
            if (owned)
                done(e, e.ok() ? *affected : 0);
        },
        owner);
}

// Runs the statements in order until one fails. Unlike its neighbours it hands over its results
// after an error as well, so the caller can see how many statements went through before the one
// that failed.
std::shared_ptr<jobs::Ticket> Connection::executeEachFor(quint64 owner, std::vector<QString> statements,
    std::function<void(const Error&, const std::vector<Transaction::Ran>&)> done)
{
    // Stands for the whole list in refusals made before any of it has run.
    const QString first = statements.empty() ? QString() : statements.front();
    const auto ran = std::make_shared<std::vector<Transaction::Ran>>();
    return runAsync(
        first, Kind::Write,
        [statements = std::move(statements), ran](Backend& backend) {
            ran->reserve(statements.size());
            const Backend::StatementRan note = [&ran](qint64 affected, double seconds) {
                ran->push_back({ affected, seconds });
            };
            // The step forward depends on what the backend took. With five statements of which it
            // sends the first three together, i goes from 0 to 3; if it then takes none,
            // statements 3 and 4 run singly.
            for (size_t i = 0; i < statements.size();) {
                const QString& sql = statements[i];
                if (jobs::Worker::runningTaskCancelled())
                    return Error::cancelled(sql);
                // Those the backend sends together cost one round trip; the others go one by one.
                Error together;
                // A result of 0 means nothing was sent together from here on, and the statement
                // runs on its own below. The error counts only when something was taken.
                if (const size_t took = backend.executeTogether(std::span(statements).subspan(i), note, together)) {
                    if (!together.ok())
                        return together;
                    i += took;
                    continue;
                }
                QElapsedTimer clock;
                clock.start();
                Transaction::Ran one;
                if (Error e = backend.execute(sql, {}, &one.affected, nullptr); !e.ok())
                    return e;
                // Nanoseconds to seconds: 2500000 becomes 0.0025.
                one.seconds = double(clock.nsecsElapsed()) / 1e9;
                ran->push_back(one);
                ++i;
            }
            return Error {};
        },
        nullptr,
        [ran, counted = countOwnerCall(owner), owned = ownerObject(owner), done = std::move(done)](const Error& e) {
            counted();
            if (owned)
                done(e, *ran);
        },
        owner);
}

// Runs the same steps as a save but leaves the transaction open: its owner commits or rolls back
// later through endTransactionFor(). After an error the rows read back are withheld.
std::shared_ptr<jobs::Ticket> Connection::executeChangesFor(
    quint64 owner, std::vector<Change> changes, std::function<void(const Error&, const std::vector<RowBatch>&)> done)
{
    const QString statement = changes.empty() ? QString() : changes.front().sql;
    const auto returned = std::make_shared<std::vector<RowBatch>>();
    return runAsync(
        statement, Kind::Write,
        [changes = std::move(changes), returned](
            Backend& backend) { return executeChangesOnWorker(backend, changes, *returned); },
        nullptr,
        [returned, counted = countOwnerCall(owner), owned = ownerObject(owner), done = std::move(done)](
            const Error& e) {
            counted();
            if (owned)
                done(e, e.ok() ? *returned : std::vector<RowBatch> {});
        },
        owner);
}

std::shared_ptr<jobs::Ticket> Connection::endTransactionFor(
    quint64 owner, bool commit, std::function<void(const Error&)> done)
{
    // ownerObject() is asked now because settling the end of the transaction releases the claim
    // before the answer runs; asked then, it would find no owner and done would not be told.
    return endTransactionAsync(
        commit, nullptr,
        [counted = countOwnerCall(owner), owned = ownerObject(owner), done = std::move(done)](const Error& e) {
            // Runs even when done is empty, as it is for an abandoned transaction: the count must
            // come down regardless.
            counted();
            if (done && owned)
                done(e);
        },
        owner);
}

void Connection::abandonTransaction(quint64 owner)
{
    (void)endTransactionFor(owner, false, {});
    // Refused (a waiting call under way): the handle is gone all the same, and with it the claim.
    if (holdsTransaction(owner) && m_owner->calls == 0) {
        // An accepted rollback is itself counted as a call of the owner, so a count of 0 means it
        // was refused. With calls still out, the claim stays for now.
        m_owner.reset();
        announce();
    }
}

// Counts a call up and returns the function that counts it down, to be run once when the answer
// comes. For an id that holds no claim that function does nothing, so callers need not check.
std::function<void()> Connection::countOwnerCall(quint64 owner)
{
    if (!holdsTransaction(owner))
        return [] {};
    ++m_owner->calls;
    return [this, alive = m_alive, owner] {
        // The claim may have ended meanwhile, or another owner may have begun: checking the id
        // keeps the count of a newer transaction from being lowered.
        if (*alive && holdsTransaction(owner))
            --m_owner->calls;
    };
}

// Sends nothing to the server: it sets up the claim by which admit() turns away other writers. It
// is refused without a connection, while another claim stands, and while a transaction is open,
// one lost with the connection included.
Transaction Connection::begin(QObject* owner, const QString& ownerName)
{
    const QString statement = QStringLiteral("BEGIN");
    Error refused;
    if (!m_backend)
        refused = notConnected(statement);
    else if (m_owner)
        refused = ownedElsewhere(statement, m_owner->name);
    else if (inTransaction())
        refused = Error::failure(QStringLiteral("changes not committed yet are pending on this connection: save or "
                                                "roll them back first"),
            statement, QStringLiteral("25001"));
    setResult(refused);
    if (!refused.ok())
        return Transaction(std::move(refused));
    // Ids count from 1 across the process, which leaves 0 free for calls without an owner and
    // keeps a handle that is out of date from matching a newer claim.
    static std::atomic<quint64> last { 0 };
    m_owner = Owner { ++last, owner, ownerName };
    announce();
    // The handle gets the shared flag along with the pointer, since it may outlive the connection.
    return Transaction(this, m_alive, m_owner->id, ownerName);
}

QPointer<QObject> Connection::ownerObject(quint64 owner) const
{
    // Null for an id that does not hold the claim as well as for an owner object that has been
    // destroyed.
    return holdsTransaction(owner) ? m_owner->object : QPointer<QObject>();
}

QObject* Connection::transactionOwner() const { return m_owner ? m_owner->object.data() : nullptr; }

ConnectionState Connection::state() const
{
    ConnectionState s;
    s.connected = isConnected();
    s.busy = isBusy();
    if (m_owner) {
        s.owner = m_owner->name;
        // Named only while a call of the owner is under way: holding the claim does not by itself
        // make the connection busy.
        if (m_owner->calls > 0)
            s.busyFor = m_owner->name;
    }
    // A transaction lost with the connection had changes the server has dropped: the user must
    // still end it here.
    s.changesPending = m_backend && (m_transactionLost || (m_inTransaction && m_changesPending));
    return s;
}

void Connection::announce()
{
    // The destructor lowers the flag before it drops the backend, and listeners should not be
    // called by a connection that is going away.
    if (!*m_alive)
        return;
    ConnectionState now = state();
    // Called after many steps that may have changed nothing; comparing with the last state sent
    // spares listeners the repetition.
    if (now == m_announced)
        return;
    // Stored before the signal goes out, so that a listener whose action leads back here is
    // compared with the new state.
    m_announced = std::move(now);
    emit m_notifier->stateChanged(m_announced);
}

// Runs the changes and commits in a single turn on the worker, so no other call of this connection
// gets in between. An empty list simply commits what is open. As a Save it is not run again after
// the connection breaks.
std::shared_ptr<jobs::Ticket> Connection::saveAsync(
    QObject* context, std::vector<Change> changes, std::function<void(const Error&, const std::vector<RowBatch>&)> done)
{
    Q_ASSERT(context);
    const QString statement = changes.empty() ? QStringLiteral("COMMIT") : changes.front().sql;
    // Written on the worker, read here once the answer is back.
    const auto returned = std::make_shared<std::vector<RowBatch>>();
    return runAsync(
        statement, Kind::Save,
        [changes = std::move(changes), returned](
            Backend& backend) { return saveOnWorker(backend, changes, *returned); },
        context,
        [returned, done = std::move(done)](const Error& e) { done(e, e.ok() ? *returned : std::vector<RowBatch> {}); });
}

namespace {
QString cellText(const Cursor& cursor, int column)
{
    // NULL becomes a null QString, before a value is asked for that the cell does not have.
    if (cursor.isNull(column))
        return {};
    switch (cursor.valueType(column)) {
    case ColumnType::Integer:
        return QString::number(cursor.intValue(column));
    case ColumnType::Real:
        // The shortest digits that read back as the same number: 0.1 gives "0.1", not a tail of
        // rounding digits.
        return QString::number(cursor.realValue(column), 'g', QLocale::FloatingPointShortest);
    default:
        const std::string_view text = cursor.textValue(column);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
}
}  // namespace

// Reads the whole result in one turn on the worker and holds it in memory, so the cursor is closed
// by the time the answer goes out and no retrieval stays behind. That suits short lists such as
// the catalog's.
Error Connection::readRowsOnWorker(Backend& backend, const QString& sql, std::vector<QStringList>& rows)
{
    rows.clear();
    Error error;
    const std::unique_ptr<Cursor> cursor = backend.openCursor(sql, {}, error);
    if (!cursor)
        return error;
    const int columns = cursor->columnCount();
    for (;;) {
        switch (cursor->next()) {
        case Cursor::Step::Row: {
            QStringList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(cellText(*cursor, c));
            rows.push_back(std::move(row));
            break;
        }
        case Cursor::Step::Done:
            return {};
        case Cursor::Step::Failed:
            // Rows read before the failure are thrown away, so a partial list is not taken for the
            // whole.
            rows.clear();
            return cursor->error();
        case Cursor::Step::Pending:  // a backend's own cursor waits for its row instead: never
            break;
        }
    }
}

// As a Read it is admitted beside another owner's transaction, but on a backend that streams one
// statement it interrupts a retrieval still reading. A caller that must not do so asks
// wouldEndRetrieval() first, as the catalog cache does.
std::shared_ptr<jobs::Ticket> Connection::readRowsAsync(
    QObject* context, const QString& sql, std::function<void(const Error&, const std::vector<QStringList>&)> done)
{
    Q_ASSERT(context);
    // Written on the worker, read here once the answer is back.
    const auto rows = std::make_shared<std::vector<QStringList>>();
    return runAsync(
        sql, Kind::Read, [sql, rows](Backend& backend) { return readRowsOnWorker(backend, sql, *rows); }, context,
        [rows, done = std::move(done)](const Error& e) { done(e, e.ok() ? *rows : std::vector<QStringList> {}); });
}

bool Connection::wouldEndRetrieval() const
{
    // Makes the same test as makeWayFor(), without interrupting anything.
    return m_backend && m_backend->streamsOneStatement() && !readingRetrievals().empty();
}

std::vector<std::shared_ptr<CursorChannel>> Connection::readingRetrievals() const
{
    // A retrieval whose rows are all in, or that was stopped, holds nothing on the server.
    std::vector<std::shared_ptr<CursorChannel>> reading;
    for (const std::weak_ptr<CursorChannel>& weak : m_channels) {
        // The locked pointers are returned, so the channels cannot go away while the caller works
        // through the list.
        if (std::shared_ptr<CursorChannel> channel = weak.lock(); channel && channel->isReading())
            reading.push_back(std::move(channel));
    }
    return reading;
}

bool Connection::commitsPendingChanges(const QString& statement) const
{
    return m_backend && m_backend->commitsPendingChanges(statement);
}

// A transaction lost with its connection still counts as open until it is ended here, although the
// new backend has none. Otherwise the user could go on without learning that the changes are gone.
bool Connection::inTransaction() const { return m_backend && (m_transactionLost || m_inTransaction); }

QString Connection::quoteIdentifier(const QString& name) const { return sqltext::quoteIdentifier(name); }

QString Connection::quoteTableName(const QString& schema, const QString& table) const
{
    return sqltext::quoteTableName(schema, table);
}

QString Connection::nameInStatement(const QString& name) const
{
    // Without a connection there is no backend to ask, and the rule for names folded to lower case
    // decides.
    const bool plain
        = m_backend ? m_backend->readsUnquoted(name) : sqltext::isPlainIdentifier(name, sqltext::Folding::Lower);
    return plain ? name : sqltext::quoteIdentifier(name);
}

QString Connection::placeholder(int n) const { return m_backend ? m_backend->placeholder(n) : QStringLiteral("?"); }

std::optional<QString> Connection::asRetrieved(
    const QString& column, ColumnType type, const QString& declaredType) const
{
    return m_backend ? m_backend->asRetrieved(column, type, declaredType) : std::optional<QString>(column);
}

QString Connection::boundAs(const QString& value, ColumnType type, const QString& declaredType) const
{
    return m_backend ? m_backend->boundAs(value, type, declaredType) : value;
}

QString Connection::keyEquals(const QString& column, ColumnType type, const QString& value) const
{
    // The unconnected form is a plain comparison: column "id" and value "?" give "id = ?".
    return m_backend ? m_backend->keyEquals(column, type, value) : column + QStringLiteral(" = ") + value;
}

QString Connection::nullSafeEquals(const QString& lhs, const QString& rhs) const
{
    // A plain = yields unknown when a side is NULL, so a row holding NULL would not be matched; IS
    // NOT DISTINCT FROM is true for two NULLs.
    return m_backend ? m_backend->nullSafeEquals(lhs, rhs) : lhs + QStringLiteral(" IS NOT DISTINCT FROM ") + rhs;
}

QString Connection::backendName() const { return m_backend ? m_backend->name() : QString(); }

ScriptSplit Connection::splitScript(const QString& script) const
{
    // Goes by the server name alone, so a script can be split before there is a connection;
    // bindMarkers() works the same way.
    return registrationFor(m_serverName).splitStatements(script);
}

std::vector<BindMarker> Connection::bindMarkers(const QString& statement) const
{
    return registrationFor(m_serverName).findBinds(statement);
}

}  // namespace db

namespace db {

// Gives an object one receiver: setting it again replaces the former, and an empty function
// removes it. Entries whose object has been destroyed are swept out at the same time.
void Connection::setMessageReceiver(QObject* object, std::function<void(const ServerMessage&)> receive)
{
    std::erase_if(m_receivers, [object](const Receiver& r) { return !r.object || r.object == object; });
    if (object && receive)
        m_receivers.push_back({ object, std::move(receive) });
}

server_messages::Route Connection::routeFor(QObject* object) const
{
    // The nearest object upwards wins: a call made for an editor inside a window reaches the
    // window's receiver, unless the editor or something between them has its own.
    for (QObject* o = object; o; o = o->parent()) {
        for (const Receiver& r : m_receivers) {
            if (r.object != o)
                continue;
            // Built here, copied on the worker: the hand-over checks the receiver is still there.
            return [target = r.object, receive = r.receive](const ServerMessage& message) {
                jobs::deliverToApplicationThread([target, receive, message] {
                    if (target)
                        receive(message);
                });
            };
        }
    }
    // An empty route: no object in the chain listens.
    return {};
}

std::shared_ptr<jobs::Ticket> Connection::setServerOutputAsync(
    QObject* context, bool on, std::function<void(const Error&)> done)
{
    Q_ASSERT(context);
    const QString statement = on ? QStringLiteral("SET SERVEROUTPUT ON") : QStringLiteral("SET SERVEROUTPUT OFF");
    // Nothing to tell the server: answered before the return, as a refusal is, without a turn on
    // the worker that a Stop could fall into.
    if (m_backend && !m_backend->switchesServerOutput())
        return refuseAsync({}, done);
    // Sent as a Read, so another owner's open transaction does not stop it. Without a connection
    // this is also the way taken, and admit() refuses it.
    return runAsync(
        statement, Kind::Read, [on](Backend& backend) { return backend.setServerOutput(on); }, context,
        std::move(done));
}

}  // namespace db
