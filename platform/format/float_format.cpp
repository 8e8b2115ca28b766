/*
 * Writes long doubles as text in general, exponent, fixed, number and currency forms or by a
 * picture, and parses text back into long double and 64-bit integers. Each formatter gets its
 * digits from Decompose and the rounding helpers, then lays them out with the separators and
 * currency string of FormatSettings. FloatToStrF dispatches on FloatFormat; the fixed family
 * shares FixedParts, SplitFixed and GroupThousands and falls back to Overflow when the text would
 * be too long. FormatFloat picks one of up to three ';' sections, analyses it into a
 * PictureSection, rounds with FormatNumber and writes with Render. The parsers check the whole
 * text themselves before converting it.
 */
#include "platform/format/float_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/format/decimal_digits.h"
#include "platform/format/trim_controls.h"

namespace platform {

using detail::DecimalDigits;
using detail::Decompose;
using detail::RoundDigits;

namespace {

// The run-time library writes at most 17 significant digits in the general and exponent forms
// and takes at most 21 from the number in the fixed forms (the rest of a long integer part is
// zeros); a fixed form longer than a short string (255 characters) falls back to a two-digit
// exponent form.
constexpr int kMaxGeneralDigits = 17;
constexpr int kMaxFixedSignificant = 21;
// Upper clamp of `digits` for the Fixed and Currency forms; the Number form uses
// kMaxNumberDecimals instead.
constexpr int kMaxDecimals = 18;
constexpr int kMaxNumberDecimals = 17;
// A picture shows at most 17 significant digits, and a number with more than 17 integer digits
// takes the general form instead.
constexpr int kMaxPictureIntegerDigits = 17;
constexpr int kMaxPictureDigits = 17;
// Upper clamp of the exponent-digit count in the exponent form; values below zero clamp to 0.
constexpr int kMaxExponentDigits = 4;
// FixedParts compares the full text length, sign and separator included, against this.
constexpr std::size_t kMaxFixedLength = 255;

std::string NonFinite(long double value) {
    if (std::isnan(value)) {
        return "Nan";
    }
    // Only reached for non-finite values, so anything not NaN is an infinity and its sign picks
    // the text.
    return value > 0 ? "+Inf" : "-Inf";
}

// Left-pads with zeros; a minDigits of 0 or less adds nothing. 5 with 4 digits gives "0005".
// Callers pass absolute values.
std::string PaddedNumber(int value, int minDigits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < minDigits) {
        text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
    }
    return text;
}

// Digits of number (already rounded) as integer and fraction parts, the fraction exactly
// `decimals` long.
void SplitFixed(const DecimalDigits& number, int decimals, std::string& integerPart, std::string& fraction) {
    integerPart.clear();
    // Preset to zeros so fraction places no digit reaches still read '0' (1.5 with 3 decimals
    // gives "500").
    fraction.assign(static_cast<std::size_t>(decimals), '0');
    const int count = static_cast<int>(number.digits.size());
    for (int i = 0; i < count; ++i) {
        // Example: digits "12345", exponent 3 (123.45), 2 decimals: digits 0 to 2 have powers 2,
        // 1, 0 and are skipped; digit 3 lands at fraction index 0 and digit 4 at index 1.
        const int position = number.exponent - 1 - i;  // power of ten of digit i
        if (position >= 0) {
            continue;
        }
        const int index = -position - 1;
        // Digits past `decimals` are dropped without rounding, which is why the number must
        // already be rounded.
        if (index < decimals) {
            fraction[static_cast<std::size_t>(index)] = number.digits[static_cast<std::size_t>(i)];
        }
    }
    // Digits "12" with exponent 4 give "1200"; a number below one leaves the integer part empty
    // for the caller to fill.
    if (number.exponent > 0 && !number.IsZero()) {
        integerPart = number.digits.substr(0, static_cast<std::size_t>(std::min(count, number.exponent)));
        if (count < number.exponent) {
            integerPart.append(static_cast<std::size_t>(number.exponent - count), '0');
        }
    }
}

std::string GroupThousands(const std::string& integerDigits, char separator) {
    std::string out;
    const std::size_t n = integerDigits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // "1234567" gives "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) {
            out.push_back(separator);
        }
        out.push_back(integerDigits[i]);
    }
    return out;
}

