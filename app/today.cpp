/*
 * Turns the program clock's current instant into a whole local day count on the date-time scale,
 * shifting it by the clock's UTC offset before flooring.
 */
#include "app/today.h"

#include <chrono>

#include "platform/core/clock.h"

namespace app {

double TodayAsDateTime() {
    using namespace std::chrono;
    const platform::Clock& clock = platform::CurrentClock();
    const auto now = clock.Now();
    const auto local = now + minutes(clock.UtcOffsetMinutes(now));
    const auto days = floor<std::chrono::days>(local).time_since_epoch().count();
    // 1970-01-01 is day 25569 of the date-time origin 1899-12-30.
    return static_cast<double>(days + 25569);
}

}  // namespace app
