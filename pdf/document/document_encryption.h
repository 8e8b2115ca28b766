#pragma once
// The encryption state of a document opened from an encrypted file: which /Encrypt it accepts,
// the passwords that matched, the key its objects decrypt and re-encrypt with, and what did not
// decrypt. The ciphers and the password checks belong to the file layer's security handler;
// nothing here derives a key of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/file/security/security.h"

namespace pdf {

class TPDFObject;

// What the trailer's /Encrypt is.
enum class TPDFEncryptionState : std::uint8_t {
    None = 0,      // no /Encrypt
    Accepted = 1,  // the standard handler in one of the variants this engine reads and writes
    Refused = 2,   // present, but no password can open it
};

enum class TPDFCipher : std::uint8_t { RC4 = 0, AES128 = 1, AES256 = 2 };

// One string or stream whose cipher text did not decrypt: it holds empty data in memory, and an
// encrypted save writes the cipher text it had back unchanged.
struct TPDFDamagedData {
    TPDFObject* Data = nullptr;
    std::string CipherText;
};

struct TPDFEncryption {
    bool Examined = false;
    bool Encrypted = false;
    std::int32_t ObjectNumber = 0;  // of an indirect /Encrypt, else 0
    TPDFEncryptionState State = TPDFEncryptionState::None;
    TSmartPDFEncryption Record;  // /V stays 0 unless the dictionary is accepted
    TPDFCipher Cipher = TPDFCipher::RC4;
    std::int32_t Permissions = 0;
    bool UserMatched = false;
    bool OwnerMatched = false;
    std::u16string Password;
    std::string FileKey;
    std::unique_ptr<TSmartPDFCrypt> Crypt;
    // Object number -> its strings and streams that did not decrypt.
    std::map<std::int32_t, std::vector<TPDFDamagedData>> Damage;
};

}  // namespace pdf
