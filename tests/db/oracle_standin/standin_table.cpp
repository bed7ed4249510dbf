/*
 * Carries out an UPDATE or DELETE on a table held in memory as text, comparing and converting
 * values by Oracle's rules. runDml cuts the statement apart at fixed separators, so it reads a few
 * plain statement shapes and not SQL in general. For each row, Run tests the WHERE terms; for an
 * UPDATE it then evaluates each assignment's bind expression to a Typed, converts that to the
 * column's type and writes it back as stored text. An error travels as an empty optional together
 * with a Failure that Run keeps, and runDml looks at that Failure before it uses a result.
 */
#include "standin_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace standin {

namespace {

// The type codes by which columnValue, convert and storedText choose their rules. A code with no
// case there, and which isDateTime does not claim, is handled as text; kVarchar and kChar both
// take that path and differ only in the blank padding storedText adds.
enum : unsigned short {
    kVarchar = 1,
    kNumber = 2,
    kDate = 12,
    kRaw = 23,
    kChar = 96,
    kBinaryFloat = 100,
    kBinaryDouble = 101,
    kTimestamp = 187,
    kTimestampTz = 188,
    kIntervalYm = 189,
    kIntervalDs = 190,
    kTimestampLtz = 232,
};

// An Oracle error on its way out: the function that fills one returns nullopt as well, and runDml
// copies both fields into its outcome.
struct Failure {
    int ora;
    std::string message;
};

// A date-time: its fields, nanoseconds and, when it has one, its zone in minutes east of UTC.
struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    long nanos = 0;
    std::optional<int> zone;

    // The count starts at 1 March of year 0, so 1970-01-01 gives 719468 and not 0. That does no
    // harm, as the result is only compared with another count made the same way.
    long long days() const
    {
        // Days from the civil date (proleptic Gregorian).
        const int y = year - (month <= 2);
        // The year is taken to begin in March, which puts the leap day last, and 400-year eras of
        // 146097 days repeat exactly. The y - 399 makes the division round down for negative
        // years.
        const long long era = (y >= 0 ? y : y - 399) / 400;
        const long long yoe = y - era * 400;
        const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    }
    // Seconds of the wall clock, or of UTC when asked and zoned.
    long long seconds(bool utc) const
    {
        // A zone east of UTC is ahead of it, so its minutes are taken off: 12:00 at +02:00 has
        // zone 120, loses 7200 seconds and becomes 10:00.
        const long long wall = days() * 86400 + hour * 3600 + minute * 60 + second;
        return utc && zone ? wall - *zone * 60LL : wall;
    }
};

// A value in a type of Oracle's.
struct Typed {
    // The kind says which of the fields below count. An Interval does not record its unit, so only
    // the column type tells months from nanoseconds.
    enum class Kind { Null, Text, Number, Binary, DateTime, Bytes, Interval } kind = Kind::Null;
    std::string text;  // Text, Bytes (hex), Number (canonical: no leading or trailing zeros)
    double binary = 0;
    bool single = false;  // a BINARY_FLOAT
    DateTime at;
    long long interval = 0;  // months, or nanoseconds
};

