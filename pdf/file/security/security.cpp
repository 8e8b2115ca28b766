/*
 * Reads a standard-security /Encrypt dictionary into a record and checks passwords against it.
 * Revisions 2 to 4 go through ComputeKeys, an MD5 and RC4 derivation that rebuilds the /O or /U
 * value and compares it. Revisions 5 and 6 go through CheckAES256, which hashes with SHA-256 or
 * ComputeHashR6 and unwraps the file key with AES. SetPassword keeps an accepted password's key in
 * objectKeyBase_, from which GetObjectKey and CryptObject derive each object's key and encrypt or
 * decrypt strings and streams through a tree. The checks overwrite currentFileKey_ and the
 * password and check-value fields.
 */
#include "pdf/file/security/security.h"

#include <algorithm>
#include <array>

#include "pdf/file/base/utf.h"
#include "pdf/file/crypto/aes.h"
#include "pdf/file/crypto/digest.h"
#include "pdf/file/crypto/rc4.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/security/windows1252.h"

namespace pdf {

namespace {

// 32 bytes that PadPassword appends after a short password and that the revision 2 to 4 /U
// computation encrypts.
constexpr std::array<unsigned char, 32> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A,
};

std::string_view PaddingString() {
    return {reinterpret_cast<const char*>(kPadding.data()), kPadding.size()};
}

std::string MD5Bytes(std::string_view data) {
    MD5Digest digest;
    MD5OfString(data, digest);
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

// XORs every key byte with the same value. The extra RC4 passes use values 1 to 19, and 0 leaves
// the key unchanged.
std::string XorKey(std::string_view key, unsigned value) {
    std::string out(key);
    for (char& c : out) {
        c = static_cast<char>(static_cast<unsigned char>(c) ^ value);
    }
    return out;
}

// Numbers are rounded; anything else (references included, which are not followed) reads as 0.
std::int32_t IntegerOf(const TPDFDictionary& dict, std::string_view key) {
    const auto* value = As<TPDFNumeric>(dict.GetValue(key));
    return value != nullptr ? value->GetInteger() : 0;
}

bool HasInteger(const TPDFDictionary& dict, std::string_view key) {
    return As<TPDFNumeric>(dict.GetValue(key)) != nullptr;
}

std::string BytesOf(const TPDFDictionary& dict, std::string_view key) {
    const auto* value = As<TPDFString>(dict.GetValue(key));
    return value != nullptr ? value->GetValue() : std::string();
}

std::string NameOf(const TPDFObject* object) {
    const auto* name = As<TPDFName>(object);
    return name != nullptr ? name->GetValue() : std::string();
}

// /P is a signed 32-bit field that some writers store as its unsigned value (4294967292 for -4).
std::int32_t PermissionsOf(const TPDFDictionary& dict) {
    const auto* value = As<TPDFNumeric>(dict.GetValue("P"));
    if (value == nullptr) {
        return 0;
    }
    const double p = value->GetValue();
    // A non-negative value keeps only its low 32 bits as a bit pattern, so anything from 2^32 up
    // wraps modulo 2^32.
    if (p >= 0) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(RoundToInt64(p) & 0xFFFFFFFF));
    }
    return RoundToInt32(p);
}

// The key length of a /V 4 RC4 crypt filter that states none, neither in the filter nor in the
// encryption dictionary: what the crypt filters of ISO 32000 are made for.
constexpr std::int32_t kCryptFilterKeyBits = 128;

// The standard crypt filter of /V 4 and 5: /StrF and /StmF both /StdCF, found in /CF. The /CF
// dictionary and the filter in it may each be an indirect object (other readers follow them).
const TPDFDictionary* StandardCryptFilter(const TPDFDictionary& dict) {
    // Both the string and the stream filter must name /StdCF; any other pair gives null and leaves
    // the record unsupported.
    if (NameOf(dict.GetValue("StrF")) != "StdCF" || NameOf(dict.GetValue("StmF")) != "StdCF") {
        return nullptr;
    }
    const TPDFDictionary* filters = As<TPDFDictionary>(dict.GetValue("CF", true));
    return filters == nullptr ? nullptr : As<TPDFDictionary>(filters->GetValue("StdCF", true));
}

