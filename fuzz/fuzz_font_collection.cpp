// Takes each face out of arbitrary bytes read as a TrueType collection: every offset and count
// of the collection is checked against its size, so nothing is read outside the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fonts/installed_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int index = 0; index < 4; ++index) {
        (void)platform::ExtractFromCollection(bytes, index);
    }
    return 0;
}
