#pragma once

// Number formatting and parsing as the run-time library does it, under FormatSettings.
// Parsing refuses what it cannot read fully (ConversionError); it never stops half-way.

#include <cstdint>
#include <string>

#include "platform/format/format_settings.h"

namespace platform {

// Number formatting and parsing as the run-time library does it, computed in long double (the
// 80-bit extended type on x86) and checked against tables made with Free Pascal's SysUtils.

enum class FloatFormat { General = 0, Exponent = 1, Fixed = 2, Number = 3, Currency = 4 };

// The shortest form with 15 significant digits: 0.1 gives "0.1", 1E15 gives "1E15".
std::string FloatToStr(long double value, const FormatSettings& settings = DefaultFormatSettings());

// General: at most `precision` significant digits (2 to 17), exponent form when the number
// needs more integer digits than that or is below 1E-5. Exponent: `precision` digits and an
// exponent of at least `digits` (0 to 4) digits. Fixed, Number (with thousands separators) and
// Currency: `digits` decimals (0 to 18; Currency places the currency string as the settings
// say). Out-of-range arguments are clamped, so hostile precision or digits cost nothing.
// Infinities and NaN read "+Inf", "-Inf" and "Nan".
std::string FloatToStrF(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings = DefaultFormatSettings());

// The picture syntax: "0" digit, "#" optional digit, "." decimal point, "," thousands
// separators, "E+", "E-", "e+", "e-" exponent, up to three sections split by ";" (positive,
// negative, zero), text between double or single quotes copied as it stands. An empty picture
// formats as FloatToStr.
std::string FormatFloat(const std::string& picture, long double value,
                        const FormatSettings& settings = DefaultFormatSettings());

// Reads sign, digits, the settings' decimal separator and an exponent, with blanks around.
// A text with a thousands separator, or with "." when the decimal separator is another
// character, is not a number. StrToFloat throws ConversionError "'text' is not a valid
// floating point value".
bool TryStrToFloat(const std::string& text, long double& value,
                   const FormatSettings& settings = DefaultFormatSettings());
long double StrToFloat(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());

// Reads a 64-bit integer: blanks before it, a sign, then decimal digits, or hexadecimal after
// "$", "0x" or "x", octal after "&", binary after "%" (those three as 64-bit patterns, so
// "$FFFFFFFFFFFFFFFF" is -1). Nothing may follow; out of range is not a number. StrToInt64
// throws ConversionError "'text' is not a valid integer value".
bool TryStrToInt64(const std::string& text, std::int64_t& value);
std::int64_t StrToInt64(const std::string& text);

}  // namespace platform
