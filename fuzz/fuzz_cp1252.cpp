// Text from files, workbooks and the network reaches the database through the Windows-1252
// encoder: any bytes must encode without fault, never grow, and survive a round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/text/cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string encoded = platform::Utf8ToCp1252(input);
    if (encoded.size() > input.size()) {
        std::abort();
    }
    if (platform::Utf8ToCp1252(platform::Cp1252ToUtf8(encoded)) != encoded) {
        std::abort();
    }
    return 0;
}
