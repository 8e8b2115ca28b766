#pragma once

// How the report engine turns numbers and dates into text and back. Values are stored in a
// locale-independent form ("." as decimal point, dates as {YYYY-MM-DD}); the locale's separators
// and date formats apply only where a value is shown. Date-times are days since 1899-12-30 with
// the time of day as the fraction.

#include <cstdint>
#include <string>
#include <string_view>

namespace rtf {

// The locale settings the engine reads when it shows a value (defaults: Italian).
struct ValueFormat {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    int CurrencyDecimals = 2;
};

// Shortest general form with 15 significant digits, "." as decimal point: 3.5, 1E20, 1.5E-7.
std::string FloatToText(double value);
// Reads a number written with `decimal_separator` (surrounding blanks allowed); throws
// EConvertError "'text' is not a valid floating point value".
double TextToFloat(std::string_view text, char decimal_separator);
// Throws EConvertError "'text' is not a valid integer value".
std::int64_t TextToInt64(std::string_view text);
// As TextToInt64, for 32-bit values.
std::int32_t TextToInt(std::string_view text);

struct DateParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, millisecond = 0;
};
// Throws EConvertError when the parts are not a valid date or time.
double EncodeDateTime(const DateParts& parts);
DateParts DecodeDateTime(double value);
// Date-time text in a Delphi-style pattern (d dd m mm yy yyyy h hh n nn s ss z zzz, "/" and ":"
// taking the locale's separators as written in the pattern, quoted text copied).
std::string FormatDateTime(std::string_view pattern, double value);

}  // namespace rtf
