#include "platform/db/oracle/oracle_backend.h"

#include "platform/db/oracle/oci_library.h"
#include "platform/db/oracle/oracle_backend_p.h"
#include "platform/db/oracle/oracle_cursor.h"
#include "platform/db/oracle/oracle_cursor_p.h"
#include "platform/db/oracle/oracle_row.h"
#include "platform/db/oracle/oracle_session.h"
#include "platform/db/oracle/oracle_settings.h"
#include "platform/db/oracle/oracle_sql_text.h"
#include "platform/db/oracle/stored_code.h"
#include "platform/db/oracle/transaction_effect.h"
#include "platform/db/server_message.h"
#include "platform/db/transaction_guard.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <vector>

namespace db::oracle {

using namespace oci;

namespace {
// The table's columns and its primary key, the owner being the schema the statement named or else
// the session's current schema.
const char* const kTableColumnsQuery
    = "SELECT column_name, nullable FROM all_tab_columns "
      "WHERE owner = NVL(:1, SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')) AND table_name = :2";
const char* const kPrimaryKeyQuery
    = "SELECT cc.column_name FROM all_constraints c JOIN all_cons_columns cc "
      "ON cc.owner = c.owner AND cc.constraint_name = c.constraint_name "
      "WHERE c.constraint_type = 'P' AND c.owner = NVL(:1, SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')) "
      "AND c.table_name = :2 ORDER BY cc.position";
// Not null from a transaction's first change (DML, SELECT FOR UPDATE, a block that writes) to its
// end, whatever ended it: a COMMIT inside a block included.
const char* const kLocalTransactionQuery = "SELECT DBMS_TRANSACTION.LOCAL_TRANSACTION_ID FROM DUAL";
const char* const kCharacterSetQuery = "SELECT value FROM nls_database_parameters WHERE parameter = 'NLS_CHARACTERSET'";

// The widest text value in bytes: a VARCHAR2 of extended strings (MAX_STRING_SIZE = EXTENDED).
constexpr int kTextWidth = 32767;
// A value read back through RETURNING INTO, as wide as the widest VARCHAR2 or RAW, so a saved row
// comes back whole (LOBs and LONGs are never read back).
constexpr int kReturnedWidth = kTextWidth + 1;

// One variable of a RETURNING ... INTO clause. Oracle fills such variables only through a dynamic
// bind (ORA-24369 otherwise): it sends no value in, and asks the output callback for a buffer for
// each row the statement returns; a single-row insert returns one.
struct ReturnedValue {
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kReturnedWidth);
    ub4 length = 0;
    sb2 indicator = -1;
    ub2 code = 0;

