// The chain of decoders that a stream's /Filter names, each with its /DecodeParms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/file/filters/filter_common.h"

namespace pdf {

// The parameters a decoder of the chain may read; defaults stand for a missing entry.
struct TPDFFilterParms {
    std::int32_t Predictor = 1;
    std::int32_t Colors = 1;
    std::int32_t BitsPerComponent = 8;
    std::int32_t Columns = 1;
    std::int32_t EarlyChange = 1;
};

struct TPDFFilterStep {
    std::string Name;  // the filter's name without the slash, compared exactly
    TPDFFilterParms Parms;
};

// Runs the data through the steps in order. FlateDecode (Fl), LZWDecode, ASCII85Decode (A85),
// ASCIIHexDecode and RunLengthDecode (RL) are decoded; any other name (image filters, Crypt) passes
// the data on unchanged. Flate failures give empty output; LZW and RunLength data that would expand
// beyond max_output, and LZW predictor parameters that cannot describe a row, raise EPDFFilterError.
std::string DecodeFilterChain(std::string data, const std::vector<TPDFFilterStep>& steps,
                              std::size_t max_output = kMaxDecodedStreamSize);

}  // namespace pdf