// A signature dictionary, whose /Contents is never encrypted (ISO 32000-1 7.6.1): the signature
// covers the file's bytes, so it cannot be inside what it signs. Typed /Sig or /DocTimeStamp, or
// untyped with the /ByteRange only signatures carry.
bool IsSignatureDictionary(const TPDFDictionary& dict) {
    const std::string type = dict.GetTypeName();
    return type == "Sig" || type == "DocTimeStamp" || (type.empty() && dict.GetValue("ByteRange") != nullptr);
}

std::uint8_t PermsByte(std::uint32_t flags, int bit) {
    // Bits are numbered from 1, so bit 3 is flags >> 2. With /P -4, 0xFFFFFFFC, bits 1 and 2 read
    // 0 and bit 3 reads 1.
    return static_cast<std::uint8_t>((flags >> (bit - 1)) & 1U);
}

}  // namespace

std::string PadPassword(std::string_view password) {
    // A password of 32 bytes or more is cut to 32. A shorter one is filled out to 32 from the
    // padding, so an empty one becomes the padding alone.
    std::string padded(password.substr(0, 32));
    padded.append(PaddingString().substr(0, 32 - padded.size()));
    return padded;
}

std::uint8_t ReadEncryptionRecord(const TPDFDictionary* encrypt, TSmartPDFEncryption& record) {
    // Reset first, so every unsupported combination leaves the record empty, with the Revision 0
    // that both password checks refuse.
    record = TSmartPDFEncryption{};
    if (encrypt == nullptr) {
        return kEncryptionNone;
    }
    const TPDFDictionary& dict = *encrypt;
    const std::int32_t v = IntegerOf(dict, "V");
    const std::int32_t r = IntegerOf(dict, "R");
    const std::int32_t length = IntegerOf(dict, "Length");
    const auto storeCommon = [&] {
        record.Revision = r;
        record.VersionCode = static_cast<std::uint32_t>(v);
        record.OwnerValue = BytesOf(dict, "O");
        record.UserValue = BytesOf(dict, "U");
        record.PermissionBits = PermissionsOf(dict);
    };
    const auto* meta = As<TPDFBoolean>(dict.GetValue("EncryptMetadata"));
    // A missing or non-boolean /EncryptMetadata counts as true.
    const bool metadataEncrypted = meta == nullptr || meta->GetValue();
    if (NameOf(dict.GetValue("Filter")) == "Standard") {
        if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
            storeCommon();
            // KeyLength is in bits here. /V 1 with /R 2 is always 40, while /V 2 or /R 3 takes
            // /Length, or 0 when it is missing, which SetStrengthCode treats as 128-bit RC4.
            record.KeyLength = (v == 2 || r == 3) ? length : 40;
        } else if (v == 4 && r == 4) {
            if (const TPDFDictionary* filter = StandardCryptFilter(dict)) {
                const std::string method = NameOf(filter->GetValue("CFM"));
                if (method == "AESV2") {
                    storeCommon();
                    record.CipherKind = kCipherAES;
                    // AESV2 defaults to 128. A filter /Length is taken as written, and any value
                    // but 32 gives the AES-128 strength.
                    record.KeyLength = HasInteger(*filter, "Length") ? IntegerOf(*filter, "Length") : 128;
                    record.MetadataEncrypted = metadataEncrypted;
                } else if (method == "V2") {
                    // Without a /Length of its own the crypt filter takes the file's, and 128
                    // bits when that is missing too, as other readers do.
                    storeCommon();
                    record.KeyLength = HasInteger(*filter, "Length") ? IntegerOf(*filter, "Length")
                                       : HasInteger(dict, "Length")  ? length
                                                                     : kCryptFilterKeyBits;
                    record.MetadataEncrypted = metadataEncrypted;
                }
            }
        } else if (v == 5 && (r == 5 || r == 6)) {
            const TPDFDictionary* filter = StandardCryptFilter(dict);
            if (filter != nullptr && NameOf(filter->GetValue("CFM")) == "AESV3") {
                storeCommon();
                record.OwnerKeyValue = BytesOf(dict, "OE");
                record.UserKeyValue = BytesOf(dict, "UE");
                record.PermsValue = BytesOf(dict, "Perms");
                record.CipherKind = kCipherAES;
                // For AES-256 KeyLength is in bytes, and /Length 256 in bits is mapped to 32, the
                // value that IsAES256 and SetStrengthCode test for.
                record.KeyLength = HasInteger(*filter, "Length") ? IntegerOf(*filter, "Length") : 32;
                if (record.KeyLength == 256) {
                    record.KeyLength = 32;
                }
                // A file with cleartext metadata says so in /EncryptMetadata for /V 5 as for /V 4;
                // ignoring it would "decrypt" the clear XMP packet into nothing.
                record.MetadataEncrypted = metadataEncrypted;
            }
        }
    }
    // Any nonzero /V counts as active even when the record stayed empty, so the password checks
    // refuse an unsupported dictionary later. A missing /V reads as 0 and gives kEncryptionVZero.
    return v != 0 ? kEncryptionActive : kEncryptionVZero;
}