    static sb4 sendNothing(void*, OCIBind*, ub4, ub4, void** buffer, ub4* length, ub1* piece, void** indicator)
    {
        static sb2 null = -1;
        *buffer = nullptr;
        *length = 0;
        *piece = kOnePiece;
        *indicator = &null;
        return kContinue;
    }
    static sb4 receive(
        void* context, OCIBind*, ub4, ub4, void** buffer, ub4** length, ub1* piece, void** indicator, ub2** code)
    {
        auto* self = static_cast<ReturnedValue*>(context);
        self->length = ub4(kReturnedWidth);
        *buffer = self->buffer.get();
        *length = &self->length;
        *piece = kOnePiece;
        *indicator = &self->indicator;
        *code = &self->code;
        return kContinue;
    }
    QVariant value() const
    {
        if (indicator == -1)
            return {};
        return QString::fromUtf8(buffer.get(), qsizetype(std::min<ub4>(length, kReturnedWidth)));
    }
};

// What a RETURNING clause gave, in the form the cursors show values of the columns' types.
std::vector<std::optional<std::string>> shownValues(
    const std::vector<ReturnedValue>& out, const std::vector<ColumnType>& types)
{
    std::vector<std::optional<std::string>> values;
    for (size_t i = 0; i < out.size(); ++i) {
        const ReturnedValue& value = out[i];
        if (value.indicator == -1) {
            values.emplace_back();
            continue;
        }
        const size_t length = std::min<ub4>(value.length, kReturnedWidth);
        std::string text;
        if (types[i] == ColumnType::Blob) {
            appendHex(value.buffer.get(), length, text);
        } else {
            text.assign(value.buffer.get(), length);
            shownText(types[i], text);
        }
        values.push_back(std::move(text));
    }
    return values;
}

// Serves the check before a call as well as the one after it, since the session can close while a
// call is waiting.
Error notConnected(const QString& statement)
{
    return Error::failure(db::sqltext::kNotConnected, statement, QStringLiteral("08003"));
}

// Success with info means that the call did its work and left a warning, so it must not be treated
// as a failure.
bool succeeded(sword rc) { return rc == kSuccess || rc == kSuccessWithInfo; }

// The rows a statement touched: 64 bits from the 12.1 client on; an older one refuses the attribute
// (ORA-24315) and gives the count as 32 bits.
qint64 rowCount(const Api& api, OCIStmt* stmt, OCIError* err)
{
    ub8 wide = 0;
    if (succeeded(api.attrGet(stmt, kHtypeStmt, &wide, nullptr, kAttrUb8RowCount, err)))
        return qint64(wide);
    ub4 narrow = 0;
    (void)api.attrGet(stmt, kHtypeStmt, &narrow, nullptr, kAttrRowCount, err);
    return qint64(narrow);
}

// "@TNS:alias" is the alias itself to the client.
QString connectString(const QString& serverName)
{
    // The prefix is five characters long and matches in either case: "@tns:SALES" becomes "SALES".
    // Other names, the empty one included, pass unchanged.
    if (serverName.startsWith(QLatin1String("@TNS:"), Qt::CaseInsensitive))
        return serverName.mid(5);
    return serverName;
}

// What the retrieval selects for a column that no text define can take (ORA-00932 otherwise): XMLType
// and JSON as the text Oracle makes of them, the others as a marker naming the type; NULL stays NULL.
QString shownAs(ub2 oracleType, const QString& column, const QString& typeName)
{
    const QString name = db::sqltext::quoteIdentifier(column);
    if (oracleType == kSqltNty && typeName == QLatin1String("SYS.XMLTYPE"))
        return QStringLiteral("XMLSERIALIZE(CONTENT %1 AS CLOB) %1").arg(name);
    if (oracleType == kSqltJson)
        return QStringLiteral("JSON_SERIALIZE(%1 RETURNING CLOB) %1").arg(name);
    return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %2 END %1")
        .arg(name, db::sqltext::quoteLiteral(QLatin1Char('(') + typeName + QLatin1Char(')')));
}

bool takesNoTextDefine(ub2 oracleType)
{
    for (ub2 t : { kSqltNty, kSqltRef, kSqltBfile, kSqltCfile, kSqltJson, kSqltNco })
        if (oracleType == t)
            return true;
    return false;
}

// The name a column of a type without a text define shows: the named type (schema.name) of an
// object, a collection, XMLType or a REF, the type's own name for the others.
QString namedType(const Api& api, OCIError* err, void* param, ub2 oracleType)
{
    switch (oracleType) {
    case kSqltBfile:
        return QStringLiteral("BFILE");
    case kSqltCfile:
        return QStringLiteral("CFILE");
    case kSqltJson:
        return QStringLiteral("JSON");
    default:
        break;
    }
    const auto attribute = [&](ub4 which) {
        char* text = nullptr;
        ub4 length = 0;
        (void)api.attrGet(param, kDtypeParam, &text, &length, which, err);
        return text ? QString::fromUtf8(text, qsizetype(length)) : QString();
    };
    const QString schema = attribute(kAttrSchemaName), name = attribute(kAttrTypeName);
    const QString named = schema.isEmpty() ? name : schema + QLatin1Char('.') + name;
    return oracleType == kSqltRef ? QStringLiteral("REF ") + named : named;
}

// size: the column's width in characters for text, in bytes otherwise.
ColumnBuffer bufferFor(ub2 oracleType, int size, ColumnType type)
{
    ColumnBuffer c;
    c.type = type;
    switch (oracleType) {
    case kSqltBin:
    case kSqltLbi:
    case kSqltBlob:
        c.fetchAs = kSqltBin;
        c.lob = oracleType != kSqltBin;
        c.width = c.lob ? kLobLimit : std::max(size, 1);
        break;
    case kSqltClob:
    case kSqltLng:
        // The types Oracle's LOB data interface defines a CLOB as: LONG, with the length returned.
        c.fetchAs = kSqltLng;
        c.lob = true;
        c.width = kLobLimit;
        break;
    case kSqltChr:
    case kSqltAfc:
        // Up to four bytes a character in AL32UTF8, and the terminating NUL.
        c.width = std::min(4 * std::max(size, 1), kTextWidth) + 1;
        break;
    case kSqltRset:
        // A nested cursor comes as a statement handle (see OracleCursorState::define).
        c.fetchAs = kSqltRset;
        c.width = int(sizeof(OCIStmt*));
        break;
    case kSqltRid:
    case kSqltRdd:
        // A UROWID of an index-organized or foreign table runs to 4,000 bytes.
        c.width = std::max(size, 4000) + 1;
        break;
    default:
        // Numbers (up to 40 digits, sign, point, exponent), dates, timestamps with zone, the rest.
        c.width = 128;
    }
    return c;
}
}  // namespace

std::unique_ptr<OracleBackend> OracleBackend::connect(
    const QString& serverName, const QString& user, const QString& password, const QString& newPassword, Error& error)
{
    QString loadError;
    const Api* api = OciLibrary::load(loadError);
    if (!api) {
        error = Error::failure(loadError, {}, QStringLiteral("08001"));
        return nullptr;
    }
    auto session = OracleSession::logon(
        *api, connectString(serverName), user, password, newPassword, settings::connectTimeout(), error);
    if (!session)
        return nullptr;
    std::unique_ptr<OracleBackend> backend(new OracleBackend(std::move(session)));
    backend->readCharacterSet();
    return backend;
}

OracleBackend::OracleBackend(std::shared_ptr<OracleSession> session)
    : m_session(std::move(session))
{
}

// Closes the connection even if a cursor still shares the session object. After an explicit
// close() this is a second call, which the session has to accept.
OracleBackend::~OracleBackend() { m_session->close(); }

bool OracleBackend::commitsPendingChanges(const QString& statement) const { return oracle::commitsUnasked(statement); }

bool OracleBackend::inTransaction() const { return m_session->writeTransaction(); }

bool OracleBackend::hasChangesPending(bool knownBefore)
{
    if (!m_session->writeTransaction())
        return false;
    if (knownBefore)
        return true;
    std::vector<QStringList> rows;
    // Unreadable, the transaction counts as holding changes: asking once too often loses nothing.
    if (!dictionary(kLocalTransactionQuery, 1, {}, rows).ok() || rows.empty())
        return true;
    return !rows.front().value(0).isEmpty();
}

