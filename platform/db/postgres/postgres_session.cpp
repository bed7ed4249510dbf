#include "platform/db/postgres/postgres_session.h"

#include "platform/db/postgres/postgres_cursor_p.h"
#include "platform/db/server_message.h"
#include "platform/db/sql_text.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <poll.h>
#include <utility>

namespace db::postgres {

PostgresSession::PostgresSession(ConnectionHandle conn)
    : m_conn(std::move(conn))
{
}

PostgresSession::~PostgresSession() { close(); }

Error PostgresSession::run(const Send& send, const QString& statement, Wait wait, ResultHandle* result)
{
    if (!m_conn)
        return Error::failure(sqltext::kNotConnected, statement, QStringLiteral("08003"));
    if (wait == Wait::Interruptible && m_cancelRequested)
        return Error::cancelled(statement);
    if (!send(m_conn.get()))
        return connectionError(m_conn.get(), statement);

    // Every result is read, so the connection takes the next statement; the first failure is the
    // one to report (later ones follow from it).
    ResultHandle last;
    Error failure;
    for (;;) {
        if (!awaitResult(wait))
            return Error::failure(QStringLiteral("the connection was closed while the statement ran"), statement,
                QStringLiteral("08003"));
        ResultHandle next(PQgetResult(m_conn.get()));
        if (!next)
            break;
        const ExecStatusType status = PQresultStatus(next.get());
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            // COPY would leave the connection in a data-transfer mode that nothing here speaks.
            next.reset();
            abandonCopy(status);
            return Error::failure(
                QStringLiteral("COPY cannot run through this connection"), statement, QStringLiteral("0A000"));
        }
        if (failure.ok() && !succeeded(next.get()))
            failure = resultError(next.get(), m_conn.get(), statement);
        last = std::move(next);
    }
    if (!failure.ok())
        return failure;
    if (!last)
        return connectionError(m_conn.get(), statement);
    if (result)
        *result = std::move(last);
    return {};
}

bool PostgresSession::awaitResult(Wait wait)
{
    // PQisBusy only parses what has arrived; the socket is read only when no whole result is.
    m_interrupts.restart();
    while (m_conn && PQisBusy(m_conn.get())) {
        // A lost connection: PQgetResult reports it at once.
        if (!PQconsumeInput(m_conn.get()) || !PQisBusy(m_conn.get()))
            break;
        pollfd socket { PQsocket(m_conn.get()), POLLIN, 0 };
        if (wait == Wait::Block) {
            (void)::poll(&socket, 1, -1);
            continue;
        }
        (void)::poll(&socket, 1, int(m_interrupts.untilDue().count()));
        m_waiting = true;
        // An interrupt may cancel the statement or close the connection (checked by the loop).
        m_interrupts.pollIfDue();
        m_waiting = false;
    }
    return m_conn != nullptr;
}

void PostgresSession::receiveNotice(void* arg, const pg_result* notice)
{
    const auto* session = static_cast<const PostgresSession*>(arg);
    if (session->m_reported.isEmpty())
        return;
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (!severity)
        severity = PQresultErrorField(notice, PG_DIAG_SEVERITY);
    const char* primary = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
    QString text = QString::fromUtf8(primary ? primary : PQresultErrorMessage(notice)).trimmed();
    if (const char* detail = PQresultErrorField(notice, PG_DIAG_MESSAGE_DETAIL))
        text += QLatin1Char('\n') + QString::fromUtf8(detail);
    server_messages::tell(
        { severity ? QString::fromUtf8(severity) : QStringLiteral("NOTICE"), text, session->m_reported });
}

Error PostgresSession::command(const char* sql, Wait wait)
{
    const QString reported = std::exchange(m_reported, QString());
    const auto restore = qScopeGuard([&] { m_reported = reported; });
    return run([sql](PGconn* conn) { return PQsendQuery(conn, sql); }, QString::fromUtf8(sql), wait);
}