TSmartPDFCrypt::TSmartPDFCrypt(const TSmartPDFEncryption& record, std::string fileID, std::uint8_t state)
    : record_(record),
      state_(state),
      permissionFlags_(static_cast<std::uint32_t>(record.PermissionBits)),
      firstFileID_(std::move(fileID)) {
    // permissionFlags_ holds /P as an unsigned bit pattern from here on. The strength code is
    // derived now and again at the start of each password check.
    SetStrengthCode();
}

void TSmartPDFCrypt::SetStrengthCode() {
    const std::int32_t length = record_.KeyLength;
    // 40 bits is RC4-40, 41 to 127 bits RC4 of another length, and anything else (128, 0 or
    // larger) RC4-128. AES then overrides it, becoming AES-256 only when KeyLength is 32, with
    // revision 6 choosing the R6 code.
    if (length == 40) {
        strength_ = kStrengthRC4_40;
    } else if (length > 40 && length < 128) {
        strength_ = kStrengthRC4Other;
    } else {
        strength_ = kStrengthRC4_128;
    }
    if (record_.CipherKind == kCipherAES) {
        strength_ = kStrengthAES128;
        if (length == 32) {
            strength_ = record_.Revision == 6 ? kStrengthAES256R6 : kStrengthAES256R5;
        }
    }
}

bool TSmartPDFCrypt::IsAES256() const {
    return record_.CipherKind == kCipherAES && record_.KeyLength == 32;
}

bool TSmartPDFCrypt::IsLongKey() const {
    // Only RC4-40 below revision 3 uses the short form; revision 3 and up run the 50 MD5 rounds
    // and 19 extra RC4 passes even with a 40-bit key.
    return strength_ != kStrengthRC4_40 || record_.Revision >= 3;
}

std::size_t TSmartPDFCrypt::KeyBytes() const {
    // Key size in bytes: 5 for RC4-40, KeyLength / 8 for other RC4 lengths (56 bits gives 7), and
    // 16 otherwise.
    switch (strength_) {
        case kStrengthRC4_40:
            return 5;
        case kStrengthRC4Other:
            return static_cast<std::size_t>(record_.KeyLength / 8);
        default:
            return 16;
    }
}