bool OracleBackend::isBroken() const { return m_session->isBroken(); }

// Nothing of this backend waits on the worker where the worker's interrupts could reach it: a call
// blocks inside the client, and interruptFromAnyThread() breaks it.
void OracleBackend::cancel() { }

void OracleBackend::interruptFromAnyThread() { m_session->breakFromAnyThread(); }

void OracleBackend::close() { m_session->close(); }

std::optional<QString> OracleBackend::asRetrieved(const QString& column, ColumnType, const QString& declaredType) const
{
    // Oracle compares none of these with a bound value (ORA-00932, ORA-00997).
    static const QStringList kIncomparable { QStringLiteral("CLOB"), QStringLiteral("NCLOB"), QStringLiteral("BLOB"),
        QStringLiteral("BFILE"), QStringLiteral("LONG"), QStringLiteral("LONG RAW") };
    // CLOB, BLOB, LONG and LONG RAW must be spelled here just as declaredType() spells them, or
    // such a column would end up in a comparison that Oracle refuses.
    if (kIncomparable.contains(declaredType))
        return std::nullopt;
    return column;
}

QString OracleBackend::boundAs(const QString& value, ColumnType, const QString& declaredType) const
{
    // Compared with a text, Oracle compares the column's text (DECODE takes the type of its first
    // search value), which is not the text a retrieval shows: ".5" for 0.5, a timestamp's zero
    // fraction, "1.5E+000" for a binary double. The value read in the column's type compares by
    // value; the session's pinned formats read the text a retrieval gave (a fraction or a zone
    // comes bound as a TIMESTAMP, which converts to every date-time type).
    const auto starts = [&](const char* prefix) { return declaredType.startsWith(QLatin1String(prefix)); };
    if (starts("NUMBER") || starts("FLOAT"))
        return QStringLiteral("TO_NUMBER(%1)").arg(value);
    if (declaredType == QLatin1String("BINARY_FLOAT"))
        return QStringLiteral("TO_BINARY_FLOAT(%1)").arg(value);
    if (declaredType == QLatin1String("BINARY_DOUBLE"))
        return QStringLiteral("TO_BINARY_DOUBLE(%1)").arg(value);
    if (declaredType == QLatin1String("DATE"))
        return QStringLiteral("CAST(%1 AS DATE)").arg(value);
    if (declaredType == QLatin1String("TIMESTAMP"))
        return QStringLiteral("CAST(%1 AS TIMESTAMP(9))").arg(value);
    if (declaredType == QLatin1String("TIMESTAMP WITH TIME ZONE"))
        return QStringLiteral("CAST(%1 AS TIMESTAMP(9) WITH TIME ZONE)").arg(value);
    if (declaredType == QLatin1String("TIMESTAMP WITH LOCAL TIME ZONE"))
        return QStringLiteral("CAST(%1 AS TIMESTAMP(9) WITH LOCAL TIME ZONE)").arg(value);
    if (declaredType == QLatin1String("INTERVAL YEAR TO MONTH"))
        return QStringLiteral("TO_YMINTERVAL(%1)").arg(value);
    if (declaredType == QLatin1String("INTERVAL DAY TO SECOND"))
        return QStringLiteral("TO_DSINTERVAL(%1)").arg(value);
    return value;
}

Error OracleBackend::commit() { return endTransaction(true); }

Error OracleBackend::rollback() { return endTransaction(false); }

Error OracleBackend::endTransaction(bool commit)
{
    const QString statement = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    if (!m_session->isOpen())
        return notConnected(statement);
    if (!m_session->writeTransaction())
        return {};
    m_session->interruptActive();
    const Api& api = m_session->api();
    const auto rollback = [&] { return api.transRollback(m_session->service(), m_session->errorHandle(), kDefault); };
    // A rollback runs to its end: broken, it would leave unknown whether the transaction is over.
    const sword rc = commit
        ? m_session->call([&] { return api.transCommit(m_session->service(), m_session->errorHandle(), kDefault); })
        : m_session->call(rollback, OracleSession::Breaks::Never);
    if (succeeded(rc)) {
        m_session->setWriteTransaction(false);
        return {};
    }
    Error e = m_session->error(rc, statement);
    // Oracle rolls back a commit that fails; one broken or never begun may have left the
    // transaction open, and a rollback ends it in every case.
    if (commit && !m_session->isBroken())
        (void)m_session->call(rollback, OracleSession::Breaks::Never);
    m_session->setWriteTransaction(false);
    return e;
}

// The common entry for queries and data-changing statements. Text that fails the check returns
// before the active retrieval is touched, so a rejected statement does not cost the caller an open
// cursor.
Error OracleBackend::takeStatement(const QString& sql, QString& statement)
{
    if (!m_session->isOpen())
        return notConnected(sql);
    if (Error e = sqltext::singleStatement(sql, statement); !e.ok())
        return e;
    // A retrieval still reading on the connection ends before another statement runs.
    m_session->interruptActive();
    return {};
}

