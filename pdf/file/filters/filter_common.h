// Shared pieces of the stream decoders: the error they raise inside the file layer and the limit
// that keeps hostile streams from expanding without bound.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace pdf {

// Raised by a decoder inside the file layer; the public wrappers turn it into empty output.
class EPDFFilterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No decoder produces more than this many bytes from one stream. A few kilobytes of Flate or LZW
// data can describe gigabytes; a stream that really decodes beyond this is treated as hostile.
inline constexpr std::size_t kMaxDecodedStreamSize = std::size_t{256} * 1024 * 1024;

}  // namespace pdf