// The revision 2-4 derivation (ISO 32000-1 algorithms 2, 3, 4 and 5) as both checks drive it:
// with an empty owner check value it first computes the /O value (and the owner's RC4 key, kept
// as the current key when a /U is already in hand), then the file key and the /U value.
void TSmartPDFCrypt::ComputeKeys() {
    const std::size_t n = KeyBytes();
    currentFileKey_.clear();
    // The owner step runs only when ownerCheckValue_ is empty. Its RC4 key comes from the owner
    // password, or from the user password when no owner password is set.
    if (ownerCheckValue_.empty()) {
        std::string d =
            MD5Bytes(PadPassword(ownerPasswordBytes_.empty() ? userPasswordBytes_ : ownerPasswordBytes_));
        if (IsLongKey()) {
            for (int i = 0; i < 50; ++i) {
                d = MD5Bytes(d);
            }
        }
        const std::string k = d.substr(0, n);
        // With a /U already in hand, as in the owner check, this key becomes the current key that
        // CheckOwnerPassword uses. Otherwise the user password is what gets encrypted into the /O
        // value.
        if (!userCheckValue_.empty()) {
            currentFileKey_ = k;
        } else {
            userCheckValue_ = userPasswordBytes_;
        }
        // The padded value is RC4-encrypted into ownerCheckValue_. Long keys then take 19 more
        // passes, keyed with the key XORed with 1 to 19.
        userCheckValue_ = PadPassword(userCheckValue_);
        RC4Crypt(k, userCheckValue_, ownerCheckValue_);
        if (IsLongKey()) {
            for (unsigned i = 1; i <= 19; ++i) {
                RC4Crypt(XorKey(k, i), ownerCheckValue_, ownerCheckValue_);
            }
        }
    }
    // File key input: the padded user password, the /O value, the four /P bytes low first, the
    // first file ID, and four 0xFF bytes when metadata is left clear. /P -4 adds FC FF FF FF.
    std::string input = PadPassword(userPasswordBytes_);
    input += ownerCheckValue_;
    for (int shift = 0; shift < 32; shift += 8) {
        input.push_back(static_cast<char>((permissionFlags_ >> shift) & 0xFF));
    }
    input += firstFileID_;
    if (!record_.MetadataEncrypted) {
        input.append(4, '\xFF');
    }
    std::string d = MD5Bytes(input);
    if (IsLongKey()) {
        for (int i = 0; i < 50; ++i) {
            // Each of the 50 rounds hashes only the first n bytes of the previous digest, so a
            // 5-byte key rehashes 5 bytes.
            d = MD5Bytes(d.substr(0, n));
        }
    }
    const std::string k = d.substr(0, n);
    // Set only when the owner step did not already store the owner key.
    if (currentFileKey_.empty()) {
        currentFileKey_ = k;
    }
    // The /U value: short keys encrypt the padding itself, giving 32 bytes compared whole. Long
    // keys encrypt the MD5 of padding and file ID (16 bytes), take 19 more passes and gain 16 zero
    // bytes to make 32, of which only the first 16 are compared.
    if (!IsLongKey()) {
        RC4Crypt(k, PaddingString(), userCheckValue_);
    } else {
        std::string seed(PaddingString());
        seed += firstFileID_;
        RC4Crypt(k, MD5Bytes(seed), userCheckValue_);
        for (unsigned i = 1; i <= 19; ++i) {
            RC4Crypt(XorKey(k, i), userCheckValue_, userCheckValue_);
        }
        userCheckValue_.append(16, '\0');
    }
}

bool TSmartPDFCrypt::MatchesUserValue() const {
    // Only 40-bit revision 2 compares the full value. Every other case compares the first 16
    // bytes, and a value shorter than 16 bytes on either side never matches.
    if (record_.KeyLength == 40 && record_.Revision < 3) {
        return userCheckValue_ == record_.UserValue;
    }
    return userCheckValue_.size() >= 16 && record_.UserValue.size() >= 16 &&
           userCheckValue_.compare(0, 16, record_.UserValue, 0, 16) == 0;
}

bool TSmartPDFCrypt::CheckUserPassword(std::u16string_view password) {
    if (state_ == kEncryptionNone) {
        // Without encryption, only the empty password is accepted.
        return password.empty();
    }
    SetStrengthCode();
    if (IsAES256()) {
        return CheckAES256(password, false);
    }
    if (record_.Revision == 0) {
        currentFileKey_.clear();
        return false;  // an unsupported /Encrypt left the record empty
    }
    userPasswordBytes_ = WideToWindows1252(password);
    ownerPasswordBytes_.clear();
    // Presetting ownerCheckValue_ to /O skips the owner step of ComputeKeys, so only the file key
    // and the /U value come from this password.
    ownerCheckValue_ = record_.OwnerValue;
    userCheckValue_.clear();
    ComputeKeys();
    return MatchesUserValue();
}

