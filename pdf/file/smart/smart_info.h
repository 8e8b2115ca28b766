#pragma once

// A summary of one input file read through the object-level reader: version, catalog, /Info and
// pages references, page count, encryption record and state, form-field count. It owns the
// standard security handler and decrypts object streams for the reader.

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/file/security/security.h"
#include "pdf/file/smart/smart_reader.h"

namespace pdf {

class TPDFDictionary;
class TPDFIndRef;
class TPDFStream;

class TSmartPDFInfo {
  public:
    // Installs itself on the reader's events; with readDetails reads the catalog and the form
    // when the file is not encrypted or the password opens it.
    TSmartPDFInfo(TSmartPDFReader& reader, bool readDetails, std::u16string_view password);
    ~TSmartPDFInfo();
    TSmartPDFInfo(const TSmartPDFInfo&) = delete;
    TSmartPDFInfo& operator=(const TSmartPDFInfo&) = delete;

    bool CheckPassword(std::u16string_view password);
    // Decimal text of the handler's answer to the query.
    std::string GetSecurityInfo(std::int32_t query);
    // The key of an object's strings and streams under the accepted password.
    void GetObjectKey(std::int32_t number, std::int32_t generation, std::string& key) const;

    std::int32_t PageCount() const { return pageCount_; }
    std::int32_t FormFieldCount() const { return formFieldCount_; }
    const std::string& Version() const { return version_; }
    std::uint8_t EncryptionState() const { return state_; }
    const TSmartPDFEncryption& Encryption() const { return record_; }
    TSmartPDFCrypt& Crypt() { return *crypt_; }
    TPDFDictionary* Catalog() const { return entries_.catalog; }
    TPDFIndRef* CatalogRef() const { return entries_.catalogRef; }
    TPDFDictionary* Info() const { return entries_.info; }
    TPDFIndRef* InfoRef() const { return entries_.infoRef; }
    TPDFDictionary* Pages() const { return pages_; }
    TPDFDictionary* EncryptDict() const { return encrypt_; }
    TPDFDictionary* AcroForm() const { return acroForm_; }

  private:
    void ReadEncryption();
    void GetFileID(std::string& id) const;
    void ReadCatalog();
    void ReadFormFieldCount();
    void UpdateFileID();
    void DecryptStream(std::int32_t number, TPDFStream* stream);

    TSmartPDFReader& reader_;
    std::string version_;
    std::int32_t pageCount_ = 0;
    std::int32_t formFieldCount_ = 0;
    TSmartPDFReader::CatalogEntries entries_;
    TPDFDictionary* pages_ = nullptr;
    TPDFDictionary* encrypt_ = nullptr;
    TPDFDictionary* acroForm_ = nullptr;
    std::uint8_t state_ = kEncryptionNone;
    TSmartPDFEncryption record_;
    std::unique_ptr<TSmartPDFCrypt> crypt_;
};

}  // namespace pdf
