#pragma once

// The object-level reader: a PDF file read one numbered object at a time, without building a
// document. It finds the header (and any bytes in front of it), collects the cross-reference
// entries and trailers, cuts each object's text out of the file or out of its object stream,
// parses it with its stream data, and keeps the last parsed objects in a small cache.
// Hostile files are bounded: object numbers beyond the format's limit are ignored, entries are
// kept sparsely, and chains of object streams or /Length references that lead back to an object
// being read end with nothing instead of recursing.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/file/base/int_lists.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/xref/raw_analyser.h"
#include "pdf/file/xref/xref_reader.h"

namespace pdf {

// Reader status.
inline constexpr std::uint8_t kSmartReady = 0;
inline constexpr std::uint8_t kSmartNoHeader = 1;
inline constexpr std::uint8_t kSmartNoXRef = 2;

// The highest object number a PDF file may use (ISO 32000-1, Annex C); higher numbers are
// damage or an attack and are not taken into the entry table.
inline constexpr std::int32_t kMaxPDFObjectNumber = 8388607;

class TSmartPDFReader {
  public:
    struct Entry {
        std::int32_t Number = 0;
        std::int64_t Offset = 0;      // the object stream's number for a compressed entry
        std::int32_t Generation = 0;  // the index inside the object stream for a compressed entry
        XRefEntryKind Kind = XRefEntryKind::Unknown;
    };

    // The reader works on the file's bytes, which the caller keeps alive as long as the reader.
    explicit TSmartPDFReader(std::string_view file);
    TSmartPDFReader(const TSmartPDFReader&) = delete;
    TSmartPDFReader& operator=(const TSmartPDFReader&) = delete;

    std::uint8_t Status() const { return status_; }
    const std::string& Version() const { return version_; }
    std::int32_t HeaderShift() const { return headerShift_; }
    bool IsShifted() const { return shifted_; }
    bool IsEncrypted() const { return encrypted_; }
    std::int64_t StartXRef() const { return startXRef_; }
    TPDFDictionary* FirstTrailer() const { return firstTrailer_; }
    const std::vector<TPDFDictionary*>& Trailers() const { return trailers_; }
    TPDFStructure& Pool() { return pool_; }

    // The highest number in the entry table; 0 for an empty table.
    std::int32_t MaxObjectNumber() const;
    // The entry of a number, nil when none was reported.
    const Entry* GetEntry(std::int32_t number) const;
    // The numbers of the entry table in ascending order.
    std::vector<std::int32_t> EntryNumbers() const;
    // 0 for compressed entries and numbers outside the table.
    std::int32_t GetGeneration(std::int32_t number) const;

    // The text of the object after its "N G obj" header; empty when it cannot be read.
    void GetObjectText(std::int32_t number, std::string& text);
    void GetObjectFromStream(std::int32_t streamNumber, std::int32_t objectNumber, std::string& text,
                             std::int32_t index);
    // Where the stream data of an object text starts (0-based) and how long it is.
    bool FindStreamData(std::string_view text, std::int64_t& start, std::int64_t& length);

    // With a pool: a fresh parse into it. Without: the reader's own pool and cache.
    TPDFObject* ParseObjectByNumber(std::int32_t number, TPDFStructure* pool);
    TPDFObject* GetCachedObject(std::int32_t number);
    TPDFObject* GetObject(std::int32_t number, TPDFStructure* pool);

    // The key's value in the first trailer, else in the later ones; references resolved.
    TPDFDictionary* GetTrailerDict(std::string_view key);
    // The key's value found the same way when it is a reference.
    TPDFIndRef* GetTrailerRef(std::string_view key);
    // A reference resolved through GetObject without a pool; any other value as it is.
    TPDFObject* Resolve(TPDFObject* value);
    // The trailers' /Root and /Info, as references and as the dictionaries they name.
    struct CatalogEntries {
        TPDFIndRef* catalogRef = nullptr;
        TPDFDictionary* catalog = nullptr;
        TPDFIndRef* infoRef = nullptr;
        TPDFDictionary* info = nullptr;
    };
    CatalogEntries GetCatalogEntries();

    // Rewrites the first trailer for a classic cross-reference table written after it.
    void PrepareTrailer();

    std::function<void()> OnFileIDChanged;
    std::function<void(std::int32_t number, TPDFStream* stream)> OnDecryptStream;

    static constexpr std::size_t kObjectCacheSize = 100;

  private:
    // A decoded object stream with its header (object number and offset pairs), read once.
    struct ObjectStream {
        TPDFStream* stream = nullptr;
        std::vector<std::int64_t> header;
    };

    bool ReadHeader();
    bool ReadXRef();
    bool ReadXRefSection(std::int64_t offset);
    bool ReadXRefSectionShifted(std::int32_t shift, std::int64_t offset);
    bool ReadSectionWithBase(std::int64_t base, std::int64_t offset);
    void AddXRefEntry(std::int32_t number, std::int32_t generation, std::int64_t offset, XRefEntryKind kind);
    void AddTrailer(const std::string& text);
    void RepairShiftedNumbering();
    // Replaces the entries and trailers by what the scan of the file's object headers finds.
    void UseDamagedFileScan();
    void AddObjectStreamMembers(std::int32_t streamNumber);
    // Runs the scan once; later calls reuse it.
    void ScanObjectHeaders();
    void ScannedObjectText(std::int32_t number, std::string& text);
    static std::int64_t HeaderNumber(std::string_view text);
    static void StripHeader(std::string& text);
    TPDFObject* FindTrailerValue(std::string_view key) const;
    bool TableLeadsToNoObject() const;
    bool HasPrevThatIsNoNumber() const;
    bool TableHidesEncryption();
    const ObjectStream* LoadObjectStream(std::int32_t streamNumber);
    // The decoded data of the object stream and the 0-based position where the member with the
    // number starts; false when the stream's header cannot place it.
    bool LocateInStream(std::int32_t streamNumber, std::int32_t objectNumber, std::int32_t index,
                        std::string_view& data, std::int64_t& begin);

    std::string_view file_;
    std::string version_;
    TPDFStructure pool_;
    std::uint8_t status_ = kSmartReady;
    TPDFDictionary* firstTrailer_ = nullptr;
    std::vector<TPDFDictionary*> trailers_;
    bool encrypted_ = false;
    std::map<std::int32_t, Entry> entries_;
    TZembSortedInt64List offsets_;
    std::int64_t startXRef_ = 0;
    std::int32_t headerShift_ = 0;
    bool shifted_ = false;
    std::map<std::int32_t, ObjectStream> objectStreams_;  // decoded once, kept
    std::deque<std::pair<std::int32_t, TPDFObject*>> cache_;
    // Objects whose parse is under way: a /Length or an object stream that leads back to one of
    // them reads as nothing.
    std::set<std::int32_t> inProgress_;
    // The scan of object headers, run when the table fails or an offset leads elsewhere.
    bool scanDone_ = false;
    struct ScannedHeader {
        std::int64_t offset = 0;
        std::int32_t generation = 0;
    };
    std::map<std::int32_t, ScannedHeader> scanned_;  // number -> its newest header
    TZembRawAnalyser scan_;                          // every header, in file order
    std::string scannedTrailer_;
};

}  // namespace pdf
