// A stand-in for Oracle's client library, for the tests only (never installed, never shipped): it
// exports the OCI entry points the backend resolves and answers from scripted in-memory results,
// logging every call so that tests can check which calls the backend made and in what order.
// Scripting goes through the standin_* functions below. Where Oracle's documentation says how the
// library behaves, the stand-in does the same, so that a backend relying on anything else fails:
// - ending a session commits its open transaction (logged "commit at session end");
// - calls block, as in OCI's default mode: a call scripted slow keeps its caller's thread until its
//   time passes or OCIBreak comes from another thread, and a broken call fails with ORA-01013 in
//   the error handle it was given. A break on that very error handle, and a reset while a call
//   runs, are logged as the faults they are;
// - freeing the environment frees every handle under it: a later use is logged "freed handle
//   used by" the function;
// - a RETURNING ... INTO variable bound in any way but dynamically fails with ORA-24369;
// - a fetch into a define of a type the column cannot be converted to fails with ORA-00932: a CLOB
//   takes only CHAR, VARCHAR2, LONG and VARCHAR defines or its locator, a BLOB only RAW, LONG RAW
//   and LONG VARRAW or its locator (the LOB data interface), and an object, a collection, a REF, a
//   BFILE, a cursor or a JSON value only its own type;
// - a value longer than its define is cut to it, with the indicator holding the value's length, or
//   -2 when that does not fit an sb2, and ORA-01406 in the column's return code;
// - every call, OCIReset too, leaves its own outcome in the error handle it is given;
// - the row count of a statement is 64 bits (OCI_ATTR_UB8_ROW_COUNT); OCI_ATTR_ROW_COUNT gives its
//   low 32 bits;
// - every DDL statement commits the open transaction (logged "commit by DDL"); ALTER SESSION and
//   ALTER SYSTEM do not; COMMIT and ROLLBACK sent as statements end it ("commit by statement",
//   "rollback by statement"), ROLLBACK TO SAVEPOINT does not; OCI_ATTR_STMT_TYPE names COMMIT (21)
//   and ROLLBACK (17) besides the types OCI's reference lists;
// - the client's version (OCIClientVersion) is 19.3 unless scripted: an 11.2 client refuses
//   OCI_ATTR_UB8_ROW_COUNT (12.1) and OCI_ATTR_CALL_TIMEOUT (18) with ORA-24315, as it knows
//   neither attribute;
// - calls run in blocking mode, where OCIReset has no place (it belongs to non-blocking mode):
//   a reset is logged "reset in blocking mode";
// - a network scripted gone keeps a blocked call blocked whatever breaks come, until the network
//   is scripted back, when the call fails with ORA-03113;
// - a logon may be scripted to begin with a warning (OCI_SUCCESS_WITH_INFO and the warning in the
//   error handle, as ORA-28002 comes); OCIPasswordChange in OCI_AUTH mode begins the session with
//   the new password (kept for the test to read, never logged);
// - the session's NLS_NUMERIC_CHARACTERS and NLS_DATE_FORMAT (as ALTER SESSION sets them) make the
//   text of NUMBER and DATE values: another decimal character, or 'DD-MON-RR' for any date format
//   but 'YYYY-MM-DD HH24:MI:SS';
// - text bound to a DATE column is read by NLS_DATE_FORMAT, which holds no fraction of seconds: a
//   fraction fails with ORA-01830 (the DATE columns are scripted by name);
// - text bound in the database character set (scripted; AL32UTF8 unless set) keeps only what that
//   set holds: beyond ASCII a non-Unicode set is taken to hold nothing, which becomes '?'; the
//   national form (OCI_ATTR_CHARSET_FORM) keeps every character. NLS_DATABASE_PARAMETERS answers
//   the set;
// - a scripted table (standin_add_table) keeps its rows as Oracle stores them, and a save's UPDATE
//   or DELETE of it compares and converts its values by Oracle's rules (standin_table.h): a text
//   compared with a NUMBER's text, a TIMESTAMP WITH TIME ZONE read by NLS_TIMESTAMP_TZ_FORMAT;
// - OCIBindByName takes a placeholder the statement names (":NAME", any case), else it fails with
//   ORA-01036; the execute line logs each value bound so as "[:NAME=value]";
// - EXPLAIN PLAN opens a transaction (it writes PLAN_TABLE), as any change does; a scripted result of
//   one column keeps its '|' (DBMS_XPLAN's lines).
// - DBMS_OUTPUT: once a block calls DBMS_OUTPUT.ENABLE, the literal lines of the PUT_LINE calls of
//   later blocks are buffered, and DBMS_OUTPUT.GET_LINES(:1, :2) hands them out into a PL/SQL array
//   bound at :1 (at most its maximum length and the count :2 asks) and :2 the count given;
//   DBMS_OUTPUT.DISABLE empties the buffer;
// - a CREATE of stored code the test scripted compile errors for (standin_compile_error) is created,
//   commits as DDL does, and answers OCI_SUCCESS_WITH_INFO with ORA-24344 in the error handle;
//   USER_ERRORS and ALL_ERRORS (as 'line,position' and the text, NAME and TYPE bound at :1 and :2)
//   list those errors.
// - DBMS_METADATA.GET_DDL of an object no result is scripted for fails with ORA-31603, as Oracle
//   answers for an object that does not exist or that the session has no privilege to see.
#include "platform/db/oracle/oci_api.h"
#include "standin_table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace db::oracle::oci;

