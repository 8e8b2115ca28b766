/*
 * Summarises one input file through a TSmartPDFReader. The constructor first reads the trailer's
 * /Encrypt into a record and a state, then builds the security handler from that record and the
 * first trailer's file ID. Only when asked, and only when the file is plain or the password opens
 * it, does it go on to read the catalog, the page count and the form-field count. Two reader hooks
 * tie the summary to later reads: a file-ID change refreshes the handler's first ID, and each
 * loaded object stream is decrypted with its object key. The destructor clears both hooks.
 */
#include "pdf/file/smart/smart_info.h"

#include "pdf/file/objects/objects.h"
#include "pdf/file/smart/smart_reader.h"

namespace pdf {

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader& reader, bool readDetails, std::u16string_view password)
    : reader_(reader), version_(reader.Version()) {
    // The hooks are set before ReadEncryption, so an object stream loaded while /Encrypt is
    // resolved already reaches DecryptStream while crypt_ is still null.
    reader_.OnFileIDChanged = [this] { UpdateFileID(); };
    reader_.OnDecryptStream = [this](std::int32_t number, TPDFStream* stream) {
        DecryptStream(number, stream);
    };
    ReadEncryption();
    std::string id;
    GetFileID(id);
    crypt_ = std::make_unique<TSmartPDFCrypt>(record_, id, state_);
    crypt_->SetPassword(password);
    // With a wrong password, or any state other than none or active, neither the catalog nor the
    // form is read, and both counts stay 0.
    if (readDetails &&
        (state_ == kEncryptionNone || (state_ == kEncryptionActive && CheckPassword(password)))) {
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

// Only the first trailer's /ID is read. The result stays empty when there is no trailer, /ID is no
// array or an empty one, or its first item is not a direct string.
void TSmartPDFInfo::GetFileID(std::string& id) const {
    id.clear();
    TPDFDictionary* trailer = reader_.FirstTrailer();
    if (trailer == nullptr) {
        return;
    }
    if (TPDFArray* ids = As<TPDFArray>(trailer->GetValue("ID")); ids != nullptr && ids->Count() > 0) {
        if (TPDFString* first = As<TPDFString>(ids->GetItem(0))) {
            id = first->GetValue();
        }
    }
}

void TSmartPDFInfo::ReadCatalog() {
    entries_ = reader_.GetCatalogEntries();
    if (entries_.catalog == nullptr) {
        return;
    }
    pages_ = As<TPDFDictionary>(reader_.Resolve(entries_.catalog->GetValue("Pages")));
    // A pages root is taken when its /Type is Pages, or when it has /Kids without that type.
    if (pages_ == nullptr || (pages_->GetTypeName() != "Pages" && pages_->GetValue("Kids") == nullptr)) {
        return;
    }
    if (TPDFNumeric* number = As<TPDFNumeric>(reader_.Resolve(pages_->GetValue("Count")))) {
        pageCount_ = number->GetInteger();
    }
}

void TSmartPDFInfo::ReadFormFieldCount() {
    if (entries_.catalog == nullptr) {
        return;
    }
    acroForm_ = As<TPDFDictionary>(reader_.Resolve(entries_.catalog->GetValue("AcroForm")));
    if (acroForm_ == nullptr) {
        return;
    }
    // Counts the entries of /Fields itself; fields reached only through another field's /Kids are
    // not counted.
    if (TPDFArray* array = As<TPDFArray>(reader_.Resolve(acroForm_->GetValue("Fields")))) {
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
    // Called by the reader after it sets a new /ID in the first trailer, so GetFileID reads the
    // new value.
    crypt_->SetFirstFileID(id);
}

void TSmartPDFInfo::DecryptStream(std::int32_t number, TPDFStream* stream) {
    // The /Encrypt dictionary is read before the handler exists; an object stream loaded for it
    // (a damaged file) stays as it is.
    if (state_ != kEncryptionActive || crypt_ == nullptr) {
        return;
    }
    std::string key;
    // Compressed objects and unknown numbers get generation 0 from the reader.
    crypt_->GetObjectKey(number, reader_.GetGeneration(number), key);
    crypt_->DecryptObject(key, stream);
}

}  // namespace pdf
