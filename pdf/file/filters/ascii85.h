// The byte-oriented stream decoders: ASCII85, ASCII hexadecimal and run-length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/file/filters/filter_common.h"

namespace pdf {

// ASCII85 data up to its closing "~>"; data without "~>" gives empty output. Blanks, line ends and
// other bytes outside "!".."u" are ignored; "z" stands for four zero bytes.
std::string ASCII85DecodeString(std::string_view data);

// A hexadecimal string "<...>": letters and digits between the brackets, in pairs (an odd last digit
// is completed with 0); a pair that is not hexadecimal gives 0. Text without the brackets gives "".
std::string HexStringToBytes(std::string_view text);

// RunLength data: a length byte below 128 copies the next length + 1 bytes, above 128 repeats the
// next byte 257 - length times, 128 ends the data. Throws EPDFFilterError when the output would
// exceed max_output (each byte of input can stand for 128 of output).
std::string RunLengthDecodeString(std::string_view data, std::size_t max_output = kMaxDecodedStreamSize);

}  // namespace pdf