namespace {
struct Column {
    std::string name;
    ub2 type = kSqltChr;
    ub2 size = 0;
    sb2 precision = 0;
    signed char scale = 0;
    ub1 nullable = 1;
    std::string schemaName, typeName;  // of a named type
};
struct Result {
    std::string match;
    std::vector<Column> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
    long generated = 0;  // rows 1..generated of one NUMBER column, when set
    std::string table;  // the scripted table the rows are, which UPDATE and DELETE change
};
struct Failure {
    int code;
    std::string message;
};
struct State {
    std::deque<Result> results;  // statements point into it
    std::map<std::string, Failure> failures;
    std::string log;
    std::string slowCall;  // how the log names the next call that is slow, empty for none
    int slowMilliseconds = 0;  // -1: until a break
    int blocked = 0;  // calls blocked now
    const void* blockedError = nullptr;  // the error handle of the call blocked now
    unsigned breaks = 0;
    ub8 dmlRows = 1;
    bool openTransaction = false;  // a change executed and neither committed nor rolled back
    std::map<const void*, const void*> envOf;  // each handle's environment
    std::set<const void*> freedEnvironments;
    char decimal = '.';
    std::string dateFormat = "YYYY-MM-DD HH24:MI:SS";
    std::set<std::string> dateColumns;
    std::string charset = "AL32UTF8";
    Result charsetResult;
    Result transactionIdResult;
    int clientMajor = 19, clientMinor = 3;
    bool networkGone = false;
    unsigned networkBack = 0;  // counts the times the network came back
    std::optional<Failure> logonWarning;
    std::string newPassword;
    bool outputEnabled = false;
    std::deque<std::string> output;
    struct CompileError {
        std::string name, type;
        std::string place;  // "line,position"
        std::string text;
    };
    std::vector<CompileError> compileErrors;
    Result errorsResult;
} g;
// The test's thread sets the script while the connection's worker calls in: one at a time. A
// blocked call waits with the lock released, so the script and OCIBreak still get in.
std::mutex g_mutex;
std::condition_variable g_broken;

struct Handle {
    ub4 type = 0;
};
template <typename T> T* make(ub4 type)
{
    auto* h = new T();
    h->type = type;
    return h;
}
struct ErrorHandle : Handle {
    int code = 0;
    std::string message;
};
struct Define {
    char* buffer;
    sb4 width;
    ub2 type;
    sb2* indicators;
    ub2* lengths;
    ub2* codes;
};
struct Bind {
    char* value;
    sb4 size;
    ub2 type;
    sb2* indicator;
    ub4 mode = 0;
    ub4 maxArray = 0;  // a PL/SQL array's elements at most
    ub4* current = nullptr;  // and how many it holds
    ub1 form = 1;
    void* outContext = nullptr;
    CallbackInBind in = nullptr;
    CallbackOutBind out = nullptr;
};
struct Statement : Handle {
    std::string text;
    ub2 kind = 0;
    const Result* result = nullptr;
    long position = 0;
    ub4 fetched = 0;
    ub8 rowCount = 0;
    std::map<ub4, Define> defines;
    std::map<ub4, Bind> binds;
    std::map<std::string, Bind> namedBinds;  // by placeholder, upper case, colon included
};
struct Timestamp : Handle {
    std::string text;
};
struct Param : Handle {
    const Column* column = nullptr;
};

void note(const std::string& line) { g.log += line + "\n"; }

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Returns the error status so that callers can fail in one statement. err must be a handle
// allocated with the error type, since it is cast without a check.
sword fail(OCIError* err, int code, const std::string& message)
{
    auto* e = reinterpret_cast<ErrorHandle*>(err);
    e->code = code;
    e->message = message;
    return kError;
}

// Oracle's words for a GET_DDL of an object it does not show: its kind, name and schema from the
// call's literals, as far as they read.
std::string metadataNotFound(const std::string& sql)
{
    std::vector<std::string> literals;
    const size_t call = upper(sql).find("DBMS_METADATA.GET_DDL");
    for (size_t at = sql.find('\'', call); at != std::string::npos && literals.size() < 3;) {
        const size_t end = sql.find('\'', at + 1);
        if (end == std::string::npos)
            break;
        literals.push_back(sql.substr(at + 1, end - at - 1));
        at = sql.find('\'', end + 1);
    }
    while (literals.size() < 3)
        literals.emplace_back();
    return "ORA-31603: object \"" + literals[1] + "\" of type " + literals[0] + " not found in schema \"" + literals[2]
        + "\"";
}

// A scripted failure of the named function, used once.
bool injected(const char* function, OCIError* err, sword& rc)
{
    const auto it = g.failures.find(function);
    if (it == g.failures.end())
        return false;
    rc = fail(err, it->second.code, it->second.message);
    // Erased after fail() has copied the message, so a retry of the same function goes through.
    g.failures.erase(it);
    return true;
}

// A call on a network that is gone: no break reaches the server, so none wakes it; it fails once
// the network is back (the slow call's own time passing does not end it either).
bool blockedOnDeadLink(std::unique_lock<std::mutex>& lock, const std::string& call, OCIError* err, sword& rc)
{
    const unsigned before = g.networkBack;
    ++g.blocked;
    g.blockedError = err;
    g_broken.wait(lock, [before] { return g.networkBack != before; });
    --g.blocked;
    g.blockedError = nullptr;
    note(call + " -> ORA-03113");
    rc = fail(err, 3113, "ORA-03113: end-of-file on communication channel");
    return true;
}

// DDL that OCI_ATTR_STMT_TYPE does not name (it names CREATE, DROP and ALTER).
bool otherDdl(const std::string& text)
{
    const std::string t = upper(text);
    for (const char* word :
        { "TRUNCATE", "GRANT", "REVOKE", "COMMENT", "RENAME", "ANALYZE", "AUDIT", "NOAUDIT", "FLASHBACK", "PURGE" }) {
        const std::string w(word);
        if (t.rfind(w, 0) == 0 && (t.size() == w.size() || t[w.size()] == ' '))
            return true;
    }
    return false;
}

// What the statement does to the open transaction beside its own work: DDL commits it, COMMIT and
// ROLLBACK end it.
void endTransactionByStatement(const Statement& s)
{
    const std::string t = upper(s.text);
    const bool control = t.rfind("ALTER SESSION", 0) == 0 || t.rfind("ALTER SYSTEM", 0) == 0;
    if (s.kind == kStmtCreate || s.kind == kStmtDrop || (s.kind == kStmtAlter && !control) || otherDdl(t)) {
        if (g.openTransaction)
            note("commit by DDL");
        g.openTransaction = false;
    } else if (s.kind == kStmtCommit) {
        note("commit by statement");
        g.openTransaction = false;
    } else if (s.kind == kStmtRollback && t.find(" TO ") == std::string::npos) {
        note("rollback by statement");
        g.openTransaction = false;
    }
}

// The scripted slow call, named as its log line begins: blocks until its time passes (false: the
// call goes on) or a break comes (true, rc set to ORA-01013).
bool brokenWhileSlow(std::unique_lock<std::mutex>& lock, const std::string& call, OCIError* err, sword& rc)
{
    if (g.slowCall.empty() || call.rfind(g.slowCall, 0) != 0)
        return false;
    g.slowCall.clear();
    note(call + " blocks");
    if (g.networkGone)
        return blockedOnDeadLink(lock, call, err, rc);
    const unsigned before = g.breaks;
    const auto broke = [before] { return g.breaks != before; };
    ++g.blocked;
    g.blockedError = err;
    bool broken = true;
    if (g.slowMilliseconds < 0)
        g_broken.wait(lock, broke);
    else
        broken = g_broken.wait_for(lock, std::chrono::milliseconds(g.slowMilliseconds), broke);
    --g.blocked;
    g.blockedError = nullptr;
    if (!broken)
        return false;
    // A failure scripted for OCIBreak is how the broken call ends instead (the server gone meanwhile).
    if (injected("OCIBreak", err, rc)) {
        note(call + " -> ORA-" + std::to_string(reinterpret_cast<ErrorHandle*>(err)->code));
        return true;
    }
    note(call + " -> ORA-01013");
    rc = fail(err, 1013, "ORA-01013: user requested cancel of current operation");
    return true;
}

// Whether one of the handles belongs to an environment freed already; logs the use.
bool anyFreed(const char* function, std::initializer_list<const void*> handles)
{
    for (const void* handle : handles) {
        const auto it = g.envOf.find(handle);
        if (it != g.envOf.end() && g.freedEnvironments.count(it->second)) {
            note(std::string("freed handle used by ") + function);
            return true;
        }
    }
    return false;
}

const void* environmentOf(const void* parent)
{
    const auto it = g.envOf.find(parent);
    return it == g.envOf.end() ? parent : it->second;
}

// Generated rows ignore the column: row 0 gives "1", row 1 gives "2". Scripted rows are indexed
// directly, so each needs a value for every column the backend defines.
std::optional<std::string> cell(const Result& r, long row, size_t column)
{
    if (r.generated)
        return std::to_string(row + 1);
    return r.rows[size_t(row)][column];
}

long rowCount(const Result& r) { return r.generated ? r.generated : long(r.rows.size()); }

// The first bind position of a RETURNING ... INTO clause's variables (one past the last when none).
size_t firstReturnedPosition(const std::string& text)
{
    const std::string t = upper(text);
    // INTO is searched for only after RETURNING, so the one in INSERT INTO is not taken for it.
    const size_t returning = t.find(" RETURNING ");
    const size_t into = returning == std::string::npos ? std::string::npos : t.find(" INTO ", returning);
    if (into == std::string::npos)
        return size_t(-1);
    // For "INSERT INTO t (a) VALUES (:1) RETURNING id INTO :2" one colon precedes the second INTO,
    // so the result is 2. Without the clause, the largest size_t is returned and no bind position
    // reaches it.
    const size_t before = size_t(std::count(t.begin(), t.begin() + long(into), ':'));
    return before + 1;
}

void returnValue(Bind& b, const std::optional<std::string>& value);

// A generated key, "42", handed to a dynamic bind's callbacks as Oracle does: the input callback
// is asked for nothing to send, the output one for a buffer for the one row returned.
void returnGenerated(Bind& b) { returnValue(b, std::string("42")); }

void returnValue(Bind& b, const std::optional<std::string>& value)
{
    void* buffer = nullptr;
    ub4 length = 0;
    ub1 piece = 0;
    void* indicator = nullptr;
    (void)b.in(nullptr, nullptr, 0, 0, &buffer, &length, &piece, &indicator);
    ub4* room = nullptr;
    ub2* code = nullptr;
    (void)b.out(b.outContext, nullptr, 0, 0, &buffer, &room, &piece, &indicator, &code);
    std::string bytes = value.value_or(std::string());
    if (value && b.type == kSqltBin) {
        std::string raw;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            raw += char(std::stoi(bytes.substr(i, 2), nullptr, 16));
        bytes = raw;
    }
    const size_t n = std::min<size_t>(bytes.size(), *room);
    std::memcpy(buffer, bytes.data(), n);
    *room = ub4(n);
    *static_cast<sb2*>(indicator) = value ? 0 : -1;
    *code = 0;
}

// The text Oracle makes of a NUMBER or a DATE value under the session's formats.
std::string underSessionFormats(ub2 columnType, std::string value)
{
    if (columnType == kSqltNum)
        std::replace(value.begin(), value.end(), '.', g.decimal);
    static const char* const months[]
        = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
    if (columnType == kSqltDat && g.dateFormat != "YYYY-MM-DD HH24:MI:SS" && value.size() >= 10)
        value = value.substr(8, 2) + "-" + months[std::stoi(value.substr(5, 2)) - 1] + "-" + value.substr(2, 2);
    return value;
}

// The value in the session's formats when the define takes text.
void copyValue(const Define& d, ub4 slot, ub2 columnType, std::optional<std::string> value)
{
    if (value && d.type == kSqltStr)
        value = underSessionFormats(columnType, *value);
    // A nested cursor opens on the statement handle the define gave for the row.
    if (d.type == kSqltRset) {
        d.indicators[slot] = value ? 0 : -1;
        return;
    }
    char* target = d.buffer + size_t(d.width) * slot;
    if (d.codes)
        d.codes[slot] = 0;
    if (!value) {
        d.indicators[slot] = -1;
        return;
    }
    std::string bytes = *value;
    if (d.type == kSqltBin) {
        std::string raw;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            raw += char(std::stoi(bytes.substr(i, 2), nullptr, 16));
        bytes = raw;
    }
    const size_t room = size_t(d.width) - (d.type == kSqltStr ? 1 : 0);
    const size_t n = std::min(bytes.size(), room);
    std::memcpy(target, bytes.data(), n);
    if (d.type == kSqltStr)
        target[n] = '\0';
    if (d.lengths)
        d.lengths[slot] = ub2(n);
    d.indicators[slot] = n == bytes.size() ? 0 : bytes.size() > 32767 ? sb2(-2) : sb2(bytes.size());
    if (n < bytes.size() && d.codes)
        d.codes[slot] = 1406;
}
// A bound value as the statement gets it.
std::string boundText(const Bind& b)
{
    if (b.maxArray > 0)
        return "array of " + std::to_string(b.maxArray);
    if (b.type == kSqltInt && b.size == sizeof(sb4))
        return std::to_string(*reinterpret_cast<const sb4*>(b.value));
    if (*b.indicator == -1)
        return "NULL";
    if (b.type == kSqltTimestamp || b.type == kSqltTimestampTz)
        return "TIMESTAMP " + (*reinterpret_cast<Timestamp* const*>(b.value))->text;
    std::string text(b.value, size_t(b.size));
    const bool unicode = g.charset == "AL32UTF8" || g.charset == "UTF8";
    if (b.type == kSqltChr && !unicode && b.form != kCsNchar) {
        std::string kept;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80)
                kept += char(c);
            else if ((c & 0xC0) == 0xC0)
                kept += '?';
        }
        text = kept;
    }
    return text;
}

