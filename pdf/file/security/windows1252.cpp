#include "pdf/file/security/windows1252.h"

#include <array>
#include <cstdint>

namespace pdf {

namespace {

// Bytes 0x80-0x9F of Windows-1252. The five positions the code page leaves undefined map to the
// C1 control of the same value, as the system's conversion tables do.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char ToByte(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(static_cast<std::uint8_t>(unit));
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            return static_cast<char>(static_cast<std::uint8_t>(0x80 + i));
        }
    }
    return '?';
}

}  // namespace

std::string WideToWindows1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        out.push_back(ToByte(unit));
    }
    return out;
}

}  // namespace pdf
