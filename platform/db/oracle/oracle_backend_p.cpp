/*
 * Carries values between Oracle's client library and the database layer. Error records become
 * Error values, Oracle column types become a ColumnType and a readable declaration, and statement
 * parameters become bind buffers. BoundValues holds the parameters of one statement: its
 * constructor turns each into bytes or a timestamp descriptor and remembers a failure, bind()
 * reports that failure or hands the buffers to the statement, and the destructor frees the
 * descriptors. The client library keeps the addresses it is given and reads them at execution, so
 * a BoundValues has to outlive the run of its statement.
 */
#include "platform/db/oracle/oracle_backend_p.h"

#include "platform/db/sql_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace db::oracle {

// Takes the positive ORA number, as ociError() reads it. The code that ociError() stores in an
// Error is negated and would match nothing here.
bool meansConnectionLost(int oraCode)
{
    // End-of-file on the channel, not connected, session killed or idle too long (ORA-02396), the
    // instance shut down or shutting down, the network gone: the codes ODPI-C counts as a dead
    // connection, and ORA-12152 (a break the network could not send).
    static const int kLost[] = { 22, 28, 31, 45, 378, 602, 603, 609, 1012, 1033, 1034, 1041, 1043, 1089, 1090, 1092,
        2396, 3113, 3114, 3122, 3135, 12152, 12153, 12514, 12537, 12547, 12570, 12571, 12583, 27146, 28511, 56600 };
    for (int lost : kLost) {
        if (oraCode == lost)
            return true;
    }
    return false;
}

Error ociError(const oci::Api& api, oci::OCIError* err, oci::sword rc, const QString& statement)
{
    // Without a valid handle there is no error record to read, so this case gets a fixed text
    // before errorGet is tried.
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
    // ORA-03113, for example, leaves as code -3113 with SQLSTATE 08006. A code that is not
    // positive becomes kError, so the result is a failure in either case.
    return Error::failure(message, statement, sqlstate, code > 0 ? -long(code) : kError);
}

// Returns how many leading bytes of text end on a whole character, so that a piece cut
// mid-sequence can be decoded and the rest kept. For 'a' followed by E2 82, the loop steps back
// over 82, E2 asks for three bytes but only two are there, and the answer is 1. Only the last
// sequence is looked at.
size_t completeUtf8(std::string_view text)
{
    size_t lead = text.size();
    // Back to the first byte of the last sequence (at most four bytes long).
    while (lead > 0 && text.size() - lead < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    // Reached for empty text, or when the text is nothing but continuation bytes. No lead byte is
    // there to judge by, so everything is passed on.
    if (lead == 0)
        return text.size();
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    // The lead byte tells the length of its sequence. A stray continuation byte counts as a single
    // byte, so malformed text is passed through instead of being held back for bytes that never
    // come.
    const size_t needed = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return text.size() - (lead - 1) >= needed ? text.size() : lead - 1;
}

ColumnType columnType(oci::ub2 oracleType, int precision, int scale)
{
    switch (oracleType) {
    // NUMBER(19) can reach 9999999999999999999, beyond the 64-bit limit of 9223372036854775807,
    // which is why 18 digits is the bound. A precision of 0 is a NUMBER declared without one and
    // may hold any value.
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
    // CLOB, LONG, the intervals and any type not named above are handled as text.
    default:
        return ColumnType::Text;
    }
}

QString declaredType(oci::ub2 oracleType, int precision, int scale, int size)
{
    switch (oracleType) {
    case oci::kSqltNum:
        // Precision 0 means none was declared. It has to be tested before the scale, or a bare
        // NUMBER would read as NUMBER(0).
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
    case oci::kSqltIntervalYm:
        return QStringLiteral("INTERVAL YEAR TO MONTH");
    case oci::kSqltIntervalDs:
        return QStringLiteral("INTERVAL DAY TO SECOND");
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
    case oci::kSqltRset:
        return QStringLiteral("CURSOR");
    case oci::kSqltIbFloat:
        return QStringLiteral("BINARY_FLOAT");
    case oci::kSqltIbDouble:
        return QStringLiteral("BINARY_DOUBLE");
    default:
        return QStringLiteral("TYPE %1").arg(oracleType);
    }
}

namespace {
// "YYYY-MM-DD HH:MI" (or 'T' between), then seconds, a fraction of up to nine digits and a zone
// ("Z", "+HH:MM", "-HHMM", after a blank as a TIMESTAMP WITH TIME ZONE shows), each optional.
const QRegularExpression& dateTimePattern()
{
    // makeTimestamp() reads the groups by number: 1 to 6 are year to second, 7 the fraction, 8 the
    // zone without its blank. A new group must be non-capturing or those numbers shift.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?(?: "
                       "?(Z|[+-]\\d{2}:?\\d{2}))?$"));
    return pattern;
}

bool beyondAscii(const QByteArray& text)
{
    // The cast matters where char is signed: the byte C3 would be negative there and never reach
    // 0x80.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
}  // namespace

