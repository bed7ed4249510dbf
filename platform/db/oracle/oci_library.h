#pragma once
// Oracle's client library, loaded once per process at run time (never linked), so the program
// builds and runs where no Oracle client is installed. Where to look, in order: the setting
// oracle/client_library (a file, or a folder holding libclntsh.so), the system's search path, then
// $ORACLE_HOME/lib; each under the names libclntsh.so and its versioned forms.
#include "platform/db/oracle/oci_api.h"

#include <QString>
#include <QStringList>

namespace db::oracle {

class OciLibrary {
public:
    // The loaded library's entry points, or nullptr with error set to a message that names every
    // file tried and, for a library that lacks one, the missing entry point. A failed load is tried
    // again at the next call (the user may have installed the client meanwhile).
    static const oci::Api* load(QString& error);
    // Where load() looks, in order; explicit is the setting's value (may be empty).
    static QStringList candidates(const QString& explicitSetting);
};

}  // namespace db::oracle
