#include "history/history_store.h"

#include "platform/db/program_settings.h"
#include "platform/db/user_data.h"
#include "platform/jobs/application_thread.h"
#include "platform/runtime/status_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace history {

bool isEnabled() { return db::programSetting(QStringLiteral("history/enabled"), true).toBool(); }

QString defaultPath() { return QDir(db::userDataFolder()).filePath(QStringLiteral("history.sqlite")); }

HistoryStore::HistoryStore(const QString& path, int keptEntries, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_file(std::make_shared<db::HistoryFile>(path, keptEntries))
{
}

HistoryStore::~HistoryStore() = default;

HistoryStore& HistoryStore::program()
{
    static QPointer<HistoryStore> store;
    if (!store) {
        store = new HistoryStore(defaultPath(), db::HistoryFile::kKeptEntries, QCoreApplication::instance());
        connect(store, &HistoryStore::writeFailed, store, [](const QString& message) {
            rt::setStatusText(tr("The statement history was not saved: %1").arg(message));
        });
    }
    return *store;
}

void HistoryStore::add(Entry entry) { add(QList<Entry> { std::move(entry) }); }

void HistoryStore::add(QList<Entry> entries)
{
    if (entries.isEmpty())
        return;
    {
        const std::lock_guard lock(m_queue->mutex);
        const bool posted = !m_queue->entries.isEmpty();
        m_queue->entries.append(std::move(entries));
        // A task already waiting takes these with the others.
        if (posted)
            return;
    }
    const QPointer<HistoryStore> self(this);
    m_worker.post(std::make_shared<jobs::Ticket>(), [self, file = m_file, queue = m_queue] {
        QList<Entry> taken;
        {
            const std::lock_guard lock(queue->mutex);
            taken.swap(queue->entries);
        }
        const db::Error error = file->append(std::span<const Entry>(taken.constData(), size_t(taken.size())));
        if (error.ok())
            return;
        jobs::deliverToApplicationThread([self, message = error.message] {
            if (self)
                emit self->writeFailed(message);
        });
    });
}

std::shared_ptr<jobs::Ticket> HistoryStore::search(
    const QString& text, std::function<void(const Found&)> done, int limit)
{
    auto ticket = std::make_shared<jobs::Ticket>();
    const QPointer<HistoryStore> self(this);
    m_worker.post(ticket, [self, ticket, file = m_file, text, limit, done = std::move(done)] {
        if (ticket->cancelled())
            return;
        Found found;
        const db::Error error = file->search(text, limit, found.entries);
        if (!error.ok())
            found.error = error.message;
        jobs::deliverToApplicationThread([self, ticket, done, found = std::move(found)] {
            if (self && !ticket->cancelled())
                done(found);
        });
    });
    return ticket;
}

void record(Entry entry)
{
    if (isEnabled())
        HistoryStore::program().add(std::move(entry));
}

void record(QList<Entry> entries)
{
    if (!entries.isEmpty() && isEnabled())
        HistoryStore::program().add(std::move(entries));
}

}  // namespace history
