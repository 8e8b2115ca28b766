#pragma once

// The locale settings formatting reads and the process-wide default (the Italian preset).
// The operating system's locale is never consulted.

#include <array>
#include <stdexcept>
#include <string>

namespace platform {

// The locale settings that number and date-time formatting reads, as the run-time library of
// the original platform keeps them. Text is Windows-1252.
struct FormatSettings {
    char decimalSeparator = '.';
    char thousandSeparator = ',';
    char dateSeparator = '/';
    char timeSeparator = ':';
    char listSeparator = ',';
    std::string shortDateFormat = "mm/dd/yyyy";
    std::string longDateFormat = "dddd, dd mmmm yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::string currencyString = "\xA4";
    // Position of the currency string: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 0;
    // Negative amounts: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
    // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    int negCurrFormat = 0;
    int currencyDecimals = 2;
    std::array<std::string, 12> shortMonthNames{};
    std::array<std::string, 12> longMonthNames{};
    std::array<std::string, 7> shortDayNames{};  // Sunday first
    std::array<std::string, 7> longDayNames{};
    // A two-digit year is taken within 50 years of the current year (see StrToDate).
    int twoDigitYearCenturyWindow = 50;

    // English names, "." decimal point, month/day/year: the form that never depends on a machine.
    static FormatSettings Invariant();
    // The settings of an Italian desktop: "," decimals, "." thousands, dd/mm/yyyy, hh:nn:ss, euro.
    static FormatSettings Italian();
};

// The process-wide settings that the "locale's" formats refer to. The program starts with the
// Italian preset; tests replace it for a scope.
const FormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& settings);

class ScopedFormatSettingsOverride {
  public:
    explicit ScopedFormatSettingsOverride(const FormatSettings& settings);
    ~ScopedFormatSettingsOverride();
    ScopedFormatSettingsOverride(const ScopedFormatSettingsOverride&) = delete;
    ScopedFormatSettingsOverride& operator=(const ScopedFormatSettingsOverride&) = delete;

  private:
    FormatSettings saved_;
};

// A text that is not a number, date or time where one was required (the run-time library's
// conversion error).
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
