#include "pdf/file/crypto/rc4.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/file/crypto/test_hex.h"

namespace pdf {
namespace {

using test::FromHex;
using test::ToHex;

struct KeystreamVector {
    const char* key;
    std::size_t offset;
    const char* keystream;  // 16 bytes from offset
};

// RFC 6229 section 2: keystream of RC4 for keys of 40 to 256 bits at several offsets,
// including the ones past the first kilobyte and past the 4 KiB mark.
const KeystreamVector kRfc6229[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
    {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
    {"01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
    {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
    {"0102030405060708", 752, "49d6c8af0f97144a87df21d91472f966"},
    {"0102030405060708090a", 0, "ede3b04643e586cc907dc21851709902"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 3072, "c05d88abd50357f935a63c59ee537623"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718", 0, "0595e57fe5f0bb3c706edac8a4b2db11"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718", 2032, "bdf0e6c3cca5b5b9d533b69c56ada120"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 0,
     "eaa6bd25880bf93d3f5d1e4ca2611d91"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 4096,
     "f3e4c0a2e02d1d01f7f0a74618af2b48"},
    {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
    {"1910833222772a", 0, "bc9222dbd3274d8fc66d14ccbda6690b"},
    {"ebb46227c6cc8b37641910833222772a", 0, "720c94b63edf44e131d950ca211a5a30"},
};

// The keystream is what a run over zero bytes returns.
TEST(RC4Crypt, MatchesRfc6229Keystreams) {
    for (const auto& v : kRfc6229) {
        std::string stream;
        RC4Crypt(FromHex(v.key), std::string(v.offset + 16, '\0'), stream);
        ASSERT_EQ(stream.size(), v.offset + 16);
        EXPECT_EQ(ToHex(stream.substr(v.offset)), v.keystream) << "key " << v.key << " offset " << v.offset;
    }
}

TEST(RC4Crypt, AppliedTwiceRestoresTheDataAndMayWorkInPlace) {
    const std::string key = FromHex("0102030405");
    const std::string plain("Candidati\x00\xff della lista", 24);
    std::string text = plain;
    RC4Crypt(key, text, text);
    EXPECT_NE(text, plain);
    EXPECT_EQ(text.size(), plain.size());
    RC4Crypt(key, text, text);
    EXPECT_EQ(text, plain);

    std::string empty = "stale";
    RC4Crypt(key, "", empty);
    EXPECT_EQ(empty, "");
}

// No key schedule exists for an empty key; handing the data back unencrypted would pass
// plain text off as cipher text.
TEST(RC4Crypt, EmptyKeyGivesAnEmptyResult) {
    std::string result = "stale";
    RC4Crypt("", "secret", result);
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace pdf
