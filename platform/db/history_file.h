#pragma once
// The statement history's file: a SQLite file of the statements the SQL Workspace ran, of which
// the newest are kept. Every call runs on the caller's thread and may wait there (for a lock
// another program holds, up to kBusyPatience), so the windows reach it only through
// history::HistoryStore, which calls it on a thread of its own; one object is used by one thread
// at a time. Several objects, in one program or several, may share a file: it keeps a
// write-ahead log. A failure answers an Error (never throws) and closes the file, which the next
// call opens again, so a file that comes right (unlocked, replaced) serves again.
#include "platform/db/db_types.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <span>

struct sqlite3;

namespace db {

enum class HistoryOutcome { Succeeded, Failed, Stopped };

struct HistoryEntry {
    qint64 id = 0;  // the file's own number, set when read back; a later entry has a higher one
    QDateTime ranAt;  // when the statement was started
    QString server;  // the database as the user knows it, never a password
    QString login;
    qint64 rows = -1;  // rows retrieved; -1 when none were asked for
    double seconds = 0;
    HistoryOutcome outcome = HistoryOutcome::Succeeded;
    QString message;  // the database's message, for a failure
    QString statement;
    // The values its bind variables were given, as the SQL windows write them (empty: none).
    QString binds;
};

class HistoryFile {
public:
    static constexpr int kKeptEntries = 10000;
    static constexpr std::chrono::milliseconds kBusyPatience { 5000 };

    // Nothing is opened yet: the first call makes the folder and the file when they are missing.
    explicit HistoryFile(QString path, int keptEntries = kKeptEntries);
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    QString path() const { return m_path; }
    // Adds the entry (its id is not read) and drops all but the newest keptEntries.
    [[nodiscard]] Error append(const HistoryEntry& entry);
    // The same for several entries in one transaction: all are written, or none.
    [[nodiscard]] Error append(std::span<const HistoryEntry> entries);
    // The newest entries whose statement holds text in any case of ASCII letters (every entry for
    // an empty text), newest first, at most limit. Run as a task of a Worker, it stops when
    // the task's ticket is cancelled, answering Error::cancelled().
    [[nodiscard]] Error search(const QString& text, int limit, QList<HistoryEntry>& found);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    Error open();
    // Any failure closes the file, so that the next call starts afresh.
    Error failed(Error error);

    QString m_path;
    int m_kept;
    std::unique_ptr<sqlite3, Closer> m_db;
};

}  // namespace db