std::string General(long double value, int precision, const FormatSettings& settings) {
    // The precision is held between 2 and 17 significant digits whatever the caller passes.
    const int p = std::clamp(precision, 2, kMaxGeneralDigits);
    DecimalDigits number = Decompose(value);
    RoundDigits(number, p);
    if (number.IsZero()) {
        return "0";
    }
    std::string out = number.negative ? "-" : "";
    const int e = number.exponent;
    const std::string& d = number.digits;
    // The exponent form is used when the integer part needs more digits than the precision or the
    // value is below 0.00001: with 5 digits 123456 rounds to "12346" with exponent 6 and prints
    // "1.2346E5"; 0.000001 prints "1E-6". The exponent has no '+' and no padding.
    if (e > p || e < -4) {
        out.push_back(d[0]);
        if (d.size() > 1) {
            out.push_back(settings.decimalSeparator);
            out.append(d, 1, std::string::npos);
        }
        out.push_back('E');
        if (e - 1 < 0) {
            out.push_back('-');
        }
        out += std::to_string(std::abs(e - 1));
        return out;
    }
    // Values below one: 0.05 has digits "5" and exponent -1, giving "0.05".
    if (e <= 0) {
        out += '0';
        out.push_back(settings.decimalSeparator);
        out.append(static_cast<std::size_t>(-e), '0');
        out += d;
        return out;
    }
    // Whole numbers get their trailing zeros back and no separator: digits "12", exponent 4 give
    // "1200".
    if (static_cast<int>(d.size()) <= e) {
        out += d;
        out.append(static_cast<std::size_t>(e) - d.size(), '0');
        return out;
    }
    out.append(d, 0, static_cast<std::size_t>(e));
    out.push_back(settings.decimalSeparator);
    out.append(d, static_cast<std::size_t>(e), std::string::npos);
    return out;
}

std::string Exponent(long double value, int precision, int digits, const FormatSettings& settings) {
    const int p = std::clamp(precision, 2, kMaxGeneralDigits);
    DecimalDigits number = Decompose(value);
    RoundDigits(number, p);
    std::string d = number.digits;
    // The mantissa always shows exactly p digits, padded with zeros; for zero every digit is '0',
    // and p of at least 2 means a separator is always followed by a digit.
    d.resize(static_cast<std::size_t>(p), '0');
    const int e = number.IsZero() ? 0 : number.exponent - 1;
    std::string out = number.negative ? "-" : "";
    out.push_back(d[0]);
    out.push_back(settings.decimalSeparator);
    out.append(d, 1, std::string::npos);
    const int exponentDigits = std::clamp(digits, 0, kMaxExponentDigits);
    // With the exponent 0, 1.5 in 3 digits writes just "1.50"; with 2 exponent digits it is
    // "1.50E+00".
    if (e == 0 && exponentDigits == 0) {
        return out;  // the library writes no "E+0"
    }
    out.push_back('E');
    out.push_back(e < 0 ? '-' : '+');
    out += PaddedNumber(std::abs(e), exponentDigits);
    return out;
}

// The fixed form: sign, integer digits, decimal separator and `decimals` fraction digits,
// optionally with thousands separators. Returns false when the plain form is too long and the
// caller falls back to the short exponent form.
bool FixedParts(long double value, int decimals, bool& negative, std::string& integerPart,
                std::string& fraction) {
    DecimalDigits number = Decompose(value);
    detail::RoundToDecimals(number, decimals, kMaxFixedSignificant);
    // A negative value that rounds to zero loses its sign here, so -0.001 with 2 decimals prints
    // "0.00".
    negative = number.negative && !number.IsZero();
    SplitFixed(number, decimals, integerPart, fraction);
    if (integerPart.empty()) {
        integerPart.push_back('0');
    }
    const std::size_t length =
        integerPart.size() + (negative ? 1 : 0) + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
    return length <= kMaxFixedLength;
}