Error OracleBackend::prepareQuery(const QString& sql, void*& stmtOut)
{
    stmtOut = nullptr;
    QString statement;
    if (Error e = takeStatement(sql, statement); !e.ok())
        return e;
    const Api& api = m_session->api();
    OCIStmt* stmt = nullptr;
    // Nothing reaches the server before the type is known.
    sword rc = m_session->prepare(statement, stmt);
    if (!succeeded(rc))
        return m_session->error(rc, sql);
    ub2 type = 0;
    rc = api.attrGet(stmt, kHtypeStmt, &type, nullptr, kAttrStmtType, m_session->errorHandle());
    if (!succeeded(rc) || type != kStmtSelect) {
        m_session->releaseStatement(stmt);
        // Anything else might act while being parsed (DDL does): it is never sent.
        return Error::failure(db::sqltext::kNotAQuery, sql, QStringLiteral("42809"));
    }
    stmtOut = stmt;
    return {};
}

namespace {
// Oracle reads a date bound as text by the session's date format, which holds the time too.
QVariantList oracleValues(const Binds& binds)
{
    QVariantList values = valuesInOrder(binds);
    for (QVariant& v : values)
        if (v.typeId() == QMetaType::QDate)
            v = v.toDate().startOfDay();
    return values;
}
}  // namespace

// Describing binds nothing: OCI describes a statement whose variables have no values yet.
Error OracleBackend::describe(const QString& sql, const Binds&, ResultDescription& out)
{
    void* stmt = nullptr;
    if (Error e = prepareQuery(sql, stmt); !e.ok())
        return e;
    std::vector<ColumnBuffer> buffers;
    Error e = describePrepared(stmt, sql, out, buffers);
    m_session->releaseStatement(static_cast<OCIStmt*>(stmt));
    if (e.ok())
        e = findUpdateTable(out, buffers);
    return e;
}

Error OracleBackend::describePrepared(
    void* handle, const QString& sql, ResultDescription& out, std::vector<ColumnBuffer>& buffers)
{
    out = ResultDescription {};
    buffers.clear();
    out.statement = sql;
    auto* stmt = static_cast<OCIStmt*>(handle);
    const Api& api = m_session->api();
    OCIError* err = m_session->errorHandle();
    // Describe-only: the server parses and describes; nothing runs and no row is read.
    sword rc = m_session->call([&] {
        return api.stmtExecute(
            m_session->service(), stmt, m_session->errorHandle(), 0, 0, nullptr, nullptr, kDescribeOnly);
    });
    if (!m_session->isOpen())
        return notConnected(sql);
    if (!succeeded(rc))
        return m_session->error(rc, sql);
    ub4 count = 0;
    (void)api.attrGet(stmt, kHtypeStmt, &count, nullptr, kAttrParamCount, err);
    for (ub4 i = 1; i <= count; ++i) {
        void* param = nullptr;
        if (rc = api.paramGet(stmt, kHtypeStmt, err, &param, i); !succeeded(rc))
            return m_session->error(rc, sql);
        ub2 type = 0, size = 0, charSize = 0;
        sb2 precision = 0;
        signed char scale = 0;
        ub1 nullable = 1;
        char* name = nullptr;
        ub4 nameLength = 0;
        (void)api.attrGet(param, kDtypeParam, &type, nullptr, kAttrDataType, err);
        (void)api.attrGet(param, kDtypeParam, &size, nullptr, kAttrDataSize, err);
        (void)api.attrGet(param, kDtypeParam, &charSize, nullptr, kAttrCharSize, err);
        (void)api.attrGet(param, kDtypeParam, &precision, nullptr, kAttrPrecision, err);
        (void)api.attrGet(param, kDtypeParam, &scale, nullptr, kAttrScale, err);
        (void)api.attrGet(param, kDtypeParam, &nullable, nullptr, kAttrIsNull, err);
        (void)api.attrGet(param, kDtypeParam, &name, &nameLength, kAttrName, err);
        const QString typeName = takesNoTextDefine(type) ? namedType(api, err, param, type) : QString();
        (void)api.descriptorFree(param, kDtypeParam);
        ColumnInfo column;
        column.name = QString::fromUtf8(name, qsizetype(nameLength));
        column.type = columnType(type, precision, scale);
        column.declaredType
            = typeName.isEmpty() ? declaredType(type, precision, scale, charSize ? charSize : size) : typeName;
        column.nullable = nullable != 0;
        ColumnBuffer buffer = bufferFor(type, charSize ? charSize : size, column.type);
        if (!typeName.isEmpty())
            buffer.shownAs = shownAs(type, column.name, typeName);
        buffers.push_back(std::move(buffer));
        out.columns.push_back(column);
    }
    return {};
}

Error OracleBackend::findUpdateTable(ResultDescription& out, const std::vector<ColumnBuffer>& buffers)
{
    QString statement;
    if (!sqltext::singleStatement(out.statement, statement).ok())
        return {};
    const sqltext::SimpleSelect select = sqltext::simpleSelect(statement);
    if (select.table.isEmpty() || (!select.star && select.columns.size() != qsizetype(out.columns.size())))
        return {};
    std::vector<QStringList> tableColumns, key;
    if (Error e = dictionary(kTableColumnsQuery, 2, { select.schema, select.table }, tableColumns); !e.ok())
        return e;
    QStringList known, shown;
    for (const QStringList& row : tableColumns)
        known << row.value(0);
    for (size_t i = 0; i < out.columns.size(); ++i) {
        ColumnInfo& column = out.columns[i];
        const QString base = select.star ? column.name : select.columns.at(qsizetype(i));
        // A column of the table shown as it is (not renamed); a pseudo-column such as ROWNUM is not,
        // nor one shown as a marker or as Oracle's text of it.
        if (base != column.name || !known.contains(base) || !buffers[i].shownAs.isEmpty())
            continue;
        column.baseSchema = select.schema;
        column.baseTable = select.table;
        column.baseColumn = base;
        shown << base;
    }
    if (Error e = dictionary(kPrimaryKeyQuery, 1, { select.schema, select.table }, key); !e.ok())
        return e;
    QStringList keyColumns;
    for (const QStringList& row : key)
        keyColumns << row.value(0);
    setUpdatableWhenKeyShown(out, select.schema, select.table, keyColumns, shown);
    return {};
}

