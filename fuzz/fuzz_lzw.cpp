// Feeds arbitrary bytes to the LZW decoder, with either code-width rule and a predictor.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/file/filters/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    pdf::TPDFLZWDecompressor lzw;
    lzw.EarlyChange = (data[0] & 1) != 0;
    pdf::TPDFLZWParms parms;
    parms.Predictor = data[0] >> 4;
    parms.Colors = static_cast<std::int8_t>(data[1]);
    parms.BitsPerComponent = data[2] % 20;
    parms.Columns = static_cast<std::int16_t>((data[3] << 8) | data[1]);
    const std::string_view stream(reinterpret_cast<const char*>(data) + 4, size - 4);
    try {
        (void)lzw.Decode(stream, parms, std::size_t{16} << 20);
    } catch (const pdf::EPDFFilterError&) {
        // Too much output or unusable predictor parameters: the expected clean failure.
    }
    return 0;
}
