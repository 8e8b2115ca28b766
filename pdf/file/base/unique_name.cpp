#include "pdf/file/base/unique_name.h"

#include <array>
#include <cstdint>

#include "pdf/file/base/dates.h"
#include "pdf/file/base/numbers.h"
#include "pdf/file/crypto/digest.h"
#include "platform/core/random.h"

namespace pdf {

namespace {

// A random GUID in its stored layout: Data1..Data3 little-endian, so the version nibble is the
// high nibble of byte 7; the variant bits 10 lead byte 8.
std::array<std::uint8_t, 16> NewGuid() {
    std::array<std::uint8_t, 16> guid{};
    platform::CurrentRandom().Fill(guid);
    guid[7] = static_cast<std::uint8_t>((guid[7] & 0x0F) | 0x40);
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
    return guid;
}

}  // namespace

std::string NewUniqueName8() {
    const std::array<std::uint8_t, 16> guid = NewGuid();
    std::string material(reinterpret_cast<const char*>(guid.data()), guid.size());
    material += FloatToGeneralText(DateTimeToSerial(CurrentLocalDateTime()));
    MD5Digest digest{};
    MD5OfString(material, digest);
    std::string hex;
    MD5DigestToHex(digest, hex);
    return hex.substr(0, 8);
}

}  // namespace pdf
