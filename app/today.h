#pragma once

// Today's date as the program computes with it, from the program's clock (never the system's
// clock directly, so that tests can pin it).

namespace app {

// Today's local date as a date-time value (days since 1899-12-30, no time of day), from the
// program's clock.
double TodayAsDateTime();

}  // namespace app
