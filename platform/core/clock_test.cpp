/*
 * Checks SystemClock's UTC offsets against fixed zones and the nesting of ScopedClockOverride. The
 * zone cases cross midnight and the year boundary in both directions, which are the cases the day
 * correction in UtcOffsetMinutes handles.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "testsupport/scoped_env.h"

namespace platform {
namespace {

// Builds a UTC time point from a civil date, so the cases need no time-zone arithmetic of their
// own.
Clock::TimePoint Utc(int year, unsigned month, unsigned day, int hour, int minute) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute};
}

struct OffsetCase {
    const char* zone;
    Clock::TimePoint at;
    int expectedMinutes;
};

// In the St_Johns case, 2017-01-01 01:00 UTC is 2016-12-31 21:30 local. The years differ, so the
// day delta is -1, and -1440 + 20 * 60 + 30 gives -210.
TEST(SystemClock, UtcOffsetFollowsTheZoneAndItsSummerTime) {
    const OffsetCase cases[] = {
        {"UTC", Utc(2016, 6, 5, 12, 0), 0},
        {"Europe/Rome", Utc(2016, 1, 15, 12, 0), 60},
        {"Europe/Rome", Utc(2016, 6, 5, 12, 0), 120},
        // Local date is a day ahead of UTC: New Year's morning in Rome, still the old year in UTC.
        {"Europe/Rome", Utc(2016, 12, 31, 23, 30), 60},
        {"America/St_Johns", Utc(2016, 1, 15, 12, 0), -210},
        // Local date a day behind UTC, across the year boundary.
        {"America/St_Johns", Utc(2017, 1, 1, 1, 0), -210},
        {"Asia/Kolkata", Utc(2016, 3, 1, 20, 0), 330},
        {"Pacific/Kiritimati", Utc(2016, 12, 31, 12, 0), 840},
    };
    const SystemClock clock;
    for (const auto& c : cases) {
        // Each case sets its own zone for one call, and the zone is restored at the end of the
        // iteration.
        testsupport::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(clock.UtcOffsetMinutes(c.at), c.expectedMinutes) << c.zone;
    }
}

TEST(CurrentClock, OverrideIsScopedAndNests) {
    const FixedClock outer(Utc(2016, 6, 5, 7, 0), 120);
    const FixedClock inner(Utc(2020, 1, 1, 0, 0), -300);
    const auto* system = &CurrentClock();
    {
        ScopedClockOverride useOuter(outer);
        EXPECT_EQ(&CurrentClock(), &outer);
        {
            ScopedClockOverride useInner(inner);
            // The inner override shadows the outer one, and the outer one returns when the inner
            // one is destroyed.
            EXPECT_EQ(CurrentClock().UtcOffsetMinutes(CurrentClock().Now()), -300);
        }
        EXPECT_EQ(&CurrentClock(), &outer);
    }
    EXPECT_EQ(&CurrentClock(), system);
}

}  // namespace
}  // namespace platform
