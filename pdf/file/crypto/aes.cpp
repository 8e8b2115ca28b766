#include "pdf/file/crypto/aes.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "pdf/file/crypto/byte_order.h"
#include "platform/core/random.h"

namespace pdf {

namespace {

using crypto_detail::LoadBig32;
using crypto_detail::StoreBig32;

// ---- Tables -----------------------------------------------------------------------------------
// The S-box and the round tables are derived at compile time from the field arithmetic of FIPS 197
// (GF(2^8) modulo x^8 + x^4 + x^3 + x + 1), which leaves no hand-typed constant to get wrong. The
// round tables fold SubBytes, ShiftRows and MixColumns into four look-ups per column.

constexpr std::uint8_t XTime(std::uint8_t x) {
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1b : 0x00));
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if ((b & 1) != 0) {
            product ^= a;
        }
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t Rotl8(std::uint8_t x, int bits) {
    return static_cast<std::uint8_t>((x << bits) | (x >> (8 - bits)));
}

constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return std::uint32_t(b0) << 24 | std::uint32_t(b1) << 16 | std::uint32_t(b2) << 8 | std::uint32_t(b3);
}

struct AesTables {
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inverseSbox{};
    std::array<std::array<std::uint32_t, 256>, 4> encrypt{};  // SubBytes + MixColumns, rotated by row
    std::array<std::array<std::uint32_t, 256>, 4> decrypt{};  // InvSubBytes + InvMixColumns
    std::array<std::uint32_t, 10> roundConstants{};
};

constexpr AesTables MakeTables() {
    AesTables t;
    // Powers of the generator 3 give every non-zero element; its logarithm turns inversion into
    // a table look-up.
    std::array<std::uint8_t, 256> power{};
    std::array<std::uint8_t, 256> logarithm{};
    std::uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        logarithm[x] = static_cast<std::uint8_t>(i);
        x = static_cast<std::uint8_t>(x ^ XTime(x));
    }
    for (int value = 0; value < 256; ++value) {
        const std::uint8_t inverse = value == 0 ? 0 : power[(255 - logarithm[value]) % 255];
        const auto s = static_cast<std::uint8_t>(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^
                                                 Rotl8(inverse, 3) ^ Rotl8(inverse, 4) ^ 0x63);
        t.sbox[value] = s;
        t.inverseSbox[s] = static_cast<std::uint8_t>(value);
    }
    for (int value = 0; value < 256; ++value) {
        const std::uint8_t s = t.sbox[value];
        const std::uint8_t i = t.inverseSbox[value];
        const std::uint32_t e = Word(Multiply(s, 2), s, s, Multiply(s, 3));
        const std::uint32_t d = Word(Multiply(i, 14), Multiply(i, 9), Multiply(i, 13), Multiply(i, 11));
        for (int row = 0; row < 4; ++row) {
            t.encrypt[row][value] = std::rotr(e, 8 * row);
            t.decrypt[row][value] = std::rotr(d, 8 * row);
        }
    }
    std::uint8_t rcon = 1;
    for (auto& constant : t.roundConstants) {
        constant = std::uint32_t(rcon) << 24;
        rcon = XTime(rcon);
    }
    return t;
}

constexpr AesTables kTables = MakeTables();

constexpr std::size_t kMaxRoundKeyWords = 4 * (14 + 1);

// Round keys as big-endian words, for encryption or (in the equivalent inverse cipher's order,
// InvMixColumns applied to the inner rounds) for decryption.
struct KeySchedule {
    std::array<std::uint32_t, kMaxRoundKeyWords> words{};
    int rounds = 0;

    ~KeySchedule() {
        // The schedule is the key in another form; leave none of it on the stack.
        volatile std::uint32_t* wipe = words.data();
        for (std::size_t i = 0; i < words.size(); ++i) {
            wipe[i] = 0;
        }
    }
};

bool IsAesKeyLength(std::size_t keyLength) {
    return keyLength == 16 || keyLength == 24 || keyLength == 32;
}

std::uint32_t SubWord(std::uint32_t w) {
    const auto& s = kTables.sbox;
    return Word(s[w >> 24], s[(w >> 16) & 0xff], s[(w >> 8) & 0xff], s[w & 0xff]);
}

