// CMap programs come from /ToUnicode streams of files we did not write.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/document/cmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdf::TOstrelPDFLibraryCMapParser parser;
    const auto map = parser.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string bytes;
    for (const auto& range : map.BFRanges()) {
        map.Lookup(2, range.low, bytes);
    }
    return 0;
}
