/*
 * Maps a glyph name to one UTF-16 unit by searching the packed kGlyphNameTableData, reading names
 * made of C and decimal digits as a character code instead. It also turns PDF text strings into
 * UTF-16: as UTF-16BE after an FE FF mark, otherwise one unit per byte through kPDFDocEncoding.
 * The UTF-8 form is that result passed through WideToUTF8.
 */
#include "pdf/document/glyph_names.h"

#include <cstdint>

#include "pdf/file/base/utf.h"

namespace pdf {

char16_t GlyphNameToUnicode(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    char16_t result = 0;
    const auto first = static_cast<unsigned char>(name[0]);
    if (first >= 'A' && first <= 'z') {
        // The header holds one 3-byte little-endian position for each initial from 'A' to 'z'.
        const unsigned char* header = kGlyphNameTableData + 3 * (first - 'A');
        // 1-based position of the first record of this initial; records are sorted, so the
        // search ends at the first record with another initial.
        std::size_t p = static_cast<std::size_t>(header[0] | header[1] << 8 | header[2] << 16);
        while (p >= 1 && p < kGlyphNameTableSize) {
            // Each record is a length byte, the name, then a 2-byte little-endian value, so the
            // next name starts len + 3 bytes later.
            const std::size_t len = kGlyphNameTableData[p - 1];
            // Both the name and its two value bytes must lie inside the table.
            if (p + len + 2 > kGlyphNameTableSize) {
                break;
            }
            const std::string_view recordName(reinterpret_cast<const char*>(kGlyphNameTableData + p), len);
            if (recordName.empty() || static_cast<unsigned char>(recordName[0]) != first) {
                break;
            }
            if (recordName == name) {
                result = static_cast<char16_t>(kGlyphNameTableData[p + len] | kGlyphNameTableData[p + len + 1]
                                                                                  << 8);
                break;
            }
            p += len + 3;
        }
    }
    // "C" followed by decimal digits: a character code, whatever the list says.
    if (name.size() > 1 && name[0] == 'C' &&
        name.substr(1).find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint32_t code = 0;
        for (const char d : name.substr(1)) {
            // Reducing at each digit keeps code below 65536 before the next multiply, so it cannot
            // overflow; C70000 gives 4464.
            code = (code * 10 + static_cast<std::uint32_t>(d - '0')) % 65536;
        }
        result = static_cast<char16_t>(code);
    }
    return result;
}

std::u16string TextStringToWide(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::u16string out;
    if (text.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        out.reserve(text.size() / 2);
        std::size_t i = 2;
        for (; i + 1 < text.size(); i += 2) {
            out.push_back(static_cast<char16_t>(byte(i) << 8 | byte(i + 1)));
        }
        // An odd last byte becomes a high byte with a zero low byte.
        if (i < text.size()) {
            out.push_back(static_cast<char16_t>(byte(i) << 8));
        }
        return out;
    }
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = kPDFDocEncoding[byte(i)];
    }
    return out;
}

std::string TextStringToUTF8(std::string_view text) {
    return WideToUTF8(TextStringToWide(text));
}

}  // namespace pdf