// A text bound with a fraction of seconds to a scripted DATE column: "NAME = :n".
bool fractionIntoDate(const Statement& s)
{
    const std::string text = upper(s.text);
    for (const auto& [position, b] : s.binds) {
        if (b.type != kSqltChr || !b.value || !b.indicator || *b.indicator == -1)
            continue;
        const std::string value(b.value, size_t(b.size));
        if (value.size() < 20 || value[19] != '.')
            continue;
        for (const std::string& column : g.dateColumns)
            if (text.find(column + " = :" + std::to_string(position)) != std::string::npos)
                return true;
    }
    return false;
}

// The scripted table an UPDATE or DELETE names, or nullptr.
Result* scriptedTable(const std::string& text)
{
    const std::string t = upper(text);
    for (Result& r : g.results) {
        if (r.table.empty())
            continue;
        for (const std::string& name : { r.table, "\"" + r.table + "\"" })
            if (t.rfind("UPDATE " + name + " ", 0) == 0 || t.rfind("DELETE FROM " + name, 0) == 0)
                return &r;
    }
    return nullptr;
}

// An UPDATE or DELETE of a scripted table, run on its rows (standin_table.h); false with the
// error set when Oracle would fail it.
bool runOnTable(Result& table, Statement& s, size_t returnedFrom, OCIError* err, sword& rc)
{
    std::vector<standin::TableColumn> columns;
    for (const Column& c : table.columns)
        columns.push_back({ c.name, c.type, c.size, c.scale });
    std::map<unsigned, standin::Bound> binds;
    for (const auto& [position, b] : s.binds) {
        if (position >= returnedFrom)
            continue;
        standin::Bound bound;
        if (*b.indicator != -1 && (b.type == kSqltTimestamp || b.type == kSqltTimestampTz)) {
            bound = { standin::Bound::Kind::Stamp, (*reinterpret_cast<Timestamp* const*>(b.value))->text };
        } else if (*b.indicator != -1 && b.type == kSqltBin) {
            static const char digits[] = "0123456789ABCDEF";
            bound.kind = standin::Bound::Kind::Bytes;
            for (sb4 i = 0; i < b.size; ++i)
                bound.value += std::string { digits[static_cast<unsigned char>(b.value[i]) >> 4],
                    digits[static_cast<unsigned char>(b.value[i]) & 15] };
        } else if (*b.indicator != -1) {
            bound = { standin::Bound::Kind::Text, boundText(b) };
        }
        binds[position] = bound;
    }
    const standin::DmlOutcome outcome = standin::runDml(s.text, columns, table.rows, binds);
    if (outcome.ora) {
        note("  -> ORA-" + std::to_string(outcome.ora));
        rc = fail(err, outcome.ora, outcome.message);
        return false;
    }
    s.rowCount = outcome.rows;
    size_t i = 0;
    for (auto& [position, b] : s.binds)
        if (position >= returnedFrom && outcome.rows > 0)
            returnValue(b, i < outcome.returned.size() ? outcome.returned[i++] : std::nullopt);
    return true;
}

