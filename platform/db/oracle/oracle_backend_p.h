#pragma once
// Private details shared by the Oracle backend's classes: errors from the error handle, the
// mapping of Oracle's types, and bound values.
#include "platform/db/db_types.h"
#include "platform/db/oracle/oci_api.h"
#include "platform/db/oracle/oracle_session.h"

#include <QByteArray>
#include <QVariantList>
#include <vector>

namespace db::oracle {

// Oracle's message for a user's cancel, and the errors that mean the connection is gone.
constexpr int kOraCancelled = 1013;
// "success with compilation errors": the stored code was created, invalid.
constexpr int kOraCompileErrors = 24344;
bool meansConnectionLost(int oraCode);

// The error the last call on err left: code is minus Oracle's number, message the ORA text.
Error ociError(const oci::Api& api, oci::OCIError* err, oci::sword rc, const QString& statement);

// The column's storage class from Oracle's type, precision and scale.
ColumnType columnType(oci::ub2 oracleType, int precision, int scale);
// Oracle's own name of the type, for display.
QString declaredType(oci::ub2 oracleType, int precision, int scale, int size);

// LOBs are read as text up to this many bytes; a longer value ends with kCutMarker.
constexpr int kLobLimit = 32000;
inline constexpr std::string_view kCutMarker = " [...]";
// The length of the longest start of text that ends with a whole UTF-8 sequence: what is left of a
// value cut at a byte count.
size_t completeUtf8(std::string_view text);

// Values for OCIBindByPos, kept alive until the statement has run: byte arrays as RAW, NULL as a
// NULL indicator, booleans as 1 or 0, a date and time with a fraction of seconds or a zone as a
// TIMESTAMP (WITH TIME ZONE) Oracle converts to the column's type whatever the session's formats,
// everything else as text Oracle converts by the session's formats (which the session pins). With
// national, text beyond ASCII goes in the national character set form, which holds every character.
class BoundValues {
public:
    // names: bound by name (":name") instead of by position, one name per value.
    BoundValues(const QVariantList& params, OracleSession& session, bool national, QStringList names = {});
    ~BoundValues();
    BoundValues(const BoundValues&) = delete;
    BoundValues& operator=(const BoundValues&) = delete;

    // Binds the values to positions 1 to n, or to their names; the first failing call's code.
    oci::sword bind(oci::OCIStmt* stmt);

private:
    struct Value {
        QByteArray storage;
        oci::sb2 indicator = 0;
        oci::ub2 type = oci::kSqltChr;
        oci::OCIDateTime* timestamp = nullptr;
        oci::ub4 descriptorType = 0;
        bool national = false;
    };
    void makeTimestamp(Value& value, const QByteArray& text);

    OracleSession& m_session;
    QStringList m_names;
    std::vector<Value> m_values;
    oci::sword m_failed = oci::kSuccess;
};

}  // namespace db::oracle
