// Decryption of untrusted cipher text (encrypted strings and streams of a PDF file) and the
// digests over arbitrary input: no crash, no read outside the input, and the round-trip and
// incremental-update properties hold for any bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdf/file/crypto/aes.h"
#include "pdf/file/crypto/digest.h"
#include "pdf/file/crypto/rc4.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // First byte: key length (any, so the wrong lengths are exercised too); second: a split
    // point for the incremental digest; then the key, then the data.
    const std::size_t keyLength = bytes[0] % 40;
    const std::size_t split = bytes[1];
    const std::string_view rest(reinterpret_cast<const char*>(bytes + 2), size - 2);
    const std::string_view key = rest.substr(0, std::min(keyLength, rest.size()));
    const std::string_view data = rest.substr(key.size());

    std::string plain;
    pdf::AESDecryptString(key, data, plain);
    Require(plain.empty() || plain.size() + 17 <= data.size());

    std::string sealed, opened;
    pdf::AESEncryptString(key, data, sealed);
    pdf::AESDecryptString(key, sealed, opened);
    const bool validKey = key.size() == 16 || key.size() == 24 || key.size() == 32;
    Require(validKey ? opened == data : sealed.empty() && opened.empty());

    std::string once, twice;
    pdf::RC4Crypt(key, data, once);
    pdf::RC4Crypt(key, once, twice);
    Require(key.empty() ? once.empty() : twice == data);

    std::string whole, pieces;
    pdf::SHA512OfBytes(data, whole);
    pdf::TZembSha512 hash;
    hash.Init();
    hash.Update(data.substr(0, std::min(split, data.size())));
    hash.Update(data.substr(std::min(split, data.size())));
    hash.Final(pieces);
    Require(whole == pieces);

    pdf::MD5Digest md5{};
    pdf::MD5OfString(data, md5);
    return 0;
}
