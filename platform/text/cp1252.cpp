/*
 * Converts between Windows-1252 bytes, Unicode scalar values and UTF-8, and folds the case of
 * single code-page bytes. Decoding maps each byte with Cp1252ToUnicode and writes it with
 * AppendUtf8. Encoding reads one UTF-8 sequence at a time with ReadUtf8 and maps it back with
 * UnicodeToCp1252. Both directions use the one table for bytes 80-9F. Utf8ToCp1252 writes '?' for
 * each character it cannot map, while Utf8ToCp1252Exactly stops at the first one.
 */
#include "platform/text/cp1252.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// Bytes 80..9F, the only part of the code page that differs from Latin-1. Unassigned bytes keep
// their own value (a C1 control character).
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

}  // namespace

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        // This is the three-byte form. For 0x20AC: 0xE0|(0x20AC>>12) gives E2, 0x80|(0x82&0x3F)
        // gives 82, and 0x80|0x2C gives AC.
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

namespace {

// Reads one UTF-8 sequence at text[pos]; advances pos past it. Returns the scalar value, or
// U+FFFD for a malformed sequence (overlong, surrogate, beyond U+10FFFF, truncated), after
// which pos stands past the bytes that belonged to the broken sequence.
char32_t ReadUtf8(std::string_view text, std::size_t& pos) {
    // pos must be below text.size() on entry. The lead byte is consumed even when it turns out to
    // be invalid, so every call moves forward by at least one byte.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t ch = 0;
    char32_t minimum = 0;
    // C0 and C1 are left out because they could only start an overlong two-byte form, and F5-FF
    // because they would start values beyond U+10FFFF. These bytes fall to the else branch
    // together with stray continuation bytes, each costing one U+FFFD.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        ch = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        ch = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        ch = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size()) {
            return 0xFFFD;
        }
        const auto next = static_cast<unsigned char>(text[pos]);
        if ((next & 0xC0) != 0x80) {
            return 0xFFFD;  // the byte starts something new: leave it for the next read
        }
        ch = (ch << 6) | (next & 0x3F);
        ++pos;
    }
    // Catches what the lead ranges let through. An overlong E0 or F0 form falls below minimum, ED
    // A0 80 builds 0xD800, and F4 90 80 80 builds 0x110000. All their bytes are already consumed,
    // so each gives a single U+FFFD.
    if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        return 0xFFFD;
    }
    return ch;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

int UnicodeToCp1252(char32_t ch) {
    // The remaining characters need a linear search of the 32 entries. An unassigned byte's
    // control character sits at its own index: 0x81 at index 1 gives back 0x81, which keeps the
    // round trip whole.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        return static_cast<int>(ch);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == ch) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

char UpperCp1252(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') {
        return static_cast<char>(b - 32);
    }
    // Lower-case letters E0-FE sit 32 above their capitals, for example EC to CC. F7 is excluded,
    // and DF lies below the range, so it stays as it is.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) {
        return static_cast<char>(b - 32);
    }
    switch (b) {
        case 0x9A:
        case 0x9C:
        case 0x9E:
            // These three lower-case bytes sit 16 above their capitals (9A to 8A). FF's capital is
            // 9F, which is outside the 32-apart pattern.
            return static_cast<char>(b - 16);
        case 0xFF:
            return static_cast<char>(0x9F);
        default:
            return c;
    }
}

char LowerCp1252(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') {
        return static_cast<char>(b + 32);
    }
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) {
        return static_cast<char>(b + 32);
    }
    switch (b) {
        case 0x8A:
        case 0x8C:
        case 0x8E:
            return static_cast<char>(b + 16);
        case 0x9F:
            return static_cast<char>(0xFF);
        default:
            return c;
    }
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const int byte = UnicodeToCp1252(ReadUtf8(text, pos));
        // ReadUtf8 consumes a whole four-byte character or a truncated sequence in one call, so
        // each yields a single '?'.
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

bool Utf8ToCp1252Exactly(std::string_view text, std::string& out, char32_t& offending) {
    // On failure, out keeps the bytes converted before the offending character. On success,
    // offending is left untouched.
    out.clear();
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t ch = ReadUtf8(text, pos);
        const int byte = UnicodeToCp1252(ch);
        if (byte < 0 || (ch == 0xFFFD)) {
            offending = ch;
            return false;
        }
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

}  // namespace platform
