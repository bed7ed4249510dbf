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

// oracle/call_timeout: seconds any one round trip to the server may take before the client ends
// the call (OCI_ATTR_CALL_TIMEOUT, an 18 or later client); 0, the default, for no bound, since a
// retrieval may rightly run long.
inline std::chrono::seconds callTimeout()
{
    bool ok = false;
    const int seconds = programSetting(QStringLiteral("oracle/call_timeout"), 0).toInt(&ok);
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 0);
}

}  // namespace db::oracle::settings
