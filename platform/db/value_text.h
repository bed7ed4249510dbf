#pragma once
// Reading and writing cell values as text: the worker decodes rows with it, and the grid's column
// storage and editing read and write values with it.
#include <QDate>
#include <QString>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace db::valuetext {

inline bool parseInt(std::string_view s, qint64& out)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

inline bool parseReal(std::string_view s, double& out)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A plain decimal number as SQL numerics are written: sign, digits, optional fraction and exponent.
inline bool isNumeric(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    return i == s.size();
}

// Julian day number of a proleptic Gregorian date in astronomical years (year 0 is 1 BC).
constexpr qint32 julianDayOf(int year, int month, int day)
{
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra + 1721120;
}

// "yyyy-mm-dd" exactly, as a Julian day number; years as QDate counts them (no year 0). Worked out
// here rather than through QDate: a date column calls this once per cell during a fetch.
inline bool parseDate(std::string_view s, qint32& julianDay)
{
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    // Digits by hand: a date column reads one per row, and this is its whole cost.
    auto number = [&](size_t from, size_t len, int& out) {
        out = 0;
        for (size_t i = from; i < from + len; ++i) {
            const unsigned digit = unsigned(s[i]) - unsigned('0');
            if (digit > 9)
                return false;
            out = out * 10 + int(digit);
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    const bool beforeChrist = s[0] == '-';
    if (!number(beforeChrist ? 1 : 0, beforeChrist ? 3 : 4, y) || !number(5, 2, m) || !number(8, 2, d))
        return false;
    if (beforeChrist)
        y = -y;
    if (y == 0 || m < 1 || m > 12 || d < 1)
        return false;
    const int year = y < 0 ? y + 1 : y;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kMonthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (d > kMonthDays[m - 1] + (m == 2 && leap))
        return false;
    julianDay = julianDayOf(year, m, d);
    return true;
}

// A date and time as databases write them, kept as text because no Qt type holds it whole:
// yyyy-mm-dd (more year digits allowed), then optionally 'T' or ' ' and hh:mm[:ss[.fraction]] with
// any number of fraction digits, then an optional zone (Z, +hh, +hh:mm, +hhmm, +hh:mm:ss) and an
// optional " BC"; or PostgreSQL's "infinity" and "-infinity". separator gets the position of the
// character between date and time (npos when there is no time).
inline bool isDateTimeText(std::string_view s, size_t* separator = nullptr)
{
    if (separator)
        *separator = std::string_view::npos;
    if (s == "infinity" || s == "-infinity")
        return true;
    size_t i = 0;
    auto digits = [&](size_t atLeast, size_t atMost, int& value) {
        const size_t from = i;
        value = 0;
        for (; i < s.size() && i - from < atMost && s[i] >= '0' && s[i] <= '9'; ++i)
            value = value < 100000000 ? value * 10 + (s[i] - '0') : value;
        return i - from >= atLeast;
    };
    auto accept = [&](char c) { return i < s.size() && s[i] == c ? (++i, true) : false; };
    int year = 0, month = 0, day = 0;
    if (!digits(4, 7, year) || !accept('-') || !digits(2, 2, month) || !accept('-') || !digits(2, 2, day))
        return false;
    if (year == 0 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kMonthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Before Christ PostgreSQL's year n is astronomical year 1 - n; its leap years fall alike.
    const bool bc = s.size() >= 3 && s.substr(s.size() - 3) == " BC";
    const int astronomical = bc ? 1 - year : year;
    const bool leap = (astronomical % 4 == 0 && astronomical % 100 != 0) || astronomical % 400 == 0;
    if (day > kMonthDays[month - 1] + (month == 2 && leap))
        return false;
    const std::string_view end = bc ? s.substr(0, s.size() - 3) : s;
    if (i < end.size() && (end[i] == 'T' || end[i] == ' ')) {
        if (separator)
            *separator = i;
        ++i;
        int hour = 0, minute = 0, second = 0, fraction = 0;
        if (!digits(2, 2, hour) || !accept(':') || !digits(2, 2, minute) || hour > 24 || minute > 59)
            return false;
        if (accept(':')) {
            if (!digits(2, 2, second) || second > 60)
                return false;
            if (accept('.') && !digits(1, std::string_view::npos, fraction))
                return false;
        }
        // Oracle shows a TIMESTAMP WITH TIME ZONE with a blank before its zone.
        if (i + 1 < end.size() && end[i] == ' ' && (end[i + 1] == '+' || end[i + 1] == '-'))
            ++i;
        if (i < end.size() && (end[i] == 'Z' || end[i] == 'z')) {
            ++i;
        } else if (i < end.size() && (end[i] == '+' || end[i] == '-')) {
            ++i;
            int zone = 0;
            if (!digits(2, 2, zone) || zone > 15)
                return false;
            for (int part = 0; part < 2 && i < end.size(); ++part) {
                accept(':');
                if (!digits(2, 2, zone) || zone > 59)
                    return false;
            }
        }
    }
    return i == end.size();
}

// The integer as a double, when the double holds it exactly.
inline bool exactDouble(qint64 v, double& out)
{
    constexpr qint64 kExact = qint64(1) << 53;
    if (v < -kExact || v > kExact)
        return false;
    out = double(v);
    return true;
}

inline bool parseBool(std::string_view s, bool& out)
{
    if (s == "t" || s == "true" || s == "1" || s == "y" || s == "yes" || s == "TRUE" || s == "T") {
        out = true;
        return true;
    }
    if (s == "f" || s == "false" || s == "0" || s == "n" || s == "no" || s == "FALSE" || s == "F") {
        out = false;
        return true;
    }
    return false;
}

inline void appendInt(qint64 v, std::string& out)
{
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(end - buf));
}

// A decimal in the one form that appendScaled writes back character for character: an optional
// '-', an integer part without leading zeros, an optional fraction, at most 18 digits in all, and
// no negative zero. scale is the number of digits after the point, value all digits as an integer.
inline bool parseScaled(std::string_view s, int& scale, qint64& value)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const bool negative = !s.empty() && s.front() == '-';
    size_t i = negative ? 1 : 0;
    const size_t integerStart = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    const size_t integerDigits = i - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && s[integerStart] == '0'))
        return false;
    size_t fractionDigits = 0;
    if (i < s.size() && s[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        fractionDigits = i - fractionStart;
        if (fractionDigits == 0)
            return false;
    }
    if (i != s.size() || integerDigits + fractionDigits > 18)
        return false;
    qint64 digits = 0;
    for (char c : s.substr(integerStart))
        if (c != '.')
            digits = digits * 10 + (c - '0');
    if (negative && digits == 0)
        return false;
    scale = int(fractionDigits);
    value = negative ? -digits : digits;
    return true;
}

