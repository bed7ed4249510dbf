#pragma once
// The stand-in's scripted tables: rows kept as Oracle stores them (each value the text Oracle makes
// of it under the session's pinned formats: a NUMBER without its leading zero, a CHAR blank-padded,
// a BINARY_DOUBLE as "1.5E+000", a timestamp with every digit of its fraction, RAW as hex), and the
// UPDATE and DELETE statements a grid's save writes, run on them by Oracle's rules:
// - in DECODE(col, expr, 1, 0) the column takes the type of expr: compared with a text, the column
//   compares as its text, so NUMBER .5 against '0.5' differs;
// - in col = expr and in SET a text converts to the column's type, a DATE's by NLS_DATE_FORMAT
//   (a fraction fails with ORA-01830), a TIMESTAMP's by NLS_TIMESTAMP_FORMAT and a TIMESTAMP WITH
//   TIME ZONE's by NLS_TIMESTAMP_TZ_FORMAT ('YYYY-MM-DD HH24:MI:SS.FF TZH:TZM': anything else, a
//   'T' between date and time included, fails with ORA-01861), a NUMBER's as a number (ORA-01722);
// - TO_NUMBER, TO_BINARY_FLOAT, TO_BINARY_DOUBLE, TO_DSINTERVAL, TO_YMINTERVAL and CAST(x AS a
//   date-time type) read their text the same way; date-times compare by value, those with a zone
//   as instants;
// - RETURNING ... INTO gives the row's values as stored.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct TableColumn {
    std::string name;
    unsigned short type;
    int size;
    int scale;  // of a NUMBER; a timestamp's digits of a fraction
};
using Row = std::vector<std::optional<std::string>>;

// A value bound to the statement: text, bytes (as upper-case hex), or a TIMESTAMP descriptor's
// "YYYY-MM-DD HH:MI:SS.fffffffff[ +HH:MM]".
struct Bound {
    enum class Kind { Null, Text, Bytes, Stamp } kind = Kind::Null;
    std::string value;
};

struct DmlOutcome {
    int ora = 0;  // the failure, with its message; 0 on success
    std::string message;
    unsigned long long rows = 0;
    Row returned;  // the last row changed, the RETURNING clause's columns (RAW as hex)
};

// Runs sql, an UPDATE or a DELETE of a scripted table, on rows; binds by position from 1.
DmlOutcome runDml(const std::string& sql, const std::vector<TableColumn>& columns, std::vector<Row>& rows,
    const std::map<unsigned, Bound>& binds);

}  // namespace standin
