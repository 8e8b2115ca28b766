#pragma once

// Number/text conversions in the fixed form PDF syntax needs: "." is always the decimal point and
// no locale applies. Also the 128-bit remainder of the security handler.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdf {

class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Accepted: optional leading blanks, an optional "+" or "-", then decimal digits, or "$" and
// hexadecimal digits of either case ("$7D" is 125; the parser reads "#7D" name escapes and
// string digit pairs this way). Anything else, an empty text or a value outside the type gives
// the default; TextToInt throws EConvertError instead.
std::int32_t TextToIntDef(std::string_view text, std::int32_t defaultValue);
std::int64_t TextToInt64Def(std::string_view text, std::int64_t defaultValue);
std::int32_t TextToInt(std::string_view text);

std::string IntToText(std::int64_t value);
// Upper-case hexadecimal with at least digits characters (leading zeros), more when the value
// needs them. Negative values show their two's complement in the width of their type.
std::string IntToHexText(std::int32_t value, int digits);
std::string IntToHexText(std::int64_t value, int digits);

// For patterns made only of zeros ("00", "00000000"): the value rounded to a whole number (half
// away from zero), with at least as many digits as the pattern has zeros. Throws EConvertError
// for any other pattern or a value that is not finite.
std::string FormatFloatText(std::string_view pattern, double value);

// Up to 15 significant digits, "." as the decimal point, exponent as "E" with its sign only when
// negative (1E20, 1.5E-7). Feeds digests, so it must not vary by machine.
std::string FloatToGeneralText(double value);

// The quotient of (remainder * 2^32 + word) by divisor; remainder becomes the new remainder.
// Throws std::domain_error for divisor 0.
std::uint64_t DivMod64(std::uint32_t word, std::uint32_t divisor, std::uint32_t& remainder);
// The remainder of the 128-bit number whose most significant 32-bit word is words[3].
std::uint32_t UInt128Mod(const std::array<std::uint32_t, 4>& words, std::uint32_t divisor);

}  // namespace pdf
