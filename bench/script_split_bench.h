#pragma once
// How fast each database's splitter cuts a script of about 50 MB into statements, in the driver's
// own process (no database is reached: the server name alone chooses the rules). The script mixes
// what each dialect's scripts hold: INSERTs with quotes and comments, multi-line queries, and the
// dialect's bodies (PostgreSQL functions and DO blocks, SQLite triggers, Oracle PL/SQL blocks
// ended by '/').
#include <QString>

class ScriptSplitBench {
public:
    static constexpr qsizetype kScriptChars = 50'000'000;

    // A script of the dialect the server name reaches, of kScriptChars characters or a little more.
    static QString script(const QString& serverName);
    // Seconds one split of script takes; statements gets how many it found.
    static double secondsToSplit(const QString& serverName, const QString& script, qsizetype& statements);
};
