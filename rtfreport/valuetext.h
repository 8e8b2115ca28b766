#pragma once

// The stored forms of report values. Values are kept as text in a locale-independent form
// ("." as decimal point, dates as {YYYY-MM-DD}); the locale's separators and date formats
// (platform::DefaultFormatSettings) apply only where a value is shown.

#include <cstdint>
#include <string>

namespace rtf {

// The shortest number text with 15 significant digits and "." as decimal point: 3.5, 1E20.
std::string FloatToText(long double value);
// Numbers are computed in long double but kept within a double's range, which every reader of
// a stored number (fields, dates, the application) can hold.
bool FitsStoredNumber(long double value);
// A 32-bit decimal number; throws platform::ConversionError "'text' is not a valid integer value".
std::int32_t TextToInt(const std::string& text);

// {YYYY-MM-DD} and {YYYY-MM-DD,hh:nn:ss:zzz} of a date-time (days since 1899-12-30).
std::string DateLiteral(double date);
std::string DateTimeLiteral(double datetime);

}  // namespace rtf
