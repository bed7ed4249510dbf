#include "platform/db/sqlite/sqlite_registration.h"

#include "platform/db/sample_database.h"
#include "platform/db/script_lexer.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "platform/db/sqlite/sqlite_catalog.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace db::sqlite {

namespace {
const QLatin1String kFilePrefix("sqlite:");

const Catalog& catalog()
{
    static const SqliteCatalog one;
    return one;
}

// A ';' ends a statement where the sqlite3 shell would run it: CREATE TRIGGER goes on to its END;
// whatever CASE ... END and quoted ';' its body holds.
bool isComplete(QStringView upToSemicolon) { return sqlite3_complete(upToSemicolon.toUtf8().constData()) != 0; }

constexpr SplitRules kRules { .bracketNames = true, .isComplete = isComplete };

ScriptSplit splitStatements(const QString& script) { return splitWith(kRules, script); }

std::vector<BindMarker> findBinds(const QString& statement) { return bindMarkersWith(kRules, statement); }

bool servesSample(const QString& serverName)
{
    return serverName.compare(QLatin1String("sample"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<Backend> openSample(const OpenRequest& request, Error& error)
{
    // A local file has no login; still, the logon never connects without both.
    if (request.logId.isEmpty() || request.logPass.isEmpty()) {
        error = Error::failure(QStringLiteral("a user ID and a password are needed"), {}, QStringLiteral("28000"));
        return nullptr;
    }
    if (error = SampleDatabase::ensure(); !error.ok())
        return nullptr;
    return SqliteBackend::open(SampleDatabase::path(), false, request.busyPatience, error);
}

Target describeSample(const QString&, const QString&)
{
    return { .interfaceName = QStringLiteral("SQLite"),
        .database = QStringLiteral("sample"),
        .titleName = QStringLiteral("sample") };
}

bool servesFile(const QString& serverName) { return serverName.startsWith(kFilePrefix, Qt::CaseInsensitive); }

std::unique_ptr<Backend> openFile(const OpenRequest& request, Error& error)
{
    return SqliteBackend::open(request.serverName.mid(kFilePrefix.size()), false, request.busyPatience, error);
}

QString serverNameForFile(const QString& path)
{
    // The suffixes SQLite's own tools give its databases, or the header every database file of
    // SQLite 3 begins with, by which the desktop knows one of any name.
    static const QStringList suffixes { QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("sqlite3") };
    static const QByteArray header("SQLite format 3", 16);
    if (suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        return kFilePrefix + path;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(header.size()) == header)
        return kFilePrefix + path;
    return {};
}

Target describeFile(const QString& serverName, const QString&)
{
    const QString path = serverName.mid(kFilePrefix.size());
    return { .interfaceName = QStringLiteral("SQLite"), .database = path, .titleName = QFileInfo(path).fileName() };
}
}  // namespace

const BackendRegistration& sampleRegistration()
{
    static const BackendRegistration one { .serves = servesSample,
        .open = openSample,
        .describe = describeSample,
        .catalog = catalog,
        .splitStatements = splitStatements,
        .findBinds = findBinds };
    return one;
}

const BackendRegistration& sqliteRegistration()
{
    static const BackendRegistration one {
        .serves = servesFile,
        .open = openFile,
        .describe = describeFile,
        .catalog = catalog,
        .splitStatements = splitStatements,
        .findBinds = findBinds,
        .serverNameForFile = serverNameForFile,
    };
    return one;
}

}  // namespace db::sqlite