Error OracleBackend::dictionary(const char* sql, int columns, const QStringList& values, std::vector<QStringList>& rows)
{
    const QString statement = QString::fromUtf8(sql);
    void* handle = nullptr;
    if (Error e = prepareQuery(statement, handle); !e.ok())
        return e;
    auto* stmt = static_cast<OCIStmt*>(handle);
    const Api& api = m_session->api();
    OCIError* err = m_session->errorHandle();
    std::vector<QVariant> params(values.begin(), values.end());
    for (QVariant& v : params) {
        if (v.toString().isEmpty())
            v = QVariant();
    }
    BoundValues bound(QVariantList(params.begin(), params.end()), *m_session, false);
    constexpr int kWidth = 512;
    char buffers[2][kWidth] = {};
    sb2 indicators[2] = {};
    sword rc = bound.bind(stmt);
    for (ub4 i = 0; i < ub4(columns) && succeeded(rc); ++i) {
        OCIDefine* define = nullptr;
        rc = api.defineByPos(
            stmt, &define, err, i + 1, buffers[i], kWidth, kSqltStr, &indicators[i], nullptr, nullptr, kDefault);
    }
    if (succeeded(rc))
        rc = m_session->call(
            [&] { return api.stmtExecute(m_session->service(), stmt, err, 0, 0, nullptr, nullptr, kDefault); });
    while (succeeded(rc) && m_session->isOpen()) {
        rc = m_session->call([&] { return api.stmtFetch2(stmt, err, 1, kFetchNext, 0, kDefault); });
        if (succeeded(rc))
            rows.push_back({ QString::fromUtf8(buffers[0]), QString::fromUtf8(buffers[1]) });
    }
    Error e = rc == kNoData || succeeded(rc) ? Error {} : m_session->error(rc, statement);
    m_session->releaseStatement(stmt);
    return e;
}

Error OracleBackend::selectShownForms(
    const ResultDescription& description, OCIStmt*& stmt, std::vector<ColumnBuffer>& buffers)
{
    const QString& sql = description.statement;
    if (std::all_of(buffers.begin(), buffers.end(), [](const ColumnBuffer& c) { return c.shownAs.isEmpty(); }))
        return {};
    QString statement;
    if (Error e = sqltext::singleStatement(sql, statement); !e.ok())
        return e;
    // The user's query as an inline view, each column selected by the name it describes as.
    QStringList selected;
    for (size_t i = 0; i < buffers.size(); ++i) {
        const ColumnBuffer& c = buffers[i];
        selected << (c.shownAs.isEmpty() ? db::sqltext::quoteIdentifier(description.columns.at(i).name) : c.shownAs);
    }
    const QString wrapped = QStringLiteral("SELECT %1 FROM (%2)").arg(selected.join(QStringLiteral(", ")), statement);
    OCIStmt* shown = nullptr;
    if (const sword rc = m_session->prepare(wrapped, shown); !succeeded(rc))
        return m_session->error(rc, sql);
    ResultDescription shownDescription;
    std::vector<ColumnBuffer> shownBuffers;
    if (Error e = describePrepared(shown, sql, shownDescription, shownBuffers); !e.ok()) {
        m_session->releaseStatement(shown);
        return e;
    }
    for (size_t i = 0; i < buffers.size() && i < shownBuffers.size(); ++i)
        shownBuffers[i].type = buffers[i].type;
    m_session->releaseStatement(std::exchange(stmt, shown));
    buffers = std::move(shownBuffers);
    return {};
}

std::unique_ptr<Cursor> OracleBackend::openCursor(const QString& sql, const Binds& binds, Error& error)
{
    void* handle = nullptr;
    if (error = prepareQuery(sql, handle); !error.ok())
        return nullptr;
    auto* stmt = static_cast<OCIStmt*>(handle);
    const Api& api = m_session->api();
    TransactionGuard release([&] { m_session->releaseStatement(stmt); });
    // Outside the session's write transaction the retrieval gets a READ ONLY one of its own, which
    // refuses any change the query might make; its end rolls it back.
    const bool readOnly = !m_session->writeTransaction();
    if (readOnly) {
        if (error = m_session->command(QStringLiteral("SET TRANSACTION READ ONLY"), OracleSession::Breaks::Allowed);
            !error.ok())
            return nullptr;
    }
    TransactionGuard endReadOnly([&] {
        if (readOnly && m_session->isOpen())
            (void)m_session->call(
                [&] { return api.transRollback(m_session->service(), m_session->errorHandle(), kDefault); },
                OracleSession::Breaks::Never);
    });
    ResultDescription description;
    std::vector<ColumnBuffer> buffers;
    if (error = describePrepared(stmt, sql, description, buffers); !error.ok())
        return nullptr;
    if (error = findUpdateTable(description, buffers); !error.ok())
        return nullptr;
    if (error = selectShownForms(description, stmt, buffers); !error.ok())
        return nullptr;
    ub4 prefetch = OracleCursorState::kPrefetch;
    (void)api.attrSet(stmt, kHtypeStmt, &prefetch, 0, kAttrPrefetchRows, m_session->errorHandle());
    auto state = std::make_shared<OracleCursorState>(m_session, stmt, readOnly, std::move(buffers), sql);
    release.dismiss();
    endReadOnly.dismiss();
    m_session->setActiveCursor(state.get());
    if (!state->define()) {
        error = state->error();
        return nullptr;
    }
    BoundValues bound(oracleValues(binds), *m_session, m_nationalBinds, binds.names());
    if (const sword rc = bound.bind(stmt); !succeeded(rc)) {
        error = m_session->error(rc, sql);
        state->end(Cursor::Step::Failed, error);
        return nullptr;
    }
    // Runs the query up to its first row; the rows come with next().
    const sword rc = m_session->call([&] {
        return api.stmtExecute(m_session->service(), stmt, m_session->errorHandle(), 0, 0, nullptr, nullptr, kDefault);
    });
    if (!succeeded(rc)) {
        error = m_session->isOpen() ? m_session->error(rc, sql) : notConnected(sql);
        state->end(Cursor::Step::Failed, error);
        return nullptr;
    }
    error = {};
    return std::make_unique<OracleCursor>(std::move(state), std::move(description));
}

