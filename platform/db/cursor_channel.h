#pragma once
// The two ends of a retrieval: on the connection's worker the backend's cursor (the source) reads
// rows into batches a few ahead of the window; on the window's thread BatchedCursor takes them.
// The source is touched on the worker alone, and released there.
#include "platform/db/cursor.h"
#include "platform/db/row_batch.h"
#include "platform/db/server_message.h"
#include "platform/jobs/worker.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace db {

class CursorChannel : public std::enable_shared_from_this<CursorChannel> {
public:
    // On the worker, with the source just opened; starts reading ahead.
    static std::shared_ptr<CursorChannel> start(
        const std::shared_ptr<jobs::Worker>& worker, std::unique_ptr<Cursor> source);
    ~CursorChannel();
    CursorChannel(const CursorChannel&) = delete;
    CursorChannel& operator=(const CursorChannel&) = delete;

    const ResultDescription& description() const { return m_description; }

    enum class Taken { Batch, Nothing, End };
    // Window's thread, never waiting. Batch with the next batch in batch; Nothing when none has
    // arrived yet; End at the end, with final and error set (Done after stop()). The batch passed
    // in is done with: its memory serves a later batch.
    Taken take(RowBatch& batch, Cursor::Step& final, Error& error);
    // Window's thread: whether take() would answer a batch or the end.
    bool hasArrived() const;
    // Window's thread: notify runs on the worker each time a batch or the end has arrived.
    void setNotifier(std::function<void()> notify);
    // Window's thread: whether the source still has rows to read on the server (not stopped, not at
    // its end): a statement that streams alone would end it.
    bool isReading() const;
    // No more rows: what was read ahead is dropped, the source stopped and released.
    void stop();
    // The retrieval ends with error, also when all its rows were read ahead: the rows not taken yet
    // are dropped. Used when the connection closes, or another statement ends the retrieval.
    void fail(const Error& error);
    // Whether fail() was called: the holder of the rows taken checks it before each row.
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }

private:
    CursorChannel(std::weak_ptr<jobs::Worker> worker, std::unique_ptr<Cursor> source);
    // Window's thread, under the lock: posts a read when none is posted and room is left.
    void readAheadLocked();
    // Worker: reads one batch, then posts itself again while room is left.
    void read(const std::shared_ptr<jobs::Ticket>& ticket);
    // Worker (or any thread once the worker has ended): releases the source.
    void releaseSource();
    void postRelease();
    // Under the lock: a batch done with is kept for reuse; an empty batch to fill, reused if any.
    void recycleLocked(RowBatch batch);
    RowBatch spareLocked(int columns);

    std::weak_ptr<jobs::Worker> m_worker;
    ResultDescription m_description;
    std::unique_ptr<Cursor> m_source;  // worker only, but released under m_sourceMutex
    // The route of the call that opened it: what the server says while rows are read goes there too.
    server_messages::Route m_route;  // worker only
    std::mutex m_sourceMutex;  // a break from another thread reads m_source under it
    size_t m_batchRows;  // worker only: grows from a first screen's worth

    mutable std::mutex m_mutex;
    std::deque<RowBatch> m_ready;
    std::vector<RowBatch> m_spare;  // taken and done with, kept for their memory
    std::shared_ptr<jobs::Ticket> m_reading;  // the read posted, null when none is
    std::function<void()> m_notify;
    bool m_ended = false;  // the source gave its last row, or failed
    bool m_stopped = false;
    Cursor::Step m_final = Cursor::Step::Done;
    Error m_error;
    bool m_endTaken = false;  // take() has answered the end
    std::atomic<bool> m_failed { false };
};

}  // namespace db
