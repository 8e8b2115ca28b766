// The key derivations and password checks of the two RC4 forms over the engine's MD5, SHA-1 and
// RC4, and the walk over the records that decrypts by stream position.

#include "app/import/workbook_decryption.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "app/import/little_endian.h"
#include "pdf/file/crypto/digest.h"
#include "pdf/file/crypto/rc4.h"

namespace app::import {

namespace {

constexpr std::size_t kRecordHeaderBytes = 4;  // type and length, never encrypted
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kBoundSheet = 0x0085;
// The records whose data is never encrypted: BOF, FILEPASS, USREXCL, FILELOCK, INTERFACEHDR,
// RRDINFO, RRDHEAD.
constexpr std::array<std::uint16_t, 7> kPlainRecords = {0x0809, 0x002F, 0x0194, 0x0195,
                                                        0x00E1, 0x0196, 0x0138};
// The BOUNDSHEET field that holds the position of the sheet's BOF record is never encrypted.
constexpr std::size_t kBoundSheetPlainBytes = 4;

// The FILEPASS record's encryption types, and the versions of its RC4 header.
constexpr std::uint16_t kXorObfuscation = 0x0000;
constexpr std::uint16_t kRc4Encryption = 0x0001;
constexpr std::uint16_t kRc4Major = 1;
constexpr std::uint16_t kRc4Minor = 1;
constexpr std::uint16_t kCryptoApiFirstMajor = 2;
constexpr std::uint16_t kCryptoApiLastMajor = 4;
constexpr std::uint16_t kCryptoApiMinor = 2;

// The stream is encrypted in blocks of 1024 bytes from its start, each with a key of its own.
constexpr std::size_t kRekeyBytes = 1024;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kVerifierBytes = 16;
constexpr std::size_t kMd5Bytes = std::tuple_size_v<pdf::MD5Digest>;
// The format limits a password to 255 characters: a longer one has encrypted nothing.
constexpr std::size_t kMaxPasswordCharacters = 255;
// The RC4 form hashes the first 5 bytes of the password's MD5 with the salt, 16 copies in a row,
// and keeps 5 bytes of that.
constexpr std::size_t kRc4TruncatedHashBytes = 5;
constexpr int kRc4SaltedCopies = 16;
// The CryptoAPI form's EncryptionHeader: eight 4-byte fields, then the provider's name.
constexpr std::size_t kCryptoApiHeaderFixedBytes = 32;
// Its algorithms: RC4 and SHA-1 (0 leaves them to the flags, which for this form mean the same).
constexpr std::uint32_t kAlgorithmRc4 = 0x6801;
constexpr std::uint32_t kAlgorithmSha1 = 0x8004;
// Its key sizes in bits: 40 to 128 in steps of 8, 0 standing for 40; a 40-bit key is used as a
// 128-bit key whose other bits are zero.
constexpr std::uint32_t kMinKeyBits = 40;
constexpr std::uint32_t kMaxKeyBits = 128;
constexpr std::size_t kPaddedShortKeyBytes = 16;

// Ends the decryption with this outcome: caught where it starts.
struct Outcome {
    DecryptionStatus status;
};

[[noreturn]] void End(DecryptionStatus status) {
    throw Outcome{status};
}

// The FILEPASS record's fields in order; reading past its data ends the decryption as damaged.
class FieldReader {
  public:
    explicit FieldReader(std::string_view data) : data_(data) {}
    std::string_view Bytes(std::size_t count) {
        if (data_.size() - at_ < count) {
            End(DecryptionStatus::Damaged);
        }
        const std::string_view bytes = data_.substr(at_, count);
        at_ += count;
        return bytes;
    }
    std::uint16_t U16() { return import::U16(Bytes(2), 0); }
    std::uint32_t U32() { return import::U32(Bytes(4), 0); }

