// SHA-1 (FIPS 180-4), one-shot: the digest the RC4 CryptoAPI encryption of Office binary files
// makes its keys with. Not for anything that needs collision resistance.

#include <array>
#include <cstddef>
#include <cstring>

#include "pdf/file/crypto/byte_order.h"
#include "pdf/file/crypto/digest.h"

namespace pdf {

namespace {

using crypto_detail::LoadBig32;
using crypto_detail::Rotl32;
using crypto_detail::StoreBig32;

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kLengthAt = kBlockSize - 8;  // where the bit length goes in the last block

// The round function and constant of each group of 20 rounds.
inline std::uint32_t RoundValue(int round, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    if (round < 20) {
        return (d ^ (b & (c ^ d))) + 0x5a827999;
    }
    if (round < 40) {
        return (b ^ c ^ d) + 0x6ed9eba1;
    }
    if (round < 60) {
        return ((b & c) | (d & (b | c))) + 0x8f1bbcdc;
    }
    return (b ^ c ^ d) + 0xca62c1d6;
}

void CompressBlocks(std::array<std::uint32_t, 5>& state, const unsigned char* data, std::size_t blocks) {
    for (; blocks > 0; --blocks, data += kBlockSize) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            w[i] = LoadBig32(data + 4 * i);
        }
        for (int i = 16; i < 80; ++i) {
            w[i] = Rotl32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int i = 0; i < 80; ++i) {
            const std::uint32_t t = Rotl32(a, 5) + RoundValue(i, b, c, d) + e + w[i];
            e = d;
            d = c;
            c = Rotl32(b, 30);
            b = a;
            a = t;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

}  // namespace

void SHA1OfBytes(std::string_view bytes, std::string& out) {
    std::array<std::uint32_t, 5> state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / kBlockSize;
    CompressBlocks(state, data, whole);

    // The tail: the remaining bytes, 0x80, zeros, then the bit length high byte first; a second
    // block when the length no longer fits after the 0x80.
    unsigned char tail[2 * kBlockSize] = {};
    const std::size_t rest = bytes.size() % kBlockSize;
    if (rest > 0) {
        std::memcpy(tail, data + whole * kBlockSize, rest);
    }
    tail[rest] = 0x80;
    const std::size_t tailSize = rest < kLengthAt ? kBlockSize : 2 * kBlockSize;
    const std::uint64_t bitCount = static_cast<std::uint64_t>(bytes.size()) << 3;
    StoreBig32(tail + tailSize - 8, static_cast<std::uint32_t>(bitCount >> 32));
    StoreBig32(tail + tailSize - 4, static_cast<std::uint32_t>(bitCount));
    CompressBlocks(state, tail, tailSize / kBlockSize);

    out.resize(kSHA1DigestSize);
    auto* digest = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t i = 0; i < state.size(); ++i) {
        StoreBig32(digest + 4 * i, state[i]);
    }
}

}  // namespace pdf
