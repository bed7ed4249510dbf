#pragma once
// What the command line asks of the frame at start-up, handed to its open handling: the server name
// the first Logon offers, and the statement file the SQL Workspace after it opens. Empty for none.
#include <QMetaType>
#include <QString>

struct str_start {
    QString s_server;
    QString s_file;
};
Q_DECLARE_METATYPE(str_start)