Error OracleBackend::pinFormatsAfter(ub2 statementType, const QString& sql)
{
    // ALTER SESSION, or a block that may call DBMS_SESSION, may have set other formats.
    if (statementType != kStmtAlter && statementType != kStmtBegin && statementType != kStmtDeclare
        && statementType != kStmtCall)
        return {};
    Error e = m_session->pinFormats();
    if (!e.ok())
        e.statement = sql;
    return e;
}

void OracleBackend::readCharacterSet()
{
    std::vector<QStringList> rows;
    if (!dictionary(kCharacterSetQuery, 1, {}, rows).ok() || rows.empty())
        return;
    // Text bound in the database's character set loses what it cannot hold; the national one
    // (AL16UTF16 or UTF8) holds every character.
    const QString charset = rows.front().value(0);
    m_nationalBinds = charset != QLatin1String("AL32UTF8") && charset != QLatin1String("UTF8");
}

Error OracleBackend::execute(
    const QString& sql, const QVariantList& params, qint64* affectedRows, QVariantList* returned)
{
    Error e = executeReturning(sql, params, affectedRows, returned, nullptr, nullptr);
    tellServerOutput(sql);
    return e;
}

namespace {
// A row of DBMS_XPLAN's table: "|*  2 |   HASH JOIN   | NAME | Rows | Bytes | Cost (%CPU)| Time |".
void addXplanLine(const QString& line, Plan& out, std::vector<int>& indents)
{
    static const QRegularExpression row(
        QStringLiteral(R"(^\|\*?\s*(\d+)\s*\|( *)([^|]*?)\s*\|([^|]*)\|([^|]*)\|(.*)$)"));
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch())
        return;
    PlanNode n;
    const int indent = int(m.captured(2).size());
    n.operation = m.captured(3);
    n.detail = m.captured(4).trimmed();
    // Rows as DBMS_XPLAN shortens them: 14, 2K, 3M.
    QString rows = m.captured(5).trimmed();
    double scale = 1;
    if (rows.endsWith(QLatin1Char('K')) || rows.endsWith(QLatin1Char('M')) || rows.endsWith(QLatin1Char('G'))) {
        scale = rows.endsWith(QLatin1Char('K')) ? 1e3 : rows.endsWith(QLatin1Char('M')) ? 1e6 : 1e9;
        rows.chop(1);
    }
    bool isNumber = false;
    const double count = rows.toDouble(&isNumber);
    n.estimatedRows = isNumber ? count * scale : -1;
    const QStringList rest = m.captured(6).split(QLatin1Char('|'));
    // Bytes, then Cost (%CPU): "3   (0)".
    if (rest.size() > 1) {
        const double cost = rest[1].trimmed().section(QLatin1Char(' '), 0, 0).toDouble(&isNumber);
        n.cost = isNumber ? cost : -1;
    }
    while (!indents.empty() && indents.back() >= indent)
        indents.pop_back();
    n.depth = int(indents.size());
    for (int i = int(out.nodes.size()) - 1; i >= 0 && n.depth > 0; --i) {
        if (out.nodes[size_t(i)].depth == n.depth - 1) {
            n.parent = i;
            break;
        }
    }
    indents.push_back(indent);
    out.nodes.push_back(n);
}
}  // namespace

