// SHA-1 against the digests published with the standard; random inputs against OpenSSL are in
// reference_test.cpp.

#include <gtest/gtest.h>

#include <string>

#include "pdf/file/crypto/digest.h"
#include "pdf/file/crypto/test_hex.h"

namespace pdf {
namespace {

using test::ToHex;

// FIPS 180-4 example messages (as published by NIST with the standard) and the empty message:
// one block, the 55/56-byte edge where the length spills into a second block, many blocks.
TEST(SHA1OfBytes, MatchesPublishedDigests) {
    const struct {
        std::string message;
        const char* hex;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrs"
         "tnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.message.size()) + " bytes");
        std::string out = "left over";
        SHA1OfBytes(c.message, out);
        EXPECT_EQ(ToHex(out), c.hex);
        // The message itself may receive its digest.
        std::string same = c.message;
        SHA1OfBytes(same, same);
        EXPECT_EQ(ToHex(same), c.hex);
    }
}

}  // namespace
}  // namespace pdf