// An ALTER SESSION of the formats: what it sets.
void takeSessionFormats(const std::string& text)
{
    const std::string t = upper(text);
    if (t.rfind("ALTER SESSION", 0) != 0)
        return;
    const auto quoted = [&](const char* name) -> std::optional<std::string> {
        const size_t at = t.find(name);
        const size_t open = at == std::string::npos ? at : t.find('\'', at);
        const size_t close = open == std::string::npos ? open : t.find('\'', open + 1);
        if (close == std::string::npos)
            return std::nullopt;
        return text.substr(open + 1, close - open - 1);
    };
    if (const auto numeric = quoted("NLS_NUMERIC_CHARACTERS"); numeric && !numeric->empty())
        g.decimal = (*numeric)[0];
    if (const auto date = quoted("NLS_DATE_FORMAT "))
        g.dateFormat = *date;
}

// Whether a define of type defined can take a column of type column.
bool converts(ub2 column, ub2 defined)
{
    const auto oneOf = [defined](std::initializer_list<ub2> types) {
        return std::find(types.begin(), types.end(), defined) != types.end();
    };
    switch (column) {
    case kSqltClob:
        return oneOf({ kSqltAfc, kSqltChr, kSqltLng, kSqltVcs, kSqltClob });
    case kSqltBlob:
        return oneOf({ kSqltBin, kSqltLbi, kSqltLvb, kSqltBlob });
    case kSqltNty:
    case kSqltRef:
    case kSqltBfile:
    case kSqltCfile:
    case kSqltRset:
    case kSqltJson:
    case kSqltNco:
        return defined == column;
    default:
        return true;
    }
}
// Whether the scripted client is this version or later.
bool knows(int major, int minor) { return g.clientMajor > major || (g.clientMajor == major && g.clientMinor >= minor); }

sword unknownAttribute(OCIError* err) { return fail(err, 24315, "ORA-24315: illegal attribute type"); }

sword callTimeout(ub4 milliseconds, OCIError* err)
{
    if (!knows(18, 1))
        return unknownAttribute(err);
    note("call timeout " + std::to_string(milliseconds));
    return kSuccess;
}

// Whether the statement names the placeholder (":NAME", upper case) outside its quotes, as a
// whole name: Oracle refuses a bind by a name the statement lacks with ORA-01036.
bool namesPlaceholder(const std::string& statement, const std::string& placeholder)
{
    const std::string text = upper(statement);
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'')
            quoted = !quoted;
        if (quoted || text.compare(i, placeholder.size(), placeholder) != 0)
            continue;
        const size_t after = i + placeholder.size();
        if (after >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '_'))
            return true;
    }
    return false;
}

// The text bound at position, empty when nothing is.
std::string boundAt(const Statement& s, ub4 position)
{
    const auto found = s.binds.find(position);
    return found == s.binds.end() || !found->second.indicator ? std::string() : boundText(found->second);
}

// The kind and name of the stored code a CREATE makes ("PACKAGE BODY", "P"); empty when none.
std::pair<std::string, std::string> createdObject(const std::string& text)
{
    const std::string u = upper(text);
    for (const char* kind : { "PACKAGE BODY", "TYPE BODY", "PACKAGE", "TYPE", "PROCEDURE", "FUNCTION", "TRIGGER" }) {
        const size_t at = u.find(std::string(kind) + " ");
        if (at == std::string::npos)
            continue;
        size_t begin = u.find_first_not_of(" \t\r\n", at + std::strlen(kind));
        size_t end = begin;
        while (end < u.size() && (std::isalnum(static_cast<unsigned char>(u[end])) || u[end] == '_' || u[end] == '$'))
            ++end;
        return { kind, u.substr(begin, end - begin) };
    }
    return {};
}

