/*
 * Parses decimal or '$'-prefixed hexadecimal integer text into a 64-bit value within given bounds,
 * and wraps that in two helpers that fall back to a default on any failure. ParseIntegerText does
 * all the parsing; the two wrappers differ only in the bounds they pass and the type they return.
 */
#ifndef SELVANTO_PDF_FILE_OBJECTS_BASE_PENDING_H
#define SELVANTO_PDF_FILE_OBJECTS_BASE_PENDING_H

// Stand-ins for the engine's text-to-integer routines until the base utilities land.

#include <cstdint>
#include <limits>
#include <string_view>

namespace pdf {

// Accepts leading spaces, an optional sign, then '$' for hexadecimal; anything else, including
// trailing spaces, fails. A sign or '$' with no digits after it also fails. Example "-$1F": d=1
// gives -1, then d=15 gives -16-15 = -31, which is kept negative.
inline bool ParseIntegerText(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    // Accumulate as a negative number so that the lowest value fits.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return false;
        }
        // Rejects a step that would go below the minimum: value*base - d >= min holds exactly when
        // value >= (min+d)/base, because integer division of a negative number truncates upward.
        if (value < (std::numeric_limits<std::int64_t>::min() + d) / base) {
            return false;
        }
        value = value * base - d;
    }
    if (!negative) {
        // Digits equal to the minimum's magnitude without a minus sign, such as
        // "9223372036854775808", have no positive counterpart.
        if (value == std::numeric_limits<std::int64_t>::min()) {
            return false;
        }
        value = -value;
    }
    if (value < lo || value > hi) {
        return false;
    }
    out = value;
    return true;
}

// Any parse failure, including an empty string, returns `def`.
inline std::int64_t TextToInt64Def(std::string_view text, std::int64_t def) {
    std::int64_t v = 0;
    return ParseIntegerText(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), v)
               ? v
               : def;
}

// Bounds the parse to the 32-bit range, so "2147483648" returns `def` instead of wrapping.
inline std::int32_t TextToIntDef(std::string_view text, std::int32_t def) {
    std::int64_t v = 0;
    return ParseIntegerText(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v)
               ? static_cast<std::int32_t>(v)
               : def;
}


}  // namespace pdf

#endif