// Works byte by byte and keeps the length, on which runDml relies when it uses positions found in
// the upper-case copy to cut the original text.
std::string upper(std::string s)
{
    // The unsigned char parameter matters: std::toupper is undefined for the negative values a
    // plain char can have in non-ASCII text.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Strips blanks only, not tabs or line ends; a text of nothing but blanks becomes empty.
std::string trim(const std::string& s)
{
    const size_t from = s.find_first_not_of(' ');
    const size_t to = s.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : s.substr(from, to - from + 1);
}

// "-0012.3400" -> "-12.34", ".5" -> "0.5", "1E3" -> "1000"; nullopt for what is no number.
std::optional<std::string> canonicalNumber(const std::string& text)
{
    static const std::regex pattern(R"(^\s*([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?\s*$)");
    std::smatch m;
    // The pattern lets either side of the point be empty, so "5." and ".5" pass, but a lone "." or
    // sign has no digits and is refused here.
    if (!std::regex_match(text, m, pattern) || (m[2].length() == 0 && m[3].length() == 0))
        return std::nullopt;
    std::string digits = m[2].str() + m[3].str();
    // The digits are kept without their point, and point says how many of them stand before it,
    // exponent included. "-0012.3400" gives "00123400" with point 4, and "1E3" gives "1" with
    // point 4.
    long point = long(m[2].length()) + (m[4].matched ? std::stol(m[4].str()) : 0);
    // Stops once point is 0, because a zero after the decimal point carries weight: "0.05" goes
    // from "005" with point 1 to "05" with point 0.
    while (!digits.empty() && digits.front() == '0' && point > 0) {
        digits.erase(0, 1);
        --point;
    }
    // Zero has one form whatever its sign, length or exponent, so "-0.00" and "0" compare equal as
    // text.
    const size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos)
        return "0";
    // A point left of the digits is made up with zeros: "5E-3" has point -2, becomes "005" and
    // ends as "0.005".
    if (point <= 0) {
        digits.insert(0, size_t(-point), '0');
        point = 0;
    }
    // A point beyond the last digit is reached by padding: "1" with point 4 becomes "1000".
    while (long(digits.size()) < point)
        digits += '0';
    std::string whole = digits.substr(0, size_t(point)), fraction = digits.substr(size_t(point));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // For a value below 1 nothing stands before the point, and the canonical form then has a
    // single 0 there.
    const size_t nonzero = whole.find_first_not_of('0');
    whole = nonzero == std::string::npos ? "0" : whole.substr(nonzero);
    return (m[1].str() == "-" ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

// The text Oracle makes of a NUMBER: no leading zero before the point.
std::string oracleNumberText(const std::string& canonical)
{
    if (canonical.rfind("0.", 0) == 0)
        return canonical.substr(1);
    // Cutting two characters takes off the sign and the zero, and the sign is put back: "-0.5"
    // becomes "-.5".
    if (canonical.rfind("-0.", 0) == 0)
        return "-" + canonical.substr(2);
    return canonical;
}

// The text Oracle makes of a binary float or double: "1.5E+000".
std::string oracleBinaryText(double value, bool single)
{
    char text[64];
    // Looks for the shortest text that reads back as the same value. For 1.5 one digit gives
    // "2E+00", which differs, and two give "1.5E+00", which ends the search; 17 digits are enough
    // for any finite double.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*E", digits - 1, value);
        // A BINARY_FLOAT is compared at float precision. Compared as a double, the float nearest
        // 0.1 would need many digits where one is enough.
        const bool same = single ? std::strtof(text, nullptr) == float(value) : std::strtod(text, nullptr) == value;
        if (same)
            break;
    }
    std::string t(text);
    const size_t e = t.find('E');
    const int exponent = std::atoi(t.c_str() + e + 1);
    // printf writes at least two exponent digits, while the form wanted here has three, so the
    // exponent is read back and written anew: "E+00" becomes "E+000".
    std::snprintf(text, sizeof text, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return t.substr(0, e) + text;
}

// Text read by a format: 'YYYY-MM-DD HH24:MI:SS' (fraction false, zone false), with '.FF', with
// ' TZH:TZM'. The fraction may be left out; what the format has no element for fails.
std::optional<DateTime> readDateTime(const std::string& text, bool fraction, bool zone, Failure& failure)
{
    static const std::regex pattern(
        R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{0,9}))?(?: ([+-]\d{2}):(\d{2}))?$)");
    std::smatch m;
    const std::string t = trim(text);
    if (!std::regex_match(t, m, pattern)) {
        failure = { 1861, "ORA-01861: literal does not match format string" };
        return std::nullopt;
    }
    // The shape is checked before this, so text that is no date-time at all gives ORA-01861, and
    // ORA-01830 is kept for a well-formed fraction or zone the format has no element for.
    if ((m[7].matched && !fraction) || (m[8].matched && !zone)) {
        failure = { 1830, "ORA-01830: date format picture ends before converting entire input string" };
        return std::nullopt;
    }
    DateTime at { std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]),
        0, std::nullopt };
    if (m[7].matched) {
        std::string digits = m[7].str();
        // Padding on the right turns the fraction into nanoseconds: ".5" becomes 500000000. A
        // point with no digits after it gives 0.
        digits.resize(9, '0');
        at.nanos = std::stol(digits);
    }
    if (m[8].matched) {
        const int hours = std::stoi(m[8]);
        // The minutes take the sign of the hours, so "-05:30" is -330. The sign character is
        // looked at too because "-00" reads as 0, and "-00:30" has to give -30.
        at.zone = hours * 60 + (hours < 0 || m[8].str()[0] == '-' ? -1 : 1) * std::stoi(m[9]);
    }
    return at;
}

