// Feeds arbitrary bytes to the ASCII85, hexadecimal and run-length decoders.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/file/filters/ascii85.h"

// The hex decoder runs on the input both wrapped in angle brackets and bare.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)pdf::ASCII85DecodeString(text);
    (void)pdf::HexStringToBytes("<" + std::string(text) + ">");
    (void)pdf::HexStringToBytes(text);
    // Run-length output is capped at 16 MiB; a refusal by the filter is caught so the target
    // continues.
    try {
        (void)pdf::RunLengthDecodeString(text, std::size_t{16} << 20);
    } catch (const pdf::EPDFFilterError&) {
    }
    return 0;
}