// What the fixed forms write for a number too long to show in full: two digits and a four-digit
// exponent, after a blank that the currency form keeps.
std::string Overflow(long double value, const FormatSettings& settings) {
    DecimalDigits number = Decompose(value);
    RoundDigits(number, 2);
    std::string d = number.digits;
    d.resize(2, '0');
    // For 1.5e300 the digits "15" and exponent 300 give " 1.5E+0300".
    const int e = number.exponent - 1;
    // A positive number takes a blank in place of the sign so both cases have the same width.
    std::string out = number.negative ? "-" : " ";
    out.push_back(d[0]);
    out.push_back(settings.decimalSeparator);
    out.push_back(d[1]);
    out += e < 0 ? "E-" : "E+";
    out += PaddedNumber(std::abs(e), 4);
    return out;
}

std::string CurrencyText(bool negative, const std::string& amount, const FormatSettings& settings) {
    const std::string& c = settings.currencyString;
    if (!negative) {
        // Cases 1 to 3 are listed; 0 and every other value put the currency string directly before
        // the amount.
        switch (settings.currencyFormat) {
            case 1:
                return amount + c;
            case 2:
                return c + " " + amount;
            case 3:
                return amount + " " + c;
            default:
                return c + amount;
        }
    }
    // Cases 1 to 15 are listed; 0 and any other value fall to the default, the amount in
    // parentheses with the currency string first.
    switch (settings.negCurrFormat) {
        case 1:
            return "-" + c + amount;
        case 2:
            return c + "-" + amount;
        case 3:
            return c + amount + "-";
        case 4:
            return "(" + amount + c + ")";
        case 5:
            return "-" + amount + c;
        case 6:
            return amount + "-" + c;
        case 7:
            return amount + c + "-";
        case 8:
            return "-" + amount + " " + c;
        case 9:
            return "-" + c + " " + amount;
        case 10:
            return amount + " " + c + "-";
        case 11:
            return c + " " + amount + "-";
        case 12:
            return c + " -" + amount;
        case 13:
            return amount + "- " + c;
        case 14:
            return "(" + c + " " + amount + ")";
        case 15:
            return "(" + amount + " " + c + ")";
        default:
            return "(" + c + amount + ")";
    }
}

}  // namespace

std::string FloatToStr(long double value, const FormatSettings& settings) {
    // The general form with 15 significant digits; the exponent-digit count is unused there.
    return FloatToStrF(value, FloatFormat::General, 15, 0, settings);
}

std::string FloatToStrF(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings) {
    if (!std::isfinite(value)) {
        // The library groups the digits of "+Inf" too: "+,Inf".
        std::string text = NonFinite(value);
        // Only the number and currency forms change the text: "+Inf" becomes "+,Inf", while "-Inf"
        // (three characters once the sign is taken off) and "Nan" gain no separator.
        if (format != FloatFormat::Number && format != FloatFormat::Currency) {
            return text;
        }
        const bool negative = text[0] == '-';
        std::string body = GroupThousands(negative ? text.substr(1) : text, settings.thousandSeparator);
        if (format == FloatFormat::Currency) {
            return CurrencyText(negative, body, settings);
        }
        // The sign removed before grouping is put back in front.
        return negative ? "-" + body : body;
    }
    switch (format) {
        case FloatFormat::General:
            return General(value, precision, settings);
        case FloatFormat::Exponent:
            return Exponent(value, precision, digits, settings);
        case FloatFormat::Fixed:
        case FloatFormat::Number:
        case FloatFormat::Currency:
            break;
    }
    // Negative counts become 0 decimals; Number allows one fewer decimal than Fixed and Currency.
    const int decimals =
        std::clamp(digits, 0, format == FloatFormat::Number ? kMaxNumberDecimals : kMaxDecimals);
    bool negative = false;
    std::string integerPart;
    std::string fraction;
    // Overflow's text already carries any minus sign, so the currency layout is always the
    // positive one and keeps the leading blank; the other forms drop that blank.
    if (!FixedParts(value, decimals, negative, integerPart, fraction)) {
        const std::string text = Overflow(value, settings);
        if (format != FloatFormat::Currency) {
            return text[0] == ' ' ? text.substr(1) : text;
        }
        return CurrencyText(false, text, settings);
    }
    // Only Number and Currency group the integer digits.
    if (format != FloatFormat::Fixed) {
        integerPart = GroupThousands(integerPart, settings.thousandSeparator);
    }
    std::string amount = integerPart;
    if (decimals > 0) {
        amount.push_back(settings.decimalSeparator);
        amount += fraction;
    }
    // The library keeps the sign of an amount that rounds to zero when it has no decimals
    // (-0.001 is "-0 €") and drops it when it has some ("0,00 €").
    if (format == FloatFormat::Currency) {
        return CurrencyText(negative || (value < 0 && decimals == 0), amount, settings);
    }
    return negative ? "-" + amount : amount;
}

