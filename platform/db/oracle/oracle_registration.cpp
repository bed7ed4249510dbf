#include "platform/db/oracle/oracle_registration.h"

#include "platform/db/oracle/oracle_backend.h"
#include "platform/db/oracle/oracle_catalog.h"
#include "platform/db/oracle/stored_code.h"
#include "platform/db/script_lexer.h"

namespace db::oracle {

namespace {
const Catalog& catalog()
{
    static const OracleCatalog one;
    return one;
}

// As SQL*Plus reads a script: a PL/SQL block or stored code keeps its own ';' and ends at a '/' line.
constexpr SplitRules kRules {
    .alternativeQuotes = true, .slashLines = true, .remarkLines = true, .endsAtSlashOnly = isPlsqlBlock
};

ScriptSplit splitStatements(const QString& script) { return splitWith(kRules, script); }

// Stored code names no bind variables: a trigger's :NEW and :OLD are its rows, bound by the server.
// An anonymous block's are the caller's.
std::vector<BindMarker> findBinds(const QString& statement)
{
    const QString head = statement.trimmed();
    if (isPlsqlBlock(head) && head.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive))
        return {};
    return bindMarkersWith(kRules, statement);
}

bool serves(const QString&) { return true; }

std::unique_ptr<Backend> open(const OpenRequest& request, Error& error)
{
    return OracleBackend::connect(request.serverName, request.logId, request.logPass, request.newLogPass, error);
}

// Listed by the interface and data source the logon gave; a failed logon tries the fallback names,
// which only the Oracle client resolves.
Target describe(const QString& serverName, const QString& dbms)
{
    const QString database = serverName.isEmpty() ? QStringLiteral("the default database") : serverName;
    return { .interfaceName = dbms,
        .database = database,
        .titleName = database,
        .listedByLogonDataSource = true,
        .triesFallbacks = true,
        .sendsServerOutput = true };
}
}  // namespace

const BackendRegistration& oracleRegistration()
{
    static const BackendRegistration one { .serves = serves,
        .open = open,
        .describe = describe,
        .catalog = catalog,
        .splitStatements = splitStatements,
        .findBinds = findBinds };
    return one;
}

}  // namespace db::oracle
