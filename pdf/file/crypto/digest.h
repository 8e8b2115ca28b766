#pragma once

// Message digests of the PDF engine: MD5 (RFC 1321) for the standard security handler's key
// derivation, file identifiers and unique names; SHA-256/384/512 (FIPS 180-4) for the handler's
// AES-256 revisions; SHA-1 (FIPS 180-4) for the RC4 CryptoAPI keys of encrypted workbooks. Byte
// strings are std::string, one char a byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdf {

// The 16 digest bytes in the order RFC 1321 writes them (its four words, each low byte first).
using MD5Digest = std::array<std::uint8_t, 16>;

// MD5 of the bytes of data; an empty view yields the digest of the empty message.
void MD5OfString(std::string_view data, MD5Digest& digest);
// Two lower-case hexadecimal digits a byte, the bytes in order, high nibble first.
std::string DigestToHex(std::string_view bytes);
// 32 lower-case hexadecimal digits, the digest's bytes in order, high nibble first.
void MD5DigestToHex(const MD5Digest& digest, std::string& text);
// The 16 digest bytes as a 16-byte string.
void MD5DigestToBytes(const MD5Digest& digest, std::string& text);

constexpr std::size_t kSHA1DigestSize = 20;

// SHA-1 of the bytes into out (20 bytes); out may be the string that `bytes` views.
void SHA1OfBytes(std::string_view bytes, std::string& out);

// The error of the SHA-2 classes: use before Init, or after Final without a new Init.
class EZembHash : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A SHA-2 computation: Init, any number of Update calls, Final. A new object is not initialised;
// Final wipes the state, so an object must be initialised again before it is used again.
class TZembHash {
  public:
    virtual ~TZembHash() = default;

    // Wipes, loads the variant's initial hash values and marks the object initialised.
    virtual void Init() = 0;
    // Pads, writes the digest into digest (replacing its content) and wipes.
    // Throws EZembHash "Hash not initialized" when the object is not initialised.
    virtual void Final(std::string& digest) = 0;
    // Zeroes the length, the block buffer and the hash words; the object is no longer initialised.
    virtual void Wipe() = 0;
    // Adds the bytes of data. Throws EZembHash "Hash not initialized" when not initialised.
    virtual void Update(std::string_view data) = 0;

  protected:
    TZembHash() = default;
    TZembHash(const TZembHash&) = default;
    TZembHash& operator=(const TZembHash&) = default;

    void RequireInitialized() const;

    bool initialized_ = false;
};

class TZembSha256 final : public TZembHash {
  public:
    static constexpr std::size_t kDigestSize = 32;

    void Init() override;
    void Final(std::string& digest) override;
    void Wipe() override;
    void Update(std::string_view data) override;

  private:
    std::uint64_t bitCount_ = 0;  // message length in bits, modulo 2^64 as the standard counts it
    std::array<unsigned char, 64> buffer_{};
    std::size_t index_ = 0;  // bytes waiting in buffer_
    std::array<std::uint32_t, 8> hash_{};
};

// SHA-384 and SHA-512 share the 128-byte block, the 128-bit length and the compression; they
// differ in their initial values and in how much of the final state forms the digest.
class TZembSha512Base : public TZembHash {
  public:
    void Wipe() override;
    void Update(std::string_view data) override;

  protected:
    TZembSha512Base() = default;

    // Pads, compresses and writes the first digestWords hash words big-endian, then wipes.
    void FinishInto(std::string& digest, std::size_t digestWords);

    std::uint64_t bitCountHigh_ = 0;
    std::uint64_t bitCountLow_ = 0;
    std::array<unsigned char, 128> buffer_{};
    std::size_t index_ = 0;
    std::array<std::uint64_t, 8> hash_{};
};

class TZembSha384 final : public TZembSha512Base {
  public:
    static constexpr std::size_t kDigestSize = 48;

    void Init() override;
    void Final(std::string& digest) override;
};

class TZembSha512 final : public TZembSha512Base {
  public:
    static constexpr std::size_t kDigestSize = 64;

    void Init() override;
    void Final(std::string& digest) override;
};

// One-shot digests of a byte string into out (32, 48 or 64 bytes).
void SHA256OfBytes(std::string_view bytes, std::string& out);
void SHA384OfBytes(std::string_view bytes, std::string& out);
void SHA512OfBytes(std::string_view bytes, std::string& out);

}  // namespace pdf
