#pragma once
// The part of the Oracle Call Interface this program uses, declared from Oracle's public reference:
// opaque handle types, the constants passed or compared, and the signatures of the entry points,
// which OciLibrary resolves at run time. No Oracle header is needed to build.
#include <cstddef>
#include <cstdint>

namespace db::oracle::oci {

using sword = int;
using sb4 = std::int32_t;
using ub4 = std::uint32_t;
using sb2 = std::int16_t;
using ub2 = std::uint16_t;
using ub1 = std::uint8_t;
using ub8 = std::uint64_t;
using OraText = unsigned char;

struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIDefine;
struct OCIBind;
struct OCIParam;
struct OCISnapshot;
struct OCIDateTime;

// Return codes.
constexpr sword kSuccess = 0;
constexpr sword kSuccessWithInfo = 1;
constexpr sword kNoData = 100;
constexpr sword kError = -1;
constexpr sword kInvalidHandle = -2;

// Handle and descriptor types.
constexpr ub4 kHtypeEnv = 1;
constexpr ub4 kHtypeError = 2;
constexpr ub4 kHtypeSvcCtx = 3;
constexpr ub4 kHtypeStmt = 4;
constexpr ub4 kHtypeBind = 5;
constexpr ub4 kHtypeServer = 8;
constexpr ub4 kHtypeSession = 9;
constexpr ub4 kDtypeParam = 53;
constexpr ub4 kDtypeTimestamp = 68;
constexpr ub4 kDtypeTimestampTz = 70;

// Modes.
constexpr ub4 kDefault = 0;
constexpr ub4 kThreaded = 0x1;
constexpr ub4 kDescribeOnly = 0x10;
constexpr ub4 kCredRdbms = 1;
constexpr ub4 kAuth = 0x08;  // OCIPasswordChange: change the password and begin the session
constexpr ub4 kNtvSyntax = 1;
constexpr ub2 kFetchNext = 0x02;
constexpr ub4 kDataAtExec = 0x02;  // a bind whose data its callbacks give and take (OCIBindDynamic)
constexpr ub1 kOnePiece = 0;
constexpr sb4 kContinue = -24200;  // what a bind callback answers to let the call go on

// Attributes.
constexpr ub4 kAttrDataSize = 1;
constexpr ub4 kAttrDataType = 2;
constexpr ub4 kAttrName = 4;
constexpr ub4 kAttrPrecision = 5;
constexpr ub4 kAttrScale = 6;
constexpr ub4 kAttrIsNull = 7;
constexpr ub4 kAttrTypeName = 8;
constexpr ub4 kAttrSchemaName = 9;
constexpr ub4 kAttrServer = 6;
constexpr ub4 kAttrSession = 7;
constexpr ub4 kAttrRowCount = 9;
constexpr ub4 kAttrPrefetchRows = 11;
constexpr ub4 kAttrParamCount = 18;
constexpr ub4 kAttrCharsetForm = 32;
constexpr ub4 kAttrUsername = 22;
constexpr ub4 kAttrPassword = 23;
constexpr ub4 kAttrStmtType = 24;
constexpr ub4 kAttrRowsFetched = 197;
constexpr ub4 kAttrCharSize = 286;
constexpr ub4 kAttrUb8RowCount = 457;  // from the 12.1 client
constexpr ub4 kAttrCallTimeout = 531;  // milliseconds a round trip may take; from the 18 client

// The national character set form of a bind (kAttrCharsetForm), as NCHAR and NVARCHAR2 hold.
constexpr ub1 kCsNchar = 2;

// Statement types (kAttrStmtType).
constexpr ub2 kStmtSelect = 1;
constexpr ub2 kStmtCreate = 5;
constexpr ub2 kStmtDrop = 6;
constexpr ub2 kStmtAlter = 7;
constexpr ub2 kStmtBegin = 8;
constexpr ub2 kStmtDeclare = 9;
constexpr ub2 kStmtCall = 10;
constexpr ub2 kStmtRollback = 17;
constexpr ub2 kStmtCommit = 21;

// External data types.
constexpr ub2 kSqltChr = 1;  // VARCHAR2
constexpr ub2 kSqltNum = 2;  // NUMBER
constexpr ub2 kSqltStr = 5;  // NUL-terminated string
constexpr ub2 kSqltInt = 3;  // signed integer of the bound size
constexpr ub2 kSqltLng = 8;  // LONG
constexpr ub2 kSqltVcs = 9;  // VARCHAR with a two-byte length
constexpr ub2 kSqltRid = 11;  // ROWID
constexpr ub2 kSqltDat = 12;  // DATE
constexpr ub2 kSqltBin = 23;  // RAW
constexpr ub2 kSqltLbi = 24;  // LONG RAW
constexpr ub2 kSqltLvb = 94;  // LONG VARRAW
constexpr ub2 kSqltAfc = 96;  // CHAR
constexpr ub2 kSqltIbFloat = 100;
constexpr ub2 kSqltIbDouble = 101;
constexpr ub2 kSqltRdd = 104;  // ROWID and UROWID as a descriptor
constexpr ub2 kSqltNty = 108;  // a named type: an object, XMLType, a collection
constexpr ub2 kSqltRef = 110;
constexpr ub2 kSqltClob = 112;
constexpr ub2 kSqltBlob = 113;
constexpr ub2 kSqltBfile = 114;
constexpr ub2 kSqltCfile = 115;
constexpr ub2 kSqltRset = 116;  // a cursor
constexpr ub2 kSqltJson = 119;
constexpr ub2 kSqltNco = 122;  // a named collection
constexpr ub2 kSqltTimestamp = 187;
constexpr ub2 kSqltTimestampTz = 188;
constexpr ub2 kSqltIntervalYm = 189;
constexpr ub2 kSqltIntervalDs = 190;
constexpr ub2 kSqltTimestampLtz = 232;

// AL32UTF8, for both the database and the national character set of the environment.
constexpr ub2 kAl32Utf8 = 873;

using EnvNlsCreate = sword (*)(OCIEnv** env, ub4 mode, void* ctx, void* (*malloc)(void*, size_t),
    void* (*realloc)(void*, void*, size_t), void (*free)(void*, void*), size_t extra, void** userMemory, ub2 charset,
    ub2 ncharset);
using HandleAlloc = sword (*)(const void* parent, void** handle, ub4 type, size_t extra, void** userMemory);
using HandleFree = sword (*)(void* handle, ub4 type);
using DescriptorFree = sword (*)(void* descriptor, ub4 type);
using ServerAttach = sword (*)(OCIServer* server, OCIError* err, const OraText* dblink, sb4 length, ub4 mode);
using ServerDetach = sword (*)(OCIServer* server, OCIError* err, ub4 mode);
using SessionBegin = sword (*)(OCISvcCtx* svc, OCIError* err, OCISession* session, ub4 credentials, ub4 mode);
using SessionEnd = sword (*)(OCISvcCtx* svc, OCIError* err, OCISession* session, ub4 mode);
using AttrSet = sword (*)(void* handle, ub4 type, void* value, ub4 size, ub4 attribute, OCIError* err);
using AttrGet = sword (*)(const void* handle, ub4 type, void* value, ub4* size, ub4 attribute, OCIError* err);
using StmtPrepare2 = sword (*)(OCISvcCtx* svc, OCIStmt** stmt, OCIError* err, const OraText* text, ub4 length,
    const OraText* key, ub4 keyLength, ub4 language, ub4 mode);
using StmtRelease = sword (*)(OCIStmt* stmt, OCIError* err, const OraText* key, ub4 keyLength, ub4 mode);
using StmtExecute = sword (*)(OCISvcCtx* svc, OCIStmt* stmt, OCIError* err, ub4 iterations, ub4 rowOffset,
    const OCISnapshot* in, OCISnapshot* out, ub4 mode);
using ParamGet = sword (*)(const void* handle, ub4 type, OCIError* err, void** param, ub4 position);
using DefineByPos = sword (*)(OCIStmt* stmt, OCIDefine** define, OCIError* err, ub4 position, void* value,
    sb4 valueSize, ub2 type, void* indicator, ub2* length, ub2* returnCode, ub4 mode);
using BindByPos = sword (*)(OCIStmt* stmt, OCIBind** bind, OCIError* err, ub4 position, void* value, sb4 valueSize,
    ub2 type, void* indicator, ub2* length, ub2* returnCode, ub4 maxArray, ub4* currentArray, ub4 mode);
using BindByName = sword (*)(OCIStmt* stmt, OCIBind** bind, OCIError* err, const OraText* placeholder,
    sb4 placeholderLength, void* value, sb4 valueSize, ub2 type, void* indicator, ub2* length, ub2* returnCode,
    ub4 maxArray, ub4* currentArray, ub4 mode);
using StmtFetch2 = sword (*)(OCIStmt* stmt, OCIError* err, ub4 rows, ub2 orientation, sb4 offset, ub4 mode);
using ErrorGet = sword (*)(void* handle, ub4 record, OraText* sqlstate, sb4* code, OraText* buffer, ub4 size, ub4 type);
using Break = sword (*)(void* handle, OCIError* err);
using ClientVersion = void (*)(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate);
using PasswordChange = sword (*)(OCISvcCtx* svc, OCIError* err, const OraText* user, ub4 userLength,
    const OraText* oldPassword, ub4 oldLength, const OraText* newPassword, ub4 newLength, ub4 mode);
using TransCommit = sword (*)(OCISvcCtx* svc, OCIError* err, ub4 flags);
using TransRollback = sword (*)(OCISvcCtx* svc, OCIError* err, ub4 flags);
// A dynamic bind's callbacks: the input one gives the value to send, the output one the buffer for
// each value returned (index counts the rows of one iteration).
using CallbackInBind = sb4 (*)(
    void* context, OCIBind* bind, ub4 iteration, ub4 index, void** buffer, ub4* length, ub1* piece, void** indicator);
using CallbackOutBind = sb4 (*)(void* context, OCIBind* bind, ub4 iteration, ub4 index, void** buffer, ub4** length,
    ub1* piece, void** indicator, ub2** returnCode);
using DescriptorAlloc = sword (*)(const void* env, void** descriptor, ub4 type, size_t extra, void** userMemory);
using DateTimeConstruct = sword (*)(void* env, OCIError* err, OCIDateTime* datetime, sb2 year, ub1 month, ub1 day,
    ub1 hour, ub1 minute, ub1 second, ub4 fraction, OraText* zone, size_t zoneLength);
using BindDynamic = sword (*)(
    OCIBind* bind, OCIError* err, void* inContext, CallbackInBind in, void* outContext, CallbackOutBind out);

// The entry points, each resolved from the client library by its exported name.
struct Api {
    EnvNlsCreate envNlsCreate = nullptr;
    HandleAlloc handleAlloc = nullptr;
    HandleFree handleFree = nullptr;
    DescriptorFree descriptorFree = nullptr;
    ServerAttach serverAttach = nullptr;
    ServerDetach serverDetach = nullptr;
    SessionBegin sessionBegin = nullptr;
    SessionEnd sessionEnd = nullptr;
    AttrSet attrSet = nullptr;
    AttrGet attrGet = nullptr;
    StmtPrepare2 stmtPrepare2 = nullptr;
    StmtRelease stmtRelease = nullptr;
    StmtExecute stmtExecute = nullptr;
    ParamGet paramGet = nullptr;
    DefineByPos defineByPos = nullptr;
    BindByPos bindByPos = nullptr;
    BindByName bindByName = nullptr;
    StmtFetch2 stmtFetch2 = nullptr;
    ErrorGet errorGet = nullptr;
    Break breakCall = nullptr;
    ClientVersion clientVersion = nullptr;
    PasswordChange passwordChange = nullptr;
    TransCommit transCommit = nullptr;
    TransRollback transRollback = nullptr;
    BindDynamic bindDynamic = nullptr;
    DescriptorAlloc descriptorAlloc = nullptr;
    DateTimeConstruct dateTimeConstruct = nullptr;
};

}  // namespace db::oracle::oci
