// Our digests and ciphers against OpenSSL's on random inputs of many lengths, with the block
// edges (where padding spills into a second final block) and split points of incremental input.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdf/file/crypto/aes.h"
#include "pdf/file/crypto/digest.h"
#include "pdf/file/crypto/openssl_reference.h"
#include "pdf/file/crypto/rc4.h"
#include "pdf/file/crypto/test_hex.h"

namespace pdf {
namespace {

using test::OpenSslReference;
using test::ToHex;
using Digest = OpenSslReference::Digest;

// Lengths around the 64- and 128-byte blocks and their 55/56 and 111/112 padding edges.
const std::vector<std::size_t> kLengths = {
    0,   1,   2,   3,   15,  16,  17,  31,  32,  33,  47,  48,  55,  56,  57,  63,   64,   65,   111,
    112, 113, 119, 120, 127, 128, 129, 191, 192, 255, 256, 257, 511, 512, 513, 1000, 4095, 4096, 65537};

// Each byte is a uniform draw in 0..255 cast to char; with a fixed seed a run repeats on the same
// standard library, so a failure can be reproduced.
std::string RandomBytes(std::mt19937& generator, std::size_t length) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(length, '\0');
    for (auto& c : bytes) {
        c = static_cast<char>(byte(generator));
    }
    return bytes;
}

// MD5 goes through MD5DigestToBytes so that all five digests come back as raw bytes, compared
// against OpenSSL's output in the same way.
std::string OursOneShot(Digest digest, std::string_view data) {
    std::string out;
    switch (digest) {
        case Digest::kMD5: {
            MD5Digest md5{};
            MD5OfString(data, md5);
            MD5DigestToBytes(md5, out);
            break;
        }
        case Digest::kSHA1:
            SHA1OfBytes(data, out);
            break;
        case Digest::kSHA256:
            SHA256OfBytes(data, out);
            break;
        case Digest::kSHA384:
            SHA384OfBytes(data, out);
            break;
        case Digest::kSHA512:
            SHA512OfBytes(data, out);
            break;
    }
    return out;
}

const char* Name(Digest digest) {
    switch (digest) {
        case Digest::kMD5:
            return "MD5";
        case Digest::kSHA1:
            return "SHA-1";
        case Digest::kSHA256:
            return "SHA-256";
        case Digest::kSHA384:
            return "SHA-384";
        case Digest::kSHA512:
            return "SHA-512";
    }
    // Reached only for a value outside the enumeration; it also gives every path a return value.
    return "?";
}

TEST(AgainstOpenSsl, DigestsOfRandomInputsAtBlockEdges) {
    OpenSslReference reference;
    std::mt19937 generator(20260601);
    for (const std::size_t length : kLengths) {
        const std::string data = RandomBytes(generator, length);
        for (const Digest digest :
             {Digest::kMD5, Digest::kSHA1, Digest::kSHA256, Digest::kSHA384, Digest::kSHA512}) {
            std::string expected;
            reference.Hash(digest, data, expected);
            // Comparing hexadecimal strings makes a failing expectation print readable digests
            // instead of raw bytes.
            EXPECT_EQ(ToHex(OursOneShot(digest, data)), ToHex(expected)) << Name(digest) << " of " << length;
        }
    }
}

// Only the SHA-2 classes offer Init, Update and Final; anything other than SHA-256 and SHA-384
// gets SHA-512, so callers pass only those three.
std::unique_ptr<TZembHash> MakeHash(Digest digest) {
    switch (digest) {
        case Digest::kSHA256:
            return std::make_unique<TZembSha256>();
        case Digest::kSHA384:
            return std::make_unique<TZembSha384>();
        default:
            return std::make_unique<TZembSha512>();
    }
}

// The message arrives in three pieces cut at every pair of split points: a partly filled
// buffer must be topped up, compressed and continued whatever the cut.
TEST(AgainstOpenSsl, IncrementalUpdatesAtEverySplit) {
    OpenSslReference reference;
    std::mt19937 generator(7);
    const std::string message = RandomBytes(generator, 300);
    const std::size_t cuts[] = {0, 1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 200, 299, 300};
    for (const Digest digest : {Digest::kSHA256, Digest::kSHA384, Digest::kSHA512}) {
        std::string expected;
        reference.Hash(digest, message, expected);
        // One object serves every split; Final wipes it, so each round has to begin with Init.
        auto hash = MakeHash(digest);
        for (const std::size_t first : cuts) {
            for (const std::size_t second : cuts) {
                // Pairs with second below first are skipped; equal cuts make the middle piece
                // empty, so empty Update calls are exercised as well.
                if (second < first) {
                    continue;
                }
                std::string out;
                hash->Init();
                // With cuts 63 and 65 on SHA-256, the first piece leaves 63 bytes buffered; the
                // second fills the block with one byte, compresses it and buffers the next byte.
                hash->Update(std::string_view(message).substr(0, first));
                hash->Update(std::string_view(message).substr(first, second - first));
                hash->Update(std::string_view(message).substr(second));
                hash->Final(out);
                EXPECT_EQ(ToHex(out), ToHex(expected))
                    << Name(digest) << " cut at " << first << ", " << second;
            }
        }
        // Byte by byte: the buffer fills one byte at a time across every block boundary.
        std::string out;
        hash->Init();
        for (const char c : message) {
            hash->Update(std::string_view(&c, 1));
        }
        hash->Final(out);
        EXPECT_EQ(ToHex(out), ToHex(expected)) << Name(digest) << " byte by byte";
    }
}

TEST(AgainstOpenSsl, AesCbcBothWaysForEachKeySize) {
    OpenSslReference reference;
    std::mt19937 generator(197);
    for (const std::size_t keyLength : {16u, 24u, 32u}) {
        for (const std::size_t blocks : {1u, 2u, 3u, 7u, 64u, 257u}) {
            const std::string key = RandomBytes(generator, keyLength), iv = RandomBytes(generator, 16);
            const std::string data = RandomBytes(generator, 16 * blocks);
            std::string ours, theirs;
            AESEncryptCBC(key, iv, data, ours);
            reference.AesCbc(true, key, iv, data, theirs);
            EXPECT_EQ(ToHex(ours), ToHex(theirs)) << "encrypt, key " << keyLength << ", blocks " << blocks;
            // Random data serves as cipher text here: without padding, any whole number of blocks
            // decrypts, and both implementations must produce the same plain text.
            AESDecryptCBC(key, iv, data, ours);
            reference.AesCbc(false, key, iv, data, theirs);
            EXPECT_EQ(ToHex(ours), ToHex(theirs)) << "decrypt, key " << keyLength << ", blocks " << blocks;
        }
    }
}

// Our padded string form is the IV followed by PKCS#7-padded CBC, which OpenSSL opens and
// produces too.
TEST(AgainstOpenSsl, PaddedStringsOpenEitherWay) {
    OpenSslReference reference;
    std::mt19937 generator(5);
    for (const std::size_t keyLength : {16u, 32u}) {
        // kLengths includes 0 and multiples of 16, for which the padding is a whole extra block.
        for (const std::size_t length : kLengths) {
            const std::string key = RandomBytes(generator, keyLength);
            const std::string plain = RandomBytes(generator, length);
            std::string sealed, opened;
            AESEncryptString(key, plain, sealed);
            // The first 16 bytes of sealed are the IV and the rest is the padded cipher text;
            // pkcsPadding makes OpenSSL check the padding and strip it.
            reference.AesCbc(false, key, sealed.substr(0, 16), sealed.substr(16), opened, true);
            EXPECT_EQ(opened, plain) << "theirs opens ours, key " << keyLength << ", length " << length;

            const std::string iv = RandomBytes(generator, 16);
            std::string theirs;
            reference.AesCbc(true, key, iv, plain, theirs, true);
            // Prepending the IV recreates the layout that AESDecryptString reads.
            AESDecryptString(key, iv + theirs, opened);
            EXPECT_EQ(opened, plain) << "ours opens theirs, key " << keyLength << ", length " << length;
        }
    }
}

TEST(AgainstOpenSsl, Rc4ForManyKeyAndDataLengths) {
    OpenSslReference reference;
    // Without the legacy provider there is no reference RC4, so the test is skipped rather than
    // failed.
    if (!reference.HasRc4()) {
        GTEST_SKIP() << "OpenSSL's legacy provider (RC4) is not installed";
    }
    std::mt19937 generator(6229);
    // A 256-byte key fills the schedule exactly once; shorter keys repeat, a 5-byte key 51 times
    // plus one byte, and a 255-byte key wraps after its last byte.
    for (const std::size_t keyLength : {1u, 5u, 7u, 13u, 16u, 32u, 255u, 256u}) {
        // Length 0 checks that empty data yields an empty result on both sides.
        for (const std::size_t length : {0u, 1u, 255u, 256u, 257u, 4096u}) {
            const std::string key = RandomBytes(generator, keyLength), data = RandomBytes(generator, length);
            std::string ours, theirs;
            RC4Crypt(key, data, ours);
            reference.Rc4(key, data, theirs);
            EXPECT_EQ(ToHex(ours), ToHex(theirs)) << "key " << keyLength << ", data " << length;
        }
    }
}

}  // namespace
}  // namespace pdf
