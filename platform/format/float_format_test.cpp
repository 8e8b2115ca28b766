/*
 * Checks number formatting and parsing against fixed expected texts, mostly under the Italian
 * preset the report uses and the Invariant preset. Most tests build a table of cases and compare
 * each routine's output with the expected string, printing the value, picture or text when a case
 * fails. They also pin the clamping of out-of-range precision and digits and the linear cost of
 * very long pictures and digit runs. They check whether settings are passed per call or taken from
 * the process-wide default, and that parsing reads back what FloatToStrF writes.
 */
#include "platform/format/float_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/format/test_settings.h"

namespace platform {
namespace {

using testing::Invariant;
using testing::Italian;

// What the report writes for its numeric format functions: the value with precision 18 and
// the template's digits, under the Italian settings.
TEST(FloatToStrF, ReportFormatsUnderItalianSettings) {
    // One row of the report's cases; precision is not a field because the loop always passes 18.
    struct Case {
        long double value;
        FloatFormat format;
        int digits;
        const char* expected;
    };
    // Exponent with precision 18 is clamped to 17 significant digits, so 1234.5 gives 1 plus 16
    // decimals, 1,2345000000000000, and digits 2 gives the two-digit exponent E+03.
    const std::vector<Case> cases = {
        {1234.5L, FloatFormat::Number, 2, "1.234,50"},
        {-1234.5L, FloatFormat::Number, 2, "-1.234,50"},
        {1234567.891L, FloatFormat::Number, 0, "1.234.568"},
        {7.25L, FloatFormat::Fixed, 2, "7,25"},
        {7.0L, FloatFormat::Fixed, 0, "7"},
        {0.125L, FloatFormat::Fixed, 2, "0,13"},  // half away from zero
        {-0.125L, FloatFormat::Fixed, 2, "-0,13"},
        {1234.5L, FloatFormat::Currency, 2, "1.234,50 \x80"},
        {-1234.5L, FloatFormat::Currency, 2, "-1.234,50 \x80"},
        {1234.5L, FloatFormat::Exponent, 2, "1,2345000000000000E+03"},  // 17 digits at most
        {0.0L, FloatFormat::Fixed, 2, "0,00"},
    };
    for (const Case& c : cases) {
        // The cast to double only feeds the failure message; the comparison uses the long double
        // result.
        EXPECT_EQ(FloatToStrF(c.value, c.format, 18, c.digits, Italian()), c.expected)
            << static_cast<double>(c.value) << " format " << static_cast<int>(c.format);
    }
}

TEST(FloatToStrF, CurrencyPlacementFollowsTheSettings) {
    // Starting from Invariant keeps '.' and ',' as separators, so only the currency fields change
    // between cases.
    FormatSettings s = Invariant();
    s.currencyString = "EUR";
    const std::vector<std::pair<int, std::string>> positive = {
        {0, "EUR1.50"}, {1, "1.50EUR"}, {2, "EUR 1.50"}, {3, "1.50 EUR"}};
    for (const auto& [format, expected] : positive) {
        s.currencyFormat = format;
        EXPECT_EQ(FloatToStrF(1.5L, FloatFormat::Currency, 18, 2, s), expected);
    }
    // The forms follow negCurrFormat's numbering, and the loop indexes this vector by format
    // number, so the order must not change.
    const std::vector<std::string> negative = {"(EUR1.50)", "-EUR1.50",  "EUR-1.50",   "EUR1.50-",
                                               "(1.50EUR)", "-1.50EUR",  "1.50-EUR",   "1.50EUR-",
                                               "-1.50 EUR", "-EUR 1.50", "1.50 EUR-",  "EUR 1.50-",
                                               "EUR -1.50", "1.50- EUR", "(EUR 1.50)", "(1.50 EUR)"};
    for (int format = 0; format < 16; ++format) {
        s.negCurrFormat = format;
        EXPECT_EQ(FloatToStrF(-1.5L, FloatFormat::Currency, 18, 2, s),
                  negative[static_cast<std::size_t>(format)])
            << "negative format " << format;
    }
}

// The long double carries 18 significant digits where a double has 15 to 17.
TEST(FloatToStrF, EighteenDigitsComeFromTheExtendedValue) {
    // One third computed in long double keeps 18 correct digits, while the double quotient,
    // widened afterwards, shows its own rounding error from the 17th digit, giving ...315.
    const long double third = 1.0L / 3.0L;
    EXPECT_EQ(FloatToStrF(third, FloatFormat::Fixed, 18, 18, Invariant()), "0.333333333333333333");
    EXPECT_EQ(FloatToStrF(static_cast<long double>(1.0 / 3.0), FloatFormat::Fixed, 18, 18, Invariant()),
              "0.333333333333333315");
    // This 18-digit integer fits exactly in the long double's 64-bit mantissa, so every digit
    // printed is exact.
    EXPECT_EQ(FloatToStrF(123456789012345678.0L, FloatFormat::Number, 18, 0, Invariant()),
              "123,456,789,012,345,678");
}

// All five formats with every extreme pairing must still give a non-empty text under 64
// characters, so the arguments are clamped before they size any output.
TEST(FloatToStrF, HostilePrecisionAndDigitsAreClamped) {
    for (int precision : {INT_MIN, -1, 0, 1, INT_MAX}) {
        for (int digits : {INT_MIN, -1, INT_MAX}) {
            for (FloatFormat format : {FloatFormat::General, FloatFormat::Exponent, FloatFormat::Fixed,
                                       FloatFormat::Number, FloatFormat::Currency}) {
                const std::string text = FloatToStrF(-1234.5678L, format, precision, digits, Invariant());
                EXPECT_FALSE(text.empty());
                EXPECT_LT(text.size(), 64u) << text;
            }
        }
    }
    // digits INT_MAX clamps to 18 decimals; INT_MIN clamps to 0, where 2.5 rounds half away from
    // zero to 3.
    EXPECT_EQ(FloatToStrF(2.5L, FloatFormat::Fixed, 18, INT_MAX, Invariant()), "2.500000000000000000");
    EXPECT_EQ(FloatToStrF(2.5L, FloatFormat::Fixed, 18, INT_MIN, Invariant()), "3");
    // Precision INT_MIN clamps to 2 significant digits, still enough to show 2.5 whole.
    EXPECT_EQ(FloatToStrF(2.5L, FloatFormat::General, INT_MIN, 0, Invariant()), "2.5");
    // Both arguments clamp to their upper limits: precision 17 gives 2 plus 16 decimals, and
    // digits 4 gives a four-digit exponent.
    EXPECT_EQ(FloatToStrF(2.5L, FloatFormat::Exponent, INT_MAX, INT_MAX, Invariant()),
              "2.5000000000000000E+0000");
}

TEST(FloatToStr, ShortestFormWithTheSettingsSeparator) {
    EXPECT_EQ(FloatToStr(3.5L, Invariant()), "3.5");
    EXPECT_EQ(FloatToStr(3.5L, Italian()), "3,5");
    EXPECT_EQ(FloatToStr(0.1L, Invariant()), "0.1");
    // 1E15 needs 16 integer digits, more than the 15 significant digits allowed, so it switches to
    // exponent form.
    EXPECT_EQ(FloatToStr(1e15L, Invariant()), "1E15");
    // Negative zero is written without a sign.
    EXPECT_EQ(FloatToStr(-0.0L, Invariant()), "0");
    {
        // The override replaces the process-wide default only within this block, so the call
        // without settings reads Invariant; its destructor restores the Italian default checked
        // below.
        const ScopedFormatSettingsOverride scoped(Invariant());
        EXPECT_EQ(FloatToStr(1234.5L), "1234.5");
    }
    EXPECT_EQ(DefaultFormatSettings().decimalSeparator, ',');  // the program's Italian default
}

TEST(FormatFloat, PicturesOfTheReport) {
    struct Case {
        const char* picture;
        long double value;
        const char* expected;
    };
    // 0.005 rounds up to 0,01; "#.##" drops the leading zero of 0.5; the negative section supplies
    // its own parentheses without a minus, and the quoted zero section replaces the digits
    // entirely.
    const std::vector<Case> cases = {
        {"#,##0.00", 1234.5L, "1.234,50"},
        {"#,##0.00", -1234.5L, "-1.234,50"},
        {"0.00", 0.005L, "0,01"},
        {"#,##0.00;(#,##0.00);\"zero\"", -2.5L, "(2,50)"},
        {"#,##0.00;(#,##0.00);\"zero\"", 0.0L, "zero"},
        {"00000", 42.0L, "00042"},
        {"#.##", 0.5L, ",5"},
        {"0.00E+00", 1234.5L, "1,23E+03"},
        {"\"Totale: \"#,##0 'voti'", 12345.0L, "Totale: 12.345 voti"},
        {"", 2.5L, "2,5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(c.picture, c.value, Italian()), c.expected) << c.picture;
    }
}

// A template may hold any picture: the work and the text stay proportional to its length.
TEST(FormatFloat, LongPicturesAreHandledInProportion) {
    // Each '0' forces a digit, so 200000 of them pad 7 with 199999 leading zeros.
    const std::string zeros(200000, '0');
    EXPECT_EQ(FormatFloat(zeros, 7.0L, Invariant()), std::string(199999, '0') + "7");
    // Optional '#' decimals beyond the value's own digits are dropped, whatever their number.
    const std::string fraction = "0." + std::string(200000, '#');
    EXPECT_EQ(FormatFloat(fraction, 0.5L, Invariant()), "0.5");
    const std::string text(200000, 'x');
    EXPECT_EQ(FormatFloat(text, 1.0L, Invariant()), text);
    // A picture made only of section separators leaves every section empty, and the negative value
    // still comes out as a plain "-1".
    const std::string sections(100000, ';');
    EXPECT_EQ(FormatFloat(sections, -1.0L, Invariant()), "-1");
    // "1.00E+" is 6 characters, and the exponent is padded to the picture's 100000 zeros: 100006.
    EXPECT_EQ(FormatFloat("0.00E+" + std::string(100000, '0'), 1.0L, Invariant()).size(), 100006u);
    // An unclosed quote copies the rest of the picture as text, without the quote mark.
    EXPECT_EQ(FormatFloat("\"unterminated", 1.0L, Invariant()), "unterminated");
}

TEST(StrToFloat, ReadsTheSettingsSeparatorOnly) {
    EXPECT_EQ(StrToFloat("2,5", Italian()), 2.5L);
    EXPECT_EQ(StrToFloat(" -1,25E2 ", Italian()), -125.0L);
    EXPECT_EQ(StrToFloat("1.5", Invariant()), 1.5L);
    long double value = 99;
    // Under Italian settings, '.' is refused as a decimal point and as a thousands separator, as
    // are an empty text, trailing letters, an exponent without digits, a doubled sign and an
    // overflowing exponent.
    for (const char* text : {"2.5", "1.234,5", "", "12abc", "1e", "--1", "1e99999"}) {
        EXPECT_FALSE(TryStrToFloat(text, value, Italian())) << text;
    }
    EXPECT_EQ(value, 99);  // a failed read leaves the value alone
    try {
        StrToFloat("12abc", Italian());
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'12abc' is not a valid floating point value");
    }
    // A very long run of digits is read, not refused or cut.
    EXPECT_TRUE(TryStrToFloat("0," + std::string(100000, '3'), value, Italian()));
    // The 100000 threes are all read and still land within double precision of one third.
    EXPECT_NEAR(static_cast<double>(value), 1.0 / 3.0, 1e-15);
}

TEST(StrToFloat, ReadsBackWhatFloatToStrFWrites) {
    for (long double v : {0.1L, -2.675L, 1.0L / 3.0L, 6.02214076e23L, 1e-300L, 123456789.125L}) {
        for (const FormatSettings* s : {&Invariant(), &Italian()}) {
            // General with precision 17 keeps enough digits that the read-back value's ratio to
            // the original stays within 1e-16 of 1 in both presets.
            const std::string text = FloatToStrF(v, FloatFormat::General, 17, 0, *s);
            EXPECT_NEAR(static_cast<double>(StrToFloat(text, *s) / v), 1.0, 1e-16) << text;
        }
    }
}

}  // namespace
}  // namespace platform