BoundValues::BoundValues(const QVariantList& params, OracleSession& session, bool national, QStringList names)
    : m_session(session)
    , m_names(std::move(names))
{
    m_values.reserve(size_t(params.size()));
    for (const QVariant& v : params) {
        Value value;
        const bool null = !v.isValid() || v.isNull();
        const bool binary = v.typeId() == QMetaType::QByteArray;
        value.storage = null ? QByteArray() : binary ? v.toByteArray() : db::sqltext::valueText(v);
        value.indicator = null ? oci::sb2(-1) : oci::sb2(0);
        value.type = binary ? oci::kSqltBin : oci::kSqltChr;
        // Oracle's SQL has no boolean: a NUMBER(1) column, 1 or 0, is the common form of one.
        if (!null && v.typeId() == QMetaType::Bool)
            value.storage = v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        // The text decides, not the parameter's type: a string shaped like a date and time is
        // treated as one too.
        if (!null && !binary)
            makeTimestamp(value, value.storage);
        // Pure ASCII text needs no national form. This comes after makeTimestamp(), as it depends
        // on whether a descriptor took the place of the text.
        value.national = national && !binary && !value.timestamp && beyondAscii(value.storage);
        m_values.push_back(std::move(value));
    }
}

BoundValues::~BoundValues()
{
    for (const Value& value : m_values)
        if (value.timestamp)
            (void)m_session.api().descriptorFree(value.timestamp, value.descriptorType);
}

void BoundValues::makeTimestamp(Value& value, const QByteArray& text)
{
    const QRegularExpressionMatch m = dateTimePattern().match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return;
    // Without a fraction or a zone the session's date format reads it, into a DATE column too
    // (it has a blank between date and time).
    if (m.captured(7).isEmpty() && m.captured(8).isEmpty()) {
        // The date fills bytes 0 to 9, so byte 10 is the separator, a 'T' or already a blank.
        value.storage[10] = ' ';
        return;
    }
    const oci::Api& api = m_session.api();
    const bool zoned = !m.captured(8).isEmpty();
    value.descriptorType = zoned ? oci::kDtypeTimestampTz : oci::kDtypeTimestamp;
    void* descriptor = nullptr;
    if (api.descriptorAlloc(m_session.environment(), &descriptor, value.descriptorType, 0, nullptr) != oci::kSuccess) {
        // A constructor has no result to return, so the failure waits here until bind() answers
        // with it.
        m_failed = oci::kError;
        return;
    }
    // Stored before the descriptor is filled, so the destructor frees it even if that step fails.
    value.timestamp = static_cast<oci::OCIDateTime*>(descriptor);
    // Brings the zone to the "+HH:MM" form: "Z" becomes "+00:00" and "-0530" becomes "-05:30".
    QByteArray zone = m.captured(8).toLatin1();
    if (zone == "Z")
        zone = "+00:00";
    else if (zoned && !zone.contains(':'))
        zone.insert(3, ':');
    // Padding on the right keeps the fraction's scale: ".25" becomes 250000000 nanoseconds. An
    // absent fraction gives 0, as absent seconds do below.
    const oci::ub4 nanoseconds = m.captured(7).leftJustified(9, QLatin1Char('0')).toUInt();
    const oci::sword rc = api.dateTimeConstruct(m_session.environment(), m_session.errorHandle(), value.timestamp,
        oci::sb2(m.captured(1).toInt()), oci::ub1(m.captured(2).toUInt()), oci::ub1(m.captured(3).toUInt()),
        oci::ub1(m.captured(4).toUInt()), oci::ub1(m.captured(5).toUInt()), oci::ub1(m.captured(6).toUInt()),
        nanoseconds, zoned ? reinterpret_cast<oci::OraText*>(zone.data()) : nullptr, zoned ? size_t(zone.size()) : 0);
    if (rc != oci::kSuccess)
        m_failed = rc;
    value.type = zoned ? oci::kSqltTimestampTz : oci::kSqltTimestamp;
}

oci::sword BoundValues::bind(oci::OCIStmt* stmt)
{
    if (m_failed != oci::kSuccess)
        return m_failed;
    const oci::Api& api = m_session.api();
    oci::OCIError* err = m_session.errorHandle();
    for (size_t i = 0; i < m_values.size(); ++i) {
        Value& v = m_values[i];
        oci::OCIBind* bind = nullptr;
        // A timestamp is bound by the address of its descriptor pointer and the size of that
        // pointer, other values by their bytes and length.
        void* data = v.timestamp ? static_cast<void*>(&v.timestamp) : v.storage.data();
        const oci::sb4 size = v.timestamp ? oci::sb4(sizeof v.timestamp) : oci::sb4(v.storage.size());
        oci::sword rc = oci::kSuccess;
        // Parameters beyond the list of names, or all of them when it is empty, are bound by
        // position, which Oracle counts from 1.
        if (i < size_t(m_names.size())) {
            const QByteArray placeholder = QByteArrayLiteral(":") + m_names.at(qsizetype(i)).toUtf8();
            rc = api.bindByName(stmt, &bind, err, reinterpret_cast<const oci::OraText*>(placeholder.constData()),
                oci::sb4(placeholder.size()), data, size, v.type, &v.indicator, nullptr, nullptr, 0, nullptr,
                oci::kDefault);
        } else {
            rc = api.bindByPos(stmt, &bind, err, oci::ub4(i + 1), data, size, v.type, &v.indicator, nullptr, nullptr, 0,
                nullptr, oci::kDefault);
        }
        if (rc == oci::kSuccess && v.national) {
            // The form is an attribute of the bind handle, which exists only once the bind call
            // has succeeded.
            oci::ub1 form = oci::kCsNchar;
            rc = api.attrSet(bind, oci::kHtypeBind, &form, 0, oci::kAttrCharsetForm, err);
        }
        if (rc != oci::kSuccess)
            return rc;
    }
    return oci::kSuccess;
}

}  // namespace db::oracle
