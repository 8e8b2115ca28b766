/*
 * Converts date-time values, which count days from 1899-12-30 with the time of day as the
 * fraction, to and from calendar parts and text. Encoding goes through DaysFromCivil and adds
 * kUnixDay. Decoding goes through Split, which rounds to the millisecond and rejects values
 * outside years 1 to 9999, and then through CivilFromDays. DateTimeWriter decodes one value once
 * and walks a format string, recursing into the settings' own formats no deeper than kMaxNesting.
 * Parsing trims the text, splits it at the settings' separators and reads plain digit runs, then
 * hands the numbers to TryEncodeDate and TryEncodeTime, so both directions share the same range
 * checks.
 */
#include "platform/format/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/format/trim_controls.h"

namespace platform {

namespace {

// 24 × 60 × 60 × 1000 milliseconds; Split and TryEncodeTime both scale the fraction of a day by
// it.
constexpr std::int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30 in the proleptic Gregorian calendar, negated: the value of
// 0001-01-01 as a date-time.
constexpr std::int64_t kFirstDay = -693593;
constexpr std::int64_t kLastDay = 2958465;  // 9999-12-31

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, so February and its leap day end the year and January and
    // February belong to the previous year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy
    // 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    // Integer division in C++ truncates toward zero, so negative years are shifted first to round
    // the era downward.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the March-based year: the 153/5 term yields the alternating 30 and 31 day month
    // lengths starting from March.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days make one 400-year era; 719468 moves the origin so that 1970-01-01 comes out as
    // 0, as traced above.
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: z is days since 1970-01-01, shifted to a March-based count, split into
// a 400-year era and the day within it, then into year, day of year and month.
DateParts CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Year within the era, 0 to 399; the three divisions remove the leap days counted so far, so
    // that each year spans 365 days.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    DateParts parts;
    parts.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted in the previous March-based year, so they add one back.
    parts.year = static_cast<int>(yoe + era * 400 + (parts.month <= 2 ? 1 : 0));
    return parts;
}

// Adding this to a DaysFromCivil result moves the origin from 1970-01-01 to 1899-12-30;
// DecodeDateTime subtracts it to go back.
constexpr std::int64_t kUnixDay = 25569;  // 1970-01-01 as a date-time

// The value as whole days and milliseconds of the day, rounded to the millisecond.
bool Split(DateTime value, std::int64_t& day, std::int64_t& ms) {
    // NaN and infinities fail here, before any cast.
    if (!std::isfinite(value)) {
        return false;
    }
    const long double v = value;
    const long double whole = std::trunc(v);
    // Bounds the whole part before it is cast to int64, so a value like 1e300 fails instead of
    // overflowing. The exact range is checked at the end, after rounding may have moved the day.
    if (whole < kFirstDay - 1 || whole > kLastDay + 1) {
        return false;
    }
    day = static_cast<std::int64_t>(whole);
    // The time of day is the magnitude of the fraction, for negative values too: -1.5 gives day -1
    // and 43200000 ms, which is noon.
    ms = std::llround(std::fabs(v - whole) * kMsPerDay);
    // Rounding can reach a full day: 0.9999999999 gives 86400000 ms, which becomes 0 ms of day 1.
    // For negative values the carry moves one day further down, keeping the magnitude convention.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += value < 0 ? -1 : 1;
    }
    // Only days from 0001-01-01 to 9999-12-31 pass; callers fall back to the epoch otherwise.
    return day >= kFirstDay && day <= kLastDay;
}

}  // namespace

// Every fourth year, except centuries not divisible by 400: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Returns 0 for a month outside 1 to 12, so any day then fails the check in TryEncodeDate.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, DateTime& result) {
    // result is written only on success, so the caller's value survives a failed call.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    // Example: 2016-03-05 is 16865 days after 1970-01-01, and adding 25569 gives 42434.
    result = static_cast<DateTime>(DaysFromCivil(year, month, day) + kUnixDay);
    return true;
}

