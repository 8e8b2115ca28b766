/*
 * Holds one column value as a kind tag with an integer slot, a double slot and a string, and
 * converts between kinds when read. Each factory sets the kind and one slot and leaves the others
 * at their defaults, so two values of one kind and payload compare equal under the defaulted
 * equality. Text is read through ParseText, which requires the whole trimmed text to be a number.
 * Date-times are day counts from 1899-12-30, which FormatDateTime turns into day/month/year text.
 */
#include "platform/db/value.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "platform/db/error.h"

namespace platform::db {
namespace {

// Only spaces and tabs are stripped; other white space such as a newline stays and makes parsing
// fail.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// The whole of the text, blanks around it ignored, read as a number of type T (an integer may
// carry a leading '+'); anything else throws "'TEXT' is not a valid KIND value".
template <typename T>
T ParseText(const std::string& raw, const char* kind) {
    const std::string_view text = Trimmed(raw);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if constexpr (std::is_integral_v<T>) {
        // std::from_chars does not accept a leading plus sign, so it is skipped here for integers:
        // " +42 " reads as 42.
        if (!text.empty() && *begin == '+') {
            ++begin;
        }
    }
    T v{};
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    // Empty text, a range error and trailing characters all throw. For "42x" parsing stops at 'x',
    // so ptr differs from end. The message quotes raw with its blanks.
    if (text.empty() || ec != std::errc() || ptr != end) {
        throw DbError("'" + raw + "' is not a valid " + kind + " value");
    }
    return v;
}

std::string FormatDateTime(double days) {
    using namespace std::chrono;
    // floor keeps the fraction non-negative for days before the epoch, so -0.5 gives 1899-12-29
    // 12:00:00.
    const double whole = std::floor(days);
    const auto date =
        year_month_day{sys_days{1899y / December / 30} + std::chrono::days{static_cast<long>(whole)}};
    // For example, 1.25 days gives 1899-12-31 and 0.25 * 86400 = 21600 seconds, printed as
    // 31/12/1899 06:00:00.
    long seconds = std::lround((days - whole) * 86400.0);
    // A fraction just below one day rounds to 86400, which would print 24:00:00; it is held at
    // 23:59:59 instead.
    seconds = std::min(seconds, 86399L);
    char buffer[48];
    // Exact midnight prints the date alone.
    if (seconds == 0) {
        std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                      static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04d %02ld:%02ld:%02ld",
                      static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                      static_cast<int>(date.year()), seconds / 3600, (seconds / 60) % 60, seconds % 60);
    }
    return buffer;
}

}  // namespace

Value Value::Integer(std::int64_t v) {
    Value r;
    r.kind_ = Kind::Integer;
    r.i_ = v;
    return r;
}

Value Value::Float(double v) {
    Value r;
    r.kind_ = Kind::Float;
    r.f_ = v;
    return r;
}

Value Value::String(std::string v) {
    Value r;
    r.kind_ = Kind::String;
    r.s_ = std::move(v);
    return r;
}

Value Value::Boolean(bool v) {
    Value r;
    r.kind_ = Kind::Boolean;
    // Stored in the integer slot, so AsInteger gives 1 or 0.
    r.i_ = v ? 1 : 0;
    return r;
}

Value Value::DateTime(double days) {
    Value r;
    r.kind_ = Kind::DateTime;
    r.f_ = days;
    return r;
}

std::string Value::AsString() const {
    switch (kind_) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return std::to_string(i_);
        case Kind::Float: {
            char buffer[32];
            // Fifteen significant digits print 0.1 as 0.1 rather than with its binary tail.
            std::snprintf(buffer, sizeof buffer, "%.15g", f_);
            return buffer;
        }
        case Kind::String:
            return s_;
        case Kind::Boolean:
            return i_ != 0 ? "True" : "False";
        case Kind::DateTime:
            return FormatDateTime(f_);
    }
    return {};
}

std::int64_t Value::AsInteger() const {
    switch (kind_) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
        case Kind::Boolean:
            return i_;
        case Kind::Float:
        case Kind::DateTime:
            // The bound sits just under the int64 limit, so llround cannot overflow, and NaN and
            // infinities throw too. llround rounds halves away from zero: 2.5 gives 3 and -2.5
            // gives -3.
            if (!std::isfinite(f_) || std::fabs(f_) >= 9.2e18) {
                throw DbError("Floating point value out of the integer range");
            }
            return std::llround(f_);
        case Kind::String:
            return ParseText<std::int64_t>(s_, "integer");
    }
    return 0;
}

double Value::AsFloat() const {
    switch (kind_) {
        case Kind::Null:
            return 0.0;
        case Kind::Integer:
        case Kind::Boolean:
            return static_cast<double>(i_);
        case Kind::Float:
        case Kind::DateTime:
            return f_;
        case Kind::String:
            return ParseText<double>(s_, "floating point");
    }
    return 0.0;
}

bool Value::AsBoolean() const {
    switch (kind_) {
        case Kind::String:
            if (s_ == "True" || s_ == "true" || s_ == "1") {
                return true;
            }
            if (s_.empty() || s_ == "False" || s_ == "false" || s_ == "0") {
                return false;
            }
            throw DbError("'" + s_ + "' is not a valid boolean value");
        default:
            // Null, numbers and date-times go through AsFloat and are true when nonzero, so 0.5
            // reads as true.
            return AsFloat() != 0.0;
    }
}

double Value::AsDateTime() const {
    // Text is refused even when it holds a number. Every other kind reads as its numeric value, so
    // Integer(2) gives 2.0 days.
    if (kind_ == Kind::String) {
        throw DbError("'" + s_ + "' is not a valid date and time");
    }
    return AsFloat();
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / month / day};
    // 1900-01-01 is 2 days after the epoch, and 12:00 adds 43200 / 86400 = 0.5, giving 2.5.
    const auto days = (date - sys_days{1899y / December / 30}).count();
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace platform::db