inline void appendScaled(qint64 value, int scale, std::string& out)
{
    char reversed[24];
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    int count = 0;
    do {
        reversed[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 || count <= scale);
    if (value < 0)
        out += '-';
    for (int k = count - 1; k >= 0; --k) {
        out += reversed[k];
        if (k == scale && scale > 0)
            out += '.';
    }
}

inline void appendReal(double v, std::string& out)
{
    char buf[40];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(end - buf));
}

inline void appendDate(qint32 julianDay, std::string& out)
{
    // Years 1 to 9999 worked out by hand (the civil calendar from the day count): a date column
    // written out, or read as text from a cursor, costs this once per cell.
    constexpr qint32 kFirstDay = 1721426;  // 0001-01-01
    constexpr qint32 kLastDay = 5373484;  // 9999-12-31
    if (julianDay >= kFirstDay && julianDay <= kLastDay) {
        const qint32 z = julianDay - 1721120;  // days since 0000-03-01
        const qint32 era = z / 146097;
        const qint32 dayOfEra = z - era * 146097;
        const qint32 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const qint32 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const qint32 mp = (5 * dayOfYear + 2) / 153;
        const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
        const int month = int(mp < 10 ? mp + 3 : mp - 9);
        const int year = int(yearOfEra + era * 400 + (month <= 2));
        const char text[10] = { char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
            char('0' + year % 10), '-', char('0' + month / 10), char('0' + month % 10), '-', char('0' + day / 10),
            char('0' + day % 10) };
        out.append(text, sizeof text);
        return;
    }
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    out.append(buf, size_t(n > 0 ? n : 0));
}

// PostgreSQL's text form of binary data ("\x" and hex digits, or the older escape form of
// printable bytes, "\\" and "\ooo" octal), as the cursors give blobs, back to the bytes.
inline bool decodeBytea(std::string_view text, std::string& out)
{
    auto hexDigit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        text.remove_prefix(2);
        if (text.size() % 2 != 0)
            return false;
        out.reserve(text.size() / 2);
        for (size_t i = 0; i < text.size(); i += 2) {
            const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
            if (high < 0 || low < 0)
                return false;
            out.push_back(char(high << 4 | low));
        }
        return true;
    }
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' && text[i + 2] >= '0'
            && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out.push_back(char((text[i + 1] - '0') << 6 | (text[i + 2] - '0') << 3 | (text[i + 3] - '0')));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Bytes in PostgreSQL's hex text form, the grid's canonical text of a binary value.
inline void appendByteaText(std::string_view bytes, std::string& out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + 2 + 2 * bytes.size());
    out += "\\x";
    for (const char c : bytes) {
        out.push_back(kHex[(static_cast<unsigned char>(c) >> 4) & 0xf]);
        out.push_back(kHex[static_cast<unsigned char>(c) & 0xf]);
    }
}

inline std::string_view view(const QByteArray& bytes) { return { bytes.constData(), size_t(bytes.size()) }; }

}  // namespace db::valuetext
