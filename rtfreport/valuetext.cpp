/*
 * Converts report values to and from their stored text. Numbers go through fixed invariant format
 * settings, integers get a 32-bit range check, and dates become brace-wrapped literals built from
 * zero-padded parts.
 */
#include "rtfreport/valuetext.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "platform/format/date_time.h"
#include "platform/format/float_format.h"

namespace rtf {

std::string FloatToText(long double value) {
    // A function-local static, so it is built once on the first call and reused by every later
    // call.
    static const platform::FormatSettings kInvariant = platform::FormatSettings::Invariant();
    return platform::FloatToStr(value, kInvariant);
}

bool FitsStoredNumber(long double value) {
    // NaN and infinities fail isfinite. Where long double is wider than double, a finite value
    // such as 1e400L still fails the DBL_MAX bound.
    return std::isfinite(value) && std::fabs(value) <= static_cast<long double>(DBL_MAX);
}

std::int32_t TextToInt(const std::string& text) {
    // The text is parsed as 64-bit first, so values just past 32 bits, such as "2147483648", reach
    // the range check below.
    const std::int64_t v = platform::StrToInt64(text);
    if (v < INT32_MIN || v > INT32_MAX) {
        throw platform::ConversionError("'" + text + "' is not a valid integer value");
    }
    return static_cast<std::int32_t>(v);
}

namespace {

std::string Digits(int value, int width) {
    char buf[16];
    // The '*' takes the width from the argument and pads with zeros: 7 at width 2 gives "07".
    // Wider values are not cut, so 12345 at width 4 stays "12345".
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

}  // namespace

std::string DateLiteral(double date) {
    const platform::DateParts d = platform::DecodeDate(date);
    return "{" + Digits(d.year, 4) + "-" + Digits(d.month, 2) + "-" + Digits(d.day, 2) + "}";
}

std::string DateTimeLiteral(double datetime) {
    platform::DateParts d;
    platform::TimeParts t;
    // A date-time with fraction .5 decodes to hour 12, giving ",12:00:00:000" after the date part.
    platform::DecodeDateTime(datetime, d, t);
    return "{" + Digits(d.year, 4) + "-" + Digits(d.month, 2) + "-" + Digits(d.day, 2) + "," +
           Digits(t.hour, 2) + ":" + Digits(t.minute, 2) + ":" + Digits(t.second, 2) + ":" +
           Digits(t.millisecond, 3) + "}";
}

}  // namespace rtf
