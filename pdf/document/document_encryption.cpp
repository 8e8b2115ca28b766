// A document's encryption: which /Encrypt it accepts, the passwords tried at load, objects
// decrypted as they are parsed and encrypted again for a save, and the removal of encryption.
// Keys, password checks and ciphers are the file layer's; this unit never derives one itself.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "pdf/document/document.h"
#include "pdf/file/base/dates.h"
#include "pdf/file/base/numbers.h"
#include "pdf/file/crypto/digest.h"

namespace pdf {
namespace {

// The key length in bytes that marks AES-256 in the file layer's record.
constexpr std::int32_t kAES256KeyBytes = 32;

TPDFCipher CipherOf(const TSmartPDFEncryption& record) {
    if (record.CipherKind != kCipherAES) {
        return TPDFCipher::RC4;
    }
    return record.KeyLength == kAES256KeyBytes ? TPDFCipher::AES256 : TPDFCipher::AES128;
}

// The first string of the trailer's /ID: the file identifier the keys of revisions 2 to 4 use.
std::string FirstFileID(TPDFDictionary* trailer) {
    TPDFArray* id = trailer != nullptr ? As<TPDFArray>(trailer->GetValue("ID", true)) : nullptr;
    const TPDFString* first = id != nullptr && id->Count() > 0 ? As<TPDFString>(id->GetItem(0)) : nullptr;
    return first != nullptr ? first->GetValue() : std::string();
}

// A string or stream that did not decrypt is still empty when the caller left it alone.
bool StillEmpty(const TPDFObject* data) {
    if (data->Tag() == TPDFObject::kTagString) {
        return static_cast<const TPDFString*>(data)->GetValue().empty();
    }
    return data->Tag() == TPDFObject::kTagStream &&
           static_cast<const TPDFStream*>(data)->GetRawData().empty();
}

// The strings and streams of the object as it is now; a damaged item the caller has since
// removed from the object is no longer among them and must not be touched.
void CollectData(TPDFObject* object, std::unordered_set<const TPDFObject*>& found, int depth) {
    if (object == nullptr || depth > kMaxNestingDepth) {
        return;
    }
    switch (object->Tag()) {
        case TPDFObject::kTagString:
            found.insert(object);
            break;
        case TPDFObject::kTagStream:
            found.insert(object);
            CollectData(static_cast<TPDFStream*>(object)->GetDictionary(), found, depth + 1);
            break;
        case TPDFObject::kTagDictionary: {
            const auto* dictionary = static_cast<TPDFDictionary*>(object);
            for (int i = 0; i < dictionary->Count(); ++i) {
                CollectData(dictionary->GetEntry(i).value, found, depth + 1);
            }
            break;
        }
        case TPDFObject::kTagArray: {
            const auto* array = static_cast<TPDFArray*>(object);
            for (int i = 0; i < array->Count(); ++i) {
                CollectData(array->GetItem(i), found, depth + 1);
            }
            break;
        }
        default:
            break;
    }
}

void PutBack(TPDFObject* data, std::string cipherText) {
    if (data->Tag() == TPDFObject::kTagString) {
        static_cast<TPDFString*>(data)->SetValue(std::move(cipherText));
    } else if (data->Tag() == TPDFObject::kTagStream) {
        static_cast<TPDFStream*>(data)->SetRawData(std::move(cipherText));
    }
}

}  // namespace

// ---- the document's own decryptor ----

bool TPDFStandardDecryptor::Open(TPDFDocument& document, std::u16string_view password) {
    document.TryPassword(u"");
    if (!password.empty()) {
        document.TryPassword(password);
    }
    const TPDFEncryption& state = document.Encryption();
    if (!state.UserMatched && !state.OwnerMatched) {
        return false;
    }
    // Without /ID the file cannot be written back encrypted with the same keys: it is decrypted
    // completely and saved without encryption under a new identifier.
    if (document.Trailer()->GetValue("ID", false) == nullptr) {
        document.RemoveEncryption();
        document.FileIDArray();
    }
    return true;
}

void TPDFStandardDecryptor::DecryptObject(TPDFIndObj& object) {
    object.Owner.DecryptObject(object);
}

std::string TPDFStandardDecryptor::SavedText(TPDFIndObj& object) {
    TPDFDocument& document = object.Owner;
    TPDFObject* parsed = object.GetObject();
    if (parsed == nullptr || !document.SavesEncrypted() ||
        object.Number == document.Encryption().ObjectNumber) {
        return object.TextOf(parsed);
    }
    document.EncryptObject(object);
    std::string text = object.TextOf(object.Object);
    document.DecryptObject(object);
    return text;
}

// ---- TPDFDocument ----

TPDFEncryptionState TPDFDocument::EncryptionState() {
    if (!encryption_->Examined) {
        ExamineEncryption();
    }
    return encryption_->State;
}

void TPDFDocument::ExamineEncryption() {
    TPDFEncryption& state = *encryption_;
    state = TPDFEncryption{};
    // Set before the dictionary is resolved: resolving it asks whether objects can be decrypted.
    state.Examined = true;
    TPDFObject* entry = trailer_ != nullptr ? trailer_->GetValue("Encrypt", false) : nullptr;
    if (entry == nullptr) {
        return;
    }
    state.Encrypted = true;
    if (entry->Tag() == TPDFObject::kTagIndRef) {
        state.ObjectNumber = static_cast<TPDFIndRef*>(entry)->RefNumber();
    }
    const TPDFDictionary* dictionary = As<TPDFDictionary>(trailer_->GetValue("Encrypt", true));
    const std::uint8_t fileState = ReadEncryptionRecord(dictionary, state.Record);
    state.State = state.Record.Revision != 0 ? TPDFEncryptionState::Accepted : TPDFEncryptionState::Refused;
    if (state.State != TPDFEncryptionState::Accepted) {
        state.Record.VersionCode = 0;
    }
    state.Cipher = CipherOf(state.Record);
    SetPermissions(state.Record.PermissionBits);
    state.Crypt = std::make_unique<TSmartPDFCrypt>(state.Record, FirstFileID(trailer_), fileState);
}

void TPDFDocument::TryPassword(std::u16string_view password) {
    EncryptionState();
    TPDFEncryption& state = *encryption_;
    state.UserMatched = false;
    state.OwnerMatched = false;
    if (state.Crypt == nullptr || state.State != TPDFEncryptionState::Accepted) {
        state.Password.clear();
        state.FileKey.clear();
        return;
    }
    state.UserMatched = state.Crypt->CheckUserPassword(password);
    std::string key = state.Crypt->CurrentFileKey();
    state.OwnerMatched = state.Crypt->CheckOwnerPassword(password);
    if (!state.UserMatched) {
        key = state.Crypt->CurrentFileKey();
    }
    if (state.UserMatched || state.OwnerMatched) {
        state.Password = std::u16string(password);
        state.FileKey = std::move(key);
        // The file layer builds object keys on the key of the password it accepted.
        state.Crypt->SetPassword(password);
    } else {
        state.Password.clear();
        state.FileKey.clear();
    }
}

bool TPDFDocument::CanDecrypt() {
    return EncryptionState() == TPDFEncryptionState::Accepted &&
           (encryption_->UserMatched || encryption_->OwnerMatched);
}

bool TPDFDocument::SavesEncrypted() {
    return CanDecrypt();
}

std::string TPDFDocument::ObjectKey(std::int32_t number, std::int32_t generation) {
    if (!CanDecrypt() || number == encryption_->ObjectNumber) {
        return {};
    }
    std::string key;
    encryption_->Crypt->GetObjectKey(number, generation, key);
    return key;
}

void TPDFDocument::DecryptObject(TPDFIndObj& object) {
    if (object.Object == nullptr || object.Plain || !CanDecrypt()) {
        return;
    }
    object.Plain = true;
    const std::string key = ObjectKey(object.Number, object.Generation);
    if (key.empty()) {
        return;
    }
    std::vector<std::pair<TPDFObject*, std::string>> damaged;
    try {
        encryption_->Crypt->DecryptObject(key, object.Object, &damaged);
    } catch (const EPDFError&) {
        // Nested past the object layer's limit: what was reached is decrypted, the rest stays.
    }
    std::vector<TPDFDamagedData>& kept = encryption_->Damage[object.Number];
    kept.clear();
    for (auto& [data, cipherText] : damaged) {
        kept.push_back({data, std::move(cipherText)});
    }
    if (kept.empty()) {
        encryption_->Damage.erase(object.Number);
    }
}

void TPDFDocument::EncryptObject(TPDFIndObj& object) {
    if (!object.Plain || object.Object == nullptr) {
        return;
    }
    object.Plain = false;
    const std::string key = ObjectKey(object.Number, object.Generation);
    if (key.empty()) {
        return;
    }
    // Data that did not decrypt goes back as the cipher text the file held, unless it was given
    // anew since: encrypting its empty stand-in would write a valid empty value in its place.
    std::vector<const TPDFDamagedData*> untouched;
    const auto damaged = encryption_->Damage.find(object.Number);
    if (damaged != encryption_->Damage.end()) {
        std::unordered_set<const TPDFObject*> present;
        CollectData(object.Object, present, 0);
        for (const TPDFDamagedData& item : damaged->second) {
            if (present.count(item.Data) != 0 && StillEmpty(item.Data)) {
                untouched.push_back(&item);
            }
        }
    }
    try {
        encryption_->Crypt->EncryptObject(key, object.Object);
    } catch (const EPDFError&) {
        // The same depth limit held at decryption: the same part is written encrypted.
    }
    for (const TPDFDamagedData* item : untouched) {
        PutBack(item->Data, item->CipherText);
    }
}

std::vector<std::int32_t> TPDFDocument::DecryptionDamage() const {
    std::vector<std::int32_t> numbers;
    for (const auto& [number, items] : encryption_->Damage) {
        numbers.push_back(number);
    }
    return numbers;
}

void TPDFDocument::SetPermissions(std::int32_t permissions) {
    encryption_->Permissions = permissions;
}

bool TPDFDocument::RemoveEncryption() {
    if (!CanDecrypt()) {
        return false;
    }
    for (const auto& object : objects_) {
        if (object->Compressed) {
            continue;
        }
        try {
            object->GetObject();
        } catch (const std::exception&) {
            // An object that cannot be read stays as it is.
        }
    }
    for (const auto& object : objects_) {
        object->Plain = false;
    }
    const std::int32_t number = encryption_->ObjectNumber;
    const TPDFObject* entry = trailer_->GetValue("Encrypt", false);
    const bool indirect = entry != nullptr && entry->Tag() == TPDFObject::kTagIndRef;
    trailer_->DeleteKey("Encrypt");
    if (indirect) {
        TPDFIndObj* holder = FindObject(number);
        if (holder != nullptr && holder->Object != nullptr &&
            holder->Object->Tag() == TPDFObject::kTagDictionary) {
            const auto at = std::find_if(objects_.begin(), objects_.end(),
                                         [holder](const auto& o) { return o.get() == holder; });
            holder->Object->DeleteWithChildren();
            objects_.erase(at);
            RebuildNumberIndex();
        }
    }
    // The damaged data stays listed: it is written empty now.
    auto damage = std::move(encryption_->Damage);
    *encryption_ = TPDFEncryption{};
    encryption_->Damage = std::move(damage);
    return true;
}

TPDFArray* TPDFDocument::FileIDArray() {
    if (TPDFArray* id = As<TPDFArray>(trailer_->GetValue("ID", true))) {
        return id;
    }
    trailer_->DeleteKey("ID");
    // The identifier only has to differ between documents made at different moments.
    MD5Digest digest{};
    MD5OfString(FloatToGeneralText(DateTimeToSerial(CurrentLocalDateTime())), digest);
    std::string id;
    MD5DigestToBytes(digest, id);
    TPDFArray* array = pool_->NewArrayOf(
        {pool_->NewString(id, TPDFString::kHexadecimal), pool_->NewString(id, TPDFString::kHexadecimal)});
    trailer_->SetValue("ID", array);
    return array;
}

}  // namespace pdf