// Gives months for YEAR TO MONTH and nanoseconds for DAY TO SECOND, or nullopt when the text has
// another shape.
std::optional<long long> readInterval(const std::string& text, bool yearToMonth)
{
    std::smatch m;
    const std::string t = trim(text);
    if (yearToMonth) {
        static const std::regex ym(R"(^([+-]?)(\d+)-(\d+)$)");
        if (!std::regex_match(t, m, ym))
            return std::nullopt;
        // "+01-02" gives 14 and "-1-2" gives -14: the sign covers both parts, so it is applied to
        // the sum.
        const long long months = std::stoll(m[2]) * 12 + std::stoll(m[3]);
        return m[1].str() == "-" ? -months : months;
    }
    static const std::regex ds(R"(^([+-]?)(\d+) (\d+):(\d+):(\d+)(?:\.(\d{0,9}))?$)");
    if (!std::regex_match(t, m, ds))
        return std::nullopt;
    // With no fraction the group is an empty string, which the padding turns into nine zeros.
    std::string digits = m[6].str();
    digits.resize(9, '0');
    const long long nanos
        = ((std::stoll(m[2]) * 86400 + std::stoll(m[3]) * 3600 + std::stoll(m[4]) * 60 + std::stoll(m[5]))
              * 1000000000LL)
        + std::stoll(digits);
    return m[1].str() == "-" ? -nanos : nanos;
}

bool isDateTime(unsigned short type)
{
    return type == kDate || type == kTimestamp || type == kTimestampTz || type == kTimestampLtz;
}

// A column's stored text as a value of its type.
Typed columnValue(const TableColumn& c, const std::optional<std::string>& stored)
{
    Typed v;
    if (!stored)
        return v;
    // Reading a stored value reports no error: text that does not fit the column's type falls back
    // to zero, or to an empty DateTime.
    Failure ignored;
    switch (c.type) {
    case kNumber:
        v.kind = Typed::Kind::Number;
        v.text = canonicalNumber(*stored).value_or("0");
        break;
    case kBinaryFloat:
    case kBinaryDouble:
        v.kind = Typed::Kind::Binary;
        v.single = c.type == kBinaryFloat;
        v.binary = std::strtod(stored->c_str(), nullptr);
        break;
    case kRaw:
        v.kind = Typed::Kind::Bytes;
        v.text = upper(*stored);
        break;
    case kIntervalYm:
    case kIntervalDs:
        v.kind = Typed::Kind::Interval;
        v.interval = readInterval(*stored, c.type == kIntervalYm).value_or(0);
        break;
    default:
        if (isDateTime(c.type)) {
            v.kind = Typed::Kind::DateTime;
            v.at = readDateTime(*stored, true, true, ignored).value_or(DateTime {});
        } else {
            v.kind = Typed::Kind::Text;
            v.text = *stored;
        }
    }
    return v;
}

