#pragma once
// The program's statement history: what the SQL Workspace ran, kept in a db::HistoryFile in the
// user's data folder, written and searched on a thread of its own, so that no window waits for the
// file. A write that fails (a read-only folder, a locked or damaged file) loses the entries it held
// (those added while the store was busy go in one write) and nothing else: writeFailed says why, and
// the program's store puts that on the status line.
#include "platform/db/history_file.h"
#include "platform/jobs/worker.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace history {

using Entry = db::HistoryEntry;
using Outcome = db::HistoryOutcome;

// Whether statements are kept: the program's setting history/enabled, on unless set false.
bool isEnabled();
// The file of the program's store: history.sqlite in the user's data folder.
QString defaultPath();

struct Found {
    QList<Entry> entries;
    QString error;  // empty when the search went through
};

class HistoryStore : public QObject {
    Q_OBJECT
public:
    // The most entries one search answers: the newest matches are the ones looked for.
    static constexpr int kSearchLimit = 1000;

    // Opens nothing yet: the file is made or opened on the store's thread by the first call.
    explicit HistoryStore(
        const QString& path, int keptEntries = db::HistoryFile::kKeptEntries, QObject* parent = nullptr);
    // Waits for the entries added before to be written, then closes the file.
    ~HistoryStore() override;

    // The program's store, on defaultPath() as it is at the first call, living as long as the
    // application object; its write failures go to the status line.
    static HistoryStore& program();

    QString path() const { return m_path; }
    // Returns at once; the entry is written after those added before. Entries added while the store
    // is still writing go into the file together, in one transaction.
    void add(Entry entry);
    void add(QList<Entry> entries);
    // Returns at once; done runs later on the application's thread with the newest entries whose
    // statement holds text (see db::HistoryFile::search), once what was added before is written.
    // Cancelling the ticket drops the search, and done never runs; nor does it once the store is gone.
    std::shared_ptr<jobs::Ticket> search(
        const QString& text, std::function<void(const Found&)> done, int limit = kSearchLimit);

signals:
    // An entry could not be written; message says why.
    void writeFailed(const QString& message);

private:
    // What add() gave that no task has taken yet, shared with the tasks.
    struct Queue {
        std::mutex mutex;
        QList<Entry> entries;
    };

    QString m_path;
    std::shared_ptr<db::HistoryFile> m_file;  // touched by m_worker's tasks alone
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    jobs::Worker m_worker;  // last: it ends first, writing what is pending while the file is there
};

// Keeps entry in the program's store while history is on; nothing otherwise. Returns at once.
void record(Entry entry);
// The same for the entries of several statements, with the setting read once.
void record(QList<Entry> entries);

}  // namespace history
