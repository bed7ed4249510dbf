#pragma once
// What a writer on a thread of its own and the window that waits for it share: how many rows are
// written, and the ticket of the work, which the writer heeds at its next row (it then leaves no
// file behind).
#include "platform/jobs/ticket.h"

#include <QtGlobal>
#include <atomic>
#include <memory>

namespace grid {

class WriteProgress {
public:
    // ticket is held by whoever started the work, and cancels it; without one the progress holds
    // a ticket of its own.
    explicit WriteProgress(std::shared_ptr<jobs::Ticket> ticket = std::make_shared<jobs::Ticket>())
        : m_ticket(std::move(ticket))
    {
    }
    // The writer's call after each row: false once cancelled, when the writer stops at once.
    bool rowWritten()
    {
        m_rows.fetch_add(1, std::memory_order_relaxed);
        return !m_ticket->cancelled();
    }
    // From any thread.
    void cancel() { m_ticket->cancel(); }
    bool isCancelled() const { return m_ticket->cancelled(); }
    const std::shared_ptr<jobs::Ticket>& ticket() const { return m_ticket; }
    qint64 rows() const { return m_rows.load(std::memory_order_relaxed); }
    // The writer's count of the rows it will write, once it knows it is not the rows held (a
    // printout goes through the rows once for each band of columns); 0 until then.
    void setRowsToWrite(qint64 rows) { m_rowsToWrite.store(rows, std::memory_order_relaxed); }
    qint64 rowsToWrite() const { return m_rowsToWrite.load(std::memory_order_relaxed); }

private:
    const std::shared_ptr<jobs::Ticket> m_ticket;
    std::atomic<qint64> m_rows { 0 };
    std::atomic<qint64> m_rowsToWrite { 0 };
};

}  // namespace grid
