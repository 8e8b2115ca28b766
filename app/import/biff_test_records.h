#pragma once

// Bytes of a workbook stream for the reader's tests: little-endian integers and whole records
// (type, length, data). Builds what a test needs; checks nothing.

#include <cstdint>
#include <string>

namespace app::import::biff {

inline std::string U16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string U32(std::uint32_t v) {
    return U16(v & 0xFFFF) + U16(v >> 16);
}

inline std::string Record(unsigned type, const std::string& data) {
    return U16(type) + U16(static_cast<unsigned>(data.size())) + data;
}

}  // namespace app::import::biff
