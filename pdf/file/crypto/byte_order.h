#pragma once

// Byte-order helpers shared by the digests and ciphers. Words are assembled from single bytes so
// the code runs the same on any host; compilers turn these into plain (byte-swapped) loads.

#include <bit>
#include <cstdint>

namespace pdf::crypto_detail {

inline std::uint32_t Rotl32(std::uint32_t value, int bits) { return std::rotl(value, bits); }
inline std::uint32_t Rotr32(std::uint32_t value, int bits) { return std::rotr(value, bits); }
inline std::uint64_t Rotr64(std::uint64_t value, int bits) { return std::rotr(value, bits); }

inline std::uint32_t LoadLittle32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline void StoreLittle32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t LoadBig32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
inline void StoreBig32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline std::uint64_t LoadBig64(const unsigned char* p) {
    return std::uint64_t(LoadBig32(p)) << 32 | LoadBig32(p + 4);
}
inline void StoreBig64(unsigned char* p, std::uint64_t v) {
    StoreBig32(p, static_cast<std::uint32_t>(v >> 32));
    StoreBig32(p + 4, static_cast<std::uint32_t>(v));
}

}  // namespace pdf::crypto_detail
