#pragma once
// A connection's transaction held by one owner (a window), begun with Connection::begin(). While
// the handle is open, it alone writes, commits and rolls back on that connection: another owner's
// write, save, commit or rollback is refused with a sentence naming this owner (SQLSTATE 55006),
// while reads go on as before. Every call answers later through the event loop, as the
// connection's calls do, to the owner: once it is gone, its answers are dropped. The handle moves,
// never copies; one destroyed while still open rolls back what it wrote, so nothing is ever
// committed by leaving.
#include "platform/db/bind_values.h"
#include "platform/db/db_types.h"
#include "platform/db/row_batch.h"
#include "platform/jobs/worker.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;

class Transaction {
public:
    // Holds nothing: isOpen() is false and every call is refused.
    Transaction() = default;
    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Begun and not ended yet: no commit or rollback of it has answered, and the connection was
    // not closed meanwhile.
    bool isOpen() const;
    // Why begin() refused, when it did; ok() otherwise.
    const Error& error() const { return m_error; }
    // The name the refusals give to other owners.
    QString ownerName() const { return m_ownerName; }

    // One data-changing statement with bound values in this transaction, as Connection's writes
    // run (a failing statement undoes only itself). done gets the affected row count.
    std::shared_ptr<jobs::Ticket> executeAsync(
        const QString& sql, const QVariantList& params, std::function<void(const Error&, qint64)> done);
    // One statement naming bind variables (Connection::bindMarkers), each bound to its value by
    // name as Connection::openCursorAsync binds them, run as executeAsync runs a statement.
    std::shared_ptr<jobs::Ticket> executeBindsAsync(
        const QString& sql, std::vector<BindValue> values, std::function<void(const Error&, qint64)> done);
    // Statements without bound values, in order in this transaction, each as executeAsync runs it,
    // one after another on the worker without coming back between them (a script's run of plain
    // changes). The first failure ends the run: done gets it (ok() when every one ran) and, for each
    // statement that ran before it, what it did.
    struct Ran {
        qint64 affected = 0;
        double seconds = 0;
    };
    std::shared_ptr<jobs::Ticket> executeEachAsync(
        std::vector<QString> statements, std::function<void(const Error&, const std::vector<Ran>&)> done);
    // The changes in order in this transaction, without committing, as a save runs them:
    // the first failure ends the run and is answered.
    std::shared_ptr<jobs::Ticket> executeChangesAsync(
        std::vector<Change> changes, std::function<void(const Error&, const std::vector<RowBatch>&)> done);
    // End the transaction; once either has answered the handle is closed (a failed commit rolls
    // back, as Connection::commitAsync says), and other owners may write again.
    std::shared_ptr<jobs::Ticket> commitAsync(std::function<void(const Error&)> done = {});
    std::shared_ptr<jobs::Ticket> rollbackAsync(std::function<void(const Error&)> done = {});

private:
    friend class Connection;
    Transaction(Connection* connection, std::shared_ptr<bool> alive, quint64 id, QString ownerName);
    explicit Transaction(Error refused)
        : m_error(std::move(refused))
    {
    }
    // The connection while it exists; nullptr once it is gone or for a handle that holds nothing.
    Connection* connection() const;
    void release();

    Connection* m_connection = nullptr;
    std::shared_ptr<bool> m_alive;
    quint64 m_id = 0;
    QString m_ownerName;
    Error m_error;
};

}  // namespace db