// A block's DBMS_OUTPUT calls, as the package answers them.
void runOutputCalls(Statement& s)
{
    const std::string u = upper(s.text);
    if (u.find("DBMS_OUTPUT.ENABLE") != std::string::npos)
        g.outputEnabled = true;
    if (u.find("DBMS_OUTPUT.DISABLE") != std::string::npos) {
        g.outputEnabled = false;
        g.output.clear();
    }
    if (u.find("DBMS_OUTPUT.GET_LINES") != std::string::npos) {
        Bind& lines = s.binds[1];
        Bind& count = s.binds[2];
        auto* asked = reinterpret_cast<sb4*>(count.value);
        ub4 given = 0;
        while (!g.output.empty() && given < lines.maxArray && sb4(given) < *asked) {
            char* element = lines.value + size_t(given) * size_t(lines.size);
            std::snprintf(element, size_t(lines.size), "%s", g.output.front().c_str());
            if (lines.indicator)
                lines.indicator[given] = g.output.front().empty() ? -1 : 0;
            g.output.pop_front();
            ++given;
        }
        if (lines.current)
            *lines.current = given;
        *asked = sb4(given);
        return;
    }
    const std::string call = "DBMS_OUTPUT.PUT_LINE(";
    for (size_t at = u.find(call); at != std::string::npos; at = u.find(call, at + 1)) {
        size_t i = s.text.find_first_not_of(" \t", at + call.size());
        if (i == std::string::npos || s.text[i] != '\'')
            continue;
        std::string line;
        for (++i; i < s.text.size(); ++i) {
            if (s.text[i] == '\'' && i + 1 < s.text.size() && s.text[i + 1] == '\'')
                line += s.text[++i];
            else if (s.text[i] == '\'')
                break;
            else
                line += s.text[i];
        }
        if (g.outputEnabled)
            g.output.push_back(line);
    }
}
}  // namespace

extern "C" {

// ---- scripting ----
// A compile error Oracle finds in the stored code of that name and type ("PACKAGE BODY"), at line
// and position of its source, listed in USER_ERRORS once its CREATE has run.
void standin_compile_error(const char* name, const char* type, int line, int position, const char* text)
{
    const std::lock_guard lock(g_mutex);
    g.compileErrors.push_back(
        { upper(name), upper(type), std::to_string(line) + "," + std::to_string(position), text });
}

void standin_reset()
{
    const std::lock_guard lock(g_mutex);
    g = State {};
}

// columns: "NAME TYPE SIZE PRECISION SCALE NULLABLE" separated by ';'. rows: lines of values
// separated by '|', "~" for NULL.
void standin_add_result(const char* match, const char* columns, const char* rows)
{
    const std::lock_guard lock(g_mutex);
    Result r;
    r.match = upper(match);
    std::string spec(columns);
    size_t start = 0;
    while (start < spec.size()) {
        size_t end = spec.find(';', start);
        if (end == std::string::npos)
            end = spec.size();
        Column c;
        char name[128] = {}, named[128] = {};
        int type = 0, size = 0, precision = 0, scale = 0, nullable = 1;
        std::sscanf(spec.substr(start, end - start).c_str(), "%127s %d %d %d %d %d %127s", name, &type, &size,
            &precision, &scale, &nullable, named);
        c = { name, ub2(type), ub2(size), sb2(precision), static_cast<signed char>(scale), ub1(nullable), {}, {} };
        const std::string typeName(named);
        const size_t dot = typeName.find('.');
        c.schemaName = dot == std::string::npos ? std::string() : typeName.substr(0, dot);
        c.typeName = dot == std::string::npos ? typeName : typeName.substr(dot + 1);
        r.columns.push_back(c);
        start = end + 1;
    }
    std::string text(rows ? rows : "");
    start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::optional<std::string>> row;
        const std::string line = text.substr(start, end - start);
        size_t from = 0;
        // One column holds its bars (DBMS_XPLAN's lines).
        const bool whole = r.columns.size() == 1;
        if (whole)
            row.push_back(line == "~" ? std::nullopt : std::optional<std::string>(line));
        while (!whole) {
            const size_t bar = line.find('|', from);
            const std::string value = line.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
            row.push_back(value == "~" ? std::nullopt : std::optional<std::string>(value));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
        r.rows.push_back(row);
        start = end + 1;
    }
    g.results.push_back(r);
}

// A table of rows as Oracle stores them (see standin_add_result for columns and rows), which
// "FROM NAME" selects and UPDATE and DELETE change (standin_table.h).
void standin_add_table(const char* name, const char* columns, const char* rows)
{
    standin_add_result((std::string("FROM ") + name).c_str(), columns, rows);
    const std::lock_guard lock(g_mutex);
    g.results.back().table = upper(name);
}

void standin_add_generated(const char* match, long count)
{
    const std::lock_guard lock(g_mutex);
    Result r;
    r.match = upper(match);
    r.columns.push_back({ "N", kSqltNum, 22, 10, 0, 0, {}, {} });
    r.generated = count;
    g.results.push_back(r);
}

void standin_fail(const char* function, int code, const char* message)
{
    const std::lock_guard lock(g_mutex);
    g.failures[function] = { code, message };
}
// The next call whose log line begins with call blocks for milliseconds (-1: until a break).
void standin_slow(const char* call, int milliseconds)
{
    const std::lock_guard lock(g_mutex);
    g.slowCall = call;
    g.slowMilliseconds = milliseconds;
}
int standin_blocked()
{
    const std::lock_guard lock(g_mutex);
    return g.blocked;
}
void standin_date_column(const char* name)
{
    const std::lock_guard lock(g_mutex);
    g.dateColumns.insert(upper(name));
}
void standin_set_charset(const char* charset)
{
    const std::lock_guard lock(g_mutex);
    g.charset = charset;
}
void standin_set_dml_rows(unsigned long long rows)
{
    const std::lock_guard lock(g_mutex);
    g.dmlRows = rows;
}
void standin_client_version(int major, int minor)
{
    const std::lock_guard lock(g_mutex);
    g.clientMajor = major;
    g.clientMinor = minor;
}
void standin_network(int up)
{
    const std::lock_guard lock(g_mutex);
    if (up && g.networkGone)
        ++g.networkBack;
    g.networkGone = !up;
    g_broken.notify_all();
}
void standin_logon_warning(int code, const char* message)
{
    const std::lock_guard lock(g_mutex);
    g.logonWarning = Failure { code, message };
}
const char* standin_new_password()
{
    const std::lock_guard lock(g_mutex);
    static thread_local std::string copy;
    copy = g.newPassword;
    return copy.c_str();
}
const char* standin_log()
{
    const std::lock_guard lock(g_mutex);
    // A copy: the connection's worker may append while the test reads.
    static thread_local std::string copy;
    copy = g.log;
    return copy.c_str();
}
void standin_clear_log()
{
    const std::lock_guard lock(g_mutex);
    g.log.clear();
}

// ---- the client library's entry points ----
sword OCIEnvNlsCreate(OCIEnv** env, ub4 mode, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t),
    void (*)(void*, void*), size_t, void**, ub2 charset, ub2 ncharset)
{
    const std::lock_guard lock(g_mutex);
    note("env mode=" + std::to_string(mode) + " charset=" + std::to_string(charset) + "/" + std::to_string(ncharset));
    *env = reinterpret_cast<OCIEnv*>(new Handle { kHtypeEnv });
    g.envOf[*env] = *env;
    return kSuccess;
}

