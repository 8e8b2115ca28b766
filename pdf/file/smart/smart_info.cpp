#include "pdf/file/smart/smart_info.h"

#include "pdf/file/objects/objects.h"
#include "pdf/file/smart/smart_reader.h"

namespace pdf {

namespace {

template <class T>
T* As(TPDFObject* object, char tag) {
    return object != nullptr && object->Tag() == tag ? static_cast<T*>(object) : nullptr;
}

}  // namespace

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader& reader, bool readDetails, std::u16string_view password)
    : reader_(reader), version_(reader.Version()) {
    reader_.OnFileIDChanged = [this] { UpdateFileID(); };
    reader_.OnDecryptStream = [this](std::int32_t number, TPDFStream* stream) { DecryptStream(number, stream); };
    ReadEncryption();
    std::string id;
    GetFileID(id);
    crypt_ = std::make_unique<TSmartPDFCrypt>(record_, id, state_);
    crypt_->SetPassword(password);
    if (readDetails && (state_ == kEncryptionNone || (state_ == kEncryptionActive && CheckPassword(password)))) {
        ReadCatalog();
        ReadFormFieldCount();
    }
}

// The reader outlives the summary; its events must not call into a freed one.
TSmartPDFInfo::~TSmartPDFInfo() {
    reader_.OnFileIDChanged = nullptr;
    reader_.OnDecryptStream = nullptr;
}

bool TSmartPDFInfo::CheckPassword(std::u16string_view password) {
    return crypt_->CheckUserPassword(password) || crypt_->CheckOwnerPassword(password);
}

void TSmartPDFInfo::ReadEncryption() {
    encrypt_ = reader_.GetTrailerDict("Encrypt");
    state_ = ReadEncryptionRecord(encrypt_, record_);
}

void TSmartPDFInfo::GetFileID(std::string& id) const {
    id.clear();
    TPDFDictionary* trailer = reader_.FirstTrailer();
    if (trailer == nullptr) {
        return;
    }
    if (auto* ids = As<TPDFArray>(trailer->GetValue("ID"), TPDFObject::kTagArray); ids != nullptr && ids->Count() > 0) {
        if (auto* first = As<TPDFString>(ids->GetItem(0), TPDFObject::kTagString)) {
            id = first->GetValue();
        }
    }
}

void TSmartPDFInfo::ReadCatalog() {
    catalogRef_ = reader_.GetTrailerRef("Root");
    catalog_ = reader_.GetTrailerDict("Root");
    infoRef_ = reader_.GetTrailerRef("Info");
    info_ = reader_.GetTrailerDict("Info");
    if (catalog_ == nullptr) {
        return;
    }
    TPDFObject* pages = catalog_->GetValue("Pages");
    if (auto* ref = As<TPDFIndRef>(pages, TPDFObject::kTagIndRef)) {
        pages = reader_.GetObject(ref->RefNumber(), nullptr);
    }
    pages_ = As<TPDFDictionary>(pages, TPDFObject::kTagDictionary);
    if (pages_ == nullptr || (pages_->GetTypeName() != "Pages" && pages_->GetValue("Kids") == nullptr)) {
        return;
    }
    TPDFObject* count = pages_->GetValue("Count");
    if (auto* ref = As<TPDFIndRef>(count, TPDFObject::kTagIndRef)) {
        count = reader_.GetObject(ref->RefNumber(), nullptr);
    }
    if (auto* number = As<TPDFNumeric>(count, TPDFObject::kTagNumeric)) {
        pageCount_ = number->GetInteger();
    }
}

void TSmartPDFInfo::ReadFormFieldCount() {
    if (catalog_ == nullptr) {
        return;
    }
    TPDFObject* form = catalog_->GetValue("AcroForm");
    if (auto* ref = As<TPDFIndRef>(form, TPDFObject::kTagIndRef)) {
        form = reader_.GetObject(ref->RefNumber(), nullptr);
    }
    acroForm_ = As<TPDFDictionary>(form, TPDFObject::kTagDictionary);
    if (acroForm_ == nullptr) {
        return;
    }
    TPDFObject* fields = acroForm_->GetValue("Fields");
    if (auto* ref = As<TPDFIndRef>(fields, TPDFObject::kTagIndRef)) {
        fields = reader_.GetObject(ref->RefNumber(), nullptr);
    }
    if (auto* array = As<TPDFArray>(fields, TPDFObject::kTagArray)) {
        formFieldCount_ = array->Count();
    }
}

std::string TSmartPDFInfo::GetSecurityInfo(std::int32_t query) {
    return std::to_string(crypt_->GetSecurityInfo(query));
}

void TSmartPDFInfo::GetObjectKey(std::int32_t number, std::int32_t generation, std::string& key) const {
    crypt_->GetObjectKey(number, generation, key);
}

void TSmartPDFInfo::UpdateFileID() {
    std::string id;
    GetFileID(id);
    crypt_->SetFirstFileID(id);
}

void TSmartPDFInfo::DecryptStream(std::int32_t number, TPDFStream* stream) {
    // The /Encrypt dictionary is read before the handler exists; an object stream loaded for it
    // (a damaged file) stays as it is.
    if (state_ != kEncryptionActive || crypt_ == nullptr) {
        return;
    }
    std::string key;
    crypt_->GetObjectKey(number, reader_.GetGeneration(number), key);
    crypt_->DecryptObject(key, stream);
}

}  // namespace pdf
