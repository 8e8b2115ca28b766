/*
 * Computes SHA-256, SHA-384 and SHA-512 digests, either step by step through the TZembHash classes
 * or in one call through the *OfBytes functions. Init loads a starting state. Update adds to the
 * bit count and feeds bytes through Absorb, which hands each full block to Compress256 or
 * Compress512. Final pads the buffered tail, compresses it and writes the state words big-endian.
 * Final ends with Wipe, so Init must come again before any further Update or Final, or
 * RequireInitialized throws EZembHash. SHA-384 and SHA-512 share the 128-byte buffer, 128-bit
 * counter and finishing code of TZembSha512Base; they differ in the state Init loads and the
 * kDigestSize each passes to FinishInto.
 */
#include "pdf/file/crypto/digest.h"

#include <algorithm>
#include <cstring>

#include "pdf/file/crypto/byte_order.h"

namespace pdf {

namespace {

using crypto_detail::LoadBig32;
using crypto_detail::LoadBig64;
using crypto_detail::Rotr32;
using crypto_detail::Rotr64;
using crypto_detail::StoreBig32;
using crypto_detail::StoreBig64;

// FIPS 180-4, 4.2.2: the first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr std::uint32_t kRound256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// FIPS 180-4, 4.2.3: the first 64 bits of the fractional parts of the cube roots of the first
// 80 primes.
constexpr std::uint64_t kRound512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// Starting state that TZembSha256::Init copies into hash_; the test vectors check it only
// indirectly, through the one-shot functions.
constexpr std::array<std::uint32_t, 8> kInitial256 = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
// Starting state of TZembSha384, which shares Compress512 and FinishInto with SHA-512, so this
// table and the shorter output are all that set the two apart.
constexpr std::array<std::uint64_t, 8> kInitial384 = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                                      0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                                      0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr std::array<std::uint64_t, 8> kInitial512 = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                                      0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                                      0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// One round with the roles of the eight working variables passed in rotated order, so that a
// run of eight calls needs no shuffling of variables.
inline void Round256(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                     std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t kw) {
    // t1 adds h, the three rotations of e, the bitwise choice between f and g by the bits of e,
    // and the caller's precomputed constant plus schedule word.
    const std::uint32_t t1 = h + (Rotr32(e, 6) ^ Rotr32(e, 11) ^ Rotr32(e, 25)) + (g ^ (e & (f ^ g))) + kw;
    // t2 adds the rotations of a to the bitwise majority of a, b and c.
    const std::uint32_t t2 = (Rotr32(a, 2) ^ Rotr32(a, 13) ^ Rotr32(a, 22)) + ((a & b) | (c & (a | b)));
    // d takes t1 and becomes the next round's e; h takes t1 + t2 and becomes the next round's a,
    // which is why the next call passes h in the a position.
    d += t1;
    h = t1 + t2;
}

// The same rotated-role round on 64-bit words with the SHA-512 rotation amounts; only d and h are
// written back.
inline void Round512(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& d, std::uint64_t e,
                     std::uint64_t f, std::uint64_t g, std::uint64_t& h, std::uint64_t kw) {
    const std::uint64_t t1 = h + (Rotr64(e, 14) ^ Rotr64(e, 18) ^ Rotr64(e, 41)) + (g ^ (e & (f ^ g))) + kw;
    const std::uint64_t t2 = (Rotr64(a, 28) ^ Rotr64(a, 34) ^ Rotr64(a, 39)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

// Runs 64 rounds on one 64-byte block and adds the result into hash; block must point at 64
// readable bytes.
void Compress256(std::array<std::uint32_t, 8>& hash, const unsigned char* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = LoadBig32(block + 4 * i);
    }
    // Extends the 16 block words to 64 schedule words, each built from four earlier ones: w[16]
    // uses w[0], w[1], w[9] and w[14].
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr32(w[i - 15], 7) ^ Rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotr32(w[i - 2], 17) ^ Rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    std::uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    // Each pass does eight rounds, shifting the role names one place per call; after eight calls
    // every variable holds its first role again, and 64 is a multiple of 8, so no copies are
    // needed.
    for (int i = 0; i < 64; i += 8) {
        Round256(a, b, c, d, e, f, g, h, kRound256[i] + w[i]);
        Round256(h, a, b, c, d, e, f, g, kRound256[i + 1] + w[i + 1]);
        Round256(g, h, a, b, c, d, e, f, kRound256[i + 2] + w[i + 2]);
        Round256(f, g, h, a, b, c, d, e, kRound256[i + 3] + w[i + 3]);
        Round256(e, f, g, h, a, b, c, d, kRound256[i + 4] + w[i + 4]);
        Round256(d, e, f, g, h, a, b, c, kRound256[i + 5] + w[i + 5]);
        Round256(c, d, e, f, g, h, a, b, kRound256[i + 6] + w[i + 6]);
        Round256(b, c, d, e, f, g, h, a, kRound256[i + 7] + w[i + 7]);
    }
    // The block's result is added to the state it started from, modulo 2^32; the sum is the new
    // state.
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
}

// The same as Compress256 for a 128-byte block with 64-bit words and 80 rounds; 80 is also a
// multiple of 8, so the unrolled loop covers every round.
void Compress512(std::array<std::uint64_t, 8>& hash, const unsigned char* block) {
    std::uint64_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = LoadBig64(block + 8 * i);
    }
    for (int i = 16; i < 80; ++i) {
        const std::uint64_t s0 = Rotr64(w[i - 15], 1) ^ Rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
        const std::uint64_t s1 = Rotr64(w[i - 2], 19) ^ Rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint64_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    std::uint64_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    for (int i = 0; i < 80; i += 8) {
        Round512(a, b, c, d, e, f, g, h, kRound512[i] + w[i]);
        Round512(h, a, b, c, d, e, f, g, kRound512[i + 1] + w[i + 1]);
        Round512(g, h, a, b, c, d, e, f, kRound512[i + 2] + w[i + 2]);
        Round512(f, g, h, a, b, c, d, e, kRound512[i + 3] + w[i + 3]);
        Round512(e, f, g, h, a, b, c, d, kRound512[i + 4] + w[i + 4]);
        Round512(d, e, f, g, h, a, b, c, kRound512[i + 5] + w[i + 5]);
        Round512(c, d, e, f, g, h, a, b, kRound512[i + 6] + w[i + 6]);
        Round512(b, c, d, e, f, g, h, a, kRound512[i + 7] + w[i + 7]);
    }
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
}

// Feeds data through a block buffer: tops up a partly filled buffer, compresses whole blocks
// straight from the input, keeps the rest. Shared by both block sizes.
template <std::size_t BlockSize, typename Compress>
void Absorb(std::array<unsigned char, BlockSize>& buffer, std::size_t& index, std::string_view data,
            Compress compress) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t left = data.size();
    // index counts the bytes already buffered and is below BlockSize between calls. Example with
    // BlockSize 64, index 60 and 70 new bytes: 4 bytes complete the buffer, which is then
    // compressed; one block of the remaining 66 is compressed straight from the input; the last 2
    // are kept, leaving index at 2.
    if (index > 0) {
        const std::size_t take = std::min(left, BlockSize - index);
        std::memcpy(buffer.data() + index, bytes, take);
        index += take;
        bytes += take;
        left -= take;
        // The input ran out before the buffer filled, so nothing is compressed and index keeps the
        // new count.
        if (index < BlockSize) {
            return;
        }
        compress(buffer.data());
        index = 0;
    }
    for (; left >= BlockSize; left -= BlockSize, bytes += BlockSize) {
        compress(bytes);
    }
    // Only a leftover shorter than a block reaches here; when the input ends on a block boundary,
    // index stays 0.
    if (left > 0) {
        std::memcpy(buffer.data(), bytes, left);
        index = left;
    }
}

// The one-shot routines: Update is not called for empty input, as a caller handing over an
// empty array would.
template <typename Hash>
void HashOfBytes(std::string_view bytes, std::string& out) {
    // A local object, so calls share nothing, and Final wipes it before it goes out of scope.
    Hash hash;
    hash.Init();
    if (!bytes.empty()) {
        hash.Update(bytes);
    }
    hash.Final(out);
}

}  // namespace

// Guard at the start of each Update and Final: Init sets initialized_ and Wipe clears it.
void TZembHash::RequireInitialized() const {
    if (!initialized_) {
        throw EZembHash("Hash not initialized");
    }
}

// Wipe comes first so that buffered bytes, the bit count and the state from earlier use are
// dropped, even when an unfinished digest is restarted.
void TZembSha256::Init() {
    Wipe();
    hash_ = kInitial256;
    initialized_ = true;
}

// Zeroes the state, buffer and counter and marks the object unusable until the next Init; Final
// calls it after writing every digest.
void TZembSha256::Wipe() {
    bitCount_ = 0;
    buffer_.fill(0);
    index_ = 0;
    hash_.fill(0);
    initialized_ = false;
}

void TZembSha256::Update(std::string_view data) {
    RequireInitialized();
    // Counts bits, not bytes, because the padding in Final stores the length in bits.
    bitCount_ += static_cast<std::uint64_t>(data.size()) << 3;
    Absorb(buffer_, index_, data, [this](const unsigned char* block) { Compress256(hash_, block); });
}

void TZembSha256::Final(std::string& digest) {
    RequireInitialized();
    // 0x80 after the message; when it leaves no room for the 8-byte length, one more block.
    buffer_[index_] = 0x80;
    // Clears everything after the marker, since beyond index_ the buffer may still hold bytes of
    // an earlier block.
    std::memset(buffer_.data() + index_ + 1, 0, buffer_.size() - index_ - 1);
    // The length takes bytes 56 to 63. With index_ 55 the marker lands on byte 55 and one block is
    // enough. With index_ 56, as for a 56-byte message, the marker takes byte 56, so this block is
    // compressed and a zeroed block carries the length.
    if (index_ >= 56) {
        Compress256(hash_, buffer_.data());
        buffer_.fill(0);
    }
    // Bit length, high word first, in the last 8 bytes; a 3-byte message stores 24.
    StoreBig32(buffer_.data() + 56, static_cast<std::uint32_t>(bitCount_ >> 32));
    StoreBig32(buffer_.data() + 60, static_cast<std::uint32_t>(bitCount_));
    Compress256(hash_, buffer_.data());

    // resize replaces whatever digest held, and all eight state words are then written over it
    // big-endian.
    digest.resize(kDigestSize);
    auto* out = reinterpret_cast<unsigned char*>(digest.data());
    for (std::size_t i = 0; i < 8; ++i) {
        StoreBig32(out + 4 * i, hash_[i]);
    }
    // Afterwards any Update or Final throws until Init is called again.
    Wipe();
}

void TZembSha512Base::Wipe() {
    bitCountHigh_ = 0;
    bitCountLow_ = 0;
    buffer_.fill(0);
    index_ = 0;
    hash_.fill(0);
    initialized_ = false;
}

void TZembSha512Base::Update(std::string_view data) {
    RequireInitialized();
    // Length times 8 into the 128-bit counter, with the carry and the three bits shifted out.
    const auto length = static_cast<std::uint64_t>(data.size());
    // Example of the carry: a low word at 2^64 - 8 plus 8 wraps to 0, which is below low, so 1
    // goes into the high word.
    const std::uint64_t low = length << 3;
    bitCountLow_ += low;
    bitCountHigh_ += (length >> 61) + (bitCountLow_ < low ? 1 : 0);
    Absorb(buffer_, index_, data, [this](const unsigned char* block) { Compress512(hash_, block); });
}

// Shared ending of SHA-384 and SHA-512. It pads like TZembSha256::Final but with a 16-byte length,
// and writes only the first digestWords state words.
void TZembSha512Base::FinishInto(std::string& digest, std::size_t digestWords) {
    RequireInitialized();
    buffer_[index_] = 0x80;
    std::memset(buffer_.data() + index_ + 1, 0, buffer_.size() - index_ - 1);
    // Bytes 112 to 127 hold the 128-bit length, so an index_ of 112 or more, as for a 112-byte
    // message, needs an extra block.
    if (index_ >= 112) {
        Compress512(hash_, buffer_.data());
        buffer_.fill(0);
    }
    // High 64 bits of the bit count first, then the low 64.
    StoreBig64(buffer_.data() + 112, bitCountHigh_);
    StoreBig64(buffer_.data() + 120, bitCountLow_);
    Compress512(hash_, buffer_.data());

    // Each word gives 8 bytes; state words past digestWords are left out of the digest.
    digest.resize(8 * digestWords);
    auto* out = reinterpret_cast<unsigned char*>(digest.data());
    for (std::size_t i = 0; i < digestWords; ++i) {
        StoreBig64(out + 8 * i, hash_[i]);
    }
    Wipe();
}

void TZembSha384::Init() {
    Wipe();
    hash_ = kInitial384;
    initialized_ = true;
}

// Asks FinishInto for kDigestSize / 8 words, so the digest is the leading part of the state.
void TZembSha384::Final(std::string& digest) { FinishInto(digest, kDigestSize / 8); }

void TZembSha512::Init() {
    Wipe();
    hash_ = kInitial512;
    initialized_ = true;
}

void TZembSha512::Final(std::string& digest) { FinishInto(digest, kDigestSize / 8); }

// Each one-shot function builds a fresh object of its class.
void SHA256OfBytes(std::string_view bytes, std::string& out) { HashOfBytes<TZembSha256>(bytes, out); }
void SHA384OfBytes(std::string_view bytes, std::string& out) { HashOfBytes<TZembSha384>(bytes, out); }
void SHA512OfBytes(std::string_view bytes, std::string& out) { HashOfBytes<TZembSha512>(bytes, out); }

}  // namespace pdf