bool TSmartPDFCrypt::CheckOwnerPassword(std::u16string_view password) {
    if (state_ == kEncryptionNone) {
        return password.empty();
    }
    SetStrengthCode();
    if (IsAES256()) {
        return CheckAES256(password, true);
    }
    if (record_.Revision == 0) {
        currentFileKey_.clear();
        return false;
    }
    ownerPasswordBytes_ = WideToWindows1252(password);
    // First pass: the owner password serves as both passwords and /U is preset, so ComputeKeys
    // leaves the owner's RC4 key in currentFileKey_.
    userPasswordBytes_ = ownerPasswordBytes_;
    ownerCheckValue_.clear();
    userCheckValue_ = record_.UserValue;
    ComputeKeys();
    const std::string ownerKey = currentFileKey_;
    // Decrypting /O with that key recovers the padded user password: revision 2 in one RC4 pass,
    // revisions 3 and 4 in 20 passes, from the key XORed with 19 down to the key itself.
    if (record_.Revision == 2) {
        RC4Crypt(ownerKey, record_.OwnerValue, userPasswordBytes_);
    } else if (record_.Revision == 3 || record_.Revision == 4) {
        userPasswordBytes_ = record_.OwnerValue;
        for (int i = 19; i >= 0; --i) {
            RC4Crypt(XorKey(ownerKey, static_cast<unsigned>(i)), userPasswordBytes_, userPasswordBytes_);
        }
    }
    // Second pass: the recovered user password is checked just as CheckUserPassword checks one.
    ownerCheckValue_ = record_.OwnerValue;
    userCheckValue_.clear();
    ComputeKeys();
    return MatchesUserValue();
}

void TSmartPDFCrypt::HashAES256(std::string_view input, std::string_view pw, std::string_view extra,
                                std::string& hash) const {
    // Revision 6 runs the iterated hash; revision 5 and anything else take a single SHA-256 of the
    // input.
    if (record_.Revision == 6) {
        ComputeHashR6(input, pw, hash, extra);
    } else {
        SHA256OfBytes(input, hash);
    }
}

// Revisions 5 and 6. A part of /U or /O that a damaged file leaves short reads as zero bytes.
// The file key comes from /UE or /OE; when that cannot be decrypted into a 32-byte key the
// password is refused, rather than accepted with a key that decrypts nothing.
bool TSmartPDFCrypt::CheckAES256(std::u16string_view password, bool ownerForm) {
    currentFileKey_.clear();
    std::string pw = WideToUTF8(password);
    // The password is cut to 127 bytes of UTF-8.
    if (pw.size() > 127) {
        pw.resize(127);
    }
    // /U and /O are read as a 32-byte hash, an 8-byte validation salt at 32 and an 8-byte key salt
    // at 40. Any value under 48 bytes gives zero salts.
    const auto part = [](const std::string& value, std::size_t offset, std::size_t size) {
        if (value.size() < 48) {
            return std::string(size, '\0');
        }
        return value.substr(offset, size);
    };
    const std::string& own = ownerForm ? record_.OwnerValue : record_.UserValue;
    // The owner form hashes the first 48 bytes of /U after the password and salt; the user form
    // adds nothing.
    const std::string extra = ownerForm ? part(record_.UserValue, 0, 48) : std::string();
    std::string hash;
    HashAES256(pw + part(own, 32, 8) + extra, pw, extra, hash);
    // The first 32 bytes must equal the hash, and a value under 32 bytes never matches.
    if (own.size() < 32 || hash.compare(0, 32, own, 0, 32) != 0) {
        return false;
    }
    std::string intermediate;
    // The key salt gives the intermediate key that unwraps /UE or /OE.
    HashAES256(pw + part(own, 40, 8) + extra, pw, extra, intermediate);
    const std::string& wrapped = ownerForm ? record_.OwnerKeyValue : record_.UserKeyValue;
    if (wrapped.size() < 32) {
        return false;
    }
    const std::string zeroIV(16, '\0');
    std::string fileKey;
    // The wrapped key is decrypted with a zero IV, using only its first 32 bytes; a result of any
    // other length refuses the password.
    AESDecryptCBC(intermediate, zeroIV, std::string_view(wrapped).substr(0, 32), fileKey);
    if (fileKey.size() != 32) {
        return false;
    }
    currentFileKey_ = fileKey;
    std::string perms;
    // When /Perms is missing, short or fails the "adb" check, PermissionBits keeps the /P value.
    if (record_.PermsValue.size() >= 16) {
        AESDecryptCBC(currentFileKey_, zeroIV, std::string_view(record_.PermsValue).substr(0, 16), perms);
    }
    if (perms.size() >= 12 && perms.compare(9, 3, "adb") == 0) {
        std::uint32_t p = 0;
        // Bytes 0 to 3 hold /P low byte first: FC FF FF FF gives 0xFFFFFFFC, that is -4.
        for (int i = 3; i >= 0; --i) {
            p = (p << 8) | static_cast<unsigned char>(perms[static_cast<std::size_t>(i)]);
        }
        record_.PermissionBits = static_cast<std::int32_t>(p);
    }
    return true;
}

