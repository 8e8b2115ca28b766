// Feeds arbitrary bytes to the UTF codecs and the byte buffer. Besides the sanitizers' checks it
// asserts the codecs' promises: replacement output is always well-formed UTF-16 without
// noncharacters, and what one direction produces the other takes back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdf/file/base/buffer.h"
#include "pdf/file/base/utf.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckWellFormed(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            Require(i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF);
            ++i;
        } else {
            Require(!(u >= 0xDC00 && u <= 0xDFFF));
            Require(u != 0xFFFE && u != 0xFFFF && !(u >= 0xFDD0 && u <= 0xFDEF));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::u16string wide = pdf::UTF8ToWide(bytes);
    CheckWellFormed(wide);
    std::string utf8;
    Require(pdf::UTF16ToUTF8Exact(wide, utf8));
    std::u16string back;
    Require(pdf::UTF8ToUTF16Exact(utf8, back));
    Require(back == wide);
    if (wide.find(u'\uFFFD') == std::u16string::npos) {
        Require(pdf::IsValidUTF8(utf8));
    }

    // The same bytes read as UTF-16 units in every form, with every option.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    for (std::uint8_t form = 1; form <= 4; ++form) {
        for (std::uint8_t error = 0; error <= 3; ++error) {
            std::u16string out;
            pdf::UTF16ToUTF16(units, out, form, pdf::kRangeFullNative, pdf::kBomDrop, error);
            CheckWellFormed(out);
            std::string out8;
            pdf::UTF16ToUTF8(units, out8, form, pdf::kBomWrite, error);
        }
    }
    (void)pdf::TextToWide(bytes);
    (void)pdf::UnwrapWideString(units);

    // The buffer, walked by positions and counts taken from the input.
    pdf::TZembBuffer buffer;
    buffer.LoadFromString(std::string(bytes));
    std::string piece;
    for (std::size_t i = 0; i + 2 <= size; i += 2) {
        const auto step = static_cast<std::int64_t>(static_cast<std::int8_t>(data[i]));
        buffer.SetPosition(buffer.Position() + step);
        Require(buffer.Position() >= 0 && buffer.Position() <= buffer.Length());
        const std::int64_t hit = buffer.IndexOfByte(data[i + 1]);
        Require(hit == -1 || buffer.Position() + hit < buffer.Length());
        buffer.ReadString(data[i + 1] % 7 - 2, piece);
    }
    return 0;
}
