#pragma once
// What the history keeps of one statement a window runs: begun as it starts, kept however it ends,
// with the seconds from the clock the window started for it.
#include "history/history_store.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace history {

struct Note {
    Entry entry;
    QElapsedTimer clock;

    // The connection by its database and login ID: a password never goes into the history.
    static Note start(const QString& sql, const QString& server, const QString& login, const QElapsedTimer& clock)
    {
        Note note { {}, clock };
        note.entry.ranAt = QDateTime::currentDateTime();
        note.entry.statement = sql;
        note.entry.server = server;
        note.entry.login = login;
        return note;
    }

    void keep(Outcome outcome, long rows, const QString& message = {}) const
    {
        if (entry.statement.trimmed().isEmpty())
            return;
        Entry ended = entry;
        ended.outcome = outcome;
        ended.rows = rows;
        ended.message = message;
        ended.seconds = double(clock.elapsed()) / 1000.0;
        record(std::move(ended));
    }
};

}  // namespace history
