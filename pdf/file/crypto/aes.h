#pragma once

// AES (FIPS 197) in CBC mode for the standard security handler: the raw block layer over whole
// blocks, CBC over byte strings without padding, and the string form with a random IV in front
// and PKCS#5 padding that encrypted PDF strings and streams use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

constexpr std::size_t kAESBlockSize = 16;

// CBC over length bytes from input into output with a 16-byte IV (read, never changed) and a
// key of keyLength bytes (16, 24 or 32: AES-128, -192 or -256). input and output may be the same
// buffer. Refuses, returning false and writing nothing, when length is not a multiple of 16 or
// the key length is not one of the three.
bool AESCBCEncryptRaw(const std::uint8_t* input, std::size_t length, const std::uint8_t* key,
                      std::uint8_t* output, const std::uint8_t* iv, std::size_t keyLength);
bool AESCBCDecryptRaw(const std::uint8_t* input, std::size_t length, const std::uint8_t* key,
                      std::uint8_t* output, const std::uint8_t* iv, std::size_t keyLength);

// CBC without padding; the key's length selects the variant and result has the length of data.
// Where the block layer refuses (data not whole blocks, a key or IV of the wrong length) result
// is empty, so damaged cipher text never passes for plain text.
void AESEncryptCBC(std::string_view key, std::string_view iv, std::string_view data, std::string& result);
void AESDecryptCBC(std::string_view key, std::string_view iv, std::string_view data, std::string& result);

// In the string routines result may be the very string that key, iv, plain or data view.

// result = a fresh 16-byte IV from the process's random source, then plain padded to whole
// blocks (PKCS#5: 1 to 16 bytes each holding the pad length) and encrypted. Empty when the key
// length is not 16, 24 or 32.
void AESEncryptString(std::string_view key, std::string_view plain, std::string& result);
// The inverse: the first 16 bytes of data are the IV. result is empty when data holds no cipher
// block after the IV, is not whole blocks, or when the padding does not check; false then.
bool AESDecryptString(std::string_view key, std::string_view data, std::string& result);

}  // namespace pdf
