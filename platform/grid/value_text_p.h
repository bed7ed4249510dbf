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

// "yyyy-mm-dd" exactly, as a Julian day number.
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
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    julianDay = qint32(date.toJulianDay());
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

inline std::string_view view(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }

}  // namespace grid::valuetext