// A value converted to a column's type, as Oracle converts implicitly: text by the session's formats.
std::optional<Typed> convert(const Typed& value, const TableColumn& c, Failure& failure)
{
    if (value.kind == Typed::Kind::Null)
        return value;
    Typed v;
    const bool text = value.kind == Typed::Kind::Text;
    switch (c.type) {
    case kNumber:
        // Already canonical, so it can be compared and stored as it is.
        if (value.kind == Typed::Kind::Number)
            return value;
        if (const auto n = text ? canonicalNumber(value.text) : std::nullopt) {
            v.kind = Typed::Kind::Number;
            v.text = *n;
            return v;
        }
        failure = { 1722, "ORA-01722: invalid number" };
        return std::nullopt;
    case kBinaryFloat:
    case kBinaryDouble:
        v.kind = Typed::Kind::Binary;
        v.single = c.type == kBinaryFloat;
        if (value.kind == Typed::Kind::Binary) {
            v.binary = value.binary;
        } else if (const auto n
            = text || value.kind == Typed::Kind::Number ? canonicalNumber(value.text) : std::nullopt) {
            v.binary = std::strtod(n->c_str(), nullptr);
        } else {
            failure = { 1722, "ORA-01722: invalid number" };
            return std::nullopt;
        }
        // Rounds to float precision at once, so that the value stored and the value compared are
        // what a BINARY_FLOAT can hold.
        if (v.single)
            v.binary = double(float(v.binary));
        return v;
    case kRaw:
        if (value.kind == Typed::Kind::Bytes || text) {
            v.kind = Typed::Kind::Bytes;
            v.text = upper(value.text);
            return v;
        }
        // Numbers, date-times and the other kinds do not become RAW; this is the one way to the
        // ORA-00932 at the end.
        break;
    case kIntervalYm:
    case kIntervalDs:
        if (value.kind == Typed::Kind::Interval)
            return value;
        if (const auto n = text ? readInterval(value.text, c.type == kIntervalYm) : std::nullopt) {
            v.kind = Typed::Kind::Interval;
            v.interval = *n;
            return v;
        }
        failure = { 1867, "ORA-01867: the interval is invalid" };
        return std::nullopt;
    default:
        // Text must fit the session's format for the type: a fraction is refused for DATE, and a
        // zone for anything but TIMESTAMP WITH TIME ZONE, each with ORA-01830. A value that is a
        // DateTime already passes no such check and is trimmed to the type below.
        if (isDateTime(c.type)) {
            v.kind = Typed::Kind::DateTime;
            if (value.kind == Typed::Kind::DateTime) {
                v.at = value.at;
            } else if (const auto at
                = text ? readDateTime(value.text, c.type != kDate, c.type == kTimestampTz, failure) : std::nullopt) {
                v.at = *at;
            } else {
                return std::nullopt;
            }
            // Removing the zone leaves the wall clock fields as they are: 12:00 at +02:00 becomes
            // 12:00 in a TIMESTAMP or DATE.
            if (c.type != kTimestampTz)
                v.at.zone.reset();
            else if (!v.at.zone)
                v.at.zone = 0;  // the session's time zone: UTC here
            if (c.type == kDate)
                v.at.nanos = 0;
            return v;
        }
        v.kind = Typed::Kind::Text;
        v.text = value.text;
        // A NUMBER turned into text loses the zero before the point, so 0.5 is stored in a text
        // column as ".5".
        if (value.kind == Typed::Kind::Number)
            v.text = oracleNumberText(value.text);
        return v;
    }
    failure = { 932, "ORA-00932: inconsistent datatypes" };
    return std::nullopt;
}

// Expects both values in the same type already; different kinds are unequal and nothing is
// converted here. Two nulls count as the same, so a caller that wants SQL's "=" has to rule nulls
// out first, as holds does.
bool same(const Typed& a, const Typed& b)
{
    if (a.kind == Typed::Kind::Null || b.kind == Typed::Kind::Null)
        return a.kind == b.kind;
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Typed::Kind::Binary:
        return a.single || b.single ? float(a.binary) == float(b.binary) : a.binary == b.binary;
    case Typed::Kind::DateTime: {
        // Moments are compared in UTC only when both sides have a zone, so 12:00 at +02:00 equals
        // 10:00 at +00:00. Otherwise the wall clocks are compared.
        const bool utc = a.at.zone && b.at.zone;
        return a.at.seconds(utc) == b.at.seconds(utc) && a.at.nanos == b.at.nanos;
    }
    case Typed::Kind::Interval:
        return a.interval == b.interval;
    default:
        // Plain text equality serves numbers and bytes too, because numbers are canonical and hex
        // is upper case by now: "1.50" and "1.5" are both "1.5". Text is compared with its
        // trailing blanks, including those a CHAR column was padded with.
        return a.text == b.text;
    }
}

