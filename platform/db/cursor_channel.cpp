#include "platform/db/cursor_channel.h"

#include "platform/db/sql_text.h"

#include <chrono>

namespace db {

namespace {
// The first batch is about a screen of rows, so the first rows show at once; later ones grow to
// amortize the hand-over.
constexpr size_t kFirstBatchRows = 64;
constexpr size_t kLargestBatchRows = 4096;
// A batch is handed over once it holds this much text, or once reading it took this long (a slow
// statement still shows its rows as they come).
constexpr size_t kBatchTextBytes = size_t(1) << 20;
constexpr std::chrono::milliseconds kBatchTime { 20 };
// Batches read ahead of the window: enough to keep the second core busy, few enough that stopping
// wastes little.
constexpr size_t kBatchesAhead = 4;
}  // namespace

std::shared_ptr<CursorChannel> CursorChannel::start(
    const std::shared_ptr<jobs::Worker>& worker, std::unique_ptr<Cursor> source)
{
    std::shared_ptr<CursorChannel> channel(new CursorChannel(worker, std::move(source)));
    const std::lock_guard lock(channel->m_mutex);
    channel->readAheadLocked();
    return channel;
}

CursorChannel::CursorChannel(std::weak_ptr<jobs::Worker> worker, std::unique_ptr<Cursor> source)
    : m_worker(std::move(worker))
    , m_description(source->description())
    , m_source(std::move(source))
    , m_batchRows(kFirstBatchRows)
    , m_route(server_messages::current())
{
}

// The last owner is a task on the worker, or, once the worker has ended, anyone.
CursorChannel::~CursorChannel() = default;

void CursorChannel::readAheadLocked()
{
    if (m_reading || m_ended || m_stopped || m_ready.size() >= kBatchesAhead)
        return;
    const std::shared_ptr<jobs::Worker> worker = m_worker.lock();
    if (!worker) {
        m_ended = true;
        m_final = Cursor::Step::Failed;
        m_error = Error::closedDuringRetrieval();
        return;
    }
    const std::weak_ptr<CursorChannel> weak = weak_from_this();
    // The first runs inside the source's wait for a row: the source stops there, as a Stop button
    // once did. The second runs on the stopping thread, for a source blocked in its client's fetch;
    // the source lock keeps the worker from releasing the source under it.
    m_reading = std::make_shared<jobs::Ticket>(
        [weak] {
            if (const auto self = weak.lock(); self && self->m_source)
                self->m_source->stop();
        },
        [weak] {
            if (const auto self = weak.lock()) {
                const std::lock_guard lock(self->m_sourceMutex);
                if (self->m_source)
                    self->m_source->interruptFromAnyThread();
            }
        });
    const std::shared_ptr<CursorChannel> self = shared_from_this();
    worker->post(m_reading, [self, ticket = m_reading] { self->read(ticket); });
}

void CursorChannel::read(const std::shared_ptr<jobs::Ticket>& ticket)
{
    const server_messages::RouteScope routed(m_route);
    const auto started = std::chrono::steady_clock::now();
    RowBatch batch;
    {
        const std::lock_guard lock(m_mutex);
        batch = spareLocked(m_source ? m_source->columnCount() : 0);
    }
    Cursor::Step step = Cursor::Step::Row;
    Error failure;
    if (!m_source || ticket->cancelled()) {
        step = Cursor::Step::Done;
    } else {
        while (batch.rowCount() < m_batchRows) {
            step = m_source->next();
            if (step != Cursor::Step::Row || ticket->cancelled())
                break;
            batch.append(*m_source);
            if (batch.textBytes() >= kBatchTextBytes
                || (batch.rowCount() % 64 == 0 && std::chrono::steady_clock::now() - started >= kBatchTime))
                break;
        }
        if (step == Cursor::Step::Failed)
            failure = m_source->error();
        m_batchRows = std::min(m_batchRows * 4, kLargestBatchRows);
    }
    const bool ended = step != Cursor::Step::Row || ticket->cancelled();
    if (ended)
        releaseSource();
    std::function<void()> notify;
    {
        const std::lock_guard lock(m_mutex);
        m_reading.reset();
        if (!m_stopped && !m_ended) {
            if (batch.rowCount() > 0)
                m_ready.push_back(std::move(batch));
            else
                recycleLocked(std::move(batch));
            if (ended) {
                m_ended = true;
                m_final = step == Cursor::Step::Failed ? step : Cursor::Step::Done;
                m_error = std::move(failure);
            }
        }
        readAheadLocked();
        notify = m_notify;
    }
    if (notify)
        notify();
}

bool CursorChannel::hasArrived() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopped || m_ended || !m_ready.empty();
}

void CursorChannel::setNotifier(std::function<void()> notify)
{
    const std::lock_guard lock(m_mutex);
    m_notify = std::move(notify);
}

CursorChannel::Taken CursorChannel::take(RowBatch& batch, Cursor::Step& final, Error& error)
{
    const std::lock_guard lock(m_mutex);
    recycleLocked(std::move(batch));
    batch = RowBatch();
    if (!m_stopped && !m_ready.empty()) {
        batch = std::move(m_ready.front());
        m_ready.pop_front();
        readAheadLocked();
        return Taken::Batch;
    }
    if (!m_stopped && !m_ended) {
        readAheadLocked();
        return Taken::Nothing;
    }
    // Stopped after it ended otherwise (a statement that interrupted it): that end stands.
    final = m_ended ? m_final : Cursor::Step::Done;
    error = m_ended ? m_error : Error {};
    m_endTaken = true;
    return Taken::End;
}

bool CursorChannel::isReading() const
{
    const std::lock_guard lock(m_mutex);
    return !m_stopped && !m_ended;
}

void CursorChannel::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        if (!m_ended)
            m_ready.clear();
        if (m_reading)
            m_reading->cancel();
    }
    postRelease();
}

void CursorChannel::fail(const Error& error)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_endTaken || m_stopped)
            return;
        m_failed = true;
        m_ended = true;
        m_final = Cursor::Step::Failed;
        m_error = error;
        m_ready.clear();
        if (m_reading)
            m_reading->cancel();
    }
    postRelease();
}

void CursorChannel::postRelease()
{
    const std::shared_ptr<CursorChannel> self = shared_from_this();
    const std::shared_ptr<jobs::Worker> worker = m_worker.lock();
    if (!worker) {
        releaseSource();  // no worker left to race with
        return;
    }
    worker->post(
        std::make_shared<jobs::Ticket>(), [self] { self->releaseSource(); }, [self] { self->releaseSource(); });
}

void CursorChannel::releaseSource()
{
    // Ended outside the lock: its end may wait for the server (a rollback), which a break that
    // finds no source must not wait for.
    std::unique_ptr<Cursor> released;
    const std::lock_guard lock(m_sourceMutex);
    released = std::move(m_source);
}

void CursorChannel::recycleLocked(RowBatch batch)
{
    // One for each batch read ahead, and the one being read.
    if (m_spare.size() <= kBatchesAhead && batch.rowCount() > 0)
        m_spare.push_back(std::move(batch));
}

RowBatch CursorChannel::spareLocked(int columns)
{
    RowBatch batch;
    if (!m_spare.empty()) {
        batch = std::move(m_spare.back());
        m_spare.pop_back();
    }
    batch.reset(columns);
    return batch;
}

}  // namespace db
