#pragma once

// PDFDocEncoding: the 8-bit encoding of PDF text strings that do not start with a UTF-16 mark.
// The table is plain data so that the file layer's text routines and the document layer's
// decoders read the same 256 values without the file layer depending on the document layer.

#include <array>

namespace pdf {

using TPDFCharsetWide = std::array<char16_t, 256>;

namespace detail {
constexpr TPDFCharsetWide MakePDFDocEncoding() {
    TPDFCharsetWide table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = static_cast<char16_t>(i);
    }
    struct Exception {
        unsigned char byte;
        char16_t value;
    };
    // Byte 16 hex maps to U+0017 as well, so 16 and 17 hex decode alike.
    constexpr Exception kExceptions[] = {
        {0x16, 0x0017}, {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9}, {0x1C, 0x02DD},
        {0x1D, 0x02DB}, {0x1E, 0x02DA}, {0x1F, 0x02DC}, {0x7F, 0xFFFD}, {0x80, 0x2022}, {0x81, 0x2020},
        {0x82, 0x2021}, {0x83, 0x2026}, {0x84, 0x2014}, {0x85, 0x2013}, {0x86, 0x0192}, {0x87, 0x2044},
        {0x88, 0x2039}, {0x89, 0x203A}, {0x8A, 0x2212}, {0x8B, 0x2030}, {0x8C, 0x201E}, {0x8D, 0x201C},
        {0x8E, 0x201D}, {0x8F, 0x2018}, {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122}, {0x93, 0xFB01},
        {0x94, 0xFB02}, {0x95, 0x0141}, {0x96, 0x0152}, {0x97, 0x0160}, {0x98, 0x0178}, {0x99, 0x017D},
        {0x9A, 0x0131}, {0x9B, 0x0142}, {0x9C, 0x0153}, {0x9D, 0x0161}, {0x9E, 0x017E}, {0x9F, 0xFFFD},
        {0xA0, 0x20AC}, {0xAD, 0xFFFD},
    };
    for (const Exception& e : kExceptions) {
        table[e.byte] = e.value;
    }
    return table;
}
}  // namespace detail

// The 256 UTF-16 values of PDFDocEncoding, indexed by byte.
inline constexpr TPDFCharsetWide kPDFDocEncoding = detail::MakePDFDocEncoding();

// The byte whose table entry is `code`: code mod 256 when that entry matches, otherwise the
// lowest matching byte; -1 when no byte maps to it.
int PDFDocEncodingIndexOf(char16_t code);

}  // namespace pdf