// The text Oracle stores a value of the column's type as, under the pinned formats.
std::optional<std::string> storedText(const Typed& v, const TableColumn& c)
{
    if (v.kind == Typed::Kind::Null)
        return std::nullopt;
    char text[96];
    switch (v.kind) {
    case Typed::Kind::Number:
        return oracleNumberText(v.text);
    case Typed::Kind::Binary:
        return oracleBinaryText(v.binary, v.single);
    case Typed::Kind::DateTime: {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", v.at.year, v.at.month, v.at.day, v.at.hour,
            v.at.minute, v.at.second);
        std::string out(text);
        if (c.type == kDate)
            return out;
        // A scale above 0 gives that many fraction digits, up to 9, and a negative one stands for
        // 6. The nanoseconds are first written as nine digits, so 5000000 at scale 3 gives "005".
        const int digits = c.scale > 0 ? std::min(c.scale, 9) : c.scale == 0 ? 0 : 6;
        std::snprintf(text, sizeof text, "%09ld", v.at.nanos);
        out += "." + std::string(text).substr(0, size_t(digits));
        if (c.type == kTimestampTz && v.at.zone) {
            // The sign is written apart from the absolute value, since -30 divided by 60 is 0 and
            // would lose it: -30 gives "-00:30" and -330 gives "-05:30".
            const int zone = *v.at.zone;
            std::snprintf(
                text, sizeof text, " %c%02d:%02d", zone < 0 ? '-' : '+', std::abs(zone) / 60, std::abs(zone) % 60);
            out += text;
        }
        return out;
    }
    case Typed::Kind::Interval: {
        // As with the zone, the sign is split off first. 14 months give "+01-02", and
        // 93784500000000 nanoseconds give "+01 02:03:04.500000".
        const long long n = v.interval < 0 ? -v.interval : v.interval;
        if (c.type == kIntervalYm)
            std::snprintf(text, sizeof text, "%c%02lld-%02lld", v.interval < 0 ? '-' : '+', n / 12, n % 12);
        else
            std::snprintf(text, sizeof text, "%c%02lld %02lld:%02lld:%02lld.%06lld", v.interval < 0 ? '-' : '+',
                n / 86400000000000LL, n / 3600000000000LL % 24, n / 60000000000LL % 60, n / 1000000000LL % 60,
                n % 1000000000LL / 1000);
        return std::string(text);
    }
    default: {
        std::string out = v.text;
        // CHAR values are filled with blanks up to the column's size, counted in bytes; longer
        // text is left as it is.
        if (c.type == kChar && int(out.size()) < c.size)
            out.resize(size_t(c.size), ' ');
        return out;
    }
    }
}

// Follows Oracle's naming rule: name becomes NAME, while "Name" in double quotes keeps its case
// and loses the quotes.
std::string unquoted(std::string name)
{
    name = trim(name);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return name.substr(1, name.size() - 2);
    return upper(name);
}

// Returns at least one part: an empty text gives one empty string, which a caller may have to rule
// out beforehand.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + separator.size();
    }
}

// Evaluates the expressions and conditions of one statement. It keeps references to the columns
// and binds, so both must outlive it.
class Run {
public:
    Run(const std::vector<TableColumn>& columns, const std::map<unsigned, Bound>& binds)
        : m_columns(columns)
        , m_binds(binds)
    {
    }
    // Set by as and fails and not cleared again. An empty optional from evaluate, as or holds
    // means that the reason is here.
    std::optional<Failure> failure;

