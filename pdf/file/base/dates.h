#pragma once

// Local date and time as the engine writes them: PDF dates and the parts of file names. Every
// reading of "now" goes through platform::CurrentClock(), so tests pin the moment and the zone.

#include <string>
#include <string_view>

#include "platform/core/clock.h"

namespace pdf {

struct LocalDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The wall-clock reading offsetMinutes east of UTC at the moment at.
LocalDateTime ToLocalDateTime(platform::Clock::TimePoint at, int offsetMinutes);
// The current local date and time of platform::CurrentClock().
LocalDateTime CurrentLocalDateTime();
// Days since 1899-12-30 with the time of day as the fraction: the serial form of date-times
// that other programs of the office exchange.
double DateTimeToSerial(const LocalDateTime& when);

// Patterns of "yyyy" (four-digit year), "mm" (two-digit month; minutes right after "hh"), "dd",
// "hh" (00-23), "nn" (minutes) and "ss"; any other character is copied. The engine passes
// "yyyymmdd" and "hhmmss".
std::string FormatDateTimeText(std::string_view pattern, const LocalDateTime& when);

// "Z" at UTC, else the sign, two-digit hours, "'", two-digit minutes, "'" (+02'00', -03'30').
std::string PDFZoneText(int offsetMinutes);
// "D:" + local yyyymmdd + hhmmss + zone text, for the current moment.
std::string PDFDateNow();

}  // namespace pdf