DateTime EncodeDate(int year, int month, int day) {
    DateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) {
        throw ConversionError("Invalid argument to date encode");
    }
    return result;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, DateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        return false;
    }
    // Computed in 64 bits. The largest value, 23:59:59.999, is 86399999 ms, so the fraction stays
    // below 1.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    result = static_cast<DateTime>(ms) / static_cast<DateTime>(kMsPerDay);
    return true;
}

DateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    DateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, result)) {
        throw ConversionError("Invalid argument to time encode");
    }
    return result;
}

// When Split rejects the value, both outputs are reset to their defaults, 1899-12-30 00:00:00.000,
// so an out-of-range value decodes as the epoch rather than as a wrapped date.
void DecodeDateTime(DateTime value, DateParts& date, TimeParts& time) {
    std::int64_t day = 0;
    std::int64_t ms = 0;
    if (!Split(value, day, ms)) {
        date = DateParts{};
        time = TimeParts{};
        return;
    }
    date = CivilFromDays(day - kUnixDay);
    // After Split, ms is below kMsPerDay, so hour stays within 0 to 23.
    time.hour = static_cast<int>(ms / 3600000);
    time.minute = static_cast<int>(ms / 60000 % 60);
    time.second = static_cast<int>(ms / 1000 % 60);
    time.millisecond = static_cast<int>(ms % 1000);
}

// DecodeDate and DecodeTime both decode fully and discard the other half, so they round exactly as
// DecodeDateTime does.
DateParts DecodeDate(DateTime value) {
    DateParts date;
    TimeParts time;
    DecodeDateTime(value, date, time);
    return date;
}

TimeParts DecodeTime(DateTime value) {
    DateParts date;
    TimeParts time;
    DecodeDateTime(value, date, time);
    return time;
}

// Uses the same rounding as DecodeDateTime, so 23:59:59.9999 counts as the next day. A rejected
// value is treated as day 0 and gives 7.
int DayOfWeek(DateTime value) {
    std::int64_t day = 0;
    std::int64_t ms = 0;
    if (!Split(value, day, ms)) {
        day = 0;
    }
    // 1899-12-30 was a Saturday.
    const std::int64_t index = ((day + 6) % 7 + 7) % 7;  // 0 = Sunday
    // Day 0 gives index 6 and returns 7 for Saturday. The second modulo lifts negative remainders:
    // day -693593 gives -6, then 1, so the result is 2 for Monday.
    return static_cast<int>(index) + 1;
}

namespace {

// Upper case for ASCII letters only; every other byte is returned unchanged.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Fails as soon as the text ends before the prefix does, so reading never passes the end of the
// text.
bool StartsWithNoCase(const std::string& text, std::size_t at, const char* prefix) {
    for (std::size_t k = 0; prefix[k] != '\0'; ++k) {
        if (at + k >= text.size() || Upper(text[at + k]) != Upper(prefix[k])) {
            return false;
        }
    }
    return true;
}

// Pads on the left with zeros up to width and never truncates: Padded(987, 4) is "0987", while
// Padded(12345, 2) stays "12345".
std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    }
    return text;
}

// Length of the am/pm marker at `at`, 0 when there is none.
std::size_t AmPmMarkerLength(const std::string& format, std::size_t at) {
    // Comparison ignores case. AMPM and AM/PM differ at their third character, so neither check
    // shadows the other.
    if (StartsWithNoCase(format, at, "AMPM")) {
        return 4;
    }
    if (StartsWithNoCase(format, at, "AM/PM")) {
        return 5;
    }
    if (StartsWithNoCase(format, at, "A/P")) {
        return 3;
    }
    return 0;
}

// Any marker outside quotes switches every hour specifier of this format to 12-hour, including
// hours written before the marker. Quoted text is skipped, and an unterminated quote hides the
// rest of the format.
bool HasAmPmMarker(const std::string& format) {
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (AmPmMarkerLength(format, i) > 0) {
            return true;
        }
    }
    return false;
}