    // Returns -1 for an unknown name without recording a failure, so each caller decides what that
    // means.
    int column(const std::string& name) const
    {
        const std::string wanted = unquoted(name);
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].name == wanted)
                return int(i);
        return -1;
    }
    const TableColumn& at(int i) const { return m_columns[size_t(i)]; }

    // A bind expression: :n, FUNCTION(:n) or CAST(:n AS TYPE).
    std::optional<Typed> evaluate(const std::string& expression)
    {
        static const std::regex call(R"(^\s*([A-Z_]+)\((.*)\)\s*$)");
        static const std::regex cast(R"(^\s*(:\d+)\s+AS\s+(.+?)\s*$)");
        std::smatch m;
        // The patterns know upper case only. Changing the case of the whole expression does not
        // touch the values, which come from the binds.
        const std::string e = upper(expression);
        if (std::regex_match(e, m, call)) {
            const std::string function = m[1];
            std::smatch c;
            // A named copy is needed because c points into it while the CAST parts are read. The
            // greedy group ran to the last parenthesis, so TIMESTAMP(9) WITH TIME ZONE arrives
            // whole.
            const std::string inner = m[2];
            if (function == "CAST" && std::regex_match(inner, c, cast)) {
                const std::optional<Typed> value = evaluate(c[1]);
                return value ? as(*value, castColumn(c[2])) : value;
            }
            // The argument comes before the function's name is checked, so an unbound placeholder
            // gives ORA-01008 even inside an unknown function. A call such as TO_NUMBER(:2)
            // evaluates ":2" here and converts the result below.
            const std::optional<Typed> value = evaluate(inner);
            if (!value)
                return value;
            if (function == "TO_NUMBER")
                return as(*value, { "", kNumber, 22, 0 });
            if (function == "TO_BINARY_DOUBLE")
                return as(*value, { "", kBinaryDouble, 8, 0 });
            if (function == "TO_BINARY_FLOAT")
                return as(*value, { "", kBinaryFloat, 4, 0 });
            if (function == "TO_DSINTERVAL")
                return as(*value, { "", kIntervalDs, 11, 6 });
            if (function == "TO_YMINTERVAL")
                return as(*value, { "", kIntervalYm, 5, 0 });
            return fails(904, "ORA-00904: " + function + ": invalid identifier");
        }
        const std::string placeholder = trim(e);
        if (placeholder.size() < 2 || placeholder[0] != ':')
            return fails(936, "ORA-00936: missing expression");
        const auto it = m_binds.find(unsigned(std::stoul(placeholder.substr(1))));
        if (it == m_binds.end())
            return fails(1008, "ORA-01008: not all variables bound");
        Typed v;
        Failure f;
        switch (it->second.kind) {
        case Bound::Kind::Null:
            break;
        case Bound::Kind::Text:
            v.kind = Typed::Kind::Text;
            v.text = it->second.value;
            break;
        case Bound::Kind::Bytes:
            v.kind = Typed::Kind::Bytes;
            v.text = upper(it->second.value);
            break;
        case Bound::Kind::Stamp:
            v.kind = Typed::Kind::DateTime;
            // A Stamp is read with fraction and zone both allowed, whereas a Text bind meets the
            // limits of the column's format later, in convert.
            v.at = readDateTime(it->second.value, true, true, f).value_or(DateTime {});
            break;
        }
        return v;
    }

    // Wraps convert so that its error ends up in failure, where runDml looks for it.
    std::optional<Typed> as(const Typed& value, const TableColumn& type)
    {
        Failure f;
        std::optional<Typed> v = convert(value, type, f);
        if (!v)
            failure = f;
        return v;
    }

    // DECODE(col, expr, 1, 0) = 1 or col = expr.
    std::optional<bool> holds(const std::vector<std::optional<std::string>>& row, const std::string& term)
    {
        static const std::regex decode(R"(^\s*DECODE\((.+?), (.+), 1, 0\) = 1\s*$)");
        static const std::regex equals(R"(^\s*(.+?) = (.+?)\s*$)");
        std::smatch m;
        // DECODE has to be tried first: the pattern for "=" would match it as well, with the whole
        // DECODE call taken for a column name.
        if (std::regex_match(term, m, decode)) {
            const int c = column(m[1]);
            const std::optional<Typed> expr = evaluate(m[2]);
            // An unknown column outranks a failed expression, as unknownColumn replaces whatever
            // evaluate recorded.
            if (c < 0 || !expr)
                return c < 0 ? unknownColumn(m[1]) : std::nullopt;
            const Typed value = columnValue(at(c), row[size_t(c)]);
            // Unlike "=", DECODE treats two nulls as equal, so a null bind finds the rows where
            // the column is null.
            if (expr->kind == Typed::Kind::Null || value.kind == Typed::Kind::Null)
                return expr->kind == value.kind;
            // The column takes the type of the first search value: a text compares with its text.
            if (expr->kind == Typed::Kind::Text)
                return row[size_t(c)] && *row[size_t(c)] == expr->text;
            // Here the column is converted to the expression's type, the reverse of "=". With a
            // text bind "0.5" and a NUMBER stored as ".5", DECODE above compares the texts and
            // does not hold, while "=" converts both to "0.5" and does.
            const std::optional<Typed> converted = as(value, typeOf(*expr));
            return converted ? std::optional<bool>(same(*converted, *expr)) : std::nullopt;
        }
        if (std::regex_match(term, m, equals)) {
            const int c = column(m[1]);
            const std::optional<Typed> expr = evaluate(m[2]);
            if (c < 0 || !expr)
                return c < 0 ? unknownColumn(m[1]) : std::nullopt;
            const std::optional<Typed> converted = as(*expr, at(c));
            if (!converted)
                return std::nullopt;
            const Typed value = columnValue(at(c), row[size_t(c)]);
            // A null on either side makes "=" not hold, even when both are null.
            return value.kind != Typed::Kind::Null && converted->kind != Typed::Kind::Null && same(value, *converted);
        }
        return fails(933, "ORA-00933: SQL command not properly ended");
    }

    // Returns nullopt_t, which converts to any optional, so functions with different result types
    // can record an error and leave in one statement.
    std::nullopt_t fails(int ora, const std::string& message)
    {
        failure = Failure { ora, message };
        return std::nullopt;
    }