namespace {

// One section of a picture, analysed.
struct PictureSection {
    std::string text;
    // The digits to show are spread over these places, the first place taking any extra digits.
    int integerPlaces = 0;   // placeholders before the decimal point
    int minInteger = 0;      // from the first "0" before the point
    int fractionPlaces = 0;  // placeholders after the point
    int minFraction = 0;     // up to the last "0" after the point
    bool hasPoint = false;
    bool thousands = false;
    bool scientific = false;
    // Set by "E+"; "E-" shows a sign only for negative exponents.
    bool exponentSignAlways = false;
    // The count of zeros after the exponent sign, used as the minimum width of the exponent.
    int exponentDigits = 0;

    // A section with no digit places and no exponent writes only its literal text.
    bool HasPlaceholders() const { return integerPlaces + fractionPlaces > 0 || scientific; }
};

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// Splits on ';' outside quotes into at most three sections, quotes kept; anything after a third
// ';' is ignored. "0;;0" gives "0", "" and "0".
std::vector<std::string> SplitSections(const std::string& picture) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : picture) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == ';') {
            // Stops at the third ';' so at most three sections exist.
            if (sections.size() == 3) {
                break;
            }
            sections.emplace_back();
            continue;
        }
        sections.back().push_back(c);
    }
    return sections;
}

PictureSection Analyse(const std::string& text) {
    PictureSection s;
    s.text = text;
    char quote = 0;
    int firstZero = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (IsQuote(c)) {
            quote = c;
            continue;
        }
        // Everything after the exponent is left out of the counts, so later placeholders add no
        // places.
        if (s.scientific) {
            continue;
        }
        switch (c) {
            case '0':
            case '#':
                if (s.hasPoint) {
                    ++s.fractionPlaces;
                    if (c == '0') {
                        // Fraction places up to the last '0' are required: "#.#0#" has 3 places of
                        // which 2 are required.
                        s.minFraction = s.fractionPlaces;
                    }
                } else {
                    if (c == '0' && firstZero < 0) {
                        // The first '0' fixes how many integer places must show a digit: "#,##0"
                        // has 4 places, the '0' at index 3, so 1 required digit.
                        firstZero = s.integerPlaces;
                    }
                    ++s.integerPlaces;
                }
                break;
            case '.':
                s.hasPoint = true;
                break;
            case ',':
                s.thousands = true;  // wherever it stands, even after the point
                break;
            case 'E':
            case 'e':
                // An exponent needs at least one "0" after its sign; "E+" alone is text.
                if (i + 2 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') && text[i + 2] == '0') {
                    s.scientific = true;
                    s.exponentSignAlways = text[i + 1] == '+';
                    std::size_t j = i + 2;
                    while (j < text.size() && text[j] == '0') {
                        ++s.exponentDigits;
                        ++j;
                    }
                }
                break;
            default:
                break;
        }
    }
    if (firstZero >= 0) {
        // Integer places from the first '0' on are required, so "0#" asks for 2 digits.
        s.minInteger = s.integerPlaces - firstZero;
    }
    return s;
}