// Nested formats (c, ddddd, dddddd, t, tt name the settings' formats) are followed this deep,
// so settings whose formats name each other cannot recurse without end.
constexpr int kMaxNesting = 4;

// Holds one decoded value and the output text. Write appends to out_ and may call itself for the
// settings' nested formats, and Take hands the text over. settings_ is a reference, so the
// settings must outlive the writer.
class DateTimeWriter {
  public:
    DateTimeWriter(DateTime value, const FormatSettings& settings) : settings_(settings) {
        DecodeDateTime(value, date_, time_);
        // DayOfWeek applies the same Split, so day names match the decoded date, even for values
        // that fell back to the epoch.
        dayOfWeek_ = DayOfWeek(value);
    }

    void Write(const std::string& format, int depth) {
        // Beyond this depth a nested format writes nothing; the top-level call is depth 0.
        if (depth > kMaxNesting) {
            return;
        }
        // Decided per call, so a nested format follows its own marker and not the caller's.
        const bool twelveHour = HasAmPmMarker(format);
        // Set right after an hour specifier. Quoted text, separators and other literal characters
        // leave it set, so in "h:mm" or "hh mm" the m run means minutes. Any other specifier
        // clears it.
        bool afterHour = false;
        std::size_t i = 0;
        while (i < format.size()) {
            const char c = format[i];
            const char u = Upper(c);
            // The length of a run of the same letter picks the specifier (d, dd, ddd...). Only
            // the letters whose runs are consumed whole are counted, so that a long format of
            // other characters costs linear time.
            std::size_t run = 1;
            if (std::string_view("DMYHNSZT").find(u) != std::string_view::npos) {
                while (i + run < format.size() && Upper(format[i + run]) == u) {
                    ++run;
                }
            }
            switch (u) {
                case '"':
                case '\'': {
                    // Copies up to the matching quote character. There is no escape, and an
                    // unterminated quote copies to the end of the format.
                    std::size_t j = i + 1;
                    while (j < format.size() && format[j] != c) {
                        out_.push_back(format[j++]);
                    }
                    i = j < format.size() ? j + 1 : j;
                    continue;
                }
                case 'A': {
                    const std::size_t length = AmPmMarkerLength(format, i);
                    const bool pm = time_.hour >= 12;
                    // AMPM writes the settings' strings. AM/PM copies "AM" or "PM" from the format
                    // as written, so "am/pm" gives "pm". A/P copies its single letter.
                    if (length == 4) {
                        out_ += pm ? settings_.timePMString : settings_.timeAMString;
                    } else if (length == 5) {
                        out_.append(format, pm ? i + 3 : i, 2);
                    } else if (length == 3) {
                        out_.push_back(format[pm ? i + 2 : i]);
                    } else {
                        // An "a" that starts no marker is an error, not a literal.
                        throw ConversionError("Illegal character in format string");
                    }
                    i += length;
                    afterHour = false;
                    continue;
                }
                case 'C':
                    // C is not among the run letters, so "cc" writes the date-time twice.
                    Write(settings_.shortDateFormat, depth + 1);
                    // The long time shows no milliseconds, so a time below one second is midnight.
                    if (time_.hour != 0 || time_.minute != 0 || time_.second != 0) {
                        out_.push_back(' ');
                        Write(settings_.longTimeFormat, depth + 1);
                    }
                    afterHour = false;
                    break;
                case 'D':
                    // Runs longer than six all behave as dddddd and write the long date format.
                    if (run == 1) {
                        out_ += std::to_string(date_.day);
                    } else if (run == 2) {
                        out_ += Padded(date_.day, 2);
                    } else if (run == 3) {
                        // dayOfWeek_ is 1 to 7, so the index runs 0 to 6, Sunday to Saturday.
                        out_ += settings_.shortDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
                    } else if (run == 4) {
                        out_ += settings_.longDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
                    } else if (run == 5) {
                        Write(settings_.shortDateFormat, depth + 1);
                    } else {
                        Write(settings_.longDateFormat, depth + 1);
                    }
                    afterHour = false;
                    break;
                case 'M':
                    // Right after an hour, only one m is unpadded; mm, mmm and longer runs all
                    // give padded minutes.
                    if (afterHour) {
                        out_ += run == 1 ? std::to_string(time_.minute) : Padded(time_.minute, 2);
                    } else if (run == 1) {
                        out_ += std::to_string(date_.month);
                    } else if (run == 2) {
                        out_ += Padded(date_.month, 2);
                    } else if (run == 3) {
                        // month is always 1 to 12, even after the fallback to the epoch.
                        out_ += settings_.shortMonthNames[static_cast<std::size_t>(date_.month - 1)];
                    } else {
                        out_ += settings_.longMonthNames[static_cast<std::size_t>(date_.month - 1)];
                    }
                    afterHour = false;
                    break;
                case 'Y':
                    // y and yy give the last two digits; yyy and longer give the year padded to
                    // four, so 987 becomes "0987".
                    out_ += run <= 2 ? Padded(date_.year % 100, 2) : Padded(date_.year, 4);
                    afterHour = false;
                    break;
                case 'H': {
                    int hour = time_.hour;
                    // 12-hour clock: 0 becomes 12 and 13 becomes 1.
                    if (twelveHour) {
                        hour %= 12;
                        if (hour == 0) {
                            hour = 12;
                        }
                    }
                    out_ += run == 1 ? std::to_string(hour) : Padded(hour, 2);
                    afterHour = true;
                    break;
                }
                case 'N':
                    out_ += run == 1 ? std::to_string(time_.minute) : Padded(time_.minute, 2);
                    afterHour = false;
                    break;
                case 'S':
                    out_ += run == 1 ? std::to_string(time_.second) : Padded(time_.second, 2);
                    afterHour = false;
                    break;
                case 'Z':
                    // z gives the plain count; longer runs pad to three digits, so 5 ms is "005".
                    out_ += run == 1 ? std::to_string(time_.millisecond) : Padded(time_.millisecond, 3);
                    afterHour = false;
                    break;
                case 'T':
                    // t is the short time format; tt and longer runs use the long one.
                    Write(run == 1 ? settings_.shortTimeFormat : settings_.longTimeFormat, depth + 1);
                    afterHour = false;
                    break;
                case '/':
                    out_.push_back(settings_.dateSeparator);
                    break;
                case ':':
                    out_.push_back(settings_.timeSeparator);
                    break;
                default:
                    // Any other character stands for itself; letters are written in upper case.
                    out_.push_back(u);
                    break;
            }
            // Skips the whole run; for letters outside the counted set, run is 1.
            i += run;
        }
    }

