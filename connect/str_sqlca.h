#pragma once
// The connection record: a value copied whenever it is passed or returned. s_sqlca names the slot
// that holds the connection; s_sql carries a statement into a SQL Workspace.
#include <QMetaType>
#include <QString>

struct str_sqlca {
    QString s_dbms;
    QString s_dsn;
    QString s_uid;
    QString s_pwd;
    QString s_dbparm;
    QString s_misc;
    QString s_sqlca;
    long s_sqlcode = 0;
    QString s_sql;
};
Q_DECLARE_METATYPE(str_sqlca)
