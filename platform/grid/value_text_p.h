#pragma once
// Reading and writing cell values as text, shared by the column storage and the grid's editing.
#include <QDate>
#include <QString>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace grid::valuetext {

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
    auto number = [&](size_t from, size_t len, int& out) {
        const auto [end, ec] = std::from_chars(s.data() + from, s.data() + from + len, out);
        return ec == std::errc() && end == s.data() + from + len;
    };
    int y = 0, m = 0, d = 0;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d))
        return false;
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

inline void appendReal(double v, std::string& out)
{
    char buf[40];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(end - buf));
}

inline void appendDate(qint32 julianDay, std::string& out)
{
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    out.append(buf, size_t(n > 0 ? n : 0));
}

inline std::string_view view(const QByteArray& bytes) { return { bytes.constData(), size_t(bytes.size()) }; }

}  // namespace grid::valuetext
