/*
 * Converts between UTF-16 text and the bytes of PDF text strings. WideToPDFText prefers one
 * PDFDocEncoding byte per unit and falls back to UTF-16BE behind a byte order mark. PDFTextToWide
 * picks its reading from the first two bytes. WideToPDFDocEncoding always writes one byte per
 * unit, with '?' for gaps.
 */
#include "pdf/file/objects/text_string.h"

#include "pdf/file/base/utf.h"
#include "pdf/file/objects/pdfdoc_encoding.h"

namespace pdf {

std::string WideToPDFText(std::u16string_view text, bool forceUtf16) {
    text = UnwrapWideString(text);
    if (text.empty()) {
        return {};
    }
    if (!forceUtf16) {
        std::string bytes;
        bytes.reserve(text.size());
        bool all = true;
        // One unmappable unit ends the attempt and sends the whole text to UTF-16; the two forms
        // are never mixed.
        for (const char16_t c : text) {
            const int b = PDFDocEncodingIndexOf(c);
            if (b < 0) {
                all = false;
                break;
            }
            bytes.push_back(static_cast<char>(b));
        }
        if (all) {
            return bytes;
        }
    }
    // UTF-16BE behind a written BOM: the native units converted into the swapped order.
    std::u16string swapped;
    UTF16ToUTF16(text, swapped, kUtf16Native, kRangeFullSwapped, kBomWrite, kErrorReplace);
    std::string bytes(swapped.size() * 2, '\0');
    // Each swapped unit holds its bytes reversed, so its low byte is the original high byte:
    // U+00E9 becomes 0xE900 and is written 00 E9, big-endian.
    for (std::size_t i = 0; i < swapped.size(); ++i) {
        bytes[2 * i] = static_cast<char>(swapped[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(swapped[i] >> 8);
    }
    return bytes;
}

std::u16string PDFTextToWide(std::string_view bytes) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // The units include the FE FF mark itself, which the conversion below drops.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            units.push_back(static_cast<char16_t>(byte(i) << 8 | byte(i + 1)));
        }
        std::u16string text;
        UTF16ToUTF16(units, text, kUtf16Native, kRangeFullNative, kBomDrop, kErrorReplace);
        if (bytes.size() % 2 != 0) {
            // The lone last byte is the high half of one more unit; a half surrogate stands for
            // nothing, so it becomes the replacement character like every other unpaired one.
            const auto last = static_cast<char16_t>(byte(bytes.size() - 1) << 8);
            text.push_back(last >= 0xD800 && last <= 0xDFFF ? u'\uFFFD' : last);
        }
        return text;
    }
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Little-endian units start after the mark and are taken without validation; an odd last
        // byte is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(byte(i) | byte(i + 1) << 8));
        }
        return text;
    }
    // Every other text maps one character per byte through the table, so the result has exactly as
    // many units as there are input bytes.
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = kPDFDocEncoding[byte(i)];
    }
    return text;
}

std::string WideToPDFDocEncoding(std::u16string_view text) {
    // The output length equals the number of UTF-16 units; a surrogate pair counts as two.
    std::string bytes(text.size(), '?');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int b = PDFDocEncodingIndexOf(text[i]);
        if (b >= 0) {
            bytes[i] = static_cast<char>(b);
        }
    }
    return bytes;
}

}  // namespace pdf