Error PostgresSession::query(const char* sql, const std::vector<QByteArray>& values, Wait wait, ResultHandle& result)
{
    const QString reported = std::exchange(m_reported, QString());
    const auto restore = qScopeGuard([&] { m_reported = reported; });
    std::vector<const char*> pointers;
    for (const QByteArray& v : values)
        pointers.push_back(v.constData());
    return run(
        [&](PGconn* conn) {
            return PQsendQueryParams(conn, sql, int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        },
        QString::fromUtf8(sql), wait, &result);
}

namespace {
const char* const kStepSavepoint = "SAVEPOINT vt_step";
const char* const kStepRelease = "RELEASE SAVEPOINT vt_step";
}  // namespace

Error PostgresSession::runInSavepoints(std::span<const QString> statements, const SendOne& send, const Kept& kept)
{
    PGconn* conn = m_conn.get();
    const QString first = statements.empty() ? QString() : statements.front();
    if (!conn)
        return Error::failure(sqltext::kNotConnected, first, QStringLiteral("08003"));
    if (m_cancelRequested)
        return Error::cancelled(first);
    if (statements.empty())
        return {};
    if (!PQenterPipelineMode(conn))
        return connectionError(conn, first);
    const auto own
        = [conn](const char* sql) { return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0); };
    bool sent = true;
    for (size_t i = 0; sent && i < statements.size(); ++i)
        sent = own(kStepSavepoint) && send(conn, i) && own(kStepRelease);
    if (!sent || !PQpipelineSync(conn)) {
        const Error e = connectionError(conn, first);
        leavePipeline();
        return e;
    }

    // Every result is read, so the connection leaves the pipeline; after a failure the server
    // answers each query still queued as aborted, up to the sync.
    Error failure;
    bool savepointFailed = false;
    QElapsedTimer clock;
    clock.start();
    qint64 since = 0;
    for (size_t i = 0; i < statements.size(); ++i) {
        ResultHandle result;
        const bool before = failure.ok();
        if (!readPipelined(statements[i], true, failure, nullptr))
            return Error::failure(QStringLiteral("the connection was closed while the statement ran"), statements[i],
                QStringLiteral("08003"));
        savepointFailed = savepointFailed || (before && !failure.ok());
        if (!readPipelined(statements[i], false, failure, &result)
            || !readPipelined(statements[i], true, failure, nullptr))
            return Error::failure(QStringLiteral("the connection was closed while the statement ran"), statements[i],
                QStringLiteral("08003"));
        if (failure.ok()) {
            const qint64 now = clock.nsecsElapsed();
            kept(i, result.get(), double(now - since) / 1e9);
            since = now;
        }
    }
    leavePipeline();
    // The failed statement's own savepoint takes back what it did; one that could not even be set
    // leaves nothing to go back to, as protect() has it.
    if (!failure.ok() && !savepointFailed)
        (void)command("ROLLBACK TO SAVEPOINT vt_step; RELEASE SAVEPOINT vt_step");
    return failure;
}

bool PostgresSession::readPipelined(const QString& statement, bool ours, Error& failure, ResultHandle* last)
{
    for (;;) {
        if (!awaitResult(Wait::Interruptible))
            return false;
        ResultHandle next(PQgetResult(m_conn.get()));
        if (!next)
            return true;
        const ExecStatusType status = PQresultStatus(next.get());
        if (status != PGRES_PIPELINE_ABORTED && failure.ok() && !succeeded(next.get())) {
            failure = resultError(next.get(), m_conn.get(), statement);
            // A place in our own savepoint's text says nothing of the statement.
            if (ours)
                failure.position = -1;
        }
        if (last)
            *last = std::move(next);
    }
}

void PostgresSession::leavePipeline()
{
    PGconn* conn = m_conn.get();
    while (conn && PQpipelineStatus(conn) != PQ_PIPELINE_OFF && !PQexitPipelineMode(conn)) {
        if (PQstatus(conn) == CONNECTION_BAD)
            return;
        if (!awaitResult(Wait::Block))
            return;
        PQclear(PQgetResult(conn));
    }
}

void PostgresSession::beginCall()
{
    if (m_calls++ == 0)
        m_cancelRequested = false;
}

void PostgresSession::endCall()
{
    if (--m_calls == 0)
        m_cancelRequested = false;
}

void PostgresSession::cancel()
{
    if (m_calls == 0)
        return;
    m_cancelRequested = true;
    if (m_waiting)
        cancelRunning();
}

void PostgresSession::interruptActive()
{
    if (m_active) {
        m_active->end(Cursor::Step::Failed,
            Error::failure(QStringLiteral("the retrieval was interrupted by another statement on the "
                                          "same connection"),
                {}, QStringLiteral("57014")));
    }
}

void PostgresSession::cancelRunning()
{
    if (!m_conn)
        return;
    const CancelHandle cancel(PQgetCancel(m_conn.get()));
    if (!cancel)
        return;
    char message[256];
    // A failed cancel only means the statement runs to its end while its results are read.
    (void)PQcancel(cancel.get(), message, sizeof message);
}

void PostgresSession::abandonRunning(const char* scopeEnd)
{
    if (!m_conn)
        return;
    // Cancel rather than read a large result to its end: what is left to read is the little
    // already on its way. The wait is the worker's, never the window's.
    cancelRunning();
    discardResults();
    (void)command(scopeEnd);
}

void PostgresSession::syncWriteTransaction()
{
    const PGTransactionStatusType status = m_conn ? PQtransactionStatus(m_conn.get()) : PQTRANS_UNKNOWN;
    m_writeTransaction = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void PostgresSession::discardResults()
{
    if (!m_conn)
        return;
    while (PGresult* rest = PQgetResult(m_conn.get()))
        PQclear(rest);
}

void PostgresSession::abandonCopy(ExecStatusType status)
{
    PGconn* conn = m_conn.get();
    if (status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
        cancelRunning();
        char* buffer = nullptr;
        while (PQgetCopyData(conn, &buffer, 0) > 0)
            PQfreemem(buffer);
    }
    if (status == PGRES_COPY_IN || status == PGRES_COPY_BOTH)
        PQputCopyEnd(conn, "COPY is not supported through this connection");
    discardResults();
}

void PostgresSession::close()
{
    if (m_active) {
        m_active->end(Cursor::Step::Failed, Error::closedDuringRetrieval());
    }
    // Closing alone would leave the server waiting on, say, a lock for a client that is gone.
    if (m_waiting)
        cancelRunning();
    m_conn.reset();
}

}  // namespace db::postgres
