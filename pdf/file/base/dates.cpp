/*
 * Turns a clock reading into calendar fields by shifting milliseconds since the epoch by the UTC
 * offset, flooring to whole days and converting the day count into a proleptic Gregorian date. The
 * fields are then printed through small digit patterns, joined with a zone suffix into the PDF
 * "D:" date, or changed into a serial day count that starts at 1899-12-30. Both
 * CurrentLocalDateTime and PDFDateNow read the moment and its offset from
 * platform::CurrentClock(), so a clock installed in its place fixes their output.
 */
#include "pdf/file/base/dates.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pdf {

namespace {

// Proleptic Gregorian date of a day count since 1970-01-01 (H. Hinnant's civil_from_days).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
    // 719468 is the day count from 0000-03-01 to 1970-01-01. Years are counted from March, so a
    // leap day falls at the end of its year.
    days += 719468;
    // An era is 400 years, 146097 days. Subtracting 146096 first makes the division round down for
    // negative day counts, so dayOfEra stays in 0..146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<std::uint32_t>(days - era * 146097);
    const std::uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // mp counts months from March: 0 is March and 10 is January, so 10 and 11 become 1 and 2.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began the calendar year before, so
    // they add one.
    year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

// The inverse of CivilFromDays: 1970-01-01 gives 0 and 1899-12-30 gives -25569.
std::int64_t DaysFromCivil(int year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yearOfEra = static_cast<std::uint32_t>(y - era * 400);
    const auto m = static_cast<std::uint32_t>(month);
    const std::uint32_t dayOfYear =
        (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<std::uint32_t>(day) - 1;
    const std::uint32_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Rounds toward minus infinity where / truncates. One millisecond before the epoch, -1 /
    // 86400000, gives day -1 instead of 0, which makes 1969-12-31 23:59:59 come out right.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void AppendNumber(std::string& out, int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    out += text;
}

}  // namespace

LocalDateTime ToLocalDateTime(platform::Clock::TimePoint at, int offsetMinutes) {
    using namespace std::chrono;
    const std::int64_t ms =
        duration_cast<milliseconds>(at.time_since_epoch()).count() + std::int64_t{offsetMinutes} * 60000;
    const std::int64_t days = FloorDiv(ms, 86400000);
    // Because days is floored, inDay always lies in 0..86399999, even for moments before 1970.
    const std::int64_t inDay = ms - days * 86400000;
    LocalDateTime when;
    CivilFromDays(days, when.year, when.month, when.day);
    when.hour = static_cast<int>(inDay / 3600000);
    when.minute = static_cast<int>(inDay / 60000 % 60);
    when.second = static_cast<int>(inDay / 1000 % 60);
    when.millisecond = static_cast<int>(inDay % 1000);
    return when;
}

LocalDateTime CurrentLocalDateTime() {
    const platform::Clock& clock = platform::CurrentClock();
    const auto now = clock.Now();
    return ToLocalDateTime(now, clock.UtcOffsetMinutes(now));
}

double DateTimeToSerial(const LocalDateTime& when) {
    // 1900-01-01 12:00 is 2 days after 1899-12-30 plus 0.5 for the half day, giving 2.5.
    const std::int64_t days = DaysFromCivil(when.year, when.month, when.day) - DaysFromCivil(1899, 12, 30);
    const double fraction =
        ((when.hour * 60.0 + when.minute) * 60.0 + when.second + when.millisecond / 1000.0) / 86400.0;
    // Before 1899-12-30 the fraction counts away from zero, as the serial form has it.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::string FormatDateTimeText(std::string_view pattern, const LocalDateTime& when) {
    struct Token {
        std::string_view text;
        int width;
        int LocalDateTime::*field;
    };
    static constexpr Token kTokens[] = {
        {"yyyy", 4, &LocalDateTime::year}, {"mm", 2, &LocalDateTime::month},
        {"dd", 2, &LocalDateTime::day},    {"hh", 2, &LocalDateTime::hour},
        {"nn", 2, &LocalDateTime::minute}, {"ss", 2, &LocalDateTime::second},
    };
    std::string out;
    bool afterHour = false;  // "mm" right after "hh" means minutes
    std::size_t i = 0;
    while (i < pattern.size()) {
        const Token* match = nullptr;
        for (const Token& token : kTokens) {
            // Tokens are tried in table order, and the first that starts at i wins. Text that
            // matches none is copied one character at a time.
            if (pattern.substr(i).starts_with(token.text)) {
                match = &token;
                break;
            }
        }
        if (match == nullptr) {
            out += pattern[i++];
            continue;
        }
        // The flag survives copied characters, so in "hh:mm" the ':' is copied and "mm" still
        // prints the minute. In "dd/mm" the last token was "dd", so "mm" is the month.
        const bool minutes = afterHour && match->field == &LocalDateTime::month;
        AppendNumber(out, when.*(minutes ? &LocalDateTime::minute : match->field), match->width);
        // Any token other than "hh" clears the flag, so "hhmmss" prints hour, minute, second and a
        // later "mm" would again be a month.
        afterHour = match->field == &LocalDateTime::hour;
        i += match->text.size();
    }
    return out;
}

std::string PDFZoneText(int offsetMinutes) {
    if (offsetMinutes == 0) {
        return "Z";
    }
    // For -210 the magnitude is 210, which writes "-03'30'"; 345 writes "+05'45'".
    const std::int64_t magnitude = std::llabs(offsetMinutes);
    std::string zone(1, offsetMinutes > 0 ? '+' : '-');
    AppendNumber(zone, static_cast<int>(magnitude / 60), 2);
    zone += '\'';
    AppendNumber(zone, static_cast<int>(magnitude % 60), 2);
    zone += '\'';
    return zone;
}

std::string PDFDateNow() {
    const platform::Clock& clock = platform::CurrentClock();
    const auto now = clock.Now();
    const int offset = clock.UtcOffsetMinutes(now);
    const LocalDateTime local = ToLocalDateTime(now, offset);
    // In "yyyymmdd" the "mm" is the month, and in "hhmmss" it follows "hh" and is the minute.
    return "D:" + FormatDateTimeText("yyyymmdd", local) + FormatDateTimeText("hhmmss", local) +
           PDFZoneText(offset);
}

}  // namespace pdf