sword OCIHandleAlloc(const void* parent, void** handle, ub4 type, size_t, void**)
{
    const std::lock_guard lock(g_mutex);
    if (type == kHtypeError)
        *handle = make<ErrorHandle>(type);
    else if (type == kHtypeStmt)
        *handle = make<Statement>(type);
    else
        *handle = new Handle { type };
    g.envOf[*handle] = environmentOf(parent);
    return kSuccess;
}

// Freed handles stay in memory, marked freed: a use is logged rather than crashing, and no later
// handle takes a freed one's address.
sword OCIHandleFree(void* handle, ub4 type)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCIHandleFree", { handle }))
        return kInvalidHandle;
    if (type == kHtypeEnv) {
        note("free env");
        g.freedEnvironments.insert(handle);
    }
    return kSuccess;
}

sword OCIDescriptorFree(void* descriptor, ub4)
{
    const std::lock_guard lock(g_mutex);
    if (static_cast<Handle*>(descriptor)->type == kDtypeParam)
        delete static_cast<Param*>(descriptor);
    else
        delete static_cast<Timestamp*>(descriptor);
    return kSuccess;
}

sword OCIServerAttach(OCIServer*, OCIError* err, const OraText* dblink, sb4 length, ub4)
{
    const std::lock_guard lock(g_mutex);
    note("attach " + std::string(reinterpret_cast<const char*>(dblink), size_t(length)));
    sword rc = kSuccess;
    injected("OCIServerAttach", err, rc);
    return rc;
}

sword OCIServerDetach(OCIServer* server, OCIError* err, ub4)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCIServerDetach", { server, err }))
        return kInvalidHandle;
    note("detach");
    return kSuccess;
}

sword OCISessionBegin(OCISvcCtx*, OCIError* err, OCISession*, ub4, ub4)
{
    const std::lock_guard lock(g_mutex);
    note("session begin");
    sword rc = kSuccess;
    if (injected("OCISessionBegin", err, rc))
        return rc;
    if (g.logonWarning) {
        (void)fail(err, g.logonWarning->code, g.logonWarning->message);
        g.logonWarning.reset();
        return kSuccessWithInfo;
    }
    return rc;
}

// In OCI_AUTH mode: the password changed and the session begun, on the service context's session.
sword OCIPasswordChange(OCISvcCtx*, OCIError* err, const OraText* user, ub4 userLength, const OraText*, ub4,
    const OraText* newPassword, ub4 newLength, ub4 mode)
{
    const std::lock_guard lock(g_mutex);
    note("password change " + std::string(reinterpret_cast<const char*>(user), userLength)
        + " mode=" + std::to_string(mode));
    sword rc = kSuccess;
    if (injected("OCIPasswordChange", err, rc))
        return rc;
    g.newPassword.assign(reinterpret_cast<const char*>(newPassword), newLength);
    return kSuccess;
}

void OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate)
{
    const std::lock_guard lock(g_mutex);
    *major = g.clientMajor;
    *minor = g.clientMinor;
    *update = 0;
    *patch = 0;
    *portUpdate = 0;
}

sword OCISessionEnd(OCISvcCtx* svc, OCIError* err, OCISession* session, ub4)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCISessionEnd", { svc, err, session }))
        return kInvalidHandle;
    if (g.openTransaction)
        note("commit at session end");
    g.openTransaction = false;
    note("session end");
    return kSuccess;
}

sword OCIAttrSet(void* handle, ub4 type, void* value, ub4 size, ub4 attribute, OCIError* err)
{
    const std::lock_guard lock(g_mutex);
    if (attribute == kAttrCallTimeout && type == kHtypeSvcCtx)
        return callTimeout(*static_cast<ub4*>(value), err);
    if (type == kHtypeSession && attribute == kAttrUsername)
        note("user " + std::string(static_cast<const char*>(value), size));
    else if (type == kHtypeServer)
        note("server attribute " + std::to_string(attribute));
    else if (type == kHtypeStmt && attribute == kAttrPrefetchRows)
        note("prefetch " + std::to_string(*static_cast<ub4*>(value)));
    else if (type == kHtypeBind && attribute == kAttrCharsetForm)
        static_cast<Bind*>(handle)->form = *static_cast<ub1*>(value);
    (void)handle;
    return kSuccess;
}

sword OCIAttrGet(const void* handle, ub4 type, void* value, ub4* size, ub4 attribute, OCIError* err)
{
    const std::lock_guard lock(g_mutex);
    if (type == kHtypeServer)
        return kSuccess;
    if (type == kHtypeStmt) {
        const auto* s = static_cast<const Statement*>(handle);
        switch (attribute) {
        case kAttrStmtType:
            *static_cast<ub2*>(value) = s->kind;
            break;
        case kAttrParamCount:
            *static_cast<ub4*>(value) = s->result ? ub4(s->result->columns.size()) : 0;
            break;
        case kAttrRowsFetched:
            *static_cast<ub4*>(value) = s->fetched;
            break;
        case kAttrRowCount:
            *static_cast<ub4*>(value) = ub4(s->rowCount);
            break;
        case kAttrUb8RowCount:
            if (!knows(12, 1))
                return unknownAttribute(err);
            *static_cast<ub8*>(value) = s->rowCount;
            break;
        }
        return kSuccess;
    }
    const Column& c = *static_cast<const Param*>(handle)->column;
    switch (attribute) {
    case kAttrDataType:
        *static_cast<ub2*>(value) = c.type;
        break;
    case kAttrDataSize:
        *static_cast<ub2*>(value) = c.size;
        break;
    case kAttrCharSize:
        *static_cast<ub2*>(value) = c.type == kSqltChr || c.type == kSqltAfc ? c.size : 0;
        break;
    case kAttrPrecision:
        *static_cast<sb2*>(value) = c.precision;
        break;
    case kAttrScale:
        *static_cast<signed char*>(value) = c.scale;
        break;
    case kAttrIsNull:
        *static_cast<ub1*>(value) = c.nullable;
        break;
    case kAttrName:
        *static_cast<const char**>(value) = c.name.c_str();
        *size = ub4(c.name.size());
        break;
    case kAttrSchemaName:
        *static_cast<const char**>(value) = c.schemaName.c_str();
        *size = ub4(c.schemaName.size());
        break;
    case kAttrTypeName:
        *static_cast<const char**>(value) = c.typeName.c_str();
        *size = ub4(c.typeName.size());
        break;
    }
    return kSuccess;
}

