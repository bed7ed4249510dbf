#pragma once
// What a writer on a thread of its own and the window that waits for it share: how many rows are
// written, and a cancel the writer heeds at its next row (it then leaves no file behind).
#include <QtGlobal>
#include <atomic>

namespace grid {

class WriteProgress {
public:
    // The writer's call after each row: false once cancelled, when the writer stops at once.
    bool rowWritten()
    {
        m_rows.fetch_add(1, std::memory_order_relaxed);
        return !m_cancelled.load(std::memory_order_relaxed);
    }
    // From any thread.
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    qint64 rows() const { return m_rows.load(std::memory_order_relaxed); }
    // The writer's count of the rows it will write, once it knows it is not the rows held (a
    // printout goes through the rows once for each band of columns); 0 until then.
    void setRowsToWrite(qint64 rows) { m_rowsToWrite.store(rows, std::memory_order_relaxed); }
    qint64 rowsToWrite() const { return m_rowsToWrite.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_rows { 0 };
    std::atomic<qint64> m_rowsToWrite { 0 };
    std::atomic<bool> m_cancelled { false };
};

}  // namespace grid