    // Moves the text out and leaves out_ moved-from, so one writer yields one result.
    std::string Take() { return std::move(out_); }

  private:
    const FormatSettings& settings_;
    DateParts date_;
    TimeParts time_;
    int dayOfWeek_ = 1;
    std::string out_;
};

}  // namespace

// Each call builds a fresh writer; an empty format stands for "c".
std::string FormatDateTime(const std::string& format, DateTime value, const FormatSettings& settings) {
    DateTimeWriter writer(value, settings);
    writer.Write(format.empty() ? std::string("c") : format, 0);
    return writer.Take();
}

// "ddddd" resolves to the short date format, "tt" below to the long time format, and "c" to the
// short date plus the long time unless the time is midnight.
std::string DateToStr(DateTime value, const FormatSettings& settings) {
    return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(DateTime value, const FormatSettings& settings) {
    return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(DateTime value, const FormatSettings& settings) {
    return FormatDateTime("c", value, settings);
}

namespace {

// A run of 1 to 9 decimal digits.
bool ReadNumber(const std::string& text, int& value, int* digitCount = nullptr) {
    // At most nine digits keep the value below 1,000,000,000 and within a 32-bit int. No sign,
    // blank or empty run is accepted, and digitCount is written only on success.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    value = v;
    if (digitCount != nullptr) {
        *digitCount = static_cast<int>(text.size());
    }
    return true;
}

// Always returns at least one part; adjacent or trailing separators give empty parts. "5//3"
// yields {"5", "", "3"} and "" yields {""}, and ReadNumber later rejects the empty parts.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

// Year of the clock's local date: Now plus UtcOffsetMinutes, floored to whole days. At 23:30 UTC
// on 31 December with an offset of 60, the local year is already the next one.
int CurrentYear() {
    const Clock& clock = CurrentClock();
    const auto now = clock.Now();
    const auto local = now + std::chrono::minutes(clock.UtcOffsetMinutes(now));
    const auto days = std::chrono::floor<std::chrono::days>(local);
    return static_cast<int>(std::chrono::year_month_day(days).year());
}

bool ParseDate(const std::string& text, DateTime& result, const FormatSettings& settings) {
    // The separator is one character from the settings, so "5-3-2016" under a slash separator is a
    // single part and fails.
    const std::vector<std::string> parts = SplitAt(text, settings.dateSeparator);
    if (parts.size() < 2 || parts.size() > 3) {
        return false;
    }
    // The order of day, month and year is that of the short date format.
    std::string order;
    // Only the first D, M and Y count, so "dd/MM/yyyy" gives "DMY".
    for (char c : settings.shortDateFormat) {
        const char u = Upper(c);
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) {
            order.push_back(u);
        }
    }
    // Letters missing from the short date format are appended in M, D, Y order, so an empty format
    // reads month first.
    for (char u : std::string("MDY")) {
        if (order.find(u) == std::string::npos) {
            order.push_back(u);
        }
    }
    if (parts.size() == 2) {
        // Two numbers are day and month in their settings order; the year then comes from the
        // clock.
        order.erase(order.find('Y'), 1);
    }
    int day = 0;
    int month = 0;
    int year = 0;
    int yearDigits = 4;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        int value = 0;
        int digits = 0;
        if (!ReadNumber(parts[k], value, &digits)) {
            return false;
        }
        // order[k] is always D, M or Y, so the default branch is the year.
        switch (order[k]) {
            case 'D':
                day = value;
                break;
            case 'M':
                month = value;
                break;
            default:
                year = value;
                yearDigits = digits;
                break;
        }
    }
    const int currentYear = CurrentYear();
    if (parts.size() == 2) {
        year = currentYear;
    } else if (yearDigits <= 2) {
        // With currentYear 2026 and window 50, threshold is 1976. 76 + 1900 = 1976 stays, while 75
        // gives 1975, below threshold, so it becomes 2075. A window of 0 or less places the year
        // in threshold's century without the shift.
        const int window = settings.twoDigitYearCenturyWindow;
        const int threshold = currentYear - window;
        year += threshold / 100 * 100;
        if (window > 0 && year < threshold) {
            year += 100;
        }
    }
    // Day, month and year ranges, including February 29, are checked only here.
    return TryEncodeDate(year, month, day, result);
}

// Lengths must match; case is folded by the ASCII-only Upper.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (Upper(a[k]) != Upper(b[k])) {
            return false;
        }
    }
    return true;
}

