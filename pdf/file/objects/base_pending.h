#ifndef SELVANTO_PDF_FILE_OBJECTS_BASE_PENDING_H
#define SELVANTO_PDF_FILE_OBJECTS_BASE_PENDING_H

// Stand-ins for the engine's text-to-integer routines until the base utilities land.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace pdf {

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
        if (value < (std::numeric_limits<std::int64_t>::min() + d) / base) {
            return false;
        }
        value = value * base - d;
    }
    if (!negative) {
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

inline std::int64_t TextToInt64Def(std::string_view text, std::int64_t def) {
    std::int64_t v = 0;
    return ParseIntegerText(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), v)
               ? v
               : def;
}

inline std::int32_t TextToIntDef(std::string_view text, std::int32_t def) {
    std::int64_t v = 0;
    return ParseIntegerText(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v)
               ? static_cast<std::int32_t>(v)
               : def;
}


// A text whose first two units carry the high bytes E7 and F8 holds a length tag.
inline std::u16string_view UnwrapWideString(std::u16string_view text) {
    if (text.size() >= 2 && (text[0] >> 8) == 0xE7 && (text[1] >> 8) == 0xF8) {
        std::size_t n = static_cast<std::size_t>((text[1] & 0xFF) << 8 | (text[0] & 0xFF));
        n = std::min(n, text.size() - 2);
        return text.substr(2, n);
    }
    return text;
}

// Unpaired surrogates become U+FFFD.
inline std::u16string ReplaceInvalidUtf16(std::u16string_view units) {
    std::u16string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(u);
            out.push_back(units[++i]);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(u'\xFFFD');
        } else {
            out.push_back(u);
        }
    }
    return out;
}

inline std::string Utf16ToUtf16BE(std::u16string_view text) {
    const std::u16string clean = ReplaceInvalidUtf16(text);
    std::string out;
    out.reserve(clean.size() * 2);
    for (const char16_t u : clean) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return out;
}

// UTF-16 to UTF-8 without a byte-order mark; a leading U+FEFF is dropped, unpaired surrogates
// become U+FFFD.
inline std::string WideToUTF8(std::u16string_view text) {
    text = UnwrapWideString(text);
    if (!text.empty() && text[0] == 0xFEFF) {
        text.remove_prefix(1);
    }
    const std::u16string clean = ReplaceInvalidUtf16(text);
    std::string out;
    out.reserve(clean.size() * 3);
    for (std::size_t i = 0; i < clean.size(); ++i) {
        char32_t c = clean[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (clean[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace pdf

#endif
