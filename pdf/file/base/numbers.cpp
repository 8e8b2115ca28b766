/*
 * Converts between text and numbers for PDF syntax and computes 128-bit remainders. The three
 * TextToInt functions share one hand-written parser and differ only in the range they pass and in
 * whether they return a default or throw. Float output goes through std::to_chars, which does not
 * consult the locale. Hexadecimal text is built one nibble at a time with zero padding, and
 * UInt128Mod does long division over 32-bit words through DivMod64, carrying the remainder from
 * word to word.
 */
#include "pdf/file/base/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace pdf {

namespace {

// Letters count only in base 16, so "12a" fails in decimal; -1 means the character is not a digit
// for that base.
int DigitValue(char c, int base) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Parses into [low, high]; false for anything the accepted form does not cover.
bool ParseInteger(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    std::size_t i = 0;
    // Only the blank is skipped; a tab, or a blank after the digits, reaches the digit loop and
    // fails there.
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    // At most one sign: in "+-1" the "-" is read as a digit and rejected.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // Rejects "", "-", "$" and "-$", where no digit follows the prefixes.
    if (i == text.size()) {
        return false;
    }
    // Magnitude as unsigned, checked against the largest magnitude the sign allows.
    const std::uint64_t limit =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(low) : static_cast<std::uint64_t>(high);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) {
            return false;
        }
        const auto d = static_cast<std::uint64_t>(digit);
        // Stops before magnitude * base + d could pass limit, without forming that value. For
        // "2147483648" in the int32 range, at the last digit (2147483647 - 8) / 10 is 214748363,
        // below 214748364, so parsing fails. With a minus sign the limit is 2147483648, the bound
        // becomes 214748364, and the minimum is accepted.
        if (magnitude > (limit - d) / static_cast<std::uint64_t>(base)) {
            return false;
        }
        magnitude = magnitude * static_cast<std::uint64_t>(base) + d;
    }
    // Negating in unsigned arithmetic keeps the minimum reachable: a magnitude of 2^63 negates to
    // the bit pattern of the int64 minimum, with no signed overflow.
    out = negative ? static_cast<std::int64_t>(std::uint64_t{0} - magnitude)
                   : static_cast<std::int64_t>(magnitude);
    return true;
}

std::string HexText(std::uint64_t value, int digits) {
    if (digits < 0 || digits > 255) {
        throw std::invalid_argument("hexadecimal width out of range");
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The do-while writes at least one digit, so 0 gives "0" even with width 0.
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    // The width only pads: a value with more digits keeps them all, so 255 with width 1 is "FF".
    if (text.size() < static_cast<std::size_t>(digits)) {
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    }
    return text;
}

}  // namespace

std::int32_t TextToIntDef(std::string_view text, std::int32_t defaultValue) {
    std::int64_t value = 0;
    // The parse is bounded to the int32 range, so the cast cannot truncate.
    return ParseInteger(text, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max(), value)
               ? static_cast<std::int32_t>(value)
               : defaultValue;
}

std::int64_t TextToInt64Def(std::string_view text, std::int64_t defaultValue) {
    std::int64_t value = 0;
    return ParseInteger(text, std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max(), value)
               ? value
               : defaultValue;
}

std::int32_t TextToInt(std::string_view text) {
    std::int64_t value = 0;
    if (!ParseInteger(text, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max(), value)) {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return static_cast<std::int32_t>(value);
}

std::string IntToText(std::int64_t value) {
    return std::to_string(value);
}

std::string IntToHexText(std::int32_t value, int digits) {
    // Casting to uint32 first keeps a negative 32-bit value at eight digits: -1 gives "FFFFFFFF",
    // not sixteen F's.
    return HexText(static_cast<std::uint32_t>(value), digits);
}

std::string IntToHexText(std::int64_t value, int digits) {
    return HexText(static_cast<std::uint64_t>(value), digits);
}

std::string FormatFloatText(std::string_view pattern, double value) {
    if (pattern.empty() || pattern.find_first_not_of('0') != std::string_view::npos) {
        throw EConvertError("unsupported number pattern '" + std::string(pattern) + "'");
    }
    if (!std::isfinite(value)) {
        throw EConvertError("number is not finite");
    }
    // std::round rounds halves away from zero, so 2.5 gives 3. It turns -0.4 into -0.0, which
    // fails the sign test below and prints as "0".
    const double whole = std::round(value);
    // The largest finite double has 309 integer digits, so 400 bytes hold any whole value.
    char digits[400];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, std::fabs(whole), std::chars_format::fixed, 0);
    if (ec != std::errc{}) {
        throw EConvertError("number too long");
    }
    std::string text(digits, end);
    // Zeros go in before the sign, so -7 with "00" becomes "7", then "07", then "-07".
    if (text.size() < pattern.size()) {
        text.insert(0, pattern.size() - text.size(), '0');
    }
    if (whole < 0) {
        text.insert(text.begin(), '-');
    }
    return text;
}

std::string FloatToGeneralText(double value) {
    char digits[64];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    if (ec != std::errc{}) {
        return {};
    }
    std::string text(digits, end);
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        std::string exponent = text.substr(e + 1);
        const bool negative = exponent.front() == '-';
        // Drops the sign and leading zeros of the exponent: "1e+20" becomes "1E20" and "1.5e-07"
        // becomes "1.5E-7".
        exponent.erase(0, exponent.find_first_not_of("+-0"));
        text = text.substr(0, e) + (negative ? "E-" : "E") + exponent;
    }
    return text;
}

std::uint64_t DivMod64(std::uint32_t word, std::uint32_t divisor, std::uint32_t& remainder) {
    if (divisor == 0) {
        throw std::domain_error("division by zero");
    }
    // remainder and word both fit in 32 bits, so the dividend fits in 64.
    const std::uint64_t dividend = (static_cast<std::uint64_t>(remainder) << 32) | word;
    // remainder is overwritten only after the dividend has been built from its old value.
    remainder = static_cast<std::uint32_t>(dividend % divisor);
    return dividend / divisor;
}

std::uint32_t UInt128Mod(const std::array<std::uint32_t, 4>& words, std::uint32_t divisor) {
    std::uint32_t remainder = 0;
    // The body sees words 3, 2, 1 and 0 in that order, most significant first. Each step leaves
    // remainder below divisor; the quotients are discarded.
    for (std::size_t i = words.size(); i-- > 0;) {
        DivMod64(words[i], divisor, remainder);
    }
    return remainder;
}

}  // namespace pdf
