#pragma once
// Rolls a transaction back unless it was marked committed: every early return and every failure
// path between BEGIN and COMMIT then leaves the database as it was.
#include <functional>
#include <utility>

namespace db {

class TransactionGuard {
public:
    explicit TransactionGuard(std::function<void()> rollback)
        : m_rollback(std::move(rollback))
    {
    }
    ~TransactionGuard()
    {
        if (m_rollback)
            m_rollback();
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Leave the transaction alone from now on: it was committed, or it stays open for whoever
    // ends it later (a commit or a rollback).
    void dismiss() { m_rollback = nullptr; }

private:
    std::function<void()> m_rollback;
};

}  // namespace db
