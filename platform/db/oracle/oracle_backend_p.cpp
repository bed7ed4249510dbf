#include "platform/db/oracle/oracle_backend_p.h"

#include "platform/db/sql_text.h"

namespace db::oracle {

bool meansConnectionLost(int oraCode)
{
    // End-of-file on the channel, not connected, session killed, the network gone.
    for (int lost : { 28, 1012, 3113, 3114, 3135, 12152, 12537, 12547, 12570, 12571 }) {
        if (oraCode == lost)
            return true;
    }
    return false;
}

Error ociError(const oci::Api& api, oci::OCIError* err, oci::sword rc, const QString& statement)
{
    if (rc == oci::kInvalidHandle || !err)
        return Error::failure(
            QStringLiteral("the Oracle client refused an invalid handle"), statement, QStringLiteral("08003"));
    oci::sb4 code = 0;
    oci::OraText text[2048] = {};
    if (api.errorGet(err, 1, nullptr, &code, text, sizeof text, oci::kHtypeError) != oci::kSuccess)
        return Error::failure(QStringLiteral("the Oracle client reported an error without a message"), statement);
    const QString message = QString::fromUtf8(reinterpret_cast<const char*>(text)).trimmed();
    QString sqlstate = QStringLiteral("HY000");
    if (code == kOraCancelled)
        sqlstate = QStringLiteral("57014");
    else if (meansConnectionLost(code))
        sqlstate = QStringLiteral("08006");
    return Error::failure(message, statement, sqlstate, code > 0 ? -long(code) : kError);
}

size_t completeUtf8(std::string_view text)
{
    size_t lead = text.size();
    // Back to the first byte of the last sequence (at most four bytes long).
    while (lead > 0 && text.size() - lead < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return text.size();
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t needed = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return text.size() - (lead - 1) >= needed ? text.size() : lead - 1;
}

ColumnType columnType(oci::ub2 oracleType, int precision, int scale)
{
    switch (oracleType) {
    case oci::kSqltNum:
        // NUMBER(p) with p up to 18 always fits 64 bits; every other NUMBER stays exact text.
        return scale == 0 && precision > 0 && precision <= 18 ? ColumnType::Integer : ColumnType::Numeric;
    case oci::kSqltIbFloat:
    case oci::kSqltIbDouble:
        return ColumnType::Real;
    case oci::kSqltDat:
    case oci::kSqltTimestamp:
    case oci::kSqltTimestampTz:
    case oci::kSqltTimestampLtz:
        // An Oracle DATE holds a time of day too: as a date alone it would hide, and lose on saving.
        return ColumnType::DateTime;
    case oci::kSqltBin:
    case oci::kSqltLbi:
    case oci::kSqltBlob:
        return ColumnType::Blob;
    default:
        return ColumnType::Text;
    }
}

QString declaredType(oci::ub2 oracleType, int precision, int scale, int size)
{
    switch (oracleType) {
    case oci::kSqltNum:
        if (precision == 0)
            return QStringLiteral("NUMBER");
        return scale == 0 ? QStringLiteral("NUMBER(%1)").arg(precision)
                          : QStringLiteral("NUMBER(%1,%2)").arg(precision).arg(scale);
    case oci::kSqltChr:
        return QStringLiteral("VARCHAR2(%1)").arg(size);
    case oci::kSqltAfc:
        return QStringLiteral("CHAR(%1)").arg(size);
    case oci::kSqltDat:
        return QStringLiteral("DATE");
    case oci::kSqltTimestamp:
        return QStringLiteral("TIMESTAMP");
    case oci::kSqltTimestampTz:
        return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case oci::kSqltTimestampLtz:
        return QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE");
    case oci::kSqltBin:
        return QStringLiteral("RAW(%1)").arg(size);
    case oci::kSqltLng:
        return QStringLiteral("LONG");
    case oci::kSqltLbi:
        return QStringLiteral("LONG RAW");
    case oci::kSqltClob:
        return QStringLiteral("CLOB");
    case oci::kSqltBlob:
        return QStringLiteral("BLOB");
    case oci::kSqltIbFloat:
        return QStringLiteral("BINARY_FLOAT");
    case oci::kSqltIbDouble:
        return QStringLiteral("BINARY_DOUBLE");
    default:
        return QStringLiteral("TYPE %1").arg(oracleType);
    }
}

BoundValues::BoundValues(const QVariantList& params)
{
    storage.reserve(size_t(params.size()));
    for (const QVariant& v : params) {
        const bool null = !v.isValid() || v.isNull();
        const bool binary = v.typeId() == QMetaType::QByteArray;
        QByteArray value = null ? QByteArray() : binary ? v.toByteArray() : db::sqltext::valueText(v);
        // Oracle's SQL has no boolean: a NUMBER(1) column, 1 or 0, is the common form of one.
        if (!null && v.typeId() == QMetaType::Bool)
            value = v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        // The session reads dates and times with a blank between them (see the session's formats).
        const bool isoDateTime = !binary && value.size() > 13 && value[4] == '-' && value[7] == '-' && value[10] == 'T'
            && value[13] == ':';
        if (isoDateTime)
            value[10] = ' ';
        storage.push_back(value);
        indicators.push_back(null ? oci::sb2(-1) : oci::sb2(0));
        types.push_back(binary ? oci::kSqltBin : oci::kSqltChr);
    }
}

}  // namespace db::oracle
