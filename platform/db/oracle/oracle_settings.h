#pragma once
// The Oracle backend's settings in the program's settings file.
#include "platform/db/program_settings.h"

#include <chrono>

namespace db::oracle::settings {

// oracle/client_library: the client library, or the folder that holds it; empty to search.
inline QString clientLibrary() { return programSetting(QStringLiteral("oracle/client_library")).toString(); }

// oracle/connect_timeout: seconds a logon waits for the server before it gives up (default 15).
inline std::chrono::seconds connectTimeout()
{
    bool ok = false;
    const int seconds = programSetting(QStringLiteral("oracle/connect_timeout"), 15).toInt(&ok);
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 15);
}

}  // namespace db::oracle::settings
