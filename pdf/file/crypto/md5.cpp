/*
 * Computes MD5 over a whole byte string in one call, and formats digests as hexadecimal text or
 * raw bytes. MD5OfString passes every whole 64-byte block of the input to CompressBlocks straight
 * from the caller's memory. It then builds one or two padded final blocks in a local buffer and
 * compresses them into the same four-word state. Finally it stores the state words low byte first.
 * No state outlives a call, and DigestToHex is shared by MD5DigestToHex and any caller that holds
 * a byte string.
 */
#include <cstddef>
#include <cstring>

#include "pdf/file/crypto/byte_order.h"
#include "pdf/file/crypto/digest.h"

namespace pdf {

namespace {

using crypto_detail::LoadLittle32;
using crypto_detail::Rotl32;
using crypto_detail::StoreLittle32;

// The four round functions of RFC 1321, each with its step: a = b + ((a + f(b,c,d) + x + t) <<< s).
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
    // d ^ (b & (c ^ d)) takes c's bit where b has a 1 and d's where b has a 0, the same as RFC
    // 1321's (b & c) | (~b & d) with one operation fewer.
    a = b + Rotl32(a + (d ^ (b & (c ^ d))) + x + t, s);
}
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
    // c ^ (d & (b ^ c)) takes b's bit where d has a 1 and c's elsewhere, which equals RFC 1321's G
    // = (b & d) | (c & ~d).
    a = b + Rotl32(a + (c ^ (d & (b ^ c))) + x + t, s);
}
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
    a = b + Rotl32(a + (b ^ c ^ d) + x + t, s);
}
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
    a = b + Rotl32(a + (c ^ (b | ~d)) + x + t, s);
}

// Compresses whole 64-byte blocks into the four state words. Written out step by step: the
// compiler keeps everything in registers, which a loop over tables of shifts does not allow.
void CompressBlocks(std::array<std::uint32_t, 4>& state, const unsigned char* data, std::size_t blocks) {
    // Each pass consumes one block; with blocks zero, as for input shorter than 64 bytes, the
    // state is left as it was.
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) {
            // MD5 reads its sixteen message words little-endian, so the result is the same on any
            // host.
            x[i] = LoadLittle32(data + 4 * i);
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

        // The roles of a, b, c and d shift one place each step, so each variable is rewritten once
        // every four steps; constants and shifts follow RFC 1321's table in its order.
        StepF(a, b, c, d, x[0], 0xd76aa478, 7);
        StepF(d, a, b, c, x[1], 0xe8c7b756, 12);
        StepF(c, d, a, b, x[2], 0x242070db, 17);
        StepF(b, c, d, a, x[3], 0xc1bdceee, 22);
        StepF(a, b, c, d, x[4], 0xf57c0faf, 7);
        StepF(d, a, b, c, x[5], 0x4787c62a, 12);
        StepF(c, d, a, b, x[6], 0xa8304613, 17);
        StepF(b, c, d, a, x[7], 0xfd469501, 22);
        StepF(a, b, c, d, x[8], 0x698098d8, 7);
        StepF(d, a, b, c, x[9], 0x8b44f7af, 12);
        StepF(c, d, a, b, x[10], 0xffff5bb1, 17);
        StepF(b, c, d, a, x[11], 0x895cd7be, 22);
        StepF(a, b, c, d, x[12], 0x6b901122, 7);
        StepF(d, a, b, c, x[13], 0xfd987193, 12);
        StepF(c, d, a, b, x[14], 0xa679438e, 17);
        StepF(b, c, d, a, x[15], 0x49b40821, 22);

        StepG(a, b, c, d, x[1], 0xf61e2562, 5);
        StepG(d, a, b, c, x[6], 0xc040b340, 9);
        StepG(c, d, a, b, x[11], 0x265e5a51, 14);
        StepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        StepG(a, b, c, d, x[5], 0xd62f105d, 5);
        StepG(d, a, b, c, x[10], 0x02441453, 9);
        StepG(c, d, a, b, x[15], 0xd8a1e681, 14);
        StepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        StepG(a, b, c, d, x[9], 0x21e1cde6, 5);
        StepG(d, a, b, c, x[14], 0xc33707d6, 9);
        StepG(c, d, a, b, x[3], 0xf4d50d87, 14);
        StepG(b, c, d, a, x[8], 0x455a14ed, 20);
        StepG(a, b, c, d, x[13], 0xa9e3e905, 5);
        StepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
        StepG(c, d, a, b, x[7], 0x676f02d9, 14);
        StepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        StepH(a, b, c, d, x[5], 0xfffa3942, 4);
        StepH(d, a, b, c, x[8], 0x8771f681, 11);
        StepH(c, d, a, b, x[11], 0x6d9d6122, 16);
        StepH(b, c, d, a, x[14], 0xfde5380c, 23);
        StepH(a, b, c, d, x[1], 0xa4beea44, 4);
        StepH(d, a, b, c, x[4], 0x4bdecfa9, 11);
        StepH(c, d, a, b, x[7], 0xf6bb4b60, 16);
        StepH(b, c, d, a, x[10], 0xbebfbc70, 23);
        StepH(a, b, c, d, x[13], 0x289b7ec6, 4);
        StepH(d, a, b, c, x[0], 0xeaa127fa, 11);
        StepH(c, d, a, b, x[3], 0xd4ef3085, 16);
        StepH(b, c, d, a, x[6], 0x04881d05, 23);
        StepH(a, b, c, d, x[9], 0xd9d4d039, 4);
        StepH(d, a, b, c, x[12], 0xe6db99e5, 11);
        StepH(c, d, a, b, x[15], 0x1fa27cf8, 16);
        StepH(b, c, d, a, x[2], 0xc4ac5665, 23);

        StepI(a, b, c, d, x[0], 0xf4292244, 6);
        StepI(d, a, b, c, x[7], 0x432aff97, 10);
        StepI(c, d, a, b, x[14], 0xab9423a7, 15);
        StepI(b, c, d, a, x[5], 0xfc93a039, 21);
        StepI(a, b, c, d, x[12], 0x655b59c3, 6);
        StepI(d, a, b, c, x[3], 0x8f0ccc92, 10);
        StepI(c, d, a, b, x[10], 0xffeff47d, 15);
        StepI(b, c, d, a, x[1], 0x85845dd1, 21);
        StepI(a, b, c, d, x[8], 0x6fa87e4f, 6);
        StepI(d, a, b, c, x[15], 0xfe2ce6e0, 10);
        StepI(c, d, a, b, x[6], 0xa3014314, 15);
        StepI(b, c, d, a, x[13], 0x4e0811a1, 21);
        StepI(a, b, c, d, x[4], 0xf7537e82, 6);
        StepI(d, a, b, c, x[11], 0xbd3af235, 10);
        StepI(c, d, a, b, x[2], 0x2ad7d2bb, 15);
        StepI(b, c, d, a, x[9], 0xeb86d391, 21);

        // Adding the block's result to the incoming state chains one block to the next; the
        // additions wrap modulo 2^32.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
}

}  // namespace

