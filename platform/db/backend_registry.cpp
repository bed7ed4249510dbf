/*
 * Keeps the backends' registrations in one fixed order and picks from it by server name or by
 * database file. Both lookups take the first entry that accepts, so the order decides between two
 * backends that would claim the same name or file.
 */
#include "platform/db/backend_registry.h"

#include "platform/db/database_files.h"

#include "platform/db/oracle/oracle_registration.h"
#include "platform/db/postgres/postgres_registration.h"
#include "platform/db/sqlite/sqlite_registration.h"

#include <algorithm>
#include <array>

namespace db {

namespace {
const std::array<const BackendRegistration*, 4>& registrations()
{
    static const std::array<const BackendRegistration*, 4> all { &sqlite::sampleRegistration(),
        &sqlite::sqliteRegistration(), &postgres::postgresRegistration(), &oracle::oracleRegistration() };
    return all;
}
}  // namespace

const BackendRegistration& registrationFor(const QString& serverName)
{
    const auto& all = registrations();
    // The last entry is left out of the search: when nobody serves the name, find_if returns the
    // iterator to it, so the dereference below needs no check.
    const auto serving
        = std::find_if(all.begin(), all.end() - 1, [&](const BackendRegistration* r) { return r->serves(serverName); });
    return **serving;
}

QString serverNameForFile(const QString& path)
{
    for (const BackendRegistration* registration : registrations())
        if (registration->serverNameForFile)
            if (QString name = registration->serverNameForFile(path); !name.isEmpty())
                return name;
    return {};
}

}  // namespace db
