/*
 * Gathers the PostgreSQL backend's entry points into one registration record of plain functions.
 * serves picks the backend by the server name's scheme, open connects, and describe makes the
 * display names without connecting. Splitting and bind search share one set of lexer rules, so
 * they agree on what is quoted text or a comment.
 */
#include "platform/db/postgres/postgres_registration.h"

#include "platform/db/postgres/postgres_backend.h"
#include "platform/db/postgres/postgres_catalog.h"
#include "platform/db/script_lexer.h"

#include <QUrl>

namespace db::postgres {

namespace {
const Catalog& catalog()
{
    // Built on first use and kept until the program exits, so callers may hold the reference.
    static const PostgresCatalog one;
    return one;
}

// Function bodies and DO blocks are dollar-quoted, or (SQL-standard bodies) BEGIN ATOMIC ... END,
// whose ';' are the routine's own, as psql reads them.
constexpr SplitRules kRules {
    .dollarBodies = true, .escapeStrings = true, .nestedComments = true, .routineBlocks = true
};

ScriptSplit splitStatements(const QString& script) { return splitWith(kRules, script); }

std::vector<BindMarker> findBinds(const QString& statement) { return bindMarkersWith(kRules, statement); }

bool serves(const QString& serverName)
{
    // Both URI schemes libpq accepts are matched; a keyword=value connection string is not.
    return serverName.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || serverName.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

std::unique_ptr<Backend> open(const OpenRequest& request, Error& error)
{
    return PostgresBackend::connect(request.serverName, request.logId, request.logPass, error);
}

Target describe(const QString& serverName, const QString&)
{
    // The address only: its options stay out of sight.
    const QUrl url(serverName);
    // QUrl gives -1 when the URI has no port, and the colon is then dropped too. Host box, port
    // 5433 and path /sales give box:5433/sales; user info and query are left out.
    const QString port = url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString();
    const QString database = url.host() + port + url.path();
    return { .interfaceName = QStringLiteral("PostgreSQL"),
        .database = database,
        .titleName = database,
        .sendsServerOutput = true };
}
}  // namespace

const BackendRegistration& postgresRegistration()
{
    static const BackendRegistration one { .serves = serves,
        .open = open,
        .describe = describe,
        .catalog = catalog,
        .splitStatements = splitStatements,
        .findBinds = findBinds };
    return one;
}

}  // namespace db::postgres