// Writes the section with the number's integer digits, fraction digits and exponent text.
std::string Render(const PictureSection& s, bool negative, const std::string& integerDigits,
                   const std::string& fractionDigits, const std::string& exponentText,
                   const FormatSettings& settings) {
    std::string out;
    if (negative) {
        // The sign goes first, before any literal text of the section.
        out.push_back('-');
    }
    if (!s.HasPlaceholders()) {
        // A section without placeholders writes its text and no number.
        char quote = 0;
        for (char c : s.text) {
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                } else {
                    out.push_back(c);
                }
            } else if (IsQuote(c)) {
                quote = c;
            } else if (c != '.' && c != ',') {
                out.push_back(c);
            }
        }
        return out;
    }
    // Integer digits are right-aligned on the integer placeholders; extra ones go to the first.
    const int integerCount = static_cast<int>(integerDigits.size());
    int integerIndex = 0;  // next digit of integerDigits to write
    int placeholder = 0;   // integer placeholders met so far
    int fractionIndex = 0;
    bool pastPoint = false;
    char quote = 0;
    // Writes `count` integer digits in order and, when grouping, a separator after each digit that
    // leaves a multiple of three still to write.
    auto writeIntegerDigit = [&](int count) {
        for (int k = 0; k < count; ++k) {
            out.push_back(integerDigits[static_cast<std::size_t>(integerIndex)]);
            ++integerIndex;
            const int remaining = integerCount - integerIndex;
            if (s.thousands && remaining > 0 && remaining % 3 == 0) {
                out.push_back(settings.thousandSeparator);
            }
        }
    };
    const std::string& t = s.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                out.push_back(c);
            }
            continue;
        }
        if (IsQuote(c)) {
            quote = c;
            continue;
        }
        switch (c) {
            case '0':
            case '#':
                if (!pastPoint) {
                    ++placeholder;
                    // Digits still to place versus placeholders still to come.
                    const int placesLeft = s.integerPlaces - placeholder + 1;
                    const int digitsLeft = integerCount - integerIndex;
                    if (digitsLeft >= placesLeft) {
                        writeIntegerDigit(digitsLeft - placesLeft + 1);
                    }
                } else {
                    // Fraction places beyond the digits FormatNumber kept write nothing, which is
                    // how trimmed '#' places vanish.
                    if (fractionIndex < static_cast<int>(fractionDigits.size())) {
                        out.push_back(fractionDigits[static_cast<std::size_t>(fractionIndex)]);
                    }
                    ++fractionIndex;
                }
                break;
            case '.':
                if (!pastPoint) {
                    pastPoint = true;
                    // With no integer places the integer digits come out at the point: ".00" of
                    // 12.5 gives "12.50".
                    if (integerIndex < integerCount) {
                        writeIntegerDigit(integerCount - integerIndex);
                    }
                    // The separator is written only when fraction digits remain: "0.##" of 3 gives
                    // "3".
                    if (!fractionDigits.empty()) {
                        out.push_back(settings.decimalSeparator);
                    }
                }
                break;
            case ',':
                break;
            case 'E':
            case 'e':
                if (s.scientific && i + 2 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-') &&
                    t[i + 2] == '0') {
                    if (integerIndex < integerCount) {
                        writeIntegerDigit(integerCount - integerIndex);
                    }
                    out.push_back(c);
                    out += exponentText;
                    // Skips the sign and every exponent '0' of the picture, since exponentText
                    // already holds the padded exponent.
                    i += 1;
                    while (i + 1 < t.size() && t[i + 1] == '0') {
                        ++i;
                    }
                    // Placeholders after the exponent are not integer places.
                    pastPoint = true;
                    break;
                }
                // An 'E' not followed by a sign and a '0' is written as text.
                out.push_back(c);
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    if (integerIndex < integerCount) {
        // Integer digits that no place, point or exponent has taken yet are written at the end.
        writeIntegerDigit(integerCount - integerIndex);
    }
    return out;
}

struct Formatted {
    bool zero = true;
    std::string integerDigits;
    std::string fractionDigits;
    std::string exponentText;
};

