#pragma once

// Little-endian integers at a position of a workbook's bytes, as its records store them. The
// caller has checked that the bytes are there.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace app::import {

inline std::uint16_t U16(std::string_view data, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
}

inline std::uint32_t U32(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(U16(data, at)) | (static_cast<std::uint32_t>(U16(data, at + 2)) << 16);
}

}  // namespace app::import