void MD5OfString(std::string_view data, MD5Digest& digest) {
    std::array<std::uint32_t, 4> state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // For 130 bytes, whole is 2 and rest is 2: 128 bytes are compressed where they lie and only 2
    // are copied into tail.
    const std::size_t whole = data.size() / 64;
    CompressBlocks(state, bytes, whole);

    // The tail: the remaining bytes, 0x80, zeros up to 56 mod 64, then the bit length low byte
    // first. One or two blocks, depending on whether the length still fits after the 0x80.
    unsigned char tail[128] = {};
    const std::size_t rest = data.size() % 64;
    // For an empty view data() may be null, and memcpy must not receive a null pointer even with a
    // size of zero.
    if (rest > 0) {
        std::memcpy(tail, bytes + whole * 64, rest);
    }
    tail[rest] = 0x80;
    // With rest 55, 0x80 lands at 55 and the length fills 56..63, so one block suffices; with rest
    // 56 no 8 bytes remain after 0x80, so the length goes to 120..127 and two blocks are
    // compressed.
    const std::size_t tailSize = rest < 56 ? 64 : 128;
    // The length is shifted as a 64-bit value, so sizes of 2^29 bytes and more keep their high
    // bits in the second stored word.
    const std::uint64_t bitCount = static_cast<std::uint64_t>(data.size()) << 3;
    StoreLittle32(tail + tailSize - 8, static_cast<std::uint32_t>(bitCount));
    StoreLittle32(tail + tailSize - 4, static_cast<std::uint32_t>(bitCount >> 32));
    CompressBlocks(state, tail, tailSize / 64);

    // Storing each word low byte first gives the byte order in which RFC 1321 prints the digest.
    for (int i = 0; i < 4; ++i) {
        StoreLittle32(digest.data() + 4 * i, state[i]);
    }
}

std::string DigestToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const char c : bytes) {
        // Reading the char as unsigned keeps bytes above 0x7F from indexing kDigits with a
        // negative value: 0xd4 gives 'd' then '4'.
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

void MD5DigestToHex(const MD5Digest& digest, std::string& text) {
    // Assignment replaces whatever text held; byte 0 of the digest becomes the first two
    // characters.
    text = DigestToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

void MD5DigestToBytes(const MD5Digest& digest, std::string& text) {
    text.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
}

}  // namespace pdf
