/*
 * Turns numbers and PDF objects into their written text. FloatToPDFText and its padded forms rest
 * on ScaledDigits, which rounds on a 15-significant-digit decimal form rather than on the binary
 * value. Each object class appends its own text through SaveTo. Arrays, dictionaries and streams
 * recurse into their children at depth + 1 after CheckNestingDepth, which the tests show throwing
 * EPDFError on trees nested too deep or holding themselves. A dictionary catches such a throw for
 * each entry and replaces only that entry with a "% bug" line, so the other entries are still
 * written.
 */
#include "pdf/file/objects/serialiser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>

#include "pdf/file/objects/objects.h"
#include "pdf/file/objects/parser.h"

namespace pdf {

namespace {

// Upper-case digits, indexed by a byte's high and low four bits; name escapes and hex strings both
// use them.
constexpr char kHexDigits[] = "0123456789ABCDEF";
// More decimals than a double can carry at 15 significant digits only add zeros that are
// stripped again; the cap keeps a hostile setting from building huge texts.
constexpr int kMaxDecimals = 340;
// 2^63: a value this large has no decimals left at 15 significant digits, so its text has no
// point and reads as an integer, which readers refuse beyond the 64-bit range.
constexpr double kIntegerTextBound = 9223372036854775808.0;

// round(|value| * 10^decimals) as decimal digits (no leading zeros, "" for zero), rounding half
// to even on the value's 15-significant-digit decimal form.
std::string ScaledDigits(double value, int decimals) {
    char buf[64];
    // Precision 14 in scientific form gives one digit before the point and 14 after, 15
    // significant digits in all. 0.00015 comes out as 1.50000000000000e-04, so rounding judges
    // this text and not the double just below the half.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    // d.dddddddddddddde[+-]x
    std::string digits;
    digits += text[0];
    // Skips the point, so digits holds the 15 significant digits with nothing between them.
    digits.append(text.substr(2, 14));
    const std::size_t ePos = text.find('e');
    int exponent = 0;
    // The '+' is stepped over because from_chars accepts a leading '-' but not a '+'.
    std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);