// EXPLAIN PLAN writes PLAN_TABLE: in a transaction of its own, rolled back whatever happens, so
// nothing of it stays; with changes pending it would join them, and is refused instead.
Error OracleBackend::explain(const QString& sql, const Binds&, bool analyze, Plan& out)
{
    out = {};
    QString statement;
    if (Error e = takeStatement(sql, statement); !e.ok())
        return e;
    if (m_session->writeTransaction())
        return Error::failure(QStringLiteral("EXPLAIN PLAN writes the plan table: commit or roll back the changes "
                                             "pending on this connection first"),
            sql, QStringLiteral("25001"));
    const Api& api = m_session->api();
    TransactionGuard rollBack([&] {
        if (m_session->isOpen())
            (void)m_session->call(
                [&] { return api.transRollback(m_session->service(), m_session->errorHandle(), kDefault); },
                OracleSession::Breaks::Never);
    });
    const QString id = QStringLiteral("VT%1").arg(++m_plans);
    // The statement's variables stay unbound: EXPLAIN PLAN plans them as unknown values.
    if (Error e = m_session->command(QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = '%1' FOR ").arg(id) + statement,
            OracleSession::Breaks::Allowed);
        !e.ok()) {
        e.statement = sql;
        return e;
    }
    std::vector<QStringList> lines;
    if (Error e = dictionary(
            "SELECT plan_table_output FROM TABLE(DBMS_XPLAN.DISPLAY('PLAN_TABLE', :1, 'TYPICAL'))", 1, { id }, lines);
        !e.ok())
        return e;
    std::vector<int> indents;
    for (const QStringList& line : lines) {
        out.notes << line.value(0);
        addXplanLine(line.value(0), out, indents);
    }
    if (!analyze)
        return {};
    // What the last run of the statement did, from its cursor in the shared pool.
    std::vector<QStringList> found;
    const Error e = dictionary(
        "SELECT sql_id FROM v$sql WHERE sql_text = SUBSTR(:1, 1, 1000) AND ROWNUM = 1", 1, { statement }, found);
    if (!e.ok()) {
        out.notes << QString()
                  << QStringLiteral(
                         "The plan of the last run (DBMS_XPLAN.DISPLAY_CURSOR) needs the SELECT privilege "
                         "on V$SQL, V$SQL_PLAN and V$SQL_PLAN_STATISTICS_ALL (the role SELECT_CATALOG_ROLE): %1")
                         .arg(e.message);
        return {};
    }
    if (found.empty()) {
        out.notes << QString()
                  << QStringLiteral("The statement has not run on this database since it was last loaded.");
        return {};
    }
    std::vector<QStringList> cursorPlan;
    if (Error shown
        = dictionary("SELECT plan_table_output FROM TABLE(DBMS_XPLAN.DISPLAY_CURSOR(:1, NULL, 'ALLSTATS LAST'))", 1,
            { found.front().value(0) }, cursorPlan);
        !shown.ok())
        return shown;
    out.notes << QString();
    for (const QStringList& line : cursorPlan)
        out.notes << line.value(0);
    return {};
}

Error OracleBackend::executeBinds(const QString& sql, const Binds& binds, qint64* affectedRows)
{
    return executeReturning(sql, oracleValues(binds), affectedRows, nullptr, nullptr, nullptr, binds.names());
}

Error OracleBackend::executeReadingBack(const QString& sql, const QVariantList& params, qint64* affectedRows,
    const std::vector<ColumnType>& types, RowBatch& rows)
{
    rows.reset(int(types.size()));
    Error e = executeReturning(sql, params, affectedRows, nullptr, &types, &rows);
    tellServerOutput(sql);
    return e;
}

Error OracleBackend::setServerOutput(bool on)
{
    // NULL: no limit to what the buffer holds (10.2 on).
    Error e = m_session->command(
        on ? QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(NULL); END;") : QStringLiteral("BEGIN DBMS_OUTPUT.DISABLE; END;"),
        OracleSession::Breaks::Allowed);
    if (e.ok())
        m_serverOutput = on;
    return e;
}

void OracleBackend::tellServerOutput(const QString& sql)
{
    if (!m_serverOutput || !m_session->isOpen() || m_session->isBroken())
        return;
    // A line holds at most 32767 bytes; the lines come a PL/SQL array at a time.
    constexpr ub4 kLines = 64;
    constexpr sb4 kWidth = 32768;
    const Api& api = m_session->api();
    OCIError* err = m_session->errorHandle();
    std::vector<char> lines(size_t(kLines) * size_t(kWidth));
    std::vector<sb2> indicators(kLines);
    for (;;) {
        OCIStmt* stmt = nullptr;
        sword rc = m_session->prepare(QStringLiteral("BEGIN DBMS_OUTPUT.GET_LINES(:1, :2); END;"), stmt);
        if (!succeeded(rc))
            return;
        TransactionGuard release([&] { m_session->releaseStatement(stmt); });
        ub4 given = 0;
        sb4 count = sb4(kLines);
        sb2 countIndicator = 0;
        OCIBind* linesBind = nullptr;
        OCIBind* countBind = nullptr;
        rc = api.bindByPos(stmt, &linesBind, err, 1, lines.data(), kWidth, kSqltStr, indicators.data(), nullptr,
            nullptr, kLines, &given, kDefault);
        if (succeeded(rc))
            rc = api.bindByPos(stmt, &countBind, err, 2, &count, sizeof count, kSqltInt, &countIndicator, nullptr,
                nullptr, 0, nullptr, kDefault);
        if (succeeded(rc))
            rc = m_session->call(
                [&] { return api.stmtExecute(m_session->service(), stmt, err, 1, 0, nullptr, nullptr, kDefault); });
        if (!succeeded(rc))
            return;
        const ub4 read = std::min<ub4>(ub4(std::max(count, 0)), kLines);
        for (ub4 i = 0; i < read; ++i) {
            const char* line = lines.data() + size_t(i) * size_t(kWidth);
            server_messages::tell(
                { QStringLiteral("OUTPUT"), indicators[i] == -1 ? QString() : QString::fromUtf8(line), sql });
        }
        if (read < kLines)
            return;
    }
}

