/*
 * Builds the two settings presets and holds the process-wide default that formatting uses when no
 * settings are passed. Invariant only adds English names to the struct's defaults, while Italian
 * also overrides the separators, date and time formats and currency placement. The default is one
 * function-local static, first set to the Italian preset, which the setter and the scoped override
 * both overwrite.
 */
#include "platform/format/format_settings.h"

namespace platform {

FormatSettings FormatSettings::Invariant() {
    FormatSettings s;
    s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

FormatSettings FormatSettings::Italian() {
    FormatSettings s;
    s.decimalSeparator = ',';
    s.thousandSeparator = '.';
    s.dateSeparator = '/';
    s.timeSeparator = ':';
    s.listSeparator = ';';
    s.shortDateFormat = "dd/mm/yyyy";
    s.longDateFormat = "dddd d mmmm yyyy";
    s.shortTimeFormat = "hh:nn";
    s.longTimeFormat = "hh:nn:ss";
    s.currencyString = "\x80";  // the euro sign in Windows-1252
    s.currencyFormat = 3;
    s.negCurrFormat = 8;
    s.currencyDecimals = 2;
    s.shortMonthNames = {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"};
    s.longMonthNames = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                        "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
    s.shortDayNames = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
    s.longDayNames = {"domenica",   "luned\xEC",  "marted\xEC", "mercoled\xEC",
                      "gioved\xEC", "venerd\xEC", "sabato"};
    return s;
}

namespace {

// A function-local static is built on first use, so the default exists before any caller reads it,
// whatever order static objects start in.
FormatSettings& Current() {
    static FormatSettings settings = FormatSettings::Italian();
    return settings;
}

}  // namespace

const FormatSettings& DefaultFormatSettings() {
    return Current();
}

void SetDefaultFormatSettings(const FormatSettings& settings) {
    Current() = settings;
}

// saved_ copies the current default before it is replaced, and the destructor writes it back, so
// nested overrides unwind correctly when destroyed in reverse order.
ScopedFormatSettingsOverride::ScopedFormatSettingsOverride(const FormatSettings& settings)
    : saved_(Current()) {
    Current() = settings;
}

ScopedFormatSettingsOverride::~ScopedFormatSettingsOverride() {
    Current() = saved_;
}

}  // namespace platform
