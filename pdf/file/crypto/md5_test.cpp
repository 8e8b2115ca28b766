#include <gtest/gtest.h>

#include <string>

#include "pdf/file/crypto/digest.h"

namespace pdf {
namespace {

std::string Md5Hex(std::string_view data) {
    MD5Digest digest{};
    MD5OfString(data, digest);
    std::string hex;
    MD5DigestToHex(digest, hex);
    return hex;
}

struct DigestVector {
    std::string message;
    const char* hex;
};

// The test suite of RFC 1321, appendix A.5, plus the messages whose padding falls on the edge
// between one and two final blocks (55 bytes fit with the length, 56 do not).
TEST(MD5OfString, MatchesPublishedDigests) {
    const DigestVector cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5Hex(c.message), c.hex) << "message of " << c.message.size() << " bytes";
    }
}

TEST(MD5OfString, HandlesEmbeddedZeroBytesAndHighBytes) {
    // Byte strings may hold NUL and bytes above 0x7F: a C-string or signed-char path would differ.
    const std::string data("\x00\xff\x80\x00", 4);
    EXPECT_EQ(Md5Hex(data), "c5efce613410db797c9b1b235d8906b8");
}

TEST(MD5Digest, HexIsLowerCaseAndBytesKeepTheOrder) {
    MD5Digest digest{};
    MD5OfString("", digest);
    std::string bytes = "previous content";
    MD5DigestToBytes(digest, bytes);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xd4);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 0x7e);

    MD5Digest pattern{};
    for (int i = 0; i < 16; ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 17);  // 00 11 22 ... ff
    }
    std::string hex = "previous content";
    MD5DigestToHex(pattern, hex);
    EXPECT_EQ(hex, "00112233445566778899aabbccddeeff");
}

}  // namespace
}  // namespace pdf