Formatted FormatNumber(const PictureSection& s, long double magnitude) {
    Formatted f;
    DecimalDigits number = Decompose(magnitude);
    int exponent = 0;
    if (s.scientific) {
        // The integer placeholders take as many digits as there are of them: with none, the
        // mantissa is a pure fraction.
        const int integerPlaces = s.integerPlaces;
        // The first rounding follows RoundDigits' rule, and the exponent is noted before the
        // mantissa rounding can carry it or round it away.
        RoundDigits(number, detail::kDecisionDigits);
        const int unrounded = number.exponent;
        // Example: 1234.5 in "0.00E+00" rounds to 3 digits "123" with exponent 4, so the exponent
        // is 3 and the mantissa is "1.23", written "1.23E+03".
        RoundDigits(number, integerPlaces + s.fractionPlaces);
        // A mantissa that rounds away keeps the number's exponent: 12 in "E+0" is "E+2".
        exponent = (number.IsZero() ? unrounded : number.exponent) - integerPlaces;
        if (!number.IsZero()) {
            // Putting the exponent at the integer-place count makes SplitFixed place exactly that
            // many digits before the point.
            number.exponent = integerPlaces;
        }
        if (magnitude == 0) {
            exponent = 0;
        }
    } else {
        // Outside the exponent form the digits are capped at 17 significant.
        detail::RoundToDecimals(number, s.fractionPlaces, kMaxPictureDigits);
    }
    f.zero = number.IsZero();
    std::string integerPart;
    std::string fraction;
    SplitFixed(number, s.fractionPlaces, integerPart, fraction);
    // A number that rounds to zero shows every fraction place ("#.##" of 0.001 is ".00"); zero
    // itself only the required ones.
    const bool roundedAway = f.zero && magnitude != 0 && !s.scientific;
    // Unneeded trailing fraction zeros go: "0.0#" of 1.5 shows "1.5", of 1.25 "1.25".
    while (!roundedAway && static_cast<int>(fraction.size()) > s.minFraction && fraction.back() == '0') {
        fraction.pop_back();
    }
    // Zero in the exponent form fills every integer place: "##0.0E+000" of 0 is "000.0E+000".
    if (s.scientific && magnitude == 0) {
        integerPart.assign(static_cast<std::size_t>(s.integerPlaces), '0');
    }
    if (static_cast<int>(integerPart.size()) < s.minInteger) {
        // Pads to the required integer digits: "000" of 7 is "007".
        integerPart.insert(0, static_cast<std::size_t>(s.minInteger) - integerPart.size(), '0');
    }
    f.integerDigits = integerPart;
    f.fractionDigits = fraction;
    if (s.scientific) {
        // A negative exponent always shows '-'; a positive one shows '+' only for "E+".
        std::string e = exponent < 0 ? "-" : (s.exponentSignAlways ? "+" : "");
        e += PaddedNumber(std::abs(exponent), s.exponentDigits);
        f.exponentText = e;
    }
    return f;
}

}  // namespace

std::string FormatFloat(const std::string& picture, long double value, const FormatSettings& settings) {
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    if (picture.empty()) {
        return FloatToStr(value, settings);
    }
    const std::vector<std::string> sections = SplitSections(picture);
    std::size_t index = 0;
    bool writeSign = false;
    if (value < 0) {
        // A negative value uses the second section when there is one, writing no minus sign of its
        // own; with a single section the sign is written.
        if (sections.size() >= 2) {
            index = 1;
        } else {
            writeSign = true;
        }
    } else if (value == 0 && sections.size() >= 3) {
        // Zero uses the third section only; with two sections it takes the first.
        index = 2;
    }
    // An empty section, and a number with more integer digits than the library shows in full,
    // take the general form.
    if (sections[index].empty()) {
        return FloatToStr(value, settings);
    }
    const PictureSection section = Analyse(sections[index]);
    // An exponent above 17 means at least 18 integer digits.
    if (!section.scientific && Decompose(value).exponent > kMaxPictureIntegerDigits) {
        return FloatToStr(value, settings);
    }
    // The sign stays also when the number rounds to zero: -0.004 in "0.00" is "-0.00".
    const Formatted f = FormatNumber(section, std::fabs(value));
    return Render(section, writeSign, f.integerDigits, f.fractionDigits, f.exponentText, settings);
}

