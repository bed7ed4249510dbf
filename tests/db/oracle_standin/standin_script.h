#pragma once
// The Oracle stand-in's scripting functions, found in the very library the backend loads, and the
// program setting that makes the backend load it.
#include "platform/db/program_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QTest>
#include <dlfcn.h>
#include <type_traits>

namespace standin {

struct Script {
    void (*reset)() = nullptr;
    void (*addResult)(const char*, const char*, const char*) = nullptr;
    void (*addGenerated)(const char*, long) = nullptr;
    // A table (name, columns, rows as addResult's) of values as Oracle stores them, which UPDATE and
    // DELETE change by Oracle's rules of comparing and converting.
    void (*addTable)(const char*, const char*, const char*) = nullptr;
    void (*fail)(const char*, int, const char*) = nullptr;
    // The next call whose log line begins so blocks for milliseconds (-1: until a break).
    void (*slow)(const char*, int) = nullptr;
    int (*blocked)() = nullptr;  // calls blocked now
    void (*setDmlRows)(unsigned long long) = nullptr;
    void (*dateColumn)(const char*) = nullptr;  // a DATE column, by name, of the DML statements
    void (*setCharset)(const char*) = nullptr;  // the database character set
    // The client's version OCIClientVersion gives (19.3 unless set): 11.2 lacks the 12.1 and 18 attributes.
    void (*clientVersion)(int, int) = nullptr;
    // 0: the network is gone (no break wakes a blocked call); 1: back (the blocked call fails).
    void (*network)(int) = nullptr;
    void (*logonWarning)(int, const char*) = nullptr;  // the next session begins with this warning
    const char* (*newPassword)() = nullptr;  // what OCIPasswordChange last set
    // Compile errors of stored code (name, type as USER_ERRORS names it, line, position, text).
    void (*compileError)(const char*, const char*, int, int, const char*) = nullptr;
    const char* (*log)() = nullptr;
    void (*clearLog)() = nullptr;

    QString logText() const { return QString::fromUtf8(log()); }
};

// Whether the stand-in's log shows a call made on freed handles, a break on the blocked call's own
// error handle, or a reset (a call of non-blocking mode), during a call or after it.
inline bool misused(const QString& calls)
{
    for (const char* sign : { "freed handle", "break on the blocked call's error handle", "reset while a call runs",
             "reset in blocking mode" })
        if (calls.contains(QLatin1String(sign)))
            return true;
    return false;
}

// Points the program's setting at the stand-in (path) and resolves its scripting functions into
// script; false, with what is missing in why, when something is.
inline bool load(const char* path, Script& script, QString& why)
{
    QDir().mkpath(QFileInfo(db::programSettingsPath()).path());
    QSettings(db::programSettingsPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("oracle/client_library"), QString::fromLocal8Bit(path));
    void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        why = QString::fromLocal8Bit(::dlerror());
        return false;
    }
    const auto resolve = [&](const char* name, auto& fn) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
        if (!fn)
            why += QLatin1String(name) + QLatin1Char(' ');
    };
    resolve("standin_reset", script.reset);
    resolve("standin_add_result", script.addResult);
    resolve("standin_add_generated", script.addGenerated);
    resolve("standin_add_table", script.addTable);
    resolve("standin_fail", script.fail);
    resolve("standin_slow", script.slow);
    resolve("standin_blocked", script.blocked);
    resolve("standin_set_dml_rows", script.setDmlRows);
    resolve("standin_date_column", script.dateColumn);
    resolve("standin_set_charset", script.setCharset);
    resolve("standin_client_version", script.clientVersion);
    resolve("standin_network", script.network);
    resolve("standin_logon_warning", script.logonWarning);
    resolve("standin_new_password", script.newPassword);
    resolve("standin_compile_error", script.compileError);
    resolve("standin_log", script.log);
    resolve("standin_clear_log", script.clearLog);
    return why.isEmpty();
}

}  // namespace standin

// In a test function of a test built with VANTORIN_ORACLE_STANDIN: loads the stand-in into script,
// failing the test with what is missing when it cannot.
#define VT_LOAD_STANDIN(script)                                                                                        \
    do {                                                                                                               \
        QString standinWhy;                                                                                            \
        QVERIFY2(standin::load(VANTORIN_ORACLE_STANDIN, script, standinWhy), qPrintable(standinWhy));                  \
    } while (false)
