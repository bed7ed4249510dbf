#include "platform/db/backend_registry.h"

#include "platform/db/oracle/oracle_registration.h"
#include "platform/db/postgres/postgres_registration.h"
#include "platform/db/sqlite/sqlite_registration.h"

#include <algorithm>
#include <array>

namespace db {

const BackendRegistration& registrationFor(const QString& serverName)
{
    static const std::array<const BackendRegistration*, 4> all { &sqlite::sampleRegistration(),
        &sqlite::sqliteRegistration(), &postgres::postgresRegistration(), &oracle::oracleRegistration() };
    const auto serving
        = std::find_if(all.begin(), all.end() - 1, [&](const BackendRegistration* r) { return r->serves(serverName); });
    return **serving;
}

}  // namespace db
