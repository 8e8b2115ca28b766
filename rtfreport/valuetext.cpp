#include "rtfreport/valuetext.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "rtfreport/conscom.h"
#include "rtfreport/textutil.h"

namespace rtf {

std::string FloatToText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    // 15 significant digits in scientific form, then laid out as the general format does:
    // fixed while the integer part fits the precision and the value is not below 1E-5.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string_view s(buf);
    const bool negative = s.front() == '-';
    if (negative) s.remove_prefix(1);
    const std::size_t epos = s.find('e');
    std::string digits;
    for (char c : s.substr(0, epos)) {
        if (IsDigit(c)) digits += c;
    }
    int exponent = 0;
    std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
        return out;
    }
    if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        return out;
    }
    const auto int_len = static_cast<std::size_t>(exponent + 1);
    if (digits.size() <= int_len) {
        out += digits + std::string(int_len - digits.size(), '0');
    } else {
        out += digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
    return out;
}

double TextToFloat(std::string_view text, char decimal_separator) {
    const std::string t = Trim(text);
    std::string plain;
    bool ok = !t.empty();
    for (char c : t) {
        if (c == decimal_separator) {
            plain += '.';
        } else if (c == '.' && decimal_separator != '.') {
            ok = false;
        } else {
            plain += c;
        }
    }
    double value = 0;
    if (ok) {
        const char* first = plain.data();
        const char* last = plain.data() + plain.size();
        if (first != last && *first == '+') ++first;
        const auto res = std::from_chars(first, last, value);
        ok = res.ec == std::errc() && res.ptr == last;
    }
    if (!ok) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

std::int64_t TextToInt64(std::string_view text) {
    const std::string t = Trim(text);
    std::int64_t value = 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+') ++first;
    const auto res = std::from_chars(first, last, value);
    if (t.empty() || res.ec != std::errc() || res.ptr != last) {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return value;
}

std::int32_t TextToInt(std::string_view text) {
    const std::int64_t v = TextToInt64(text);
    if (v < INT32_MIN || v > INT32_MAX) {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return static_cast<std::int32_t>(v);
}

namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 0001-01-01 to the given date (proleptic Gregorian).
std::int64_t DayNumber(int y, int m, int d) {
    std::int64_t days = 0;
    const std::int64_t py = y - 1;
    days = py * 365 + py / 4 - py / 100 + py / 400;
    for (int i = 1; i < m; ++i) days += DaysInMonth(y, i);
    return days + d - 1;
}

const std::int64_t kEpoch = DayNumber(1899, 12, 30);

}  // namespace

double EncodeDateTime(const DateParts& p) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999) {
        throw EConvertError("Invalid argument to date encode");
    }
    const double date = static_cast<double>(DayNumber(p.year, p.month, p.day) - kEpoch);
    const double time = (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond) / 86400000.0;
    return date >= 0 ? date + time : date - time;
}

DateParts DecodeDateTime(double value) {
    DateParts p;
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return p;
    // The whole part counts days; the fraction is the time of day whatever the sign.
    auto ms_total = static_cast<std::int64_t>(std::llround(std::fabs(value) * 86400000.0));
    std::int64_t days = ms_total / 86400000;
    std::int64_t ms = ms_total % 86400000;
    if (value < 0) days = -days;
    std::int64_t n = days + kEpoch;
    int y = static_cast<int>(n / 366) + 1;
    while (DayNumber(y + 1, 1, 1) <= n) ++y;
    n -= DayNumber(y, 1, 1);
    int m = 1;
    while (n >= DaysInMonth(y, m)) n -= DaysInMonth(y, m++);
    p.year = y;
    p.month = m;
    p.day = static_cast<int>(n) + 1;
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

namespace {

std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, double value) {
    const DateParts p = DecodeDateTime(value);
    std::string out;
    std::size_t i = 0;
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < pattern.size() && LowerChar(pattern[i + n]) == c) ++n;
        return n;
    };
    while (i < pattern.size()) {
        const char c = LowerChar(pattern[i]);
        if (pattern[i] == '"' || pattern[i] == '\'') {
            const char q = pattern[i];
            const std::size_t end = pattern.find(q, i + 1);
            const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out += pattern.substr(i + 1, stop - i - 1);
            i = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        std::size_t n = (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's' || c == 'z') ? run(c) : 0;
        switch (c) {
            case 'd': out += Pad(p.day, n >= 2 ? 2 : 1); break;
            case 'm': out += Pad(p.month, n >= 2 ? 2 : 1); break;
            case 'y': out += n <= 2 ? Pad(p.year % 100, 2) : Pad(p.year, 4); break;
            case 'h': out += Pad(p.hour, n >= 2 ? 2 : 1); break;
            case 'n': out += Pad(p.minute, n >= 2 ? 2 : 1); break;
            case 's': out += Pad(p.second, n >= 2 ? 2 : 1); break;
            case 'z': out += Pad(p.millisecond, n >= 3 ? 3 : 1); break;
            default: out += pattern[i]; n = 1; break;
        }
        i += n;
    }
    return out;
}

}  // namespace rtf
