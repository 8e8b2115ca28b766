/*
 * Checks the conversions against known day numbers and weekdays, rounding and the range fallback,
 * each group of format specifiers, bounded nesting and the readers. The Italian and Invariant
 * settings come from test_settings. Date parsing runs under FixedYear, which fixes the clock so
 * that the current year and the century window give fixed results.
 */
#include "platform/format/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/format/test_settings.h"

namespace platform {
namespace {

using testing::Invariant;
using testing::Italian;

// The cases straddle the 1899-12-30 origin and reach both ends of the range. 1900-02-28 and
// 1900-03-01 are days 60 and 61 because 1900 has no February 29.
TEST(DateTime, EncodesAndDecodesDaysSince18991230) {
    struct Case {
        int year, month, day;
        double value;
        int dayOfWeek;  // 1 Sunday
    };
    const std::vector<Case> cases = {
        {1, 1, 1, -693593, 2},   {1899, 12, 29, -1, 6},  {1899, 12, 30, 0, 7},
        {1900, 2, 28, 60, 4},    {1900, 3, 1, 61, 5},    {2000, 2, 29, 36585, 3},
        {2016, 2, 29, 42429, 2}, {2016, 3, 5, 42434, 7}, {9999, 12, 31, 2958465, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value) << c.year << "-" << c.month << "-" << c.day;
        const DateParts parts = DecodeDate(c.value);
        EXPECT_EQ(parts.year, c.year);
        EXPECT_EQ(parts.month, c.month);
        EXPECT_EQ(parts.day, c.day);
        EXPECT_EQ(DayOfWeek(c.value), c.dayOfWeek) << c.value;
    }
    // Every day of four centuries goes there and back.
    for (double day = 36525; day < 36525 + 146097; day += 1) {
        const DateParts p = DecodeDate(day);
        ASSERT_EQ(EncodeDate(p.year, p.month, p.day), day);
    }
}

TEST(DateTime, RefusesImpossibleDatesAndTimes) {
    DateTime value = 0;
    // Each case lies just outside an accepted range: a non-leap February 29, years 0 and 10000,
    // month 13, hour 24, minute 60 and 1000 ms.
    EXPECT_FALSE(TryEncodeDate(2015, 2, 29, value));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, value));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, value));
    EXPECT_FALSE(TryEncodeDate(2016, 13, 1, value));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, value));
    EXPECT_FALSE(TryEncodeTime(12, 0, 0, 1000, value));
    EXPECT_THROW(EncodeDate(2016, 4, 31), ConversionError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), ConversionError);
}

TEST(DateTime, TimeOfDayRoundsToTheMillisecond) {
    const TimeParts t = DecodeTime(EncodeTime(13, 5, 9, 250));
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 9);
    EXPECT_EQ(t.millisecond, 250);
    // A negative value's time of day is the fraction's magnitude.
    const TimeParts noon = DecodeTime(-1.5);
    EXPECT_EQ(noon.hour, 12);
    EXPECT_EQ(DecodeDate(-1.5).day, 29);
    // Out of range and NaN decode as the epoch instead of wrapping.
    EXPECT_EQ(DecodeDate(1e300).year, 1899);
    EXPECT_EQ(DecodeDate(std::nan("")).year, 1899);
    // -1e9 lies far below 0001-01-01, so formatting shows the epoch.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", -1e9, Invariant()), "1899-12-30");
}

TEST(FormatDateTime, WritesTheReportFormats) {
    // Saturday 2016-03-05 at 13:05:09.250. The expected strings show that these settings write the
    // day first and use "/" and ":" as separators.
    const DateTime value = EncodeDate(2016, 3, 5) + EncodeTime(13, 5, 9, 250);
    struct Case {
        const char* format;
        const char* expected;
    };
    // The empty format acts as "c" and drops the milliseconds. In "h:mm" the m run follows an hour
    // and means minutes, while in "yyyymmdd" it means the month. The am/pm marker keeps the case
    // it is written in.
    const std::vector<Case> cases = {
        {"", "05/03/2016 13:05:09"},
        {"dd/mm/yyyy", "05/03/2016"},
        {"dddd d mmmm yyyy", "sabato 5 marzo 2016"},
        {"ddd dd mmm yy", "sab 05 mar 16"},
        {"hh:nn:ss.zzz", "13:05:09.250"},
        {"h:mm", "13:05"},
        {"hh:mm am/pm", "01:05 pm"},
        {"\"Roma, \"dddddd", "Roma, sabato 5 marzo 2016"},
        {"yyyymmdd", "20160305"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTime(c.format, value, Italian()), c.expected) << c.format;
    }
    EXPECT_EQ(DateToStr(value, Italian()), "05/03/2016");
    EXPECT_EQ(TimeToStr(value, Italian()), "13:05:09");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2016, 3, 5), Italian()), "05/03/2016");
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(987, 1, 1), Italian()), "0987");
    // In "amx" the a starts no marker, so formatting throws.
    EXPECT_THROW(FormatDateTime("hh amx", value, Italian()), ConversionError);
}

