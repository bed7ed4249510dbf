#pragma once
// Runs another program to its end and reports what it cost: wall time from start to exit, and the
// processor time and peak resident memory of that process alone (wait4), so the figures of psql,
// sqlite3 and of our own probes are taken the same way.
#include <QString>
#include <QStringList>

class ChildProcess {
public:
    struct Outcome {
        bool started = false;
        int exitCode = -1;  // -1 when it did not start or ended by a signal
        double wallSeconds = 0;
        double cpuSeconds = 0;  // user and system time of the process
        qint64 maxRssKb = 0;
    };

    // argv[0] is looked up in PATH. Standard output goes to outputPath (created or truncated),
    // standard error stays the caller's.
    static Outcome run(const QStringList& argv, const QString& outputPath);
};
