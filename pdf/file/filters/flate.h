// Flate (zlib) decoding and encoding of stream data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/file/filters/filter_common.h"
#include "pdf/file/filters/predictor.h"

namespace pdf {

// Inflates zlib data. Damaged or truncated data keeps what was decoded before the damage. Throws
// EPDFFilterError when zlib refuses to start, or when the output would exceed max_output.
std::string InflateString(std::string_view data, std::size_t max_output = kMaxDecodedStreamSize);

// Deflates data at level index 0 (store), 1 (fastest), 2 (zlib's default) or 3 (best). Throws
// EPDFFilterError on a zlib failure or an unknown level index.
std::string DeflateString(std::string_view data, int level_index);

// The stream-data wrappers: they never throw and give empty output on any failure.
std::string FlateDecompressString(std::string_view data, std::size_t max_output = kMaxDecodedStreamSize);
std::string FlateCompressString(std::string_view data);

// Inflates, then undoes the predictor. Data that cannot be inflated at all gives empty output;
// parameters that cannot describe an image row throw EPDFFilterError.
std::string FlateDecodeWithPredictor(std::string_view data, const TPDFFlateParms& parms,
                                     std::size_t max_output = kMaxDecodedStreamSize);

}  // namespace pdf
