#pragma once

// Date-time values (days since 1899-12-30) to and from calendar parts and texts under a format.
// Malformed texts throw ConversionError; nothing is guessed.

#include <string>

#include "platform/format/format_settings.h"

namespace platform {

// Date-time values are days since 1899-12-30 with the time of day as the fraction. For a
// negative value the time of day is the fraction's magnitude: -1.5 is 1899-12-29 at noon.
using DateTime = double;

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1 to 9999. The Try forms return false for an impossible date or time; the others throw
// ConversionError.
bool TryEncodeDate(int year, int month, int day, DateTime& result);
DateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, DateTime& result);
DateTime EncodeTime(int hour, int minute, int second, int millisecond);

// The value is first rounded to the millisecond, so 23:59:59.9999 is the next day at midnight.
// Values outside years 1 to 9999 (and NaN) decode as 1899-12-30 00:00.
void DecodeDateTime(DateTime value, DateParts& date, TimeParts& time);
DateParts DecodeDate(DateTime value);
TimeParts DecodeTime(DateTime value);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(DateTime value);

// The format-string syntax: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an
// hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm, c, / and : (the settings'
// separators), text between double or single quotes. An empty format is "c". Throws
// ConversionError "Illegal character in format string" for an "a" that starts no marker.
std::string FormatDateTime(const std::string& format, DateTime value,
                           const FormatSettings& settings = DefaultFormatSettings());
std::string DateToStr(DateTime value, const FormatSettings& settings = DefaultFormatSettings());
std::string TimeToStr(DateTime value, const FormatSettings& settings = DefaultFormatSettings());
// Short date, and the long time when the time of day is not zero.
std::string DateTimeToStr(DateTime value, const FormatSettings& settings = DefaultFormatSettings());

// Reading back: the date as up to three numbers split by the date separator in the order of
// the short date format (a missing year is this year; a two-digit year is taken within the
// century window around this year); the time as h:n[:s[.zzz]] with an optional AM/PM marker;
// a date-time as a date, a blank and a time. Surrounding blanks are ignored.
bool TryStrToDate(const std::string& text, DateTime& result,
                  const FormatSettings& settings = DefaultFormatSettings());
bool TryStrToTime(const std::string& text, DateTime& result,
                  const FormatSettings& settings = DefaultFormatSettings());
bool TryStrToDateTime(const std::string& text, DateTime& result,
                      const FormatSettings& settings = DefaultFormatSettings());
// These throw ConversionError "'text' is not a valid date" (time, date and time).
DateTime StrToDate(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());
DateTime StrToTime(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());
DateTime StrToDateTime(const std::string& text, const FormatSettings& settings = DefaultFormatSettings());

}  // namespace platform
