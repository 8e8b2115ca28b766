/*
 * Pins the clock and zone, then checks that the PDF date of "now" shows local time and the right
 * zone suffix. The cases cover fixed offsets, rollover of day, year and leap day, and the system's
 * own zone rules given as POSIX strings. Smaller tests cover the digit patterns and the serial day
 * count from 1899-12-30.
 */
#include "pdf/file/base/dates.h"

#include <gtest/gtest.h>

#include "testsupport/scoped_env.h"

namespace pdf {
namespace {

using namespace std::chrono;

platform::Clock::TimePoint Utc(int y, unsigned m, unsigned d, int h, int min, int s) {
    // sys_days counts whole days in UTC, so the result is that UTC moment with no zone applied.
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

TEST(PDFDateNow, WritesLocalTimeAndZoneForEachOffset) {
    // 23:30:05 UTC is late enough that each offset of at least +30 minutes moves the date to the
    // 16th; +60 gives 00:30:05.
    const auto moment = Utc(2026, 1, 15, 23, 30, 5);
    const std::pair<int, const char*> cases[] = {
        {60, "D:20260116003005+01'00'"},   {120, "D:20260116013005+02'00'"},
        {-210, "D:20260115200005-03'30'"}, {330, "D:20260116050005+05'30'"},
        {0, "D:20260115233005Z"},          {345, "D:20260116051505+05'45'"},
        {-300, "D:20260115183005-05'00'"}, {-720, "D:20260115113005-12'00'"},
        {840, "D:20260116133005+14'00'"},
    };
    for (const auto& [offset, text] : cases) {
        // The fixed clock hands back this moment and offset, and the override makes it the current
        // clock for the rest of the loop body.
        const platform::FixedClock clock(moment, offset);
        const platform::ScopedClockOverride pin(clock);
        EXPECT_EQ(PDFDateNow(), text) << offset;
    }
}

TEST(PDFDateNow, CrossesYearAndLeapDay) {
    const struct {
        platform::Clock::TimePoint at;
        int offset;
        const char* text;
    } cases[] = {
        {Utc(2025, 12, 31, 23, 30, 0), 60, "D:20260101003000+01'00'"},
        {Utc(2026, 1, 1, 0, 30, 0), -60, "D:20251231233000-01'00'"},
        {Utc(2024, 2, 28, 23, 0, 0), 120, "D:20240229010000+02'00'"},
        {Utc(2100, 2, 28, 23, 0, 0), 120, "D:21000301010000+02'00'"},
        {Utc(1969, 12, 31, 23, 59, 59), 0, "D:19691231235959Z"},
    };
    for (const auto& c : cases) {
        const platform::FixedClock clock(c.at, c.offset);
        const platform::ScopedClockOverride pin(clock);
        EXPECT_EQ(PDFDateNow(), c.text);
    }
}

// The system clock's zone rules, pinned to a moment; the zones are POSIX rule strings, so no
// time-zone database is needed.
class PinnedSystemZone final : public platform::Clock {
  public:
    explicit PinnedSystemZone(TimePoint at) : at_(at) {}
    TimePoint Now() const override { return at_; }
    // Only the moment is fixed; the offset comes from the system clock under whatever zone is set
    // for the test.
    int UtcOffsetMinutes(TimePoint at) const override { return platform::SystemClock().UtcOffsetMinutes(at); }

  private:
    TimePoint at_;
};

TEST(PDFDateNow, FollowsTheSystemZoneRules) {
    const struct {
        const char* zone;
        platform::Clock::TimePoint at;
        const char* text;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2026, 1, 10, 12, 0, 0), "D:20260110130000+01'00'"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2026, 7, 10, 12, 0, 0), "D:20260710140000+02'00'"},
        {"<+0545>-5:45", Utc(2026, 7, 10, 12, 0, 0), "D:20260710174500+05'45'"},
        {"NST3:30NDT,M3.2.0,M11.1.0", Utc(2026, 1, 10, 12, 0, 0), "D:20260110083000-03'30'"},
        {"NST3:30NDT,M3.2.0,M11.1.0", Utc(2026, 7, 10, 12, 0, 0), "D:20260710093000-02'30'"},
        {"UTC0", Utc(2026, 7, 10, 12, 0, 0), "D:20260710120000Z"},
    };
    for (const auto& c : cases) {
        // The zone is set only for this iteration and put back when the guard leaves scope.
        const testsupport::ScopedTimeZone zone(c.zone);
        const PinnedSystemZone clock(c.at);
        const platform::ScopedClockOverride pin(clock);
        EXPECT_EQ(PDFDateNow(), c.text) << c.zone;
    }
}

TEST(FormatDateTimeText, DateAndTimePatterns) {
    const LocalDateTime when{2026, 3, 7, 9, 5, 4, 0};
    EXPECT_EQ(FormatDateTimeText("yyyymmdd", when), "20260307");
    EXPECT_EQ(FormatDateTimeText("hhmmss", when), "090504");
    // "mm" after "dd/" is the month, and "nn" prints the minute.
    EXPECT_EQ(FormatDateTimeText("dd/mm/yyyy hh:nn", when), "07/03/2026 09:05");
    EXPECT_EQ(FormatDateTimeText("", when), "");
}

TEST(DateTimeToSerial, CountsDaysFromTheEpochOf1899) {
    EXPECT_DOUBLE_EQ(DateTimeToSerial({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(DateTimeToSerial({1900, 1, 1, 12, 0, 0, 0}), 2.5);
    // 2026-01-15 is day 46037 after 1899-12-30, and 06:00 adds a quarter day.
    EXPECT_DOUBLE_EQ(DateTimeToSerial({2026, 1, 15, 6, 0, 0, 0}), 46037.25);
    EXPECT_DOUBLE_EQ(DateTimeToSerial({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

}  // namespace
}  // namespace pdf