void TSmartPDFCrypt::ComputeHashR6(std::string_view input, std::string_view password, std::string& hash,
                                   std::string_view extra) {
    std::string k;
    SHA256OfBytes(input, k);
    std::string block;
    std::string e;
    // At least 64 rounds run (0 to 63). After that the loop ends at the first round r whose last
    // encrypted byte is at most r - 31, so it always ends by round 286, since no byte exceeds 255.
    for (int round = 0;; ++round) {
        block.clear();
        // Each round encrypts 64 copies of the password, the current hash and extra, so the block
        // is a multiple of 64 bytes and thus of the 16-byte AES block. The AES-128 key and IV are
        // k's first two 16-byte parts.
        std::string unit(password);
        unit += k;
        unit += extra;
        block.reserve(unit.size() * 64);
        for (int i = 0; i < 64; ++i) {
            block += unit;
        }
        AESEncryptCBC(std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), block, e);
        // The first 16 bytes as a big-endian number modulo 3: 256 is 1 modulo 3, so the byte sum.
        unsigned sum = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            sum += static_cast<unsigned char>(e[i]);
        }
        switch (sum % 3) {
            case 0:
                SHA256OfBytes(e, k);
                break;
            case 1:
                SHA384OfBytes(e, k);
                break;
            default:
                SHA512OfBytes(e, k);
                break;
        }
        if (round >= 63 && static_cast<int>(static_cast<unsigned char>(e.back())) <= round - 31) {
            break;
        }
    }
    // k is 48 or 64 bytes after SHA-384 or SHA-512; only its first 32 bytes form the hash.
    hash = k.substr(0, 32);
}

void TSmartPDFCrypt::SetPassword(std::u16string_view password) {
    // The user check runs first, so a password that passes both keeps the user key; the owner
    // check is reached only when the user check fails.
    if (CheckUserPassword(password) || CheckOwnerPassword(password)) {
        // The leading '!' keeps even an accepted empty password non-empty, so an empty
        // acceptedPassword_ means none is held.
        std::u16string accepted(1, u'!');
        accepted.append(password);
        acceptedPassword_ = std::move(accepted);
        objectKeyBase_ = currentFileKey_;
    } else {
        acceptedPassword_.clear();
    }
}

// Every key comes from the key accepted with the password: the security queries run checks of
// their own that replace the current key, and must not change how objects decrypt.
void TSmartPDFCrypt::GetObjectKey(std::int32_t number, std::int32_t generation, std::string& key) const {
    if (IsAES256()) {
        // AES-256 uses the file key unchanged for every object.
        key = objectKeyBase_;
        return;
    }
    std::string input = objectKeyBase_;
    const auto n = static_cast<std::uint32_t>(number);
    const auto g = static_cast<std::uint32_t>(generation);
    // Three low bytes of the object number and two of the generation, low byte first, so object 12
    // generation 0 adds 0C 00 00 00 00.
    input.push_back(static_cast<char>(n & 0xFF));
    input.push_back(static_cast<char>((n >> 8) & 0xFF));
    input.push_back(static_cast<char>((n >> 16) & 0xFF));
    input.push_back(static_cast<char>(g & 0xFF));
    input.push_back(static_cast<char>((g >> 8) & 0xFF));
    if (record_.CipherKind == kCipherAES) {
        input += "sAlT";
    }
    // The key is the file key's length plus 5, capped at 16: a 5-byte RC4-40 key gives 10 bytes,
    // and a 16-byte key stays 16.
    key = MD5Bytes(input).substr(0, std::min<std::size_t>(objectKeyBase_.size() + 5, 16));
}

