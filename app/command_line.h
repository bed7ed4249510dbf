#pragma once
// What the command line asks of the program: read before the application starts, so that --help,
// --version and a refusal answer on the terminal without a display.
//
//   vantorin                 starts with the Logon
//   vantorin FILE.sql        opens FILE in the SQL Workspace the logon opens
//   vantorin FILE.db         offers the Logon with FILE's server name filled in (also .sqlite,
//                            .sqlite3, and a SQLite file of any name)
//   vantorin --quit-at-logon starts and ends once the Logon shows: an installation's check
//   vantorin --help | --version
#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Start, Help, Version, Refuse };

    Action action = Action::Start;
    QString statementFile;  // absolute; opened in the first SQL Workspace
    QString databaseFile;  // absolute; offered in the first Logon as serverName
    QString serverName;
    bool quitAtLogon = false;
    QString refusal;  // the sentence for standard error, for Refuse

    // arguments as main() has them, the program's name first.
    static CommandLine parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText();
};
