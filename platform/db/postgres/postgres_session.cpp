#include "platform/db/postgres/postgres_session.h"

#include "platform/db/postgres/postgres_cursor_p.h"

namespace db::postgres {

PostgresSession::PostgresSession(ConnectionHandle conn) : m_conn(std::move(conn))
{}

PostgresSession::~PostgresSession()
{
    close();
}

Error PostgresSession::command(const char* sql)
{
    if (!m_conn)
        return Error::failure(
            QStringLiteral("not connected to a database"), QString::fromUtf8(sql), QStringLiteral("08003"));
    ResultHandle result(PQexec(m_conn.get(), sql));
    if (!result || !succeeded(result.get()))
        return resultError(result.get(), m_conn.get(), QString::fromUtf8(sql));
    return {};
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
        m_active->end(Cursor::Step::Failed,
            Error::failure(
                QStringLiteral("the connection was closed during the retrieval"), {}, QStringLiteral("08003")));
    }
    m_conn.reset();
}

}  // namespace db::postgres