  private:
    std::string_view data_;
    std::size_t at_ = 0;
};

std::string LittleEndian32(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
}

std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    for (const char16_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

// The keys of the blocks of one encrypted stream and the digest its verifier is checked with.
class PasswordKeys {
  public:
    static PasswordKeys Rc4(std::u16string_view password, std::string_view salt) {
        const std::string truncated = Md5(Utf16Bytes(password)).substr(0, kRc4TruncatedHashBytes);
        std::string salted;
        for (int i = 0; i < kRc4SaltedCopies; ++i) {
            salted += truncated;
            salted += salt;
        }
        return {false, Md5(salted).substr(0, kRc4TruncatedHashBytes), 0};
    }
    static PasswordKeys CryptoApi(std::u16string_view password, std::string_view salt, std::size_t keyBytes) {
        return {true, Sha1(std::string(salt) + Utf16Bytes(password)), keyBytes};
    }

    std::string Key(std::uint32_t block) const {
        std::string key = Digest(base_ + LittleEndian32(block));
        if (sha1_) {
            key.resize(keyBytes_);
            if (keyBytes_ == kMinKeyBits / 8) {
                key.resize(kPaddedShortKeyBytes, '\0');
            }
        }
        return key;
    }
    std::string Digest(std::string_view bytes) const { return sha1_ ? Sha1(bytes) : Md5(bytes); }

  private:
    PasswordKeys(bool sha1, std::string base, std::size_t keyBytes)
        : sha1_(sha1), base_(std::move(base)), keyBytes_(keyBytes) {}

    static std::string Md5(std::string_view bytes) {
        pdf::MD5Digest digest{};
        pdf::MD5OfString(bytes, digest);
        std::string out;
        pdf::MD5DigestToBytes(digest, out);
        return out;
    }
    static std::string Sha1(std::string_view bytes) {
        std::string out;
        pdf::SHA1OfBytes(bytes, out);
        return out;
    }

    bool sha1_;         // the CryptoAPI form; else the RC4 form
    std::string base_;  // the password's hash the block number is appended to
    std::size_t keyBytes_;
};

// The verifier and its digest, encrypted one after the other with the key of block 0: they match
// only for the password the stream was encrypted with.
void CheckPassword(const PasswordKeys& keys, std::string_view verifier, std::string_view verifierHash) {
    std::string plain;
    pdf::RC4Crypt(keys.Key(0), std::string(verifier) + std::string(verifierHash), plain);
    if (keys.Digest(std::string_view(plain).substr(0, verifier.size())) != plain.substr(verifier.size())) {
        End(DecryptionStatus::Protected);
    }
}

// The RC4 form: salt, encrypted verifier, and its encrypted MD5.
PasswordKeys Rc4Keys(FieldReader& fields, std::u16string_view password) {
    const std::string_view salt = fields.Bytes(kSaltBytes);
    const std::string_view verifier = fields.Bytes(kVerifierBytes);
    const std::string_view verifierHash = fields.Bytes(kMd5Bytes);
    PasswordKeys keys = PasswordKeys::Rc4(password, salt);
    CheckPassword(keys, verifier, verifierHash);
    return keys;
}

// The key length in bytes that the CryptoAPI form's EncryptionHeader gives, after checking that
// it names RC4 and SHA-1.
std::size_t CryptoApiKeyBytes(std::string_view header) {
    FieldReader fields(header);
    fields.U32();  // the flags
    fields.U32();  // reserved
    const std::uint32_t algorithm = fields.U32();
    const std::uint32_t hashAlgorithm = fields.U32();
    std::uint32_t keyBits = fields.U32();
    if ((algorithm != 0 && algorithm != kAlgorithmRc4) ||
        (hashAlgorithm != 0 && hashAlgorithm != kAlgorithmSha1)) {
        End(DecryptionStatus::Damaged);
    }
    keyBits = keyBits == 0 ? kMinKeyBits : keyBits;
    if (keyBits < kMinKeyBits || keyBits > kMaxKeyBits || keyBits % 8 != 0) {
        End(DecryptionStatus::Damaged);
    }
    return keyBits / 8;
}

// The CryptoAPI form: flags, the EncryptionHeader with its size in front, then the verifier's
// salt, the encrypted verifier and its encrypted SHA-1, each size in front.
PasswordKeys CryptoApiKeys(FieldReader& fields, std::u16string_view password) {
    fields.U32();  // a copy of the header's flags
    const std::uint32_t headerSize = fields.U32();
    if (headerSize < kCryptoApiHeaderFixedBytes) {
        End(DecryptionStatus::Damaged);
    }
    const std::size_t keyBytes = CryptoApiKeyBytes(fields.Bytes(headerSize));
    if (fields.U32() != kSaltBytes) {
        End(DecryptionStatus::Damaged);
    }
    const std::string_view salt = fields.Bytes(kSaltBytes);
    const std::string_view verifier = fields.Bytes(kVerifierBytes);
    if (fields.U32() != pdf::kSHA1DigestSize) {
        End(DecryptionStatus::Damaged);
    }
    const std::string_view verifierHash = fields.Bytes(pdf::kSHA1DigestSize);
    PasswordKeys keys = PasswordKeys::CryptoApi(password, salt, keyBytes);
    CheckPassword(keys, verifier, verifierHash);
    return keys;
}

// The keys of the stream whose FILEPASS record holds `data`, when `password` is its password.
PasswordKeys KeysOf(std::string_view data, std::u16string_view password) {
    if (password.size() > kMaxPasswordCharacters) {
        End(DecryptionStatus::Protected);
    }
    FieldReader fields(data);
    const std::uint16_t type = fields.U16();
    if (type == kXorObfuscation) {
        End(DecryptionStatus::Protected);
    }
    if (type != kRc4Encryption) {
        End(DecryptionStatus::Damaged);
    }
    const std::uint16_t major = fields.U16();
    const std::uint16_t minor = fields.U16();
    if (major == kRc4Major && minor == kRc4Minor) {
        return Rc4Keys(fields, password);
    }
    if (major >= kCryptoApiFirstMajor && major <= kCryptoApiLastMajor && minor == kCryptoApiMinor) {
        return CryptoApiKeys(fields, password);
    }
    End(DecryptionStatus::Damaged);
}

// The RC4 keystream over the stream's positions, one block's worth at a time; positions are
// asked for in increasing order, so each block's keystream is made once at most.
class Keystream {
  public:
    explicit Keystream(const PasswordKeys& keys) : keys_(keys) {}
    void Decrypt(std::string& bytes, std::size_t from, std::size_t to) {
        while (from < to) {
            const std::size_t block = from / kRekeyBytes;
            if (block != block_) {
                block_ = block;
                pdf::RC4Crypt(keys_.Key(static_cast<std::uint32_t>(block)), std::string(kRekeyBytes, '\0'),
                              stream_);
            }
            const std::size_t start = block * kRekeyBytes;
            const std::size_t end = std::min(to, start + kRekeyBytes);
            for (std::size_t i = from; i < end; ++i) {
                bytes[i] = static_cast<char>(bytes[i] ^ stream_[i - start]);
            }
            from = end;
        }
    }

  private:
    const PasswordKeys& keys_;
    std::size_t block_ = SIZE_MAX;
    std::string stream_;
};

// How many bytes at the start of a record's data of this type are not encrypted.
std::size_t PlainDataBytes(std::uint16_t type, std::size_t length) {
    if (std::find(kPlainRecords.begin(), kPlainRecords.end(), type) != kPlainRecords.end()) {
        return length;
    }
    return type == kBoundSheet ? std::min(length, kBoundSheetPlainBytes) : 0;
}

// Decrypts the data of the records from `from` to the stream's end; a record cut short by the
// end is left as it is (the reading refuses it).
void DecryptRecords(const PasswordKeys& keys, std::string& stream, std::size_t from) {
    Keystream keystream(keys);
    std::size_t at = from;
    while (stream.size() - at >= kRecordHeaderBytes) {
        const std::uint16_t type = U16(stream, at);
        const std::size_t length = U16(stream, at + 2);
        const std::size_t data = at + kRecordHeaderBytes;
        if (stream.size() - data < length) {
            return;
        }
        keystream.Decrypt(stream, data + PlainDataBytes(type, length), data + length);
        at = data + length;
    }
}

}  // namespace

DecryptedStream DecryptWorkbookStream(std::string_view stream, std::size_t filePassPosition,
                                      std::u16string_view password) {
    if (filePassPosition > stream.size() || stream.size() - filePassPosition < kRecordHeaderBytes ||
        U16(stream, filePassPosition) != kFilePass) {
        return {DecryptionStatus::Damaged, {}};
    }
    const std::size_t length = U16(stream, filePassPosition + 2);
    const std::size_t data = filePassPosition + kRecordHeaderBytes;
    if (stream.size() - data < length) {
        return {DecryptionStatus::Damaged, {}};
    }
    try {
        const PasswordKeys keys = KeysOf(stream.substr(data, length), password);
        DecryptedStream out{DecryptionStatus::Decrypted, std::string(stream)};
        DecryptRecords(keys, out.stream, data + length);
        return out;
    } catch (const Outcome& outcome) {
        return {outcome.status, {}};
    }
}

}  // namespace app::import
