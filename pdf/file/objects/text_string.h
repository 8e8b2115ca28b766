#pragma once

// UTF-16 text to and from PDF text strings: PDFDocEncoding when every character maps,
// otherwise FE FF followed by UTF-16BE.

#include <string>
#include <string_view>

namespace pdf {

// PDFDocEncoding bytes when every character maps (and UTF-16 is not forced), else FE FF + UTF-16BE.
std::string WideToPDFText(std::u16string_view text, bool forceUtf16);
// FE FF: big-endian UTF-16 (invalid units become U+FFFD, an odd last byte the high byte of one
// more unit); FF FE: little-endian units as they are; otherwise PDFDocEncoding.
std::u16string PDFTextToWide(std::string_view bytes);
// One byte per character, "?" for a character that PDFDocEncoding lacks.
std::string WideToPDFDocEncoding(std::u16string_view text);

}  // namespace pdf