void TSmartPDFCrypt::CryptObject(std::string_view key, TPDFObject* object, bool encrypt, int depth,
                                 std::vector<std::pair<TPDFObject*, std::string>>* damaged) const {
    if (object == nullptr) {
        return;
    }
    // Depth grows by one per level, so a tree nested too deep or holding itself stops at the depth
    // check instead of recursing without end.
    CheckNestingDepth(depth);
    const auto crypt = [&](std::string_view data) {
        std::string out;
        // RC4 is its own inverse, so one call serves both directions. AES has separate calls; a
        // string that fails to decrypt is recorded with its original bytes in damaged, when given,
        // and the object still receives whatever out holds.
        if (record_.CipherKind == kCipherAES) {
            if (encrypt) {
                AESEncryptString(key, data, out);
            } else if (!AESDecryptString(key, data, out) && damaged != nullptr) {
                damaged->emplace_back(object, std::string(data));
            }
        } else {
            RC4Crypt(key, data, out);
        }
        return out;
    };
    switch (object->Tag()) {
        case TPDFObject::kTagDictionary: {
            const auto* dict = static_cast<TPDFDictionary*>(object);
            // Only the /Contents of a signature dictionary is skipped. Keys are names and fall to
            // the default case, and references are not followed.
            const bool signature = IsSignatureDictionary(*dict);
            for (int i = 0; i < dict->Count(); ++i) {
                const TPDFDictionary::Entry entry = dict->GetEntry(i);
                if (signature && entry.key != nullptr && entry.key->GetValue() == "Contents") {
                    continue;
                }
                CryptObject(key, entry.value, encrypt, depth + 1, damaged);
            }
            break;
        }
        case TPDFObject::kTagArray: {
            const auto* array = static_cast<TPDFArray*>(object);
            for (int i = 0; i < array->Count(); ++i) {
                CryptObject(key, array->GetItem(i), encrypt, depth + 1, damaged);
            }
            break;
        }
        case TPDFObject::kTagString: {
            auto* string = static_cast<TPDFString*>(object);
            string->SetValue(crypt(string->GetValue()));
            break;
        }
        case TPDFObject::kTagStream: {
            auto* stream = static_cast<TPDFStream*>(object);
            TPDFDictionary* dict = stream->GetDictionary();
            const std::string type = dict != nullptr ? dict->GetTypeName() : std::string();
            // Cross-reference streams are never processed, metadata streams only when
            // MetadataEncrypted is set, and all others always; a stream's dictionary is processed
            // only together with its data.
            const bool encrypted = type == "Metadata" ? record_.MetadataEncrypted : type != "XRef";
            if (encrypted) {
                stream->SetRawData(crypt(stream->GetRawData()));
                CryptObject(key, dict, encrypt, depth + 1, damaged);
            }
            break;
        }
        default:
            break;
    }
}

void TSmartPDFCrypt::DecryptObject(std::string_view key, TPDFObject* object,
                                   std::vector<std::pair<TPDFObject*, std::string>>* damaged) const {
    // Decryption may collect damaged strings; EncryptObject passes no list.
    CryptObject(key, object, false, 0, damaged);
}

void TSmartPDFCrypt::EncryptObject(std::string_view key, TPDFObject* object) const {
    CryptObject(key, object, true, 0, nullptr);
}

// The password held from SetPassword, without its "!" mark, at most 32 characters.
std::u16string TSmartPDFCrypt::HeldPassword() const {
    if (acceptedPassword_.empty()) {
        return {};
    }
    // Starting at 1 drops the '!' mark, and the length cuts the password at 32 characters.
    return acceptedPassword_.substr(1, 32);
}

