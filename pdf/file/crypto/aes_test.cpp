/*
 * Checks the AES-CBC routines against published vectors in both directions, then the contracts
 * around them: the raw layer working in place and leaving the IV unchanged, refusals that write
 * nothing or give an empty string, the string form's IV-then-padded-cipher layout, padding checks
 * and damaged input. Most tests build their expectations from the shared kCbcVectors table. Bytes
 * are compared through ToHex, so a mismatch prints readable hex instead of raw bytes. The
 * string-form test installs a scripted random source before it encrypts, so the IV that is
 * otherwise drawn at random becomes a known value.
 */
#include "pdf/file/crypto/aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/file/crypto/test_hex.h"
#include "platform/core/random.h"

namespace pdf {
namespace {

using test::FromHex;
using test::ToHex;

// One published case as hex text. The decoded key length (16, 24 or 32 bytes) picks AES-128, -192
// or -256.
struct CbcVector {
    const char* name;
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;
};

// Shared by the three SP 800-38A vectors and scripted as the random IV in the string test, so that
// test's output can be checked against kCbcVectors[3].
constexpr const char* kSpIv = "000102030405060708090a0b0c0d0e0f";
// Four blocks, 64 bytes once decoded; the string test's expected size of 16 + 64 + 16 depends on
// that.
constexpr const char* kSpPlain =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
constexpr const char* kZeroIv = "00000000000000000000000000000000";

// FIPS 197 appendix C (one block; CBC with a zero IV is the bare cipher) and SP 800-38A F.2.
const CbcVector kCbcVectors[] = {
    {"FIPS 197 C.1 AES-128", "000102030405060708090a0b0c0d0e0f", kZeroIv, "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS 197 C.2 AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617", kZeroIv,
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"FIPS 197 C.3 AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", kZeroIv,
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"SP 800-38A F.2.1 CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c", kSpIv, kSpPlain,
     "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"},
    {"SP 800-38A F.2.3 CBC-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", kSpIv, kSpPlain,
     "4f021db243bc633d7178183a9fa071e8 b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e0 08b0e27988598881d920a9e64f5615cd"},
    {"SP 800-38A F.2.5 CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", kSpIv,
     kSpPlain,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

// out is reused for decryption; a call that runs replaces its whole contents, so nothing from the
// encryption can leak into the second comparison.
TEST(AESCBC, MatchesPublishedVectorsBothWays) {
    for (const auto& v : kCbcVectors) {
        const std::string key = FromHex(v.key), iv = FromHex(v.iv);
        const std::string plain = FromHex(v.plain), cipher = FromHex(v.cipher);
        std::string out;
        AESEncryptCBC(key, iv, plain, out);
        EXPECT_EQ(ToHex(out), ToHex(cipher)) << v.name;
        AESDecryptCBC(key, iv, cipher, out);
        EXPECT_EQ(ToHex(out), ToHex(plain)) << v.name;
    }
}

// Decryption in place must read each cipher block before it overwrites it: the next block's
// chaining value is that cipher block.
TEST(AESCBC, RawLayerWorksInPlaceAndLeavesTheIvAlone) {
    for (const auto& v : kCbcVectors) {
        const std::string key = FromHex(v.key);
        std::string iv = FromHex(v.iv);
        const std::string ivBefore = iv;
        std::string buffer = FromHex(v.plain);
        auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
        const auto* keyBytes = reinterpret_cast<const std::uint8_t*>(key.data());
        const auto* ivBytes = reinterpret_cast<const std::uint8_t*>(iv.data());

        // ASSERT rather than EXPECT, because after a refusal the buffer would still hold plain
        // text and the checks below would mislead.
        ASSERT_TRUE(AESCBCEncryptRaw(bytes, buffer.size(), keyBytes, bytes, ivBytes, key.size()));
        EXPECT_EQ(ToHex(buffer), ToHex(FromHex(v.cipher))) << v.name;
        ASSERT_TRUE(AESCBCDecryptRaw(bytes, buffer.size(), keyBytes, bytes, ivBytes, key.size()));
        EXPECT_EQ(ToHex(buffer), ToHex(FromHex(v.plain))) << v.name;
        // The IV is compared after both calls, so a routine that advanced the chain in the
        // caller's IV buffer would fail here.
        EXPECT_EQ(iv, ivBefore) << v.name;
    }
}

TEST(AESCBC, RefusesPartialBlocksAndBadKeysWithoutWriting) {
    // input holds 48 bytes, so even the 33-byte case never reads past the buffer.
    const std::vector<std::uint8_t> key(32, 0x42), iv(16, 0x24), input(48, 0x11);
    struct Refused {
        std::size_t length;
        std::size_t keyLength;
    };
    // Each case breaks exactly one rule: {33, 32} fails only the whole-block length, {16, 20} only
    // the key length.
    for (const Refused r : {Refused{15, 16}, Refused{17, 16}, Refused{33, 32}, Refused{16, 0}, Refused{16, 15},
                            Refused{16, 20}, Refused{16, 31}}) {
        std::vector<std::uint8_t> output(48, 0xEE);
        EXPECT_FALSE(AESCBCEncryptRaw(input.data(), r.length, key.data(), output.data(), iv.data(), r.keyLength))
            << r.length << " bytes, key " << r.keyLength;
        EXPECT_FALSE(AESCBCDecryptRaw(input.data(), r.length, key.data(), output.data(), iv.data(), r.keyLength))
            << r.length << " bytes, key " << r.keyLength;
        // The 0xEE fill survives only because the length and key check runs before any key
        // expansion or block write.
        EXPECT_EQ(output, std::vector<std::uint8_t>(48, 0xEE));
    }
}

// The string forms give an empty result where the block layer refuses, never a copy of the
// input or a half-written buffer.
TEST(AESCBC, StringFormsAreEmptyWhenRefusedOrEmpty) {
    const std::string key(16, 'k'), iv(16, 'i');
    struct Case {
        const char* what;
        std::string key;
        std::string iv;
        std::string data;
    };
    // Empty data is not a refusal: 0 % 16 == 0 and a 16-byte key pass, so the raw layer runs over
    // zero bytes. The two IV cases are rejected by the string layer's own size check, not by the
    // raw layer.
    const Case cases[] = {
        {"empty data", key, iv, ""},
        {"partial block", key, iv, std::string(20, 'd')},
        {"short key", std::string(5, 'k'), iv, std::string(16, 'd')},
        {"short IV", key, std::string(8, 'i'), std::string(16, 'd')},
        {"long IV", key, std::string(17, 'i'), std::string(16, 'd')},
    };
    for (const auto& c : cases) {
        // "stale" shows that result is overwritten on refusal, not left as it was.
        std::string out = "stale";
        AESEncryptCBC(c.key, c.iv, c.data, out);
        EXPECT_EQ(out, "") << c.what;
        out = "stale";
        AESDecryptCBC(c.key, c.iv, c.data, out);
        EXPECT_EQ(out, "") << c.what;
    }
}

// With a scripted random source the IV, and so the whole output, is reproducible: IV in front,
// then the padded plain text in CBC. SP 800-38A's four blocks plus a full block of 0x10.
TEST(AESEncryptString, PutsTheRandomIvInFrontAndPadsAWholeBlock) {
    const std::string iv = FromHex(kSpIv);
    platform::ScriptedRandomSource script(std::vector<std::uint8_t>(iv.begin(), iv.end()));
    // The override must be in place before AESEncryptString draws its IV; the script supplies
    // exactly the 16 bytes it takes.
    platform::ScopedRandomOverride useScript(script);

    const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    std::string result;
    AESEncryptString(key, FromHex(kSpPlain), result);
    // 64 % 16 == 0 gives a pad length of 16 - 0 = 16, a whole extra block.
    ASSERT_EQ(result.size(), 16u + 64u + 16u);
    EXPECT_EQ(ToHex(result.substr(0, 16)), kSpIv);
    EXPECT_EQ(ToHex(result.substr(16, 64)), ToHex(FromHex(kCbcVectors[3].cipher)));

    std::string padBlock;
    // In CBC the last block chains from the cipher block before it, bytes 64..79 of result, so
    // encrypting one block of 0x10 with that block as IV reproduces the tail.
    AESEncryptCBC(key, result.substr(64, 16), std::string(16, '\x10'), padBlock);
    EXPECT_EQ(ToHex(result.substr(80)), ToHex(padBlock));
}

TEST(AESEncryptString, RoundTripsEveryPadLengthForEachKeySize) {
    for (const std::size_t keyLength : {16u, 24u, 32u}) {
        const std::string key(keyLength, '\x5a');
        // Lengths 0 to 33 give every pad length from 16 down to 1, for instance 0 gives 16, 15
        // gives 1 and 33 gives 15, over one, two and three blocks.
        for (std::size_t length = 0; length <= 33; ++length) {
            std::string plain;
            for (std::size_t i = 0; i < length; ++i) {
                plain.push_back(static_cast<char>(0xF0 + i));
            }
            std::string sealed, opened;
            AESEncryptString(key, plain, sealed);
            // For instance length 15 gives 16 + 1 * 16 = 32, and length 16 gives 16 + 2 * 16 = 48.
            EXPECT_EQ(sealed.size(), 16 + (length / 16 + 1) * 16) << length;
            AESDecryptString(key, sealed, opened);
            EXPECT_EQ(opened, plain) << "key " << keyLength << ", " << length << " bytes";
        }
    }
}

// Callers decrypt a string into itself; the result must not be written over its own input.
TEST(AESEncryptString, ResultMayBeTheInputString) {
    const std::string key(32, 'k');
    const std::string plain = "Sezione elettorale n. 12";
    std::string text = plain;
    // The 24 plain bytes pad to 32, plus the 16-byte IV, hence 48 below. This works because both
    // routines build their output in a local string and assign result only at the end.
    AESEncryptString(key, text, text);
    EXPECT_EQ(text.size(), 48u);
    AESDecryptString(key, text, text);
    EXPECT_EQ(text, plain);

    std::string blocks(32, 'b');
    const std::string iv(16, 'i');
    // Two whole blocks with no padding, so the output keeps the same 32-byte size and the round
    // trip can be compared directly.
    AESEncryptCBC(key, iv, blocks, blocks);
    AESDecryptCBC(key, iv, blocks, blocks);
    EXPECT_EQ(blocks, std::string(32, 'b'));
}

TEST(AESEncryptString, DrawsAFreshIvEachTimeAndRefusesBadKeys) {
    const std::string key(16, 'k');
    std::string first, second;
    AESEncryptString(key, "same text", first);
    AESEncryptString(key, "same text", second);
    // Equal IVs would mean the random source repeated itself across the two calls.
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
    EXPECT_NE(first, second);

    std::string result = "stale";
    // A 20-byte key is rejected before any IV is drawn, and result is cleared.
    AESEncryptString(std::string(20, 'k'), "text", result);
    EXPECT_EQ(result, "");
}

// The padding check on decryption: the last byte n must be 1..16 and the last n bytes all n.
// Each case encrypts a chosen final block so the decrypted text ends exactly as written.
TEST(AESDecryptString, StripsValidPaddingAndRejectsTheRest) {
    const std::string key(32, 'K'), iv(16, 'V');
    struct Case {
        const char* what;
        std::string lastBlock;
        const char* expected;
    };
    // The result alone cannot tell a whole block of padding (valid, empty) from a rejected block
    // (invalid, empty); the return value tells them apart, and these cases ignore it.
    const Case cases[] = {
        {"one pad byte", "ABCDEFGHIJKLMNO\x01", "ABCDEFGHIJKLMNO"},
        {"three pad bytes", "ABCDEFGHIJKLM\x03\x03\x03", "ABCDEFGHIJKLM"},
        {"whole block of padding", std::string(16, '\x10'), ""},
        {"pad byte zero", std::string("ABCDEFGHIJKLMNO\0", 16), ""},
        {"pad byte above 16", "ABCDEFGHIJKLMNO\x11", ""},
        {"pad bytes differ", "ABCDEFGHIJKLM\x02\x03\x03", ""},
        {"pad byte 0xFF", "ABCDEFGHIJKLMNO\xff", ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.lastBlock.size(), 16u) << c.what;
        std::string cipher, result = "stale";
        // Putting the same IV in front of the cipher lets AESDecryptString treat it as the prefix,
        // so the decrypted text ends exactly with lastBlock.
        AESEncryptCBC(key, iv, c.lastBlock, cipher);
        AESDecryptString(key, iv + cipher, result);
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

TEST(AESDecryptString, DamagedInputGivesAnEmptyResult) {
    const std::string key(16, 'k');
    std::string sealed;
    // The 17 plain bytes pad to 32, so sealed is 48 bytes.
    AESEncryptString(key, "Elezioni comunali", sealed);
    struct Case {
        const char* what;
        std::string key;
        std::string data;
    };
    // "IV only" fails the size > 16 test and leaves plain empty. The cut case leaves 31 cipher
    // bytes, which is not whole blocks, so the CBC layer refuses.
    const Case cases[] = {
        {"empty", key, ""},
        {"IV only", key, sealed.substr(0, 16)},
        {"less than an IV", key, sealed.substr(0, 9)},
        {"cut inside a block", key, sealed.substr(0, sealed.size() - 1)},
        {"key of a wrong length", std::string(15, 'k'), sealed},
    };
    for (const auto& c : cases) {
        std::string result = "stale";
        AESDecryptString(c.key, c.data, result);
        EXPECT_EQ(result, "") << c.what;
    }
}

TEST(AESDecryptString, WrongKeyGivesEmptyUnlessPaddingHappensToCheck) {
    const std::string plain = "Lista civica";
    int garbageAccepted = 0;
    for (int trial = 0; trial < 200; ++trial) {
        // Neighbouring byte values give a distinct wrong key in every trial.
        const std::string key(16, static_cast<char>(trial)), wrongKey(16, static_cast<char>(trial + 1));
        std::string sealed, result;
        AESEncryptString(key, plain, sealed);
        AESDecryptString(wrongKey, sealed, result);
        if (!result.empty()) {
            // Only a plain text that ends in valid padding slips through, and then it is not ours.
            EXPECT_NE(result, plain);
            ++garbageAccepted;
        }
    }
    // About one wrong key in 256 decrypts to a final 0x01; far more means the check is missing.
    EXPECT_LT(garbageAccepted, 10);
}

}  // namespace
}  // namespace pdf