sword OCIStmtPrepare2(
    OCISvcCtx* svc, OCIStmt** stmt, OCIError* err, const OraText* text, ub4 length, const OraText*, ub4, ub4, ub4)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCIStmtPrepare2", { svc, err }))
        return kInvalidHandle;
    auto* s = make<Statement>(kHtypeStmt);
    g.envOf[s] = environmentOf(svc);
    s->text.assign(reinterpret_cast<const char*>(text), length);
    const std::string head = upper(s->text.substr(0, 7));
    if (head.starts_with("SELECT") || head.starts_with("WITH"))
        s->kind = kStmtSelect;
    else if (head.starts_with("UPDATE"))
        s->kind = 2;
    else if (head.starts_with("DELETE"))
        s->kind = 3;
    else if (head.starts_with("INSERT"))
        s->kind = 4;
    else if (head.starts_with("CREATE"))
        s->kind = kStmtCreate;
    else if (head.starts_with("DROP"))
        s->kind = kStmtDrop;
    else if (head.starts_with("ALTER"))
        s->kind = kStmtAlter;
    else if (head.starts_with("COMMIT"))
        s->kind = kStmtCommit;
    else if (head.starts_with("ROLLBAC"))
        s->kind = kStmtRollback;
    *stmt = reinterpret_cast<OCIStmt*>(s);
    note("prepare " + s->text);
    return kSuccess;
}

sword OCIStmtRelease(OCIStmt* stmt, OCIError* err, const OraText*, ub4, ub4)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCIStmtRelease", { stmt, err }))
        return kInvalidHandle;
    note("release");
    delete reinterpret_cast<Statement*>(stmt);
    return kSuccess;
}

sword OCIStmtExecute(
    OCISvcCtx* svc, OCIStmt* stmt, OCIError* err, ub4 iterations, ub4, const OCISnapshot*, OCISnapshot*, ub4 mode)
{
    std::unique_lock lock(g_mutex);
    if (anyFreed("OCIStmtExecute", { svc, stmt, err }))
        return kInvalidHandle;
    auto* s = reinterpret_cast<Statement*>(stmt);
    sword rc = kSuccess;
    std::string line = std::string(mode == kDescribeOnly ? "describe " : "execute ") + s->text;
    const size_t returnedFrom = firstReturnedPosition(s->text);
    for (const auto& [position, b] : s->binds) {
        if (position >= returnedFrom)
            continue;
        line += " [" + boundText(b) + "]";
    }
    for (const auto& [name, b] : s->namedBinds)
        line += " [" + name + "=" + boundText(b) + "]";
    if (brokenWhileSlow(lock, line, err, rc))
        return rc;
    note(line);
    if (injected("OCIStmtExecute", err, rc))
        return rc;
    if (s->kind == kStmtSelect) {
        const std::string text = upper(s->text);
        s->result = nullptr;
        if (text.find("USER_ERRORS") != std::string::npos || text.find("ALL_ERRORS") != std::string::npos) {
            g.errorsResult = Result { "",
                { { "PLACE", kSqltChr, 80, 0, 0, 1, {}, {} }, { "TEXT", kSqltChr, 400, 0, 0, 1, {}, {} } }, {}, 0, {} };
            const std::string name = upper(boundAt(*s, 1));
            const std::string type = upper(boundAt(*s, 2));
            for (const auto& e : g.compileErrors)
                if (e.name == name && e.type == type)
                    g.errorsResult.rows.push_back({ e.place, e.text });
            s->result = &g.errorsResult;
            s->position = 0;
            return kSuccess;
        }
        if (text.find("NLS_DATABASE_PARAMETERS") != std::string::npos) {
            g.charsetResult = Result { "", { { "VALUE", kSqltChr, 128, 0, 0, 0, {}, {} } }, { { g.charset } }, 0, {} };
            s->result = &g.charsetResult;
            s->position = 0;
            return kSuccess;
        }
        // Oracle names a transaction from its first change on, and none before or after it.
        if (text.find("DBMS_TRANSACTION.LOCAL_TRANSACTION_ID") != std::string::npos) {
            std::optional<std::string> id;
            if (g.openTransaction)
                id = "7.21.1042";
            g.transactionIdResult = Result { "", { { "ID", kSqltChr, 64, 0, 0, 1, {}, {} } }, { { id } }, 0, {} };
            s->result = &g.transactionIdResult;
            s->position = 0;
            return kSuccess;
        }
        for (const Result& r : g.results) {
            if (text.find(r.match) != std::string::npos) {
                s->result = &r;
                break;
            }
        }
        if (!s->result && text.find("DBMS_METADATA.GET_DDL") != std::string::npos)
            return fail(err, 31603, metadataNotFound(s->text));
        if (!s->result)
            return fail(err, 942, "ORA-00942: table or view does not exist");
        s->position = 0;
        return kSuccess;
    }
    takeSessionFormats(s->text);
    endTransactionByStatement(*s);
    const std::string head = upper(s->text.substr(0, 7));
    if (mode != kDescribeOnly && (head.starts_with("BEGIN") || head.starts_with("DECLARE")))
        runOutputCalls(*s);
    if (s->kind == kStmtCreate && mode != kDescribeOnly) {
        const auto [kind, name] = createdObject(s->text);
        for (const auto& e : g.compileErrors) {
            if (e.name != name || e.type != kind)
                continue;
            note("  -> ORA-24344");
            auto* handle = reinterpret_cast<ErrorHandle*>(err);
            handle->code = 24344;
            handle->message = "ORA-24344: success with compilation errors";
            return kSuccessWithInfo;
        }
    }
    if (fractionIntoDate(*s))
        return fail(err, 1830, "ORA-01830: date format picture ends before converting entire input string");
    if (s->kind >= 2 && s->kind <= 4) {
        for (auto& [position, b] : s->binds) {
            if (position >= returnedFrom && !((b.mode & kDataAtExec) && b.in && b.out))
                return fail(err, 24369, "ORA-24369: required callbacks not registered for one or more bind handles");
        }
        if (Result* table = scriptedTable(s->text)) {
            if (!runOnTable(*table, *s, returnedFrom, err, rc))
                return rc;
            g.openTransaction = true;
            return kSuccess;
        }
        s->rowCount = g.dmlRows;
        g.openTransaction = true;
        for (auto& [position, b] : s->binds) {
            if (position >= returnedFrom)
                returnGenerated(b);
        }
    }
    // EXPLAIN PLAN writes its rows into PLAN_TABLE, in the session's transaction.
    if (upper(s->text).rfind("EXPLAIN PLAN", 0) == 0)
        g.openTransaction = true;
    (void)iterations;
    return kSuccess;
}

sword OCIParamGet(const void* handle, ub4, OCIError*, void** param, ub4 position)
{
    const std::lock_guard lock(g_mutex);
    const auto* s = static_cast<const Statement*>(handle);
    auto* p = make<Param>(kDtypeParam);
    p->column = &s->result->columns.at(position - 1);
    *param = p;
    return kSuccess;
}

