#pragma once
// The program's globals. The application object owns one Globals and hands it to the library at
// start-up (setGlobals); tests build their own. Slots sqlca1..sqlca3 stay empty until the frame's
// initialization creates them. They sit below the windows that read them (the frame, the logon and
// the connection slots), so none of those has to include another for them; using them before they
// are installed ends the program with a message.
#include "platform/db/connection.h"
#include "platform/runtime/message.h"

#include <QString>
#include <memory>

struct Globals {
    std::unique_ptr<db::Connection> sqlca;
    std::unique_ptr<db::Connection> sqlca1;
    std::unique_ptr<db::Connection> sqlca2;
    std::unique_ptr<db::Connection> sqlca3;
    rt::Message message;
    QString gs_appname;
    QString gs_version;
};

Globals& globals();
// Installs the globals the library works on (and the message object the runtime hands around).
void setGlobals(Globals* g);
