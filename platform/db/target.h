#pragma once
// What a connection's server name reaches, as the windows show it (Connections Open, titles, the
// logon's retries), told by the backend that serves the name.
#include <QString>

namespace db {

struct Target {
    // The interface Connections Open lists: the database's own name, or the logon's interface name
    // where the backend takes the data source from the logon's parameters.
    QString interfaceName;
    // The database: "sample", a SQLite file's path, a PostgreSQL server's host[:port]/database, or
    // Oracle's connect string ("the default database" when empty).
    QString database;
    // The database as a window's title names it: a file by its name, the folders say nothing there.
    QString titleName;
    // Connections Open lists the data source of the logon's parameters (DSN=) instead of database.
    bool listedByLogonDataSource = false;
    // A logon that fails tries the fallback server names (the empty name, then the configured one).
    bool triesFallbacks = false;
    // The database speaks besides its answers (PostgreSQL's notices, Oracle's DBMS_OUTPUT), which a
    // window shows as server output; SQLite does not.
    bool sendsServerOutput = false;
};

}  // namespace db