sword OCIDefineByPos(OCIStmt* stmt, OCIDefine** define, OCIError*, ub4 position, void* value, sb4 size, ub2 type,
    void* indicator, ub2* length, ub2* code, ub4)
{
    const std::lock_guard lock(g_mutex);
    reinterpret_cast<Statement*>(stmt)->defines[position]
        = { static_cast<char*>(value), size, type, static_cast<sb2*>(indicator), length, code };
    *define = nullptr;
    return kSuccess;
}

sword OCIBindByPos(OCIStmt* stmt, OCIBind** bind, OCIError*, ub4 position, void* value, sb4 size, ub2 type,
    void* indicator, ub2*, ub2*, ub4 maxArray, ub4* current, ub4 mode)
{
    const std::lock_guard lock(g_mutex);
    Bind& b = reinterpret_cast<Statement*>(stmt)->binds[position];
    b = { static_cast<char*>(value), size, type, static_cast<sb2*>(indicator), mode, maxArray, current };
    *bind = reinterpret_cast<OCIBind*>(&b);
    return kSuccess;
}

sword OCIBindByName(OCIStmt* stmt, OCIBind** bind, OCIError* err, const OraText* placeholder, sb4 placeholderLength,
    void* value, sb4 size, ub2 type, void* indicator, ub2*, ub2*, ub4, ub4*, ub4 mode)
{
    const std::lock_guard lock(g_mutex);
    auto* s = reinterpret_cast<Statement*>(stmt);
    const std::string name = upper(std::string(reinterpret_cast<const char*>(placeholder), size_t(placeholderLength)));
    note("OCIBindByName " + name);
    if (!namesPlaceholder(s->text, name))
        return fail(err, 1036, "ORA-01036: illegal variable name/number");
    Bind& b = s->namedBinds[name];
    b = { static_cast<char*>(value), size, type, static_cast<sb2*>(indicator), mode };
    *bind = reinterpret_cast<OCIBind*>(&b);
    return kSuccess;
}

sword OCIBindDynamic(OCIBind* bind, OCIError*, void*, CallbackInBind in, void* outContext, CallbackOutBind out)
{
    const std::lock_guard lock(g_mutex);
    Bind& b = *reinterpret_cast<Bind*>(bind);
    b.in = in;
    b.outContext = outContext;
    b.out = out;
    return kSuccess;
}

sword OCIStmtFetch2(OCIStmt* stmt, OCIError* err, ub4 rows, ub2, sb4, ub4)
{
    std::unique_lock lock(g_mutex);
    if (anyFreed("OCIStmtFetch2", { stmt, err }))
        return kInvalidHandle;
    auto* s = reinterpret_cast<Statement*>(stmt);
    sword rc = kSuccess;
    if (brokenWhileSlow(lock, "fetch " + std::to_string(rows), err, rc) || injected("OCIStmtFetch2", err, rc))
        return rc;
    const Result& r = *s->result;
    for (const auto& [position, d] : s->defines) {
        const ub2 type = r.columns.at(position - 1).type;
        if (!converts(type, d.type)) {
            note("fetch " + std::to_string(rows) + " -> ORA-00932");
            return fail(err, 932,
                "ORA-00932: inconsistent datatypes: expected " + std::to_string(d.type) + " got "
                    + std::to_string(type));
        }
    }
    ub4 n = 0;
    for (; n < rows && s->position < rowCount(r); ++n, ++s->position) {
        for (auto& [position, d] : s->defines) {
            copyValue(d, n, r.columns.at(position - 1).type, cell(r, s->position, position - 1));
        }
    }
    s->fetched = n;
    note("fetch " + std::to_string(rows) + " -> " + std::to_string(n));
    return n < rows ? kNoData : kSuccess;
}

sword OCIErrorGet(void* handle, ub4, OraText*, sb4* code, OraText* buffer, ub4 size, ub4)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCIErrorGet", { handle }))
        return kInvalidHandle;
    const auto* e = static_cast<const ErrorHandle*>(handle);
    note("error " + std::to_string(e->code));
    *code = e->code;
    std::snprintf(reinterpret_cast<char*>(buffer), size, "%s", e->message.c_str());
    return kSuccess;
}

// From another thread than the blocked call's, which waits with the lock released.
sword OCIBreak(void* handle, OCIError* err)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCIBreak", { handle, err }))
        return kInvalidHandle;
    note("break");
    if (g.blocked > 0 && err == g.blockedError)
        note("break on the blocked call's error handle");
    ++g.breaks;
    g_broken.notify_all();
    return kSuccess;
}

sword OCIReset(void* handle, OCIError* err)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCIReset", { handle, err }))
        return kInvalidHandle;
    note("reset");
    auto* e = reinterpret_cast<ErrorHandle*>(err);
    e->code = 0;
    e->message.clear();
    if (g.blocked > 0)
        note("reset while a call runs");
    note("reset in blocking mode");
    return kSuccess;
}

sword OCITransCommit(OCISvcCtx* svc, OCIError* err, ub4)
{
    std::unique_lock lock(g_mutex);
    if (anyFreed("OCITransCommit", { svc, err }))
        return kInvalidHandle;
    sword rc = kSuccess;
    if (brokenWhileSlow(lock, "commit", err, rc))
        return rc;
    note("commit");
    if (!injected("OCITransCommit", err, rc))
        g.openTransaction = false;
    return rc;
}

sword OCITransRollback(OCISvcCtx* svc, OCIError* err, ub4)
{
    const std::lock_guard lock(g_mutex);
    if (anyFreed("OCITransRollback", { svc, err }))
        return kInvalidHandle;
    note("rollback");
    g.openTransaction = false;
    return kSuccess;
}

sword OCIDescriptorAlloc(const void* parent, void** descriptor, ub4 type, size_t, void**)
{
    const std::lock_guard lock(g_mutex);
    *descriptor = make<Timestamp>(type);
    g.envOf[*descriptor] = environmentOf(parent);
    return kSuccess;
}

sword OCIDateTimeConstruct(void*, OCIError*, OCIDateTime* datetime, sb2 year, ub1 month, ub1 day, ub1 hour, ub1 minute,
    ub1 second, ub4 fraction, OraText* zone, size_t zoneLength)
{
    const std::lock_guard lock(g_mutex);
    char text[64];
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%09u", year, month, day, hour, minute, second, fraction);
    auto* t = reinterpret_cast<Timestamp*>(datetime);
    t->text = text;
    if (zone)
        t->text += " " + std::string(reinterpret_cast<const char*>(zone), zoneLength);
    return kSuccess;
}
}
