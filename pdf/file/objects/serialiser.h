#pragma once

// Number-to-text and string-escape routines shared by the object writers and the content
// painter. Each object's own text is written by its SaveTo (serialiser.cpp).

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// How many significant digits FloatToPDFText keeps: every integer of up to this many digits is
// written exactly, longer ones only when read from a file (their digits are kept).
inline constexpr int kExactValueDigits = 15;

// `value` with at most `decimals` decimals, "." as the point, no exponent, trailing zeros and
// a bare point removed; "0" for anything that rounds to zero. Rounding is half to even on the
// decimal form of the value at 15 significant digits, so 0.00015 gives "0.0002" although the
// nearest double lies just below the half. Values that are not finite give "0"; values beyond
// the 64-bit integer range give its nearest limit, so that every text reads back as a number.
std::string FloatToPDFText(double value, int decimals);
// FloatToPDFText with zeros put in front up to `width` characters ("-" first when negative).
std::string FloatToPaddedText(double value, int width, int decimals);
// Decimal text with zeros in front up to `width` characters; a negative value gives `width` zeros.
std::string IntToZeroPadded(std::int64_t value, int width);
// Appends bytes as the inside of a literal string: backspace, tab, line feed, form feed,
// carriage return, parentheses and backslash escaped, every other byte as it is.
void AppendEscapedLiteral(std::string& out, std::string_view bytes);

}  // namespace pdf
