/*
 * Checks the conversions of numbers.h against tables of expected text and values. It covers the
 * accepted integer forms and their range edges in decimal and "$" hexadecimal, minimum-width hex
 * output, zero-pattern rounding, fifteen-digit general floats and independence from a
 * decimal-comma locale. It also compares UInt128Mod with a split 64-bit reference over random
 * inputs drawn from a fixed seed.
 */
#include "pdf/file/base/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <random>

namespace pdf {
namespace {

// No case in the tables converts to -77, so getting it back means the text was refused.
constexpr std::int32_t kDefault = -77;

TEST(TextToIntDef, AcceptedFormsAndDefaults) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // Hexadecimal follows the sign rather than two's complement: "$80000000" is 2^31, above the
    // maximum, while "-$80000000" is the minimum. Only blanks before the sign are allowed, so " 12
    // ", "\t5" and "0x10" give the default. So does the 23-digit number, which the overflow check
    // stops before it wraps.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"$7D", 125},
        {"$7d", 125},
        {"12a", kDefault},
        {" -3", -3},
        {"   +5", 5},
        {"", kDefault},
        {"-", kDefault},
        {"$", kDefault},
        {"-$7D", -125},
        {"$FF", 255},
        {"007", 7},
        {"2147483647", max},
        {"2147483648", kDefault},
        {"-2147483648", min},
        {"-2147483649", kDefault},
        {"$7FFFFFFF", max},
        {"$80000000", kDefault},
        {"-$80000000", min},
        {" 12 ", kDefault},
        {"\t5", kDefault},
        {"0x10", kDefault},
        {"1.5", kDefault},
        {"99999999999999999999999", kDefault},
        {"$G", kDefault},
        {"--1", kDefault},
        {"+-1", kDefault},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(TextToIntDef(text, kDefault), value) << "'" << text << "'";
    }
}

TEST(TextToInt64Def, FullSixtyFourBitRange) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // The 64-bit edges: "18446744073709551616" is 2^64, beyond even the unsigned magnitude, and is
    // refused before the product wraps.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"9223372036854775807", max},       {"-9223372036854775808", min}, {"9223372036854775808", kDefault},
        {"-9223372036854775809", kDefault}, {"$7FFFFFFFFFFFFFFF", max},    {"-$8000000000000000", min},
        {"$8000000000000000", kDefault},    {"4294967296", 4294967296},    {"18446744073709551616", kDefault},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(TextToInt64Def(text, kDefault), value) << "'" << text << "'";
    }
}