// Settings whose formats name each other, and formats made of nothing but such names, stay
// finite.
TEST(FormatDateTime, NestedFormatsAreBounded) {
    // These formats name one another in a cycle, so only the depth limit keeps the output finite.
    FormatSettings s = Invariant();
    s.shortDateFormat = "cc";
    s.longTimeFormat = "ttc";
    s.shortTimeFormat = "ddddd";
    const std::string text = FormatDateTime("c", 1.5, s);
    EXPECT_LT(text.size(), 100000u);
    // c is never counted as a run, so each of the 100000 letters writes ten characters: the
    // Invariant short date of a midnight value, with no time.
    EXPECT_EQ(FormatDateTime(std::string(100000, 'c'), 1.0, Invariant()).size(), 100000u * 10);
}

// The clock is fixed at 11:00 UTC with an offset of 60 minutes, so CurrentYear reads 2026 from the
// local date.
class FixedYear : public ::testing::Test {
  protected:
    // 12 December 2026, noon in Rome.
    FixedClock clock_{std::chrono::sys_days(std::chrono::year{2026} / 12 / 12) + std::chrono::hours(11), 60};
    // Members are built in declaration order, so scoped_ receives a clock_ that is already
    // constructed.
    ScopedClockOverride scoped_{clock_};
};

TEST_F(FixedYear, ReadsDatesInTheSettingsOrder) {
    struct Case {
        const char* text;
        bool ok;
        int year, month, day;
    };
    // The window cases follow from 2026 and a 50-year window: threshold 1976 keeps 76 in the 1900s
    // and moves 75 to 2075. "99999999999" has eleven digits and fails in ReadNumber.
    const std::vector<Case> cases = {
        {"05/03/2016", true, 2016, 3, 5},
        {" 5/3/2016 ", true, 2016, 3, 5},
        {"05/03", true, 2026, 3, 5},   // this year
        {"5/3/76", true, 1976, 3, 5},  // the century window starts 50 years back
        {"5/3/75", true, 2075, 3, 5},
        {"5/3/0016", true, 16, 3, 5},  // four digits are taken as written
        {"29/02/2015", false, 0, 0, 0},
        {"5-3-2016", false, 0, 0, 0},
        {"5/3/2016/1", false, 0, 0, 0},
        {"2016", false, 0, 0, 0},
        {"99999999999/1/1", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DateTime value = -7;
        EXPECT_EQ(TryStrToDate(c.text, value, Italian()), c.ok) << c.text;
        if (c.ok) {
            const DateParts p = DecodeDate(value);
            EXPECT_EQ(p.year, c.year) << c.text;
            EXPECT_EQ(p.month, c.month) << c.text;
            EXPECT_EQ(p.day, c.day) << c.text;
        }
    }
    // Invariant settings read the month first.
    EXPECT_EQ(StrToDate("12/31/1999", Invariant()), EncodeDate(1999, 12, 31));
    try {
        StrToDate("31/02/2016", Italian());
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'31/02/2016' is not a valid date");
    }
}

TEST(StrToTime, ReadsClockTimesWithOptionalMarker) {
    struct Case {
        const char* text;
        bool ok;
        int hour, minute, second, millisecond;
    };
    // "13:05:09.250" fails because these settings use a comma as decimal separator, as the
    // accepted "13:05:09,250" shows. "13:00 PM" fails because an hour above 12 is not allowed with
    // a marker.
    const std::vector<Case> cases = {
        {"13:05", true, 13, 5, 0, 0},          {"1:5:9", true, 1, 5, 9, 0},
        {"13:05:09,250", true, 13, 5, 9, 250}, {"12:30 PM", true, 12, 30, 0, 0},
        {"12:30 am", true, 0, 30, 0, 0},       {"1:05 PM", true, 13, 5, 0, 0},
        {"13:00 PM", false, 0, 0, 0, 0},       {"25:00", false, 0, 0, 0, 0},
        {"12:60", false, 0, 0, 0, 0},          {"13", false, 0, 0, 0, 0},
        {"13:05:09.250", false, 0, 0, 0, 0},   {"1:05 XM", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DateTime value = 0;
        EXPECT_EQ(TryStrToTime(c.text, value, Italian()), c.ok) << c.text;
        if (c.ok) {
            const TimeParts t = DecodeTime(value);
            EXPECT_EQ(t.hour, c.hour) << c.text;
            EXPECT_EQ(t.minute, c.minute) << c.text;
            EXPECT_EQ(t.second, c.second) << c.text;
            EXPECT_EQ(t.millisecond, c.millisecond) << c.text;
        }
    }
    EXPECT_THROW(StrToTime("abc", Italian()), ConversionError);
    // A date and a time joined by a blank add up. In the next case, "x" is no time, so the whole
    // text fails.
    EXPECT_EQ(StrToDateTime("05/03/2016 13:05", Italian()), EncodeDate(2016, 3, 5) + EncodeTime(13, 5, 0, 0));
    EXPECT_THROW(StrToDateTime("05/03/2016 x", Italian()), ConversionError);
}

}  // namespace
}  // namespace platform