// Answer codes: 0 not encrypted, 1 encrypted, 2 no password needed / not held, 3 password needed
// / held, 4-6 permission answers (4 allowed, 5 refused, 6 allowed), 7, 8, 12, 13, 15 the ciphers
// RC4-40, RC4-128, AES-128, AES-256 R5, AES-256 R6, 14 RC4 of another length, 9 /V 0, 10 low-
// resolution printing only, 11 unknown.
std::int32_t TSmartPDFCrypt::GetSecurityInfo(std::int32_t query) {
    // /V 0 answers 9 to every query, and a state that is neither none nor active answers 11.
    if (state_ == kEncryptionVZero) {
        return 9;
    }
    if (state_ != kEncryptionNone && state_ != kEncryptionActive) {
        return 11;
    }
    const bool none = state_ == kEncryptionNone;
    const std::uint32_t p = permissionFlags_;
    // With no encryption every permission reads allowed (6); otherwise a permission is allowed
    // only when its /P bit is set.
    const auto permission = [&](int bit) { return none ? 6 : (PermsByte(p, bit) != 0 ? 6 : 5); };
    // Bits 9 to 11 count only at RC4-128 or AES-128 strength; at any other strength they answer 5
    // whatever /P says.
    const auto richPermission = [&](int bit) {
        if (none) {
            return 6;
        }
        return ((strength_ == kStrengthRC4_128 || strength_ == kStrengthAES128) && PermsByte(p, bit) != 0)
                   ? 6
                   : 5;
    };
    switch (query) {
        case 0:
            return none ? 0 : 1;
        case 1:
            // These checks replace currentFileKey_ but not objectKeyBase_, so object decryption is
            // unaffected.
            return none ? 2 : (CheckUserPassword(u"") ? 2 : 3);
        case 2: {
            // Owner access needs no password when the empty one passes as owner; otherwise it
            // counts as held when the held password passes the owner check.
            if (none || CheckOwnerPassword(u"")) {
                return 2;
            }
            return (!acceptedPassword_.empty() && CheckOwnerPassword(HeldPassword())) ? 2 : 3;
        }
        case 3:
            if (none) {
                return 4;
            }
            // Printing: with bit 3 clear it is refused. With bit 3 set, RC4-40 files and files
            // with bit 12 allow full printing, and the rest only low-resolution printing (10).
            if (PermsByte(p, 3) == 0) {
                return 5;
            }
            return (strength_ == kStrengthRC4_40 || PermsByte(p, 12) != 0) ? 4 : 10;
        case 4:
            return permission(4);
        case 5:
            return permission(5);
        case 6:
            return permission(6);
        case 7:
            return richPermission(9);
        case 8:
            return richPermission(10);
        case 9:
            return richPermission(11);
        case 10: {
            if (none) {
                return 11;
            }
            // A key of 41 to 127 bits answers 14 before the strength table is consulted.
            if (record_.KeyLength > 40 && record_.KeyLength < 128) {
                return 14;
            }
            switch (strength_) {
                case kStrengthRC4_40:
                    return 7;
                case kStrengthRC4_128:
                    return 8;
                case kStrengthAES128:
                    return 12;
                case kStrengthAES256R5:
                    return 13;
                case kStrengthAES256R6:
                    return 15;
                default:
                    return 11;
            }
        }
        case 11:
            // Here 3 means the held password, empty when none is held, passes the check, and 2
            // that it does not; query 12 does the same with the owner check.
            return none ? 11 : (CheckUserPassword(HeldPassword()) ? 3 : 2);
        case 12:
            return none ? 11 : (CheckOwnerPassword(HeldPassword()) ? 3 : 2);
        case 13:
            if (none) {
                return 11;
            }
            // The key length in bits for RC4 of another length, and 0 for every other cipher.
            return (record_.KeyLength > 40 && record_.KeyLength < 128) ? record_.KeyLength : 0;
        default:
            return 11;
    }
}

}  // namespace pdf