    // Digit k has the place value 10^(exponent - k); keep those down to 10^-decimals.
    const int keep = exponent + decimals + 1;
    std::string scaled;
    // More places are wanted than there are digits, so zeros are added: 1e15 at 4 decimals has
    // exponent 15 and keep 20, so five zeros follow the 15 digits.
    if (keep >= static_cast<int>(digits.size())) {
        scaled = digits;
        scaled.append(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else if (keep >= 0) {
        // Keeps the first keep digits and rounds on the rest: 0.00015 at 4 decimals has exponent
        // -4, keep 1, scaled "1" and rest "50000000000000", exactly half after an odd digit, so it
        // becomes "2". When keep is negative, scaled stays empty because the value lies below a
        // tenth of the last kept place.
        scaled = digits.substr(0, static_cast<std::size_t>(keep));
        const std::string_view rest = std::string_view(digits).substr(static_cast<std::size_t>(keep));
        const bool aboveHalf =
            rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string_view::npos);
        const bool exactlyHalf = rest[0] == '5' && !aboveHalf;
        // An empty scaled (keep 0) counts as even. So 0.00005 at 4 decimals rounds to nothing,
        // while 0.00006 rounds up to "1".
        const bool lastOdd = !scaled.empty() && ((scaled.back() - '0') % 2 != 0);
        if (aboveHalf || (exactlyHalf && lastOdd)) {
            // Carry: trailing nines become zeros and the first other digit grows by one. All nines
            // gain a leading 1, so 9.99995 at 4 decimals goes from "99999" to "100000".
            std::size_t i = scaled.size();
            while (i > 0 && scaled[i - 1] == '9') {
                scaled[--i] = '0';
            }
            if (i == 0) {
                scaled.insert(scaled.begin(), '1');
            } else {
                ++scaled[i - 1];
            }
        }
    }
    // Zero, and anything that rounds to zero, leaves only zeros or nothing; both become the empty
    // text that the caller turns into "0".
    const std::size_t nonZero = scaled.find_first_not_of('0');
    return nonZero == std::string::npos ? std::string() : scaled.substr(nonZero);
}

void AppendInt(std::string& out, std::int64_t value) {
    // 24 bytes hold any int64 in decimal (at most 19 digits and a sign), so to_chars cannot run
    // out of room.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

}  // namespace

std::string FloatToPDFText(double value, int decimals) {
    // NaN and the infinities have no PDF text and are written as 0.
    if (!std::isfinite(value)) {
        return "0";
    }
    // At 2^63 or more in size, the digits would form an integer outside the 64-bit range. The
    // tests expect 1e20 to give 9223372036854775807 and -1e300 to give -9223372036854775808.
    if (std::fabs(value) >= kIntegerTextBound) {
        std::string limit;
        AppendInt(limit, RoundToInt64(value));  // the nearest 64-bit integer
        return limit;
    }
    // Negative decimals act as 0, so -2.5 with -1 decimals rounds half to even to "-2".
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    std::string digits = ScaledDigits(value, decimals);
    if (digits.empty()) {
        return "0";
    }
    // The sign is taken only now, after zero results have returned "0", so -0.0 and -0.00004 never
    // print as "-0".
    const bool negative = std::signbit(value);
    if (decimals > 0) {
        // With too few digits for the decimals, zeros in front leave at least one digit before the
        // point: "2" at 4 decimals becomes "00002" and then "0.0002".
        if (digits.size() < static_cast<std::size_t>(decimals) + 1) {
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
        // Trailing zeros go, and the point with them if nothing follows it: 100 at 4 decimals is
        // "1000000", then "100.0000", then "100".
        const std::size_t last = digits.find_last_not_of('0');
        digits.erase(digits[last] == '.' ? last : last + 1);
    }
    return negative ? "-" + digits : digits;
}

std::string FloatToPaddedText(double value, int width, int decimals) {
    // A negative value writes the sign first and pads the rest to one less, so -1.5 at width 6 is
    // "-" plus "001.5". Neither -0.0 nor NaN is below zero, so both take the plain path.
    if (value < 0) {
        return "-" + FloatToPaddedText(-value, width - 1, decimals);
    }
    std::string text = FloatToPDFText(value, decimals);
    // Width is only a minimum: longer texts, and any width of 0 or less, are left as they are.
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    }
    return text;
}

std::string IntToZeroPadded(std::int64_t value, int width) {
    // A negative number gives only zeros, and an empty text when width is not positive.
    if (value < 0) {
        return std::string(static_cast<std::size_t>(std::max(width, 0)), '0');
    }
    std::string text;
    AppendInt(text, value);
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    }
    return text;
}

// ---- each class's text ----

void TPDFNull::SaveTo(std::string& out, int /*depth*/) const {
    out += "null";
}

void TPDFBoolean::SaveTo(std::string& out, int /*depth*/) const {
    out += value_ ? "true" : "false";
}

void TPDFNumeric::SaveTo(std::string& out, int /*depth*/) const {
    // Text from the current value at the owner's decimal setting. It is used when there is no
    // source text, or when that text would read back to the same value.
    std::string text = FloatToPDFText(value_, Owner().NumberDecimals());
    // A number read from a file that the fixed decimals would change keeps the digits it was
    // written with; a long integer's digits are its exact value, which a double cannot hold.
    const bool integer = sourceText_.find('.') == std::string::npos;
    // An integer's source text is always kept. A real's is kept only when the fixed decimals would
    // change it: "0.666667" at 4 decimals gives "0.6667", which reads back as another value, so
    // the source digits are written.
    if (!sourceText_.empty() && (integer || PDFStrToFloat(text) != value_)) {
        out += sourceText_;
        return;
    }
    out += text;
}

void TPDFIndRef::SaveTo(std::string& out, int /*depth*/) const {
    AppendInt(out, refNumber_);
    out += ' ';
    AppendInt(out, WrittenPDFGeneration(refGeneration_));
    out += " R";
}

void TPDFName::SaveTo(std::string& out, int /*depth*/) const {
    out += '/';
    for (const char ch : value_) {
        const auto c = static_cast<unsigned char>(ch);
        // Escaped: space, every control byte, every byte from 127 up, and the delimiters plus '#'
        // itself. Each becomes '#' and two hex digits, so "A B#" becomes "/A#20B#23".
        const bool escape =
            c <= 32 || c >= 127 || std::string_view("#%()/<>[]{}").find(ch) != std::string_view::npos;
        if (escape) {
            out += '#';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        } else {
            out += ch;
        }
    }
}

void AppendEscapedLiteral(std::string& out, std::string_view bytes) {
    // A first pass sizes the result so out grows once: the eight escaped bytes take two characters
    // and every other byte one. The view of the literal stops at its end, so a NUL byte is not
    // found there and counts as one.
    std::size_t escaped = 0;
    for (const char ch : bytes) {
        escaped += std::string_view("\b\t\n\f\r()\\").find(ch) != std::string_view::npos ? 2 : 1;
    }
    out.reserve(out.size() + escaped + 1);
    for (const char ch : bytes) {
        switch (ch) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '(':
                out += "\\(";
                break;
            case ')':
                out += "\\)";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += ch;
                break;
        }
    }
}

