#include "platform/db/oracle/oci_library.h"

#include "platform/db/oracle/oracle_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <dlfcn.h>

namespace db::oracle {

namespace {
// Instant Client and full clients install the versioned name; the plain one only with the SDK.
const char* const kNames[] = { "libclntsh.so", "libclntsh.so.23.1", "libclntsh.so.21.1", "libclntsh.so.19.1",
    "libclntsh.so.18.1", "libclntsh.so.12.1", "libclntsh.so.11.1" };

QStringList namesIn(const QString& folder)
{
    QStringList paths;
    for (const char* name : kNames)
        paths << QDir(folder).filePath(QString::fromLatin1(name));
    return paths;
}

template <typename Fn> bool resolve(void* library, const char* symbol, Fn& target, QStringList& missing)
{
    target = reinterpret_cast<Fn>(::dlsym(library, symbol));
    if (!target)
        missing << QString::fromLatin1(symbol);
    return target != nullptr;
}

// Every entry point at once: a library that lacks one is refused whole, before anything calls it.
bool resolveAll(void* library, oci::Api& api, QStringList& missing)
{
    resolve(library, "OCIEnvNlsCreate", api.envNlsCreate, missing);
    resolve(library, "OCIHandleAlloc", api.handleAlloc, missing);
    resolve(library, "OCIHandleFree", api.handleFree, missing);
    resolve(library, "OCIDescriptorFree", api.descriptorFree, missing);
    resolve(library, "OCIServerAttach", api.serverAttach, missing);
    resolve(library, "OCIServerDetach", api.serverDetach, missing);
    resolve(library, "OCISessionBegin", api.sessionBegin, missing);
    resolve(library, "OCISessionEnd", api.sessionEnd, missing);
    resolve(library, "OCIAttrSet", api.attrSet, missing);
    resolve(library, "OCIAttrGet", api.attrGet, missing);
    resolve(library, "OCIStmtPrepare2", api.stmtPrepare2, missing);
    resolve(library, "OCIStmtRelease", api.stmtRelease, missing);
    resolve(library, "OCIStmtExecute", api.stmtExecute, missing);
    resolve(library, "OCIParamGet", api.paramGet, missing);
    resolve(library, "OCIDefineByPos", api.defineByPos, missing);
    resolve(library, "OCIBindByPos", api.bindByPos, missing);
    resolve(library, "OCIBindByName", api.bindByName, missing);
    resolve(library, "OCIStmtFetch2", api.stmtFetch2, missing);
    resolve(library, "OCIErrorGet", api.errorGet, missing);
    resolve(library, "OCIBreak", api.breakCall, missing);
    resolve(library, "OCIClientVersion", api.clientVersion, missing);
    resolve(library, "OCIPasswordChange", api.passwordChange, missing);
    resolve(library, "OCITransCommit", api.transCommit, missing);
    resolve(library, "OCITransRollback", api.transRollback, missing);
    resolve(library, "OCIBindDynamic", api.bindDynamic, missing);
    resolve(library, "OCIDescriptorAlloc", api.descriptorAlloc, missing);
    resolve(library, "OCIDateTimeConstruct", api.dateTimeConstruct, missing);
    return missing.isEmpty();
}
}  // namespace

QStringList OciLibrary::candidates(const QString& explicitSetting)
{
    QStringList paths;
    if (!explicitSetting.isEmpty()) {
        // A folder, or a name that is no library file: the folder the client is (to be) installed in.
        const QFileInfo info(explicitSetting);
        if (info.isDir() || (!info.isFile() && !info.fileName().contains(QLatin1String(".so"))))
            paths << namesIn(explicitSetting);
        else
            paths << explicitSetting;
    }
    // A bare name makes dlopen search LD_LIBRARY_PATH, the loader's cache and the system folders.
    for (const char* name : kNames)
        paths << QString::fromLatin1(name);
    const QString home = qEnvironmentVariable("ORACLE_HOME");
    if (!home.isEmpty())
        paths << namesIn(QDir(home).filePath(QStringLiteral("lib")));
    return paths;
}

const oci::Api* OciLibrary::load(QString& error)
{
    static QMutex mutex;
    static oci::Api api;
    static bool loaded = false;
    const QMutexLocker lock(&mutex);
    if (loaded)
        return &api;

    const QStringList tried = candidates(settings::clientLibrary());
    for (const QString& path : tried) {
        // RTLD_LOCAL: the client's own symbols never stand in for another library's.
        void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            continue;
        QStringList missing;
        oci::Api found;
        if (!resolveAll(library, found, missing)) {
            ::dlclose(library);
            error = QStringLiteral("the Oracle client library %1 lacks the entry points %2")
                        .arg(path, missing.join(QStringLiteral(", ")));
            return nullptr;
        }
        // Kept loaded for the life of the process: the client's threads and handlers stay in it.
        api = found;
        loaded = true;
        return &api;
    }
    error = QStringLiteral("Oracle client interface not available: no Oracle client library (libclntsh.so) was "
                           "found. Tried: %1. Set oracle/client_library in vantorin.conf to the library or its "
                           "folder, or install Oracle Instant Client.")
                .arg(tried.join(QStringLiteral(", ")));
    return nullptr;
}

}  // namespace db::oracle
