// Feeds arbitrary bytes to inflate, with and without a predictor taken from the first bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/file/filters/flate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    // The first four bytes choose predictor parameters, the rest is the stream data.
    pdf::TPDFFlateParms parms;
    parms.Predictor = data[0] % 16;
    parms.Colors = static_cast<std::int8_t>(data[1]);
    parms.BitsPerComponent = data[2] % 20;
    parms.Columns = static_cast<std::int16_t>((data[3] << 8) | data[1]);
    const std::string_view stream(reinterpret_cast<const char*>(data) + 4, size - 4);
    constexpr std::size_t kLimit = std::size_t{16} << 20;
    (void)pdf::FlateDecompressString(stream, kLimit);
    try {
        (void)pdf::FlateDecodeWithPredictor(stream, parms, kLimit);
    } catch (const pdf::EPDFFilterError&) {
        // parameters that describe no row are refused
    }
    return 0;
}
