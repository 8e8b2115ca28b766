#include "platform/core/clock.h"

#include <ctime>

namespace platform {

namespace {

const Clock* g_installedClock = nullptr;

}  // namespace

Clock::TimePoint SystemClock::Now() const {
    return std::chrono::system_clock::now();
}

int SystemClock::UtcOffsetMinutes(TimePoint at) const {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    localtime_s(&local, &t);
    gmtime_s(&utc, &t);
#else
    tzset();
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
#endif
    // Compare the two broken-down times as if both were UTC; the difference is the offset.
    // Days may differ by one across midnight, and by a year at New Year.
    int dayDelta = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year) {
        dayDelta = local.tm_year > utc.tm_year ? 1 : -1;
    }
    return dayDelta * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
}

const Clock& CurrentClock() {
    static const SystemClock systemClock;
    return g_installedClock != nullptr ? *g_installedClock : systemClock;
}

ScopedClockOverride::ScopedClockOverride(const Clock& clock) : previous_(g_installedClock) {
    g_installedClock = &clock;
}

ScopedClockOverride::~ScopedClockOverride() {
    g_installedClock = previous_;
}

}  // namespace platform