bool TryStrToFloat(const std::string& text, long double& value, const FormatSettings& settings) {
    // Rejects any thousands separator, so grouped input such as "1,234" fails.
    std::string s = detail::TrimmedOfControls(text);
    if (settings.thousandSeparator != settings.decimalSeparator &&
        s.find(settings.thousandSeparator) != std::string::npos) {
        return false;
    }
    // With another decimal separator a '.' is refused, and only the first separator becomes '.'; a
    // second one stops the digit scan and fails the end check.
    if (settings.decimalSeparator != '.') {
        if (s.find('.') != std::string::npos) {
            return false;
        }
        const auto p = s.find(settings.decimalSeparator);
        if (p != std::string::npos) {
            s[p] = '.';
        }
    }
    // Sign, digits with at most one point (at least one digit), optional exponent with digits.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    std::string rest = s.substr(i);
    std::string lower;
    for (char c : rest) {
        // ASCII-only lower-casing so "INF", "Inf" and "NaN" match.
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    if (lower == "inf" || lower == "nan") {
        // The sign is read from s[0], so "-inf" gives negative infinity; NaN ignores the sign.
        value = lower == "nan" ? std::nanl("") : (s[0] == '-' ? -HUGE_VALL : HUGE_VALL);
        return true;
    }
    int digitsSeen = 0;
    bool point = false;
    // The scan starts after the sign, so "-.5" passes with one digit while "." alone fails.
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digitsSeen;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digitsSeen == 0) {
        return false;
    }
    // An exponent needs at least one digit: "1e" and "1e+" are refused rather than read as 1.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        int exponentDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    // Any character left over, a trailing blank included, rejects the text.
    if (i != s.size()) {
        return false;
    }
    char* endPtr = nullptr;
    const long double parsed = std::strtold(s.c_str(), &endPtr);
    // strtold must take the whole checked text, or the result is refused.
    if (endPtr != s.c_str() + s.size()) {
        return false;
    }
    if (std::isinf(parsed)) {
        return false;  // beyond the extended range
    }
    value = parsed;
    return true;
}

long double StrToFloat(const std::string& text, const FormatSettings& settings) {
    long double value = 0;
    if (!TryStrToFloat(text, value, settings)) {
        // The message quotes the text as given, before trimming.
        throw ConversionError("'" + text + "' is not a valid floating point value");
    }
    return value;
}

bool TryStrToInt64(const std::string& text, std::int64_t& value) {
    std::size_t i = 0;
    // Skips leading blanks and control bytes (anything up to ' '); trailing ones are not skipped
    // and fail the digit scan.
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i++] == '-';
    }
    unsigned base = 10;
    // Prefixes: '$', "0x" or a bare 'x' for hex, '&' for octal, '%' for binary; each follows the
    // sign.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == '&') {
        base = 8;
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        ++i;
    }
    // Empty text, a lone sign or a prefix with nothing after it fails.
    if (i == text.size()) {
        return false;
    }
    // Decimal texts must fit the signed range; the other bases fill all 64 bits.
    const std::uint64_t limit = base == 10 ? (negative ? std::uint64_t{1} << 63 : INT64_MAX) : UINT64_MAX;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        // digit >= base rejects hex letters in other bases and '8' in octal; the second test is
        // magnitude × base + digit > limit rearranged so nothing wraps.
        if (digit >= base || magnitude > (limit - digit) / base) {
            return false;
        }
        magnitude = magnitude * base + digit;
    }
    // Two's complement of the magnitude, done in unsigned arithmetic.
    const std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;
    value = static_cast<std::int64_t>(bits);
    return true;
}

std::int64_t StrToInt64(const std::string& text) {
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value)) {
        // Throws on every text TryStrToInt64 refuses, quoting it in the message.
        throw ConversionError("'" + text + "' is not a valid integer value");
    }
    return value;
}

}  // namespace platform
