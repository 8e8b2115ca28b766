// LZW decoding of stream data (the variable-width code of /LZWDecode, most significant bit first).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/file/filters/filter_common.h"
#include "pdf/file/filters/predictor.h"

namespace pdf {

// One decoder serves one stream. EarlyChange (on when the stream's /EarlyChange is 1, the
// default) widens the code one code earlier, as the PDF writers of LZW data do.
class TPDFLZWDecompressor {
  public:
    TPDFLZWDecompressor() = default;

    bool EarlyChange = false;

    // Decodes the data, then undoes the predictor of parms. Decoding ends at the end-of-data code,
    // at the end of the data, or at a code that cannot occur (what was decoded before stays). Throws
    // EPDFFilterError when the output would exceed max_output or the predictor parameters are unusable.
    std::string Decode(std::string_view data, const TPDFLZWParms& parms,
                       std::size_t max_output = kMaxDecodedStreamSize) const;
};

}  // namespace pdf
