#pragma once
// The benchmark run: takes every figure several times, the grid in child probes and the anchors
// (psql, sqlite3) as the same kind of child, interleaved so that a slow moment of the shared machine
// falls on both sides, and prints the medians and their ratios as "name: value" lines on standard
// output. Progress and problems go to standard error.
#include "bench_options.h"
#include "child_process.h"
#include "samples.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class BenchDriver {
public:
    explicit BenchDriver(const BenchOptions& options);
    int run();  // 0 when every figure was taken (goals missed or not), 1 otherwise

private:
    using Values = QHash<QString, double>;

    void pgFullFetch();
    void sqliteFullFetch();
    // The same full fetch stopped earlier (cursor only, row store, hidden grid): where the time goes.
    bool fetchStages(const QString& server, std::vector<Samples>& times);
    void printStages(const char* prefix, const std::vector<Samples>& times);
    void preview();
    void describeSleep();
    void stopLatency();
    // The Single Table View: a click on the 10M table (count and preview) against psql's two
    // statements, its preview step on 1M and 10M rows, and Stop or closing during the count.
    void tableView();
    // Every writer of Save As on a generated grid, and psql's \copy of the same rows to CSV.
    void saveAsWriters();
    // A click on a master row of the monitor filling four related grids, against psql running the
    // four statements the click runs.
    void monitorClick();
    // The object browser listing a schema of 10,000 tables, and the longest the window went
    // unanswered meanwhile.
    void browserTables();
    // Completion in the SQL Workspace on the schema of 10,000 tables: from the key to the list
    // shown with the catalog cached, and with nothing cached (the list first, its names later, and
    // the longest the window went unanswered meanwhile).
    void completion();
    // The SQL Workspace opening a statement file of 50 MB: the time until it is in the editor and
    // the longest the window went unanswered meanwhile.
    void statementFileOpen();
    // What the user meets beyond the fetch, against its floor in the same run: input delayed
    // during a fetch, the first rows of the 10M table against its five-row preview, the grid's
    // sort of the rows held against sqlite3 sorting the same file, and start-up to the Logon dialog
    // against a bare Qt program showing a dialog.
    void floors();
    void inputLatency();
    void firstRows();
    void sortHeld();
    void startup();
    // A short query in one window alone, and while another window on another connection retrieves
    // the 10M table.
    void twoWindows();
    // Find over the million rows held, with no match and with a match in the last rows: how long it
    // takes and the longest the window goes unanswered meanwhile.
    void findStall();
    // A SQL Workspace retrieving the million rows and closed, twenty times: the resident size after
    // the first close and how much more it is after the last.
    void memoryCycles();
    // Each database's splitter on a generated script of about 50 MB, in megabytes per second; the
    // slowest is script_split_mb_per_s.
    void scriptSplit();
    // A 10,000-INSERT script run through the SQL Script window, then committed, against psql -1 -f
    // and sqlite3 running the same file in one transaction each into the same emptied table, and
    // the delay of input while the window runs it.
    void scriptInserts();
    // Four windows on four connections retrieving the same rows at once, against one alone: the
    // slowest one's time over the lone one's, input delay meanwhile and the peak memory of the four
    // over that of one.
    void fourWindows();
    bool wants(const char* stage) const;

    // Runs this program as a probe with the given arguments; false (and the run marked failed) when
    // the probe fails. values gets its key=value lines.
    bool probe(const QStringList& arguments, Values& values, ChildProcess::Outcome* outcome = nullptr);
    // Runs psql or sqlite3, its output thrown away; false (and the run marked failed) when it fails.
    bool anchor(const QStringList& argv, ChildProcess::Outcome& outcome);
    QStringList psql(const QString& command) const;
    QStringList pgProbe(const QString& probe, const QString& sql) const;
    QStringList tableProbe(const QString& stage, const QString& table) const;
    QStringList probeArguments(const QString& probe, const QString& server, const QString& sql) const;
    qint64 countRows(const QString& server, const QString& table);
    // Compares two files line by line; the first difference goes to standard error.
    static bool sameBytes(const QString& ours, const QString& theirs);

    void print(const char* name, double value, int decimals);
    void print(const char* name, const QString& text);
    // Prints the median of ours / floor run by run with two decimals, and its spread (name_spread),
    // the line marked when the spread is over 10%; notes whether it is within the goal.
    void ratio(const char* name, const Samples& ours, const Samples& floor, double goal);
    void checkGoal(const char* name, double value, double goal);
    // For a figure whose goal is a least value; prints it first unless decimals is negative.
    void checkAtLeast(const char* name, double value, double least, int decimals);
    void progress(const QString& text) const;

    const BenchOptions& m_options;
    QString m_self;
    QStringList m_missed;
    QStringList m_unsteady;  // ratios whose spread is over 10%
    bool m_failed = false;
};
