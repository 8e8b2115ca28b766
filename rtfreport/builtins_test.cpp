/*
 * Tests the report expression built-ins through a Harness that evaluates one field expression and
 * returns its rendered text. Most tests are tables for ExpectOutputs: each row pairs an expression
 * with either its exact output or "error: " followed by the exception message. Outside the
 * point-locale test, the expected numbers use a comma as the decimal separator and a point as the
 * thousands separator. Dataset navigation and aggregate tests keep one Harness across calls,
 * because the cursor position and the accumulated variables must carry over from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/clock.h"
#include "platform/format/test_settings.h"
#include "rtfreport/expression_harness.h"

namespace rtf {
namespace {

using testing::ErrorOf;
using testing::Harness;

// One table row: the expression text handed to the harness, and the exact text expected back.
struct Case {
    const char* field;
    const char* output;
};

// Each case gets a fresh Harness, so variables, accumulators and dataset positions set by one
// expression never leak into the next. Catching std::exception and prefixing "error: " lets value
// cases and failure cases share one table, and the field text streamed after EXPECT_EQ names the
// failing case.
void ExpectOutputs(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        Harness h;
        std::string got;
        try {
            got = h.Run(c.field);
        } catch (const std::exception& e) {
            got = std::string("error: ") + e.what();
        }
        EXPECT_EQ(got, c.output) << c.field;
    }
}

// MID, COPY and SUBSTR count positions from 1, and a start of 0 reads like a start of 1. A start
// past the end, or a count of zero or less, yields an empty string. Arguments at the 32-bit limits
// or wider give the whole string or an empty one instead of overflowing. POS is 1-based and
// case-sensitive, and returns 0 when the text is absent.
TEST(Builtins, Strings) {
    ExpectOutputs({
        {"TRIM('  a b \t')", "a b"},
        {"UPPER(S)", "ABC"},
        {"UPPER(A:NAME)", "LISTA CIVICA"},
        // Windows-1252 letters fold too; the signs and sharp s stay as they are. (The output
        // writes bytes above 7F as RTF hex escapes.)
        {"UPPER('\xE0\xE8\xF2\x9A\x9C\x9E\xFF\xF7\xDF')", "\\'C0\\'C8\\'D2\\'8A\\'8C\\'8E\\'9F\\'F7\\'DF"},
        {"LOWER('\xC0\xC8\xD2\x8A\x8C\x8E\x9F\xD7 ABC')", "\\'E0\\'E8\\'F2\\'9A\\'9C\\'9E\\'FF\\'D7 abc"},
        {"MID('abcdef',3)", "cdef"},
        {"MID('abcdef',3,2)", "cd"},
        {"MID('abcdef',7)", ""},
        {"MID('abcdef',0,2)", "ab"},
        {"SUBSTR('abcdef',5,100)", "ef"},
        {"COPY('abcdef',2,0)", ""},
        {"COPY('abcdef',2,-3)", ""},
        {"MID('abcdef',-2147483648,2147483647)", "abcdef"},
        {"MID('abcdef',99999999999)", ""},
        {"POS('cd','abcdef')", "3"},
        {"POS('x','abcdef')", "0"},
        {"POS('C','abcdef')", "0"},
        {"POS('Civica',A:NAME)", "7"},
    });
}

// STR with only a width rounds to an integer and right-aligns in that width (3.7 with width 5
// gives "    4"), and a width narrower than the number never truncates it. Without a width, 1E20
// keeps exponent form, while a width prints every digit. VAL needs the whole trimmed text to be a
// number and yields 0 for empty or overflowing text. FORMATFLOAT uses the second section for
// negatives, so -2 prints "(2,0)".
TEST(Builtins, Conversions) {
    ExpectOutputs({
        {"STR(3.14159)", "3.14159"},
        {"STR(3.7,5)", "    4"},
        {"STR(-2.5,3)", " -3"},
        {"STR(123456,2)", "123456"},
        {"STR(3.14159,0,2)", "3.14"},
        {"STR(3.14159,8,2)", "    3.14"},
        {"STR(1E20)", "1E20"},
        {"STR(1E20,3)", "100000000000000000000"},
        {"STR(A:VOTES)", "120"},
        {"STR(1,2.5)", "error: '2.5' is not a valid integer value"},
        {"STR(1,99999999)",
         "error: Second operand out of range. Function \"STR\", expression STR(1,99999999)"},
        {"VAL('12abc')", "0"},
        {"VAL('2,5')", "2,5"},
        {"VAL(' -1.5E2 ')", "-150"},
        {"VAL('1E99999')", "0"},
        {"VAL('')", "0"},
        {"FORMATFLOAT('#,##0.00',1234.5)", "1.234,50"},
        {"FORMATFLOAT('0.0;(0.0);zero',-2)", "(2,0)"},
    });
}

TEST(Builtins, ConversionsUnderAPointLocale) {
    // Under the invariant settings the decimal separator is a point, so VAL reverses: '2.5' reads
    // and '2,5' gives 0. STR(3.14159) prints the same under either setting.
    platform::ScopedFormatSettingsOverride scope(platform::testing::Invariant());
    ExpectOutputs({{"STR(3.14159)", "3.14159"}, {"VAL('2.5')", "2.5"}, {"VAL('2,5')", "0"}});
}

// ROUND goes half away from zero (2.5 gives 3, -2.5 gives -3). A negative digit count rounds left
// of the point: 1250 at -2 gives 1300. Digit counts of plus or minus 100000 leave 1,5 as it is or
// give 0 rather than failing. POWER turns overflow, and a negative base with a fractional
// exponent, into errors that name the function, while a base of 1 stays 1 for any exponent.
TEST(Builtins, Numbers) {
    ExpectOutputs({
        {"INT(-3.7)", "-3"},
        {"FRAC(2.25)", "0,25"},
        {"ROUND(2.5)", "3"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(2.4)", "2"},
        {"ROUND(1.2345,2)", "1,23"},
        {"ROUND(1250,-2)", "1300"},
        // Magnitudes past 32 bits round in double arithmetic instead of wrapping.
        {"ROUND(5000000000.5)", "5000000001"},
        {"ROUND(1.5,100000)", "1,5"},
        {"ROUND(1.5,-100000)", "0"},
        {"ROUND(1,0.5)", "error: '0.5' is not a valid integer value"},
        {"POWER(2,10)", "1024"},
        {"POWER(2,-1)", "0,5"},
        {"POWER(0,5)", "0"},
        {"POWER(7,0)", "1"},
        {"POWER(4,0.5)", "2"},
        {"POWER(10,400)", "error: Floating point overflow. Function \"POWER\", expression POWER(10,400)"},
        {"POWER(-8,0.5)",
         "error: Invalid floating point operation. Function \"POWER\", expression POWER(-8,0.5)"},
        {"POWER(1,9999999999999)", "1"},
        {"INTPOWER(3,3)", "27"},
        {"INTPOWER(2,-2)", "0,25"},
        {"INTPOWER(1,-99999999999)", "1"},
        {"INTPOWER(2,1.5)", "error: '1.5' is not a valid integer value"},
    });
}

// {yyyy-mm-dd} is a date literal. DTOS and STOD convert to and from eight-digit YYYYMMDD text;
// STOD rejects seven characters by their shape, and month 13 fails only when the date is encoded.
// SYEAR, SMONTH and SDAY give zero-padded text ("0987"), while YEAR, MONTH and DAY give plain
// numbers. DATETOSTR and STRTODATE use day/month/year, and 31 February is refused.
TEST(Builtins, Dates) {
    ExpectOutputs({
        {"DTOS({2016-03-05})", "20160305"},
        {"STOD('20160305')={2016-03-05}", "True"},
        {"STOD('2016035')",
         "error: Operand of string type YYYYMMDD expected. Function \"STOD\", expression STOD('2016035')"},
        {"STOD('20161305')", "error: Invalid argument to date encode"},
        {"SYEAR({0987-06-01})", "0987"},
        {"SMONTH({2016-03-05})", "03"},
        {"SDAY({2016-03-05})", "05"},
        {"YEAR(A:DAY)", "2016"},
        {"MONTH(A:DAY)", "5"},
        {"DAY(A:DAY)", "1"},
        {"DATETOSTR({2016-03-05})", "05/03/2016"},
        {"STRTODATE('05/03/2016')={2016-03-05}", "True"},
        {"STRTODATE('31/02/2016')", "error: '31/02/2016' is not a valid date"},
    });
}

TEST(Builtins, ClockFunctionsReadTheLocalTime) {
    using namespace std::chrono;
    // 2016-03-05 22:30 UTC is 23:30 in Rome.
    const platform::FixedClock clock(sys_days{year{2016} / 3 / 5} + hours{22} + minutes{30}, 60);
    // While scope lives, NOW, DATE and TIME read this fixed instant, so the expected values hold
    // on every run. The date part stays 5 March because the local time, 23:30, has not yet crossed
    // midnight.
    platform::ScopedClockOverride scope(clock);
    ExpectOutputs({
        {"DTOS(NOW())", "20160305"},
        {"DATE()={2016-03-05}", "True"},
        {"TIMETOSTR(TIME())", "23:30:00"},
        {"DATETIMETOSTR(NOW())", "05/03/2016 23:30:00"},
    });
}

// Each message names the function and the whole expression. The texts are pinned verbatim,
// including the "function" and "functions" wordings and the "FLOATFORMAT" name reported for
// FORMATFLOAT, so any change to these messages must be mirrored here.
TEST(Builtins, ArgumentKindMessages) {
    ExpectOutputs({
        {"TRIM(1)", "error: Operand of string type expected. Function \"TRIM\", expression TRIM(1)"},
        {"UPPER(U)", "error: Operand of string type expected. Function \"UPPER\", expression UPPER(U)"},
        {"LOWER(X)", "error: Operand of string type expected. Function \"LOWER\", expression LOWER(X)"},
        {"MID(1,1)",
         "error: First operand of string type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
         "expression "
         "MID(1,1)"},
        {"COPY('a','1')",
         "error: Second operand of numeric type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
         "expression COPY('a','1')"},
        {"SUBSTR('a',1,'1')",
         "error: Third operand of numeric type expected in functions \"MID\", \"COPY\", \"SUBSTR\", "
         "expression SUBSTR('a',1,'1')"},
        {"POS(1,'a')",
         "error: First operand of string type expected in function \"POS\", expression POS(1,'a')"},
        {"POS('a',1)",
         "error: Second operand of string type expected in functions \"POS\", expression POS('a',1)"},
        {"STR('1')",
         "error: First operand of numeric type expected in function \"STR\", expression STR('1')"},
        {"STR(1,'1')",
         "error: Second operand of numeric type expected in functions \"STR\", expression STR(1,'1')"},
        {"STR(1,1,TRUE)",
         "error: Third operand of numeric type expected in function \"STR\", expression STR(1,1,TRUE)"},
        {"VAL(1)", "error: Operand of string type expected. Function \"VAL\", expression VAL(1)"},
        {"FORMATFLOAT(1,1)",
         "error: First operand of string type expected in function \"FLOATFORMAT\", expression "
         "FORMATFLOAT(1,1)"},
        {"FORMATFLOAT('0','1')",
         "error: Second operand of numeric type expected in functions \"FLOATFORMAT\", expression "
         "FORMATFLOAT('0','1')"},
        {"INT('1')", "error: Operand of numeric type expected. Function \"INT\", expression INT('1')"},
        {"FRAC(TRUE)", "error: Operand of numeric type expected. Function \"FRAC\", expression FRAC(TRUE)"},
        {"ROUND('1')",
         "error: First operand of numeric type expected in function \"ROUND\", expression ROUND('1')"},
        {"ROUND(1,'1')",
         "error: Second operand of numeric type expected in functions \"ROUND\", expression ROUND(1,'1')"},
        {"POWER(1,'1')",
         "error: Second operand of numeric type expected in functions \"POWER\", expression POWER(1,'1')"},
        {"INTPOWER(1,'1')",
         "error: Second operand of integer numeric type expected in functions \"INTPOWER\", expression "
         "INTPOWER(1,'1')"},
        {"DATETOSTR(1)",
         "error: Operand of date/time type expected. Function \"DATETOSTR\", expression DATETOSTR(1)"},
        {"YEAR('2016')",
         "error: Operand of date/time type expected. Function \"YEAR\", expression YEAR('2016')"},
        {"DTOS(X)", "error: Operand of date/time type expected. Function \"DTOS\", expression DTOS(X)"},
        {"STOD(20160305)",
         "error: Operand of string type expected. Function \"STOD\", expression STOD(20160305)"},
        {"STRTOTIME(1)",
         "error: Operand of string type expected. Function \"STRTOTIME\", expression STRTOTIME(1)"},
    });
}

TEST(Builtins, DatasetNavigation) {
    // One harness serves the whole test because the dataset cursor must survive between calls. The
    // list starts with a row named Lista Civica with 120 votes, and the appended row, with 3
    // votes, makes two.
    Harness h;
    h.lists.AppendRow({std::string("Seconda"), std::int64_t{3}, 1.0, false, 42492.0, std::string()});
    h.lists.First();
    // After First the cursor is on the first row, so BOF is True. The two NEXT calls below then
    // move it past the last row, where EOF turns True.
    EXPECT_EQ(h.Run("BOF(A)"), "True");
    EXPECT_EQ(h.Run("EOF(TTLISTE)"), "False");
    h.Run("NEXT(A)");
    // Adding '' makes the result a string, so the output is the plain name; "+0" does the same for
    // the numeric votes.
    EXPECT_EQ(h.Run("A:NAME+''"), "Seconda");
    h.Run("NEXT(A)");
    EXPECT_EQ(h.Run("EOF(A)"), "True");
    h.Run("FIRST(A)");
    EXPECT_EQ(h.Run("A:NAME+''"), "Lista Civica");
    h.Run("LAST(A)");
    EXPECT_EQ(h.Run("A:VOTES+0"), "3");
    h.Run("PRIOR(A)");
    EXPECT_EQ(h.Run("A:VOTES+0"), "120");

    // With only the list dataset registered, alias B cannot resolve. A string literal, or a field
    // where a bare dataset name is required, is refused too, and all three raise
    // EIllegalFunctionUse with the messages shown.
    h.r.SetDatasets({&h.lists});
    EXPECT_EQ(ErrorOf<EIllegalFunctionUse>([&] { h.Run("EOF(B)"); }),
              "Illegal function use: EOF(B) - dataset alias not found: B");
    EXPECT_EQ(ErrorOf<EIllegalFunctionUse>([&] { h.Run("BOF('A')"); }),
              "Illegal function use: BOF('A') - dataset identifier expected as a first argument of function "
              "\"BOF\"");
    EXPECT_EQ(ErrorOf<EIllegalFunctionUse>([&] { h.Run("NEXT(A:NAME)"); }),
              "Illegal function use: NEXT(A:NAME) - dataset identifier expected as argument of function "
              "\"NEXT\"");
}

TEST(Builtins, AggregatesAccumulate) {
    Harness h;
    // This first call has no NORESET and leaves TOTAL at X's value, 5. The NORESET calls then add
    // to it: 5 + 5 + 2.5 = 12.5.
    h.Run("SUM(X,TOTAL)");
    EXPECT_EQ(h.r.GetVariable("TOTAL").AsFloat(), 5);
    // With NORESET the accumulator carries over from one evaluation to the next.
    h.Run("SUM(X,TOTAL,NORESET)");
    h.Run("SUM(2.5,TOTAL,NORESET)");
    EXPECT_EQ(h.r.GetVariable("TOTAL").AsFloat(), 12.5);
    // CTN counts nonzero numbers (0 is skipped, X and -1 count, giving 2). CTS counts non-blank
    // strings ('  ' is skipped, S and A:NAME count, giving 2).
    h.Run("CTN(0,N,NORESET)");
    h.Run("CTN(X,N,NORESET)");
    h.Run("CTN(-1,N,NORESET)");
    EXPECT_EQ(h.r.GetVariable("N").AsFloat(), 2);
    h.Run("CTS('  ',C,NORESET)");
    h.Run("CTS(S,C,NORESET)");
    h.Run("CTS(A:NAME,C,NORESET)");
    EXPECT_EQ(h.r.GetVariable("C").AsFloat(), 2);

    // A field whose dataset stands past its end adds and counts nothing.
    h.lists.Next();
    h.Run("SUM(A:VOTES,TOTAL,NORESET)");
    h.Run("CTS(A:NAME,C,NORESET)");
    EXPECT_EQ(h.r.GetVariable("TOTAL").AsFloat(), 12.5);
    EXPECT_EQ(h.r.GetVariable("C").AsFloat(), 2);
    h.lists.First();
    // Back on the first row, the 120 votes are added: 12.5 + 120 = 132.5.
    h.Run("SUM(A:VOTES,TOTAL,NORESET)");
    EXPECT_EQ(h.r.GetVariable("TOTAL").AsFloat(), 132.5);
    // A sum that overflows the number form is refused instead of stored as "Inf".
    h.r.GetVariable("TOTAL").SetAsFloat(1.5e308);
    // 1.5e308 + 1.5e308 = 3e308 exceeds the largest double, about 1.8e308, so the addition is
    // reported as an overflow.
    EXPECT_EQ(ErrorOf<Exception>([&] { h.Run("SUM(1.5E308,TOTAL,NORESET)"); }),
              "Floating point overflow. Function \"SUM\", expression SUM(1.5E308,TOTAL,NORESET)");
}

TEST(Builtins, DatesOutsideTheCalendarAreRefused) {
    // A damaged database can hand over any number as a date.
    for (const double day : {1e12, -1e12, 3e6}) {
        Harness h;
        h.lists.AppendRow({std::string("X"), std::int64_t{0}, 0.0, false, day, std::string()});
        h.lists.Last();
        for (const char* field : {"YEAR(A:DAY)", "DTOS(A:DAY)", "DATETOSTR(A:DAY)", "DATETIMETOSTR(A:DAY)"}) {
            std::string got;
            try {
                got = h.Run(field);
            } catch (const std::exception& e) {
                got = e.what();
            }
            EXPECT_NE(got.find("out of range"), std::string::npos) << field << " " << day << ": " << got;
        }
    }
}

}  // namespace
}  // namespace rtf

namespace rtf {
namespace {

// Every built-in computes in long double, as the values' formatting does: a fractional power
// computed in double is one unit off in the fifteenth digit.
TEST(Builtins, ComputedInLongDouble) {
    // Worked number: the square root of 2 is 1.41421356237309505..., which at fifteen significant
    // digits is 1.41421356237310. The trailing zero is dropped, giving "1,4142135623731".
    ExpectOutputs({
        {"POWER(2,0.5)", "1,4142135623731"},
        {"POWER(10,2.2)", "158,489319246111"},
        {"0.1+0.2+0.3", "0,6"},
        {"POWER(4,0.5)*3", "6"},
    });
}

// Blanks around a number do not make it unreadable (database CHAR fields come padded), and a
// value that rounds to zero prints without a sign.
TEST(Builtins, ValReadsPaddedNumbersAndStrDropsTheSignOfZero) {
    // STR(-0.4,3) rounds to zero and prints "  0" with no minus sign, while -0.6 rounds to -1 and
    // keeps its sign.
    ExpectOutputs({
        {"VAL('12 ')", "12"},
        {"VAL(' -1.5E2 ')", "-150"},
        {"STR(-0.0001,5)", "    0"},
        {"STR(-0.4,3)", "  0"},
        {"STR(-0.6,3)", " -1"},
    });
}

}  // namespace
}  // namespace rtf