TEST(TextToInt, ThrowsOnBadText) {
    EXPECT_EQ(TextToInt(" $10"), 16);
    EXPECT_THROW(TextToInt("12a"), EConvertError);
    EXPECT_THROW(TextToInt(""), EConvertError);
    EXPECT_THROW(TextToInt("3000000000"), EConvertError);
    // The message quotes the refused text between single quotes.
    try {
        TextToInt("x");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
}

TEST(IntToText, DecimalAndHexadecimal) {
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(-42), "-42");
    EXPECT_EQ(IntToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHexText(10, 2), "0A");
    // Width is a minimum: 255 keeps both digits under width 1, and 0 with width 0 still gives "0".
    EXPECT_EQ(IntToHexText(255, 1), "FF");
    EXPECT_EQ(IntToHexText(0, 0), "0");
    EXPECT_EQ(IntToHexText(0x1234, 8), "00001234");
    // A negative int32 prints its 32-bit pattern in eight digits, while the int64 overload prints
    // sixteen.
    EXPECT_EQ(IntToHexText(std::int32_t{-1}, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHexText(std::int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHexText(std::int64_t{1} << 40, 4), "10000000000");
    EXPECT_THROW(IntToHexText(1, -1), std::invalid_argument);
}

TEST(FormatFloatText, ZeroPatternsPadWholeValues) {
    const struct {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"00000", 42, "00042"}, {"00", 123, "123"}, {"0000000000", 1234567890123.0, "1234567890123"},
        {"00", 2.5, "03"},      {"00", -7, "-07"},  {"00000000", 0, "00000000"},
        {"0", -0.4, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloatText(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    }
    EXPECT_THROW(FormatFloatText("0.00", 1), EConvertError);
    EXPECT_THROW(FormatFloatText("", 1), EConvertError);
    EXPECT_THROW(FormatFloatText("00", std::numeric_limits<double>::quiet_NaN()), EConvertError);
    // 1e300 is a whole double with 301 integer digits, and all of them are printed.
    EXPECT_EQ(FormatFloatText("0", 1e300).size(), 301u);
}

TEST(FloatToGeneralText, FifteenDigitsWithPoint) {
    // 46036.979166666664 has 17 significant digits; at 15 it rounds to 46036.9791666667, and 1/3
    // keeps fifteen threes.
    const std::pair<double, const char*> cases[] = {
        {46000.5, "46000.5"},
        {0, "0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {46036.979166666664, "46036.9791666667"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {-2.25, "-2.25"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FloatToGeneralText(value), text);
    }
}

// A locale with a decimal comma must not change the text that feeds digests.
TEST(FloatToGeneralText, IgnoresTheLocale) {
    // The locale name is copied into a string because the pointer setlocale returns may be
    // overwritten by the next call. The checks below are EXPECTs, which are not fatal, so the
    // restore at the end still runs when one fails.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    // Two decimal-comma locales are tried in turn; when neither is installed the test is skipped
    // with the locale left as it was.
    if (std::setlocale(LC_NUMERIC, "it_IT.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(FloatToGeneralText(0.5), "0.5");
    EXPECT_EQ(FormatFloatText("00", 5), "05");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Reference: split the number into two 64-bit halves, hi * 2^64 + lo, and reduce each; with a
// 32-bit divisor every product stays inside 64 bits.
std::uint32_t ReferenceMod(const std::array<std::uint32_t, 4>& w, std::uint32_t d) {
    // The number is hi * 2^64 + lo, each half taking two words, most significant first.
    const std::uint64_t hi = (std::uint64_t{w[3]} << 32) | w[2];
    const std::uint64_t lo = (std::uint64_t{w[1]} << 32) | w[0];
    // Residues are below d < 2^32, so each product of two stays below 2^64. For d = 7, 2^32 mod 7
    // is 4 and 2^64 mod 7 is 16 mod 7 = 2.
    const std::uint64_t twoTo32 = (std::uint64_t{1} << 32) % d;
    const std::uint64_t twoTo64 = twoTo32 * twoTo32 % d;
    return static_cast<std::uint32_t>(((hi % d) * twoTo64 % d + lo % d) % d);
}

TEST(UInt128Mod, MatchesSplitArithmetic) {
    // With words[3] = 1 the number is 2^96.
    EXPECT_EQ(UInt128Mod({0, 0, 0, 1}, 7), 1u);   // 2^3 = 1 (mod 7), so 2^96 too
    // The last digit of a power of two cycles through 2, 4, 8, 6, and 96 is a multiple of 4.
    EXPECT_EQ(UInt128Mod({0, 0, 0, 1}, 10), 6u);  // 2^96 = ...936
    EXPECT_EQ(UInt128Mod({5, 0, 0, 0}, 1), 0u);
    // 2^128 - 1 is divisible by 2^32 - 1 because 128 is a multiple of 32, so the remainder is 0.
    EXPECT_EQ(UInt128Mod({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF), 0u);
    std::mt19937 random(5);
    const auto next = [&] { return static_cast<std::uint32_t>(random()); };
    for (int i = 0; i < 2000; ++i) {
        const std::array<std::uint32_t, 4> words{next(), next(), next(), next()};
        // Shifting by a random 0..31 bits gives divisors of every width, so small divisors are
        // tested too. A zero draw is skipped, since it would throw.
        const std::uint32_t divisor = next() >> (next() % 32);
        if (divisor == 0) {
            continue;
        }
        ASSERT_EQ(UInt128Mod(words, divisor), ReferenceMod(words, divisor));
    }
    // The zero divisor throws from the first DivMod64 step.
    EXPECT_THROW(UInt128Mod({1, 2, 3, 4}, 0), std::domain_error);
}

TEST(DivMod64, QuotientAboveThirtyTwoBitsDoesNotTrap) {
    std::uint32_t remainder = 7;  // not below the divisor: the quotient needs more than 32 bits
    // 7 * 2^32 + 5 divided by 3 is about 10^10, past 32 bits, so the quotient is checked in full
    // against 64-bit arithmetic.
    EXPECT_EQ(DivMod64(5, 3, remainder), ((std::uint64_t{7} << 32) | 5) / 3);
    EXPECT_EQ(remainder, ((std::uint64_t{7} << 32) | 5) % 3);
    EXPECT_THROW(DivMod64(1, 0, remainder), std::domain_error);
}

}  // namespace
}  // namespace pdf
