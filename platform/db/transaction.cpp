/*
 * Forwards each call to the connection under this handle's transaction id, after checking that the
 * connection is alive and still holds that id. When either check fails, done is called at once,
 * before the function returns, with the stored error or a "transaction has ended" one. Destroying
 * the handle or assigning over it rolls back a transaction that is still open.
 */
#include "platform/db/transaction.h"

#include "platform/db/connection.h"

#include <utility>

namespace db {

Transaction::Transaction(Connection* connection, std::shared_ptr<bool> alive, quint64 id, QString ownerName)
    : m_connection(connection)
    , m_alive(std::move(alive))
    , m_id(id)
    , m_ownerName(std::move(ownerName))
{
}

Transaction::~Transaction() { release(); }

// The source is left without connection and id, so its destructor finds nothing to roll back.
Transaction::Transaction(Transaction&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
    , m_alive(std::move(other.m_alive))
    , m_id(std::exchange(other.m_id, 0))
    , m_ownerName(std::move(other.m_ownerName))
    , m_error(std::move(other.m_error))
{
}

Transaction& Transaction::operator=(Transaction&& other) noexcept
{
    // Moving a handle onto itself must not reach release(), which would roll back its own
    // transaction.
    if (this != &other) {
        // The transaction held so far is rolled back before the other one is taken over.
        release();
        m_connection = std::exchange(other.m_connection, nullptr);
        m_alive = std::move(other.m_alive);
        m_id = std::exchange(other.m_id, 0);
        m_ownerName = std::move(other.m_ownerName);
        m_error = std::move(other.m_error);
    }
    return *this;
}

// The raw pointer may outlive its connection, so the shared flag is read before the pointer is
// handed out; callers must test for nullptr.
Connection* Transaction::connection() const { return m_connection && m_alive && *m_alive ? m_connection : nullptr; }

bool Transaction::isOpen() const
{
    const Connection* c = connection();
    // A living connection is not enough: the transaction may have ended while the connection went
    // on.
    return c && c->holdsTransaction(m_id);
}

void Transaction::release()
{
    // Leaving never commits: what the handle wrote is rolled back.
    if (Connection* c = connection(); c && c->holdsTransaction(m_id))
        c->abandonTransaction(m_id);
    // Makes a second release() do nothing; the owner's name and the error stay readable.
    m_connection = nullptr;
    m_alive.reset();
}

namespace {
Error noTransaction(const QString& statement)
{
    // 25000 is the SQLSTATE for an invalid transaction state.
    return Error::failure(
        QStringLiteral("this window's transaction has ended; begin a new one"), statement, QStringLiteral("25000"));
}
}  // namespace

std::shared_ptr<jobs::Ticket> Transaction::executeBindsAsync(
    const QString& sql, std::vector<BindValue> values, std::function<void(const Error&, qint64)> done)
{
    Connection* c = connection();
    if (!c || !c->holdsTransaction(m_id)) {
        // An error kept from a refused begin() explains more than the general sentence, so it goes
        // first. done must hold a function here, as it is called without a test.
        done(m_error.ok() ? noTransaction(sql) : m_error, 0);
        return std::make_shared<jobs::Ticket>();
    }
    return c->executeBindsFor(m_id, sql, std::move(values), std::move(done));
}

std::shared_ptr<jobs::Ticket> Transaction::executeAsync(
    const QString& sql, const QVariantList& params, std::function<void(const Error&, qint64)> done)
{
    Connection* c = connection();
    if (!c || !c->holdsTransaction(m_id)) {
        done(m_error.ok() ? noTransaction(sql) : m_error, 0);
        return std::make_shared<jobs::Ticket>();
    }
    return c->executeFor(m_id, sql, params, std::move(done));
}

std::shared_ptr<jobs::Ticket> Transaction::executeEachAsync(
    std::vector<QString> statements, std::function<void(const Error&, const std::vector<Ran>&)> done)
{
    Connection* c = connection();
    if (!c || !c->holdsTransaction(m_id)) {
        // front() on an empty list would be undefined, so an empty run is reported with an empty
        // statement.
        done(m_error.ok() ? noTransaction(statements.empty() ? QString() : statements.front()) : m_error, {});
        return std::make_shared<jobs::Ticket>();
    }
    return c->executeEachFor(m_id, std::move(statements), std::move(done));
}

std::shared_ptr<jobs::Ticket> Transaction::executeChangesAsync(
    std::vector<Change> changes, std::function<void(const Error&, const std::vector<RowBatch>&)> done)
{
    Connection* c = connection();
    if (!c || !c->holdsTransaction(m_id)) {
        done(m_error.ok() ? noTransaction(changes.empty() ? QString() : changes.front().sql) : m_error, {});
        return std::make_shared<jobs::Ticket>();
    }
    return c->executeChangesFor(m_id, std::move(changes), std::move(done));
}

std::shared_ptr<jobs::Ticket> Transaction::commitAsync(std::function<void(const Error&)> done)
{
    Connection* c = connection();
    if (!c || !c->holdsTransaction(m_id)) {
        // done may be left out for a commit or rollback, and calling an empty std::function would
        // throw.
        if (done)
            done(m_error.ok() ? noTransaction(QStringLiteral("COMMIT")) : m_error);
        return std::make_shared<jobs::Ticket>();
    }
    // true commits, false rolls back. The handle keeps its id, and isOpen() turns false once the
    // connection no longer holds it.
    return c->endTransactionFor(m_id, true, std::move(done));
}

std::shared_ptr<jobs::Ticket> Transaction::rollbackAsync(std::function<void(const Error&)> done)
{
    Connection* c = connection();
    if (!c || !c->holdsTransaction(m_id)) {
        if (done)
            done(m_error.ok() ? noTransaction(QStringLiteral("ROLLBACK")) : m_error);
        return std::make_shared<jobs::Ticket>();
    }
    return c->endTransactionFor(m_id, false, std::move(done));
}

}  // namespace db