private:
    std::nullopt_t unknownColumn(const std::string& name)
    {
        return fails(904, "ORA-00904: " + name + ": invalid identifier");
    }

    // The type name arrives in upper case from evaluate. LOCAL TIME ZONE must be tested before
    // TIME ZONE, which it contains; a type that matches no test is taken as a plain TIMESTAMP.
    static TableColumn castColumn(const std::string& type)
    {
        if (type == "DATE")
            return { "", kDate, 7, 0 };
        if (type.find("LOCAL TIME ZONE") != std::string::npos)
            return { "", kTimestampLtz, 11, 9 };
        if (type.find("TIME ZONE") != std::string::npos)
            return { "", kTimestampTz, 13, 9 };
        return { "", kTimestamp, 11, 9 };
    }
    // Describes a value as a column so that convert can aim at it. Only the type code counts
    // there, since convert does not read the size or scale.
    static TableColumn typeOf(const Typed& v)
    {
        switch (v.kind) {
        case Typed::Kind::Number:
            return { "", kNumber, 22, 0 };
        case Typed::Kind::Binary:
            return { "", v.single ? kBinaryFloat : kBinaryDouble, 8, 0 };
        case Typed::Kind::DateTime:
            return { "", v.at.zone ? kTimestampTz : kTimestamp, 13, 9 };
        case Typed::Kind::Bytes:
            return { "", kRaw, 2000, 0 };
        case Typed::Kind::Interval:
            return { "", kIntervalDs, 11, 9 };
        default:
            return { "", kVarchar, 4000, 0 };
        }
    }

    const std::vector<TableColumn>& m_columns;
    const std::map<unsigned, Bound>& m_binds;
};

}  // namespace