bool ParseTime(const std::string& text, DateTime& result, const FormatSettings& settings) {
    // Only the first blank splits. Everything after it, once trimmed, must be a marker.
    std::string clock = text;
    int half = 0;  // 1 am, 2 pm
    const auto blank = clock.find(' ');
    if (blank != std::string::npos) {
        const std::string marker = detail::TrimmedOfControls(clock.substr(blank));
        clock = clock.substr(0, blank);
        // Accepts the settings' strings or plain AM and PM, ignoring case.
        if (EqualsNoCase(marker, settings.timeAMString) || EqualsNoCase(marker, "AM")) {
            half = 1;
        } else if (EqualsNoCase(marker, settings.timePMString) || EqualsNoCase(marker, "PM")) {
            half = 2;
        } else {
            return false;
        }
    }
    // Hour and minute are required and seconds are optional; fewer than two or more than three
    // parts fail.
    const std::vector<std::string> parts = SplitAt(clock, settings.timeSeparator);
    if (parts.size() < 2 || parts.size() > 3) {
        return false;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    if (!ReadNumber(parts[0], hour) || !ReadNumber(parts[1], minute)) {
        return false;
    }
    if (parts.size() == 3) {
        // Seconds may carry a fraction of at most three digits after the settings' decimal
        // separator.
        const std::vector<std::string> secondParts = SplitAt(parts[2], settings.decimalSeparator);
        if (secondParts.size() > 2 || !ReadNumber(secondParts[0], second)) {
            return false;
        }
        if (secondParts.size() == 2) {
            if (secondParts[1].size() > 3 || !ReadNumber(secondParts[1], millisecond)) {
                return false;
            }
        }
    }
    // With a marker the hour must be 0 to 12: 12 am becomes 0, 12 pm stays 12, and 1 pm becomes
    // 13.
    if (half != 0) {
        if (hour > 12) {
            return false;
        }
        if (hour == 12) {
            hour = 0;
        }
        if (half == 2) {
            hour += 12;
        }
    }
    // The ranges of the resulting 24-hour time are checked only here.
    return TryEncodeTime(hour, minute, second, millisecond, result);
}

}  // namespace

