#pragma once
// One registration per backend (internal to the database layer): everything the rest of the
// program needs to know of a backend, so that nothing above this layer names one. Each backend
// folder defines its own registration; registrationFor() holds the list, in the order the server
// names are tried.
#include "platform/db/backend.h"
#include "platform/db/bind_values.h"
#include "platform/db/script_split.h"
#include "platform/db/target.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace db {

class Catalog;

// What opening a connection starts from (on the worker).
struct OpenRequest {
    QString serverName, logId, logPass, newLogPass;
    std::chrono::milliseconds busyPatience;
};

struct BackendRegistration {
    // Whether the backend serves the server name.
    bool (*serves)(const QString& serverName) = nullptr;
    // Opens the connection: nullptr with error set on failure.
    std::unique_ptr<Backend> (*open)(const OpenRequest& request, Error& error) = nullptr;
    // What the server name reaches, as the windows show it; dbms is the logon's interface name.
    Target (*describe)(const QString& serverName, const QString& dbms) = nullptr;
    // The object browser's catalog reads, in the backend's dialect.
    const Catalog& (*catalog)() = nullptr;
    // The script cut into statements by the backend's own rules (its quotes, comments, bodies and
    // terminators), for the windows that run scripts (Connection::splitScript).
    ScriptSplit (*splitStatements)(const QString& script) = nullptr;
    // The bind variables one statement names, found by the same rules.
    std::vector<BindMarker> (*findBinds)(const QString& statement) = nullptr;
    // The server name that opens the database file at path, for a backend that keeps a database in
    // a file of its own kind (told by the file's suffix or its first bytes); empty for any other
    // file. Left empty by a backend that keeps none in files.
    QString (*serverNameForFile)(const QString& path) = nullptr;
};

// The registration serving serverName. The last one (Oracle's) serves every name the others do
// not, the empty name and "@TNS:alias" included.
const BackendRegistration& registrationFor(const QString& serverName);

}  // namespace db