DmlOutcome runDml(const std::string& sql, const std::vector<TableColumn>& columns, std::vector<Row>& rows,
    const std::map<unsigned, Bound>& binds)
{
    DmlOutcome out;
    // Keywords are searched in the upper-case copy, but the pieces are cut from sql at the same
    // positions, so quoted names keep their case.
    const std::string text = upper(sql);
    const bool update = text.rfind("UPDATE ", 0) == 0;
    const size_t set = text.find(" SET ");
    const size_t where = text.find(" WHERE ");
    const size_t returning = text.find(" RETURNING ");
    const size_t into = returning == std::string::npos ? std::string::npos : text.find(" INTO ", returning);
    // The 7 is the length of " WHERE ", as 5 and 11 below are those of " SET " and " RETURNING ".
    // In "UPDATE T SET A = :1 WHERE B = :2 RETURNING A INTO :3" the condition is "B = :2" and the
    // one assignment is A with ":1".
    const std::string condition = where == std::string::npos
        ? std::string()
        : sql.substr(where + 7, (returning == std::string::npos ? sql.size() : returning) - where - 7);
    Run run(columns, binds);

    std::vector<std::pair<int, std::string>> assignments;
    if (update && set != std::string::npos) {
        const size_t end = where != std::string::npos ? where : returning != std::string::npos ? returning : sql.size();
        // Splitting at commas works as long as no expression contains ", ", which holds for the
        // one-argument functions and casts that evaluate knows.
        for (const std::string& part : split(sql.substr(set + 5, end - set - 5), ", ")) {
            const size_t equals = part.find(" = ");
            const int c = equals == std::string::npos ? -1 : run.column(part.substr(0, equals));
            // Found before the first row is touched, so an unknown column in SET is an error even
            // when no row would match.
            if (c < 0)
                return { 904, "ORA-00904: invalid identifier in " + part, 0, {} };
            assignments.push_back({ c, part.substr(equals + 3) });
        }
    }
    std::vector<int> returned;
    if (into != std::string::npos)
        for (const std::string& name : split(sql.substr(returning + 11, into - returning - 11), ", "))
            returned.push_back(run.column(name));

    for (size_t r = 0; r < rows.size(); ++r) {
        bool all = true;
        // Without a WHERE there must be no terms at all, because split would give one empty term
        // and holds would answer it with ORA-00933. Each term is evaluated even after one that
        // does not hold, so an error in a later term is still reported.
        for (const std::string& term : condition.empty() ? std::vector<std::string>() : split(condition, " AND ")) {
            const std::optional<bool> holds = run.holds(rows[r], term);
            if (run.failure)
                return { run.failure->ora, run.failure->message, 0, {} };
            all = all && holds.value_or(false);
        }
        if (!all)
            continue;
        ++out.rows;
        if (!update) {
            rows.erase(rows.begin() + long(r));
            // The next row has moved into this place, so the loop's ++r must come back to it. At
            // row 0 the unsigned index wraps round and the increment brings it to 0 again.
            --r;
            continue;
        }
        // The assignments go into a copy that replaces the row only once they have all succeeded,
        // so a failed conversion leaves this row as it was.
        Row changed = rows[r];
        for (const auto& [c, expression] : assignments) {
            const std::optional<Typed> value = run.evaluate(expression);
            const std::optional<Typed> typed = value ? run.as(*value, columns[size_t(c)]) : std::nullopt;
            if (run.failure)
                return { run.failure->ora, run.failure->message, 0, {} };
            // Reading typed is sound only after the check above, as an empty value always comes
            // with a recorded failure.
            changed[size_t(c)] = storedText(*typed, columns[size_t(c)]);
        }
        rows[r] = changed;
        // Cleared for each row, so RETURNING gives the values of the last row changed, in their
        // stored form after the update.
        out.returned.clear();
        for (int c : returned)
            out.returned.push_back(c < 0 ? std::nullopt : changed[size_t(c)]);
    }
    return out;
}

}  // namespace standin