void TPDFString::SaveTo(std::string& out, int /*depth*/) const {
    // Hex form: two upper-case digits per byte between angle brackets, 2n + 2 characters in all,
    // so the bytes AB 0F give "<AB0F>".
    if (mode_ == kHexadecimal) {
        out.reserve(out.size() + 2 * bytes_.size() + 2);
        out += '<';
        for (const char ch : bytes_) {
            const auto c = static_cast<unsigned char>(ch);
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
        out += '>';
        return;
    }
    out += '(';
    AppendEscapedLiteral(out, bytes_);
    out += ')';
}

void TPDFArray::SaveTo(std::string& out, int depth) const {
    // Items are separated by single spaces. No space follows an item whose text ends in a line
    // feed, as a nested dictionary's does, giving "[ <<\n>>\n]". A null item leaves only its
    // space.
    CheckNestingDepth(depth);
    const std::size_t start = out.size();
    std::size_t lastBreak = start;
    out += "[ ";
    for (const TPDFObject* item : items_) {
        if (item != nullptr) {
            item->SaveTo(out, depth + 1);
        }
        if (out.back() != '\n') {
            out += ' ';
        }
        // A line break comes once more than 80 characters have been written since the last one.
        // The check runs after the space, so a wrapped line ends with a space before its line
        // feed.
        if (out.size() - lastBreak > 80) {
            out += '\n';
            lastBreak = out.size();
        }
    }
    out += ']';
}

void TPDFDictionary::SaveTo(std::string& out, int depth) const {
    CheckNestingDepth(depth);
    out += "<<\n";
    for (const Entry& e : entries_) {
        // mark is where this entry starts, so a throw from deep inside the key or value can be
        // undone by cutting out back to it.
        const std::size_t mark = out.size();
        try {
            if (e.key != nullptr) {
                e.key->SaveTo(out, depth + 1);
            }
            out += ' ';
            if (e.value != nullptr) {
                e.value->SaveTo(out, depth + 1);
            }
        } catch (const std::exception&) {
            out.resize(mark);
            out += "% bug \n";
            continue;
        }
        // Each entry ends with exactly one line feed: none is added when the value, such as a
        // nested dictionary, already wrote one.
        if (out.back() != '\n') {
            out += '\n';
        }
    }
    out += ">>\n";
}

void TPDFStream::SaveTo(std::string& out, int depth) const {
    CheckNestingDepth(depth);
    // The stream dictionary ends with its own line feed, so "stream" starts a new line. The raw
    // data is written unchanged, and /Length is whatever the dictionary holds; it is never
    // compared with the data.
    dictionary_->SaveTo(out, depth + 1);
    out += "stream\n";
    out += raw_;
    out += "\nendstream";
}

}  // namespace pdf
