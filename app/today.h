#pragma once

namespace app {

// Today's local date as a date-time value (days since 1899-12-30, no time of day), from the
// program's clock.
double TodayAsDateTime();

}  // namespace app
