#pragma once

// Message digests of the PDF engine: MD5 (RFC 1321) for the standard security handler's key
// derivation, file identifiers and unique names. Byte strings are std::string, one char a byte.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// The 16 digest bytes in the order RFC 1321 writes them (its four words, each low byte first).
using MD5Digest = std::array<std::uint8_t, 16>;

// MD5 of the bytes of data; an empty view yields the digest of the empty message.
void MD5OfString(std::string_view data, MD5Digest& digest);
// 32 lower-case hexadecimal digits, the digest's bytes in order, high nibble first.
void MD5DigestToHex(const MD5Digest& digest, std::string& text);
// The 16 digest bytes as a 16-byte string.
void MD5DigestToBytes(const MD5Digest& digest, std::string& text);

}  // namespace pdf