void ExpandEncryptionKey(const std::uint8_t* key, std::size_t keyLength, KeySchedule& schedule) {
    const std::size_t nk = keyLength / 4;
    schedule.rounds = static_cast<int>(nk) + 6;
    const std::size_t total = 4 * (static_cast<std::size_t>(schedule.rounds) + 1);
    auto& w = schedule.words;
    for (std::size_t i = 0; i < nk; ++i) {
        w[i] = LoadBig32(key + 4 * i);
    }
    for (std::size_t i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            temp = SubWord((temp << 8) | (temp >> 24)) ^ kTables.roundConstants[i / nk - 1];
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
}

void ExpandDecryptionKey(const std::uint8_t* key, std::size_t keyLength, KeySchedule& schedule) {
    KeySchedule forward;
    ExpandEncryptionKey(key, keyLength, forward);
    const int rounds = forward.rounds;
    schedule.rounds = rounds;
    for (int round = 0; round <= rounds; ++round) {
        for (int column = 0; column < 4; ++column) {
            schedule.words[4 * round + column] = forward.words[4 * (rounds - round) + column];
        }
    }
    // InvMixColumns on the inner round keys: the decryption table of the S-box image is exactly
    // InvMixColumns of the byte, so S-box then table cancels the table's InvSubBytes.
    const auto& d = kTables.decrypt;
    const auto& s = kTables.sbox;
    for (int i = 4; i < 4 * rounds; ++i) {
        const std::uint32_t w = schedule.words[i];
        schedule.words[i] =
            d[0][s[w >> 24]] ^ d[1][s[(w >> 16) & 0xff]] ^ d[2][s[(w >> 8) & 0xff]] ^ d[3][s[w & 0xff]];
    }
}

// The round functions run millions of times from a few call sites; a call per round would cost
// more than the round itself, so they are folded into their callers where the compiler allows.
#if defined(__GNUC__)
#define AES_ROUND_INLINE [[gnu::always_inline]] inline
#else
#define AES_ROUND_INLINE inline
#endif

struct Block {
    std::uint32_t w0, w1, w2, w3;
};

AES_ROUND_INLINE Block LoadBlock(const std::uint8_t* p) {
    return {LoadBig32(p), LoadBig32(p + 4), LoadBig32(p + 8), LoadBig32(p + 12)};
}

AES_ROUND_INLINE void StoreBlock(std::uint8_t* p, const Block& b) {
    StoreBig32(p, b.w0);
    StoreBig32(p + 4, b.w1);
    StoreBig32(p + 8, b.w2);
    StoreBig32(p + 12, b.w3);
}

AES_ROUND_INLINE Block Xor(const Block& a, const Block& b) {
    return {a.w0 ^ b.w0, a.w1 ^ b.w1, a.w2 ^ b.w2, a.w3 ^ b.w3};
}

AES_ROUND_INLINE Block RoundKey(const std::uint32_t* rk) {
    return {rk[0], rk[1], rk[2], rk[3]};
}

// One inner round: SubBytes, ShiftRows and MixColumns by table, then AddRoundKey.
AES_ROUND_INLINE void EncryptRound(Block& s, const std::uint32_t* rk) {
    const auto& te = kTables.encrypt;
    const std::uint32_t t0 = te[0][s.w0 >> 24] ^ te[1][(s.w1 >> 16) & 0xff] ^ te[2][(s.w2 >> 8) & 0xff] ^
                             te[3][s.w3 & 0xff] ^ rk[0];
    const std::uint32_t t1 = te[0][s.w1 >> 24] ^ te[1][(s.w2 >> 16) & 0xff] ^ te[2][(s.w3 >> 8) & 0xff] ^
                             te[3][s.w0 & 0xff] ^ rk[1];
    const std::uint32_t t2 = te[0][s.w2 >> 24] ^ te[1][(s.w3 >> 16) & 0xff] ^ te[2][(s.w0 >> 8) & 0xff] ^
                             te[3][s.w1 & 0xff] ^ rk[2];
    const std::uint32_t t3 = te[0][s.w3 >> 24] ^ te[1][(s.w0 >> 16) & 0xff] ^ te[2][(s.w1 >> 8) & 0xff] ^
                             te[3][s.w2 & 0xff] ^ rk[3];
    s = {t0, t1, t2, t3};
}

// The last round has no MixColumns: plain S-box bytes in their shifted rows.
AES_ROUND_INLINE void EncryptLastRound(Block& s, const std::uint32_t* rk) {
    const auto& sb = kTables.sbox;
    s = {Word(sb[s.w0 >> 24], sb[(s.w1 >> 16) & 0xff], sb[(s.w2 >> 8) & 0xff], sb[s.w3 & 0xff]) ^ rk[0],
         Word(sb[s.w1 >> 24], sb[(s.w2 >> 16) & 0xff], sb[(s.w3 >> 8) & 0xff], sb[s.w0 & 0xff]) ^ rk[1],
         Word(sb[s.w2 >> 24], sb[(s.w3 >> 16) & 0xff], sb[(s.w0 >> 8) & 0xff], sb[s.w1 & 0xff]) ^ rk[2],
         Word(sb[s.w3 >> 24], sb[(s.w0 >> 16) & 0xff], sb[(s.w1 >> 8) & 0xff], sb[s.w2 & 0xff]) ^ rk[3]};
}

// The equivalent inverse cipher: the same shape with the inverse tables and the rows shifted
// the other way.
AES_ROUND_INLINE void DecryptRound(Block& s, const std::uint32_t* rk) {
    const auto& td = kTables.decrypt;
    const std::uint32_t t0 = td[0][s.w0 >> 24] ^ td[1][(s.w3 >> 16) & 0xff] ^ td[2][(s.w2 >> 8) & 0xff] ^
                             td[3][s.w1 & 0xff] ^ rk[0];
    const std::uint32_t t1 = td[0][s.w1 >> 24] ^ td[1][(s.w0 >> 16) & 0xff] ^ td[2][(s.w3 >> 8) & 0xff] ^
                             td[3][s.w2 & 0xff] ^ rk[1];
    const std::uint32_t t2 = td[0][s.w2 >> 24] ^ td[1][(s.w1 >> 16) & 0xff] ^ td[2][(s.w0 >> 8) & 0xff] ^
                             td[3][s.w3 & 0xff] ^ rk[2];
    const std::uint32_t t3 = td[0][s.w3 >> 24] ^ td[1][(s.w2 >> 16) & 0xff] ^ td[2][(s.w1 >> 8) & 0xff] ^
                             td[3][s.w0 & 0xff] ^ rk[3];
    s = {t0, t1, t2, t3};
}

AES_ROUND_INLINE void DecryptLastRound(Block& s, const std::uint32_t* rk) {
    const auto& ib = kTables.inverseSbox;
    s = {Word(ib[s.w0 >> 24], ib[(s.w3 >> 16) & 0xff], ib[(s.w2 >> 8) & 0xff], ib[s.w1 & 0xff]) ^ rk[0],
         Word(ib[s.w1 >> 24], ib[(s.w0 >> 16) & 0xff], ib[(s.w3 >> 8) & 0xff], ib[s.w2 & 0xff]) ^ rk[1],
         Word(ib[s.w2 >> 24], ib[(s.w1 >> 16) & 0xff], ib[(s.w0 >> 8) & 0xff], ib[s.w3 & 0xff]) ^ rk[2],
         Word(ib[s.w3 >> 24], ib[(s.w2 >> 16) & 0xff], ib[(s.w1 >> 8) & 0xff], ib[s.w0 & 0xff]) ^ rk[3]};
}

// One block through all rounds. The round count is a template argument so the compiler knows
// the loop's length and every round key's place.
template <int Rounds>
AES_ROUND_INLINE Block EncryptBlock(const std::uint32_t* rk, Block s) {
    s = Xor(s, RoundKey(rk));
    for (int round = 1; round < Rounds; ++round) {
        EncryptRound(s, rk + 4 * round);
    }
    EncryptLastRound(s, rk + 4 * Rounds);
    return s;
}

template <int Rounds>
AES_ROUND_INLINE Block DecryptBlock(const std::uint32_t* rk, Block s) {
    s = Xor(s, RoundKey(rk));
    for (int round = 1; round < Rounds; ++round) {
        DecryptRound(s, rk + 4 * round);
    }
    DecryptLastRound(s, rk + 4 * Rounds);
    return s;
}

// Each plain block is XORed with the previous cipher block (the IV for the first) and then
// enciphered.
template <int Rounds>
void EncryptCbc(const std::uint32_t* rk, const std::uint8_t* input, std::size_t length, std::uint8_t* output,
                Block chain) {
    for (std::size_t offset = 0; offset < length; offset += kAESBlockSize) {
        chain = EncryptBlock<Rounds>(rk, Xor(LoadBlock(input + offset), chain));
        StoreBlock(output + offset, chain);
    }
}

template <int Rounds>
void DecryptCbc(const std::uint32_t* rk, const std::uint8_t* input, std::size_t length, std::uint8_t* output,
                Block chain) {
    for (std::size_t offset = 0; offset < length; offset += kAESBlockSize) {
        // Read the cipher block before writing: input and output may be the same buffer.
        const Block cipher = LoadBlock(input + offset);
        StoreBlock(output + offset, Xor(DecryptBlock<Rounds>(rk, cipher), chain));
        chain = cipher;
    }
}

bool AcceptsCbcInput(std::size_t length, std::size_t keyLength) {
    return length % kAESBlockSize == 0 && IsAesKeyLength(keyLength);
}

const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Runs one of the raw CBC routines over a byte string; the result is empty when it refuses.
// result is written only at the end, so a caller may pass views of it as key, IV or data.
template <typename Raw>
void CbcOverString(Raw raw, std::string_view key, std::string_view iv, std::string_view data,
                   std::string& result) {
    std::string out;
    if (iv.size() == kAESBlockSize && AcceptsCbcInput(data.size(), key.size())) {
        out.resize(data.size());
        raw(Bytes(data), data.size(), Bytes(key), reinterpret_cast<std::uint8_t*>(out.data()), Bytes(iv),
            key.size());
    }
    result = std::move(out);
}

// The PKCS#5 check: the last byte n is 1..16 and the last n bytes all hold n.
bool HasValidPadding(std::string_view plain) {
    if (plain.empty()) {
        return false;
    }
    const auto padLength = static_cast<unsigned char>(plain.back());
    if (padLength < 1 || padLength > kAESBlockSize || padLength > plain.size()) {
        return false;
    }
    for (std::size_t i = plain.size() - padLength; i < plain.size(); ++i) {
        if (static_cast<unsigned char>(plain[i]) != padLength) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool AESCBCEncryptRaw(const std::uint8_t* input, std::size_t length, const std::uint8_t* key,
                      std::uint8_t* output, const std::uint8_t* iv, std::size_t keyLength) {
    if (!AcceptsCbcInput(length, keyLength)) {
        return false;
    }
    KeySchedule schedule;
    ExpandEncryptionKey(key, keyLength, schedule);
    const Block chain = LoadBlock(iv);
    switch (schedule.rounds) {
        case 10:
            EncryptCbc<10>(schedule.words.data(), input, length, output, chain);
            break;
        case 12:
            EncryptCbc<12>(schedule.words.data(), input, length, output, chain);
            break;
        default:
            EncryptCbc<14>(schedule.words.data(), input, length, output, chain);
            break;
    }
    return true;
}

bool AESCBCDecryptRaw(const std::uint8_t* input, std::size_t length, const std::uint8_t* key,
                      std::uint8_t* output, const std::uint8_t* iv, std::size_t keyLength) {
    if (!AcceptsCbcInput(length, keyLength)) {
        return false;
    }
    KeySchedule schedule;
    ExpandDecryptionKey(key, keyLength, schedule);
    const Block chain = LoadBlock(iv);
    switch (schedule.rounds) {
        case 10:
            DecryptCbc<10>(schedule.words.data(), input, length, output, chain);
            break;
        case 12:
            DecryptCbc<12>(schedule.words.data(), input, length, output, chain);
            break;
        default:
            DecryptCbc<14>(schedule.words.data(), input, length, output, chain);
            break;
    }
    return true;
}

void AESEncryptCBC(std::string_view key, std::string_view iv, std::string_view data, std::string& result) {
    CbcOverString(AESCBCEncryptRaw, key, iv, data, result);
}

void AESDecryptCBC(std::string_view key, std::string_view iv, std::string_view data, std::string& result) {
    CbcOverString(AESCBCDecryptRaw, key, iv, data, result);
}

void AESEncryptString(std::string_view key, std::string_view plain, std::string& result) {
    if (!IsAesKeyLength(key.size())) {
        result.clear();
        return;
    }
    // The IV must be unpredictable: it comes from the process's cryptographic random source,
    // never from a clock-seeded generator.
    std::uint8_t iv[kAESBlockSize];
    platform::CurrentRandom().Fill(iv);

    const std::size_t padLength = kAESBlockSize - plain.size() % kAESBlockSize;
    std::string padded;
    padded.reserve(plain.size() + padLength);
    padded.append(plain);
    padded.append(padLength, static_cast<char>(padLength));

    std::string sealed(kAESBlockSize + padded.size(), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(sealed.data());
    std::memcpy(out, iv, kAESBlockSize);
    AESCBCEncryptRaw(Bytes(padded), padded.size(), Bytes(key), out + kAESBlockSize, iv, key.size());
    result = std::move(sealed);
}

bool AESDecryptString(std::string_view key, std::string_view data, std::string& result) {
    std::string plain;
    if (data.size() > kAESBlockSize) {
        AESDecryptCBC(key, data.substr(0, kAESBlockSize), data.substr(kAESBlockSize), plain);
    }
    const bool valid = HasValidPadding(plain);
    if (valid) {
        plain.resize(plain.size() - static_cast<unsigned char>(plain.back()));
    } else {
        plain.clear();
    }
    result = std::move(plain);
    return valid;
}

}  // namespace pdf
