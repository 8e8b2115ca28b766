#pragma once

// The standard security handler of PDF (ISO 32000-1 7.6.3, ISO 32000-2 7.6.4): the /Encrypt
// record, file keys from passwords for revisions 2 to 6, the user and owner password checks,
// object keys, and the decryption and encryption of an object's strings and streams.
// Nothing here throws on bad input: a damaged /Encrypt leaves the record empty and accepts no
// password, a wrong password makes the checks return false.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

class TPDFDictionary;
class TPDFObject;

struct TSmartPDFEncryption {
    std::int32_t KeyLength = 0;  // bits for RC4 and AES-128; bytes (32) for AES-256
    std::int32_t Revision = 0;
    std::uint32_t VersionCode = 0;
    std::string OwnerValue;
    std::string UserValue;
    std::int32_t PermissionBits = 0;
    std::uint8_t CipherKind = 0;  // kCipherRC4 or kCipherAES
    std::string OwnerKeyValue;
    std::string UserKeyValue;
    std::string PermsValue;
    bool MetadataEncrypted = true;
};

inline constexpr std::uint8_t kCipherRC4 = 0;
inline constexpr std::uint8_t kCipherAES = 1;

// Encryption state of a file.
inline constexpr std::uint8_t kEncryptionNone = 0;    // no /Encrypt
inline constexpr std::uint8_t kEncryptionActive = 1;  // /V other than 0 (supported or not)
inline constexpr std::uint8_t kEncryptionVZero = 2;   // /V 0 or missing

// Strength codes, set by every password check.
inline constexpr std::uint8_t kStrengthRC4_40 = 0;
inline constexpr std::uint8_t kStrengthRC4_128 = 1;
inline constexpr std::uint8_t kStrengthAES128 = 2;
inline constexpr std::uint8_t kStrengthAES256R5 = 3;
inline constexpr std::uint8_t kStrengthRC4Other = 4;
inline constexpr std::uint8_t kStrengthAES256R6 = 5;

// Fills `record` from an /Encrypt dictionary (nil: none) and returns the encryption state.
// Only the Standard filter with a supported /V, /R and crypt-filter combination fills the record;
// anything else leaves it empty, so that no password opens it.
std::uint8_t ReadEncryptionRecord(const TPDFDictionary* encrypt, TSmartPDFEncryption& record);

// The first 32 bytes of `password` followed by the standard padding string, cut to 32 bytes.
std::string PadPassword(std::string_view password);

class TSmartPDFCrypt {
  public:
    TSmartPDFCrypt(const TSmartPDFEncryption& record, std::string fileID, std::uint8_t state);

    // Accepts the password as user or else as owner password; the accepted file key becomes the
    // base of every object key. A refused password leaves no accepted password.
    void SetPassword(std::u16string_view password);
    bool CheckUserPassword(std::u16string_view password);
    bool CheckOwnerPassword(std::u16string_view password);

    // The revision 6 hash (ISO 32000-2 algorithm 2.B): 32 bytes into `hash`.
    static void ComputeHashR6(std::string_view input, std::string_view password, std::string& hash,
                              std::string_view extra);

    // The key that encrypts the strings and streams of object (number, generation).
    void GetObjectKey(std::int32_t number, std::int32_t generation, std::string& key) const;
    // Decrypts the strings and the stream data of `object` in place (references are not
    // followed). Throws EPDFError on a tree nested past the object layer's depth limit. A string
    // or stream whose AES data does not decrypt (not whole blocks, padding that does not check)
    // is left empty; when `damaged` is given, each such string or stream is added to it with
    // the cipher text it held.
    void DecryptObject(std::string_view key, TPDFObject* object,
                       std::vector<std::pair<TPDFObject*, std::string>>* damaged = nullptr) const;
    // The inverse of DecryptObject, for writing an encrypted file (AES with a fresh IV).
    void EncryptObject(std::string_view key, TPDFObject* object) const;
    // Numbered security queries; see the table of codes in security.cpp.
    std::int32_t GetSecurityInfo(std::int32_t query);

    const TSmartPDFEncryption& EncryptionRecord() const { return record_; }
    std::uint8_t EncryptionState() const { return state_; }
    std::uint8_t StrengthCode() const { return strength_; }
    std::uint32_t PermissionFlags() const { return permissionFlags_; }
    const std::string& FirstFileID() const { return firstFileID_; }
    void SetFirstFileID(std::string id) { firstFileID_ = std::move(id); }
    const std::string& CurrentFileKey() const { return currentFileKey_; }
    const std::string& ObjectKeyBase() const { return objectKeyBase_; }
    // "!" followed by the accepted password; empty while none was accepted.
    const std::u16string& AcceptedPassword() const { return acceptedPassword_; }
    bool HasAcceptedPassword() const { return !acceptedPassword_.empty(); }

  private:
    void SetStrengthCode();
    bool IsAES256() const;
    bool IsLongKey() const;
    std::size_t KeyBytes() const;
    void ComputeKeys();
    bool MatchesUserValue() const;
    bool CheckAES256(std::u16string_view password, bool ownerForm);
    void HashAES256(std::string_view input, std::string_view pw, std::string_view extra,
                    std::string& hash) const;
    void CryptObject(std::string_view key, TPDFObject* object, bool encrypt, int depth,
                     std::vector<std::pair<TPDFObject*, std::string>>* damaged) const;
    std::u16string HeldPassword() const;

    TSmartPDFEncryption record_;
    std::uint8_t state_;
    std::uint8_t strength_ = 0;
    std::uint32_t permissionFlags_;
    std::string firstFileID_;
    std::string currentFileKey_;
    std::string objectKeyBase_;
    std::u16string acceptedPassword_;
    std::string ownerPasswordBytes_;
    std::string userPasswordBytes_;
    std::string ownerCheckValue_;
    std::string userCheckValue_;
};

}  // namespace pdf