// The text is passed through detail::TrimmedOfControls before parsing; TryStrToTime does the same.
bool TryStrToDate(const std::string& text, DateTime& result, const FormatSettings& settings) {
    return ParseDate(detail::TrimmedOfControls(text), result, settings);
}

bool TryStrToTime(const std::string& text, DateTime& result, const FormatSettings& settings) {
    return ParseTime(detail::TrimmedOfControls(text), result, settings);
}

// Tries the whole text as a date, then as a date, a blank and a time, then as a time alone. result
// is written only by an attempt that succeeds.
bool TryStrToDateTime(const std::string& text, DateTime& result, const FormatSettings& settings) {
    const std::string s = detail::TrimmedOfControls(text);
    DateTime date = 0;
    if (ParseDate(s, date, settings)) {
        result = date;
        return true;
    }
    const auto blank = s.find(' ');
    if (blank != std::string::npos) {
        DateTime time = 0;
        if (ParseDate(s.substr(0, blank), date, settings) &&
            ParseTime(detail::TrimmedOfControls(s.substr(blank)), time, settings)) {
            // A negative date takes the time as a magnitude: date -1 plus noon (0.5) gives -1.5,
            // which decodes as 1899-12-29 12:00.
            result = date < 0 ? date - time : date + time;
            return true;
        }
    }
    DateTime time = 0;
    if (ParseTime(s, time, settings)) {
        result = time;
        return true;
    }
    return false;
}

namespace {

// The message quotes the caller's text as given, before trimming.
DateTime Required(bool ok, DateTime value, const std::string& text, const char* what) {
    if (!ok) {
        throw ConversionError("'" + text + "' is not a valid " + what);
    }
    return value;
}

}  // namespace

DateTime StrToDate(const std::string& text, const FormatSettings& settings) {
    DateTime result = 0;
    const bool ok = TryStrToDate(text, result, settings);
    return Required(ok, result, text, "date");
}

DateTime StrToTime(const std::string& text, const FormatSettings& settings) {
    DateTime result = 0;
    const bool ok = TryStrToTime(text, result, settings);
    return Required(ok, result, text, "time");
}

DateTime StrToDateTime(const std::string& text, const FormatSettings& settings) {
    DateTime result = 0;
    const bool ok = TryStrToDateTime(text, result, settings);
    return Required(ok, result, text, "date and time");
}

}  // namespace platform