Error OracleBackend::compileErrors(const QString& sql, Error info)
{
    info.code = -kOraCompileErrors;
    info.statement = sql;
    const std::optional<StoredObject> object = storedObjectOf(sql);
    if (!object)
        return info;
    std::vector<QStringList> rows;
    const Error read = object->owner.isEmpty()
        ? dictionary("SELECT LINE || ',' || POSITION, TEXT FROM USER_ERRORS WHERE NAME = :1 AND TYPE = :2 "
                     "ORDER BY SEQUENCE",
            2, { object->name, object->type }, rows)
        : dictionary("SELECT LINE || ',' || POSITION, TEXT FROM ALL_ERRORS WHERE NAME = :1 AND TYPE = :2 "
                     "AND OWNER = :3 ORDER BY SEQUENCE",
            2, { object->name, object->type, object->owner }, rows);
    if (!read.ok())
        return info;
    // Oracle numbers the lines of the source it keeps, which begins at the kind's word.
    const QStringView before = QStringView(sql).left(object->sourceBegin);
    const int lineShift = int(before.count(u'\n'));
    const int columnShift = int(object->sourceBegin - (before.lastIndexOf(u'\n') + 1));
    for (const QStringList& row : rows) {
        const int line = row.value(0).section(QLatin1Char(','), 0, 0).toInt();
        const int position = row.value(0).section(QLatin1Char(','), 1, 1).toInt();
        server_messages::tell({ QStringLiteral("ERROR"), row.value(1).trimmed(), sql, lineShift + std::max(line, 1),
            line <= 1 ? columnShift + std::max(position, 1) : std::max(position, 1) });
    }
    const QString count = rows.size() == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(rows.size());
    info.message = QStringLiteral("%1 (%2 in %3 %4)").arg(info.message, count, object->type, object->name);
    return info;
}

Error OracleBackend::executeReturning(const QString& sql, const QVariantList& params, qint64* affectedRows,
    QVariantList* returned, const std::vector<ColumnType>* types, RowBatch* rows, const QStringList& names)
{
    if (affectedRows)
        *affectedRows = 0;
    QString statement;
    if (Error e = takeStatement(sql, statement); !e.ok())
        return e;
    // The caller writes RETURNING a, b; Oracle wants the variables that receive them too.
    const int returnedCount = returned || rows ? sqltext::returningCount(statement) : 0;
    if (rows && returnedCount != int(types->size()))
        return Error::failure(QStringLiteral("the RETURNING clause does not list the columns to read back"), sql);
    for (int i = 0; i < returnedCount; ++i)
        statement += (i ? QStringLiteral(", :") : QStringLiteral(" INTO :")) + QString::number(params.size() + i + 1);

    const Api& api = m_session->api();
    OCIError* err = m_session->errorHandle();
    OCIStmt* stmt = nullptr;
    sword rc = m_session->prepare(statement, stmt);
    if (!succeeded(rc))
        return m_session->error(rc, sql);
    TransactionGuard release([&] { m_session->releaseStatement(stmt); });
    ub2 type = 0;
    (void)api.attrGet(stmt, kHtypeStmt, &type, nullptr, kAttrStmtType, err);
    BoundValues bound(params, *m_session, m_nationalBinds, names);
    rc = bound.bind(stmt);
    std::vector<ReturnedValue> out(static_cast<size_t>(returnedCount));
    for (int i = 0; i < returnedCount && succeeded(rc); ++i) {
        OCIBind* bind = nullptr;
        ReturnedValue* target = &out[size_t(i)];
        // Bytes come as bytes, as a retrieval defines them; everything else as Oracle's text of it.
        const ub2 as = rows && (*types)[size_t(i)] == ColumnType::Blob ? kSqltBin : kSqltChr;
        rc = api.bindByPos(stmt, &bind, err, ub4(params.size() + i + 1), nullptr, kReturnedWidth, as, nullptr, nullptr,
            nullptr, 0, nullptr, kDataAtExec);
        if (succeeded(rc))
            rc = api.bindDynamic(bind, err, target, &ReturnedValue::sendNothing, target, &ReturnedValue::receive);
    }
    if (!succeeded(rc))
        return m_session->error(rc, sql);

    const bool began = !m_session->writeTransaction();
    rc = m_session->call([&] {
        return api.stmtExecute(m_session->service(), stmt, m_session->errorHandle(), 1, 0, nullptr, nullptr, kDefault);
    });
    if (!m_session->isOpen())
        return notConnected(sql);
    if (!succeeded(rc)) {
        Error e = m_session->error(rc, sql);
        // Oracle undoes the failed statement alone; when it would have begun the transaction,
        // nothing is left open.
        if (began && !m_session->isBroken())
            (void)m_session->call(
                [&] { return api.transRollback(m_session->service(), m_session->errorHandle(), kDefault); },
                OracleSession::Breaks::Never);
        if (!m_session->isBroken())
            (void)pinFormatsAfter(type, sql);
        return e;
    }
    switch (transactionEffect(type, statement)) {
    case TransactionEffect::Ends:
        m_session->setWriteTransaction(false);
        break;
    case TransactionEffect::Writes:
        m_session->setWriteTransaction(true);
        break;
    case TransactionEffect::Keeps:
        break;
    }
    if (rc == kSuccessWithInfo) {
        if (Error info = ociError(api, err, rc, sql); info.code == -kOraCompileErrors)
            return compileErrors(sql, std::move(info));
    }
    if (Error e = pinFormatsAfter(type, sql); !e.ok())
        return e;
    if (affectedRows)
        *affectedRows = rowCount(api, stmt, err);
    if (returned)
        for (const ReturnedValue& value : out)
            returned->append(value.value());
    if (rows && affectedRows && *affectedRows > 0)
        rows->append(OracleRow(shownValues(out, *types), *types));
    return {};
}

}  // namespace db::oracle
