#pragma once
// One PDF document held in memory: the whole file as bytes, an index of every indirect object
// with its byte range, and the object pool that parses each object the first time something asks
// for it. Loading repairs what real files get wrong (junk before the header, numbering one too
// high, offsets a few bytes off, unusable cross-reference tables) and never trusts a number of
// the file to size an allocation or bound a loop.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/document/document_encryption.h"
#include "pdf/document/font.h"
#include "pdf/document/form.h"
#include "pdf/document/page_tree.h"
#include "pdf/file/base/stream.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/xref/raw_analyser.h"
#include "pdf/file/xref/xref_reader.h"

namespace pdf {

class TPDFDocument;
class TPDFIndObj;
class TOstrelPDFLibraryXMP;

// Where the load hands an encrypted document's strings and streams over for decryption, and the
// save takes each object's text. This base has no security handler: it accepts no password, so
// an encrypted file does not load (result 1), and it leaves every object as read.
class TPDFDecryptor {
  public:
    virtual ~TPDFDecryptor() = default;
    // Called once per load when the trailer's /Encrypt is a dictionary or leads to one:
    // tries the empty password and then `password`. True when one matched; the decryptor may then
    // change the document (drop the encryption of a file without /ID).
    virtual bool Open(TPDFDocument& document, std::u16string_view password);
    // Called for every parsed object that is not plain yet: decrypts its strings and stream
    // data in place and marks it plain. The default leaves it as read.
    virtual void DecryptObject(TPDFIndObj& object);
    // The object's text as a save writes it. The default: the object as it is in memory.
    virtual std::string SavedText(TPDFIndObj& object);
};

// The document's own decryptor: the standard security handler over the document's encryption
// state (revisions 2 to 6); a save of an encrypted document writes it encrypted again.
class TPDFStandardDecryptor final : public TPDFDecryptor {
  public:
    bool Open(TPDFDocument& document, std::u16string_view password) override;
    void DecryptObject(TPDFIndObj& object) override;
    std::string SavedText(TPDFIndObj& object) override;
};

// One indirect object of the document. Public fields, because the save, the encryption and the
// merge of files all read and set them.
class TPDFIndObj {
  public:
    TPDFIndObj(TPDFDocument& owner, std::int32_t number, std::int32_t generation);
    TPDFIndObj(const TPDFIndObj&) = delete;
    TPDFIndObj& operator=(const TPDFIndObj&) = delete;

    // The parsed object, loaded on first use and handed to the decryptor once. Nil while the
    // object is being loaded (a reference that leads back into the object it is read for).
    TPDFObject* GetObject();
    // Reads and parses the object again from the file text.
    void LoadObject();
    // The object as written into a saved file: "N G obj" LF, the object's text, LF when the text
    // does not end with one, "endobj" LF. Loads the object first; one that cannot be read is
    // written as null.
    std::string GetText();
    // The same text for `object` as it is, without loading or decrypting anything.
    std::string TextOf(const TPDFObject* object) const;
    // Locates the stream data that follows a dictionary written at the 0-based position
    // `dictionaryEnd` of `text`, whose dictionary is `dictionary`; `limit` ends the keyword
    // searches. Positions are 0-based.
    bool FindStreamData(std::string_view text, std::size_t dictionaryEnd, std::size_t limit,
                        const TPDFDictionary& dictionary, std::size_t& start, std::size_t& length) const;

    TPDFDocument& Owner;
    std::int32_t Number;
    std::int32_t Generation;
    bool Loaded = false;
    TPDFObject* Object = nullptr;
    std::int64_t Offset = 0;  // 0-based file offset of the header; 0 when none
    std::int64_t Length = 0;  // bytes up to the next indexed offset
    bool Plain = false;       // strings and stream data are decrypted in memory
    bool Compressed = false;
    std::int32_t StreamNumber = 0;
    std::int32_t StreamIndex = 0;

  private:
    // Where the body starts (after "obj" and blanks) and where the keyword searches and the parse
    // end: at the recorded offset, give or take a few bytes, else where the scan of object
    // headers found the object's own header. False when neither holds its header.
    bool LocateBody(std::string_view file, std::size_t& after, std::size_t& end) const;
    // The object parsed from its body, with its stream data when it has any.
    TPDFObject* ParseBody(std::string_view file, std::size_t after, std::size_t end);

    bool loading_ = false;
};

// One decoded object stream, attached to its container stream and kept by the document.
struct TPDFObjectStream {
    std::string Data;
    TPDFArray* Header = nullptr;  // alternating object numbers and offsets, or nil
    std::int32_t First = 0;
    std::int32_t Count = 0;

    // Object number -> its first index in the header, made on first use.
    const std::unordered_map<std::int32_t, std::int32_t>& IndexOfNumber();

  private:
    bool indexBuilt_ = false;
    std::unordered_map<std::int32_t, std::int32_t> indexOfNumber_;
};

// What a load gives. The numbers are the load's result at the API edge (LoadResultCode).
enum class TPDFLoadResult { kLoaded = 0, kPasswordFailed = 1, kNotPdf = 2 };

// The load result as the API gives it: 0 loaded, 1 password missing or wrong, 2 not readable
// as PDF.
constexpr int LoadResultCode(TPDFLoadResult result) {
    return static_cast<int>(result);
}

class TPDFDocument {
  public:
    using enum TPDFLoadResult;

    // One kept cross-reference entry.
    struct XRefItem {
        std::int32_t Number = 0;
        std::int32_t Generation = 0;
        std::int64_t Offset = 0;
        bool InUse = true;
        std::int32_t StreamNumber = 0;
        std::int32_t StreamIndex = 0;
        bool Compressed = false;
    };

    TPDFDocument();
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    // Drops everything: an empty document with one empty trailer.
    void Clear();

    // Reads the stream from position 0 and loads it; the document is cleared on any failure.
    TPDFLoadResult LoadFromStream(TStream& stream, std::u16string_view password);
    // The same over bytes already in memory.
    TPDFLoadResult LoadFromBytes(std::string bytes, std::u16string_view password);
    TPDFLoadResult ParseLoadedData(std::u16string_view password);
    bool ReadHeader();
    // Reads the cross-reference data, or scans the file when it is unusable; true when a trailer
    // dictionary was found either way.
    bool ReadCrossReference();
    void BuildObjectIndex();
    void RebuildNumberIndex();

    // Writes the document as a complete new file: header, every listed object once as a plain
    // object (object streams dropped), a cross-reference table and the trailer. False when the
    // writing stopped on an error; the stream then holds what was written before it.
    bool WriteWholeDocument(TStream& stream);
    // Saves into a new file beside `name` and puts it in place of `name` only once everything
    // was written and flushed, so a failed save never leaves a truncated file behind nor damages
    // the file the document was loaded from. 1 saved, 0 failed.
    int SaveToFile(std::u16string_view name);
    // The largest offset a cross-reference entry can hold (ten decimal digits).
    static constexpr std::int64_t kMaxTableOffset = 9999999999;
    // The highest object number a save writes (the format's limit on indirect objects).
    static constexpr std::int32_t kMaxObjectNumber = 8388607;

    // Replaces the document by a blank one-page letter-size document; always 1.
    int NewDocument();
    // The trailer's /Info when it is a dictionary; otherwise a new empty one made indirect and
    // set as /Info.
    TPDFDictionary* InfoDictionary();
    // Sets an Info entry from text (PDFDocEncoding when every character maps, else UTF-16BE).
    // "dc:subject" belongs to the metadata packet only and leaves the Info dictionary alone.
    void SetInfoValue(std::string_view key, std::u16string_view value);
    // Sets an Info entry to a string holding the bytes; an existing string keeps its place and
    // form, a stream is emptied and replaced.
    void SetInfoString(std::string_view key, std::string bytes);
    // The decoded data of the catalog's /Metadata when it is a /Type /Metadata stream of
    // /Subtype /XML; empty otherwise.
    std::string ReadMetadataStream();
    // Stores the text uncompressed as the catalog's /Metadata stream (not for an encrypted
    // document) and rebuilds the metadata packet from it.
    void WriteMetadataStream(std::string_view text);
    // The metadata packet, made by the first SetInfoValue (from the stored packet, or from the
    // Info dictionary when the document has none); nil before.
    TOstrelPDFLibraryXMP* Metadata() const { return xmp_.get(); }
    // Builds the interactive form from the catalog's /AcroForm the first time; true when the
    // document has one. A key spelt "Acroform" is accepted and written back as "AcroForm".
    bool EnsureForm();
    // The form built by EnsureForm, or nil.
    TPDFForm* Form() const { return form_.get(); }
    // A new standard font 0..13 named "FennicF" + a unique name, added to the font list; nil
    // for an index outside the range.
    TPDFFont* AddStandardFont(int index);
    // A new standard font (index outside 0..13 counts as Helvetica) under its short resource
    // name, registered in the form's /DR; its indirect reference.
    TPDFIndRef* FormStandardFont(int index);
    // A TrueType font made from the installed font that `name` describes (a code page in braces
    // and a style suffix may follow the family name, see TPDFFont::AddTrueTypeFont), named like
    // AddStandardFont's and added to the font list; its program embedded when `options` is not
    // 0, compressed as Compression says. Nil when no font was made. Whether the system put
    // another family in place of the name is the font's SystemFamily and Substituted.
    TPDFFont* AddFontByName(std::u16string_view name, int options);
    // Whether the streams the document makes for itself (font programs) are Flate-compressed.
    bool Compression = true;
    // The four fonts of text boxes (regular, bold, italic, bold italic: Helvetica,
    // Helvetica-Bold, Helvetica-Oblique, Helvetica-BoldOblique), made on first use; each call
    // sets them as the selected page's painter's text-box fonts and adds them to that page's
    // resources (nothing is added while no page is selected).
    const std::array<TPDFFont*, 4>& UseTextBoxFonts();
    int FontCount() const { return static_cast<int>(fonts_.size()); }
    // The 0-based font of the list, nil outside the range.
    TPDFFont* Font(int index) const;
    bool HasFont(const TPDFFont* font) const;

    // Points per drawing unit and the corner the drawing operations measure from (0..3).
    double UnitScale = 1.0;
    std::int32_t OriginCorner = 0;

    TPDFIndObj* FindObject(std::int32_t number) const;
    // The object's source text: for a file object its bytes, for one inside an object stream
    // "number generation obj" CR followed by the bytes its parse reads there.
    std::string GetObjectText(const TPDFIndObj& object);
    // The decoded data of the object stream that holds `object` and the 0-based position where
    // the object starts in it; false when the stream or its header cannot place it.
    bool LocateCompressedObject(const TPDFIndObj& object, std::string_view& data, std::size_t& begin);

    // The catalog; a new empty one is made indirect and set as /Root when there is none.
    TPDFDictionary* RootDictionary();
    TPDFDictionary* PagesRoot();
    // The pages root's /Count (0 when missing, negative or not a number).
    std::int32_t PageCount();
    // The page dictionaries' references in page order (the page tree's guarded walk).
    const std::vector<TPDFIndRef*>& PageReferences();
    // The page tree over the pages root; always present (without root for an empty document).
    TPDFPageTree& PageTree() { return *pageTree_; }
    // 1-based page number of the page with the reference's object number and generation; 0 when
    // none.
    std::int32_t PageNumberOfRef(const TPDFIndRef& ref);

    TPDFIndObj* AddIndirectObject(TPDFObject* object, bool reindex);
    TPDFIndRef* AddObjectRef(TPDFObject* object);

    // Pool events.
    TPDFObject* ResolveObject(std::int32_t number);
    void RegisterNewObject(TPDFObject* object, std::int32_t& number, std::int32_t& generation);

    // ---- encryption (document_encryption.cpp) ----
    // The trailer's /Encrypt as examined on first use after a clear.
    TPDFEncryptionState EncryptionState();
    // Reads the trailer's /Encrypt (an indirect one's number becomes the encryption object
    // number) into the encryption state and takes the permissions from /P.
    void ExamineEncryption();
    // Clears both matched flags, then runs the user and the owner password check; each that
    // succeeds keeps the password and the file key. Neither: no password and no key are kept.
    void TryPassword(std::u16string_view password);
    // The encryption is accepted and the user or the owner password matched.
    bool CanDecrypt();
    // The key of the object's strings and streams; empty for the encryption object itself.
    std::string ObjectKey(std::int32_t number, std::int32_t generation);
    // Decrypts a parsed object that is not plain yet, once a password matched; marks it plain.
    // Strings and streams that do not decrypt are left empty and listed in DecryptionDamage.
    void DecryptObject(TPDFIndObj& object);
    // Encrypts a plain object with its key and marks it not plain; a string or stream that did
    // not decrypt at load and was not changed since gets its original cipher text back.
    void EncryptObject(TPDFIndObj& object);
    // Decrypts every object and drops /Encrypt (and the encryption object); false when the
    // encryption is not accepted or no password matched.
    bool RemoveEncryption();
    // The trailer's /ID array; a new one of two equal 16-byte strings when it is missing.
    TPDFArray* FileIDArray();
    void SetPermissions(std::int32_t permissions);
    const TPDFEncryption& Encryption() const { return *encryption_; }
    // Ascending numbers of the objects holding strings or streams that did not decrypt (AES data
    // with broken padding). They load empty; an encrypted save writes their original cipher text
    // back, a save without encryption writes them empty.
    std::vector<std::int32_t> DecryptionDamage() const;
    // An encrypted save writes objects encrypted again (the encryption object as it is).
    bool SavesEncrypted();

    // Replaces the decryptor (the default one when nil).
    void SetDecryptor(std::unique_ptr<TPDFDecryptor> decryptor);
    TPDFDecryptor& Decryptor() { return *decryptor_; }

    TPDFStructure& Pool() { return *pool_; }
    TPDFDictionary* Trailer() const { return trailer_; }
    const std::string& Version() const { return version_; }
    const std::string& FileText() const { return fileText_; }
    const std::vector<std::unique_ptr<TPDFIndObj>>& Objects() const { return objects_; }
    const std::vector<XRefItem>& XRefItems() const { return items_; }
    const std::vector<std::int64_t>& SectionOffsets() const { return sectionOffsets_; }

    // Nested object loads (an object stream whose /Length lies in another object stream, and so
    // on) deeper than this give null objects instead of exhausting the stack.
    static constexpr int kMaxLoadDepth = 32;
    static constexpr int kMaxPageTreeDepth = TPDFPageTree::kMaxDepth;

  private:
    friend class TPDFIndObj;

    void XRefItemRead(std::int32_t number, std::int32_t generation, std::int64_t offset, XRefEntryKind kind);
    void XRefTrailerRead(const std::string& text);
    void XRefSectionRead(std::int64_t offset);
    void UseRawScan();
    // No in-use entry of the table leads into the file: the scan replaces the table.
    bool TableLeadsToNoObject() const;
    // After the scan: the members of every object stream the scan found, under numbers no header
    // of the file gives.
    void AddObjectStreamMembers();
    // The members of one object stream whose numbers neither the index nor `added` holds; adds
    // their numbers to `added`.
    void AddMembersOf(TPDFObjectStream& stream, std::int32_t container,
                      std::unordered_set<std::int32_t>& added);
    // Examines the trailer's /Encrypt and opens the decryptor with the password; an /Encrypt
    // that is no encryption dictionary is dropped. False when the password did not open it.
    bool OpenEncryption(std::u16string_view password);
    // Rebuilds the index from the object headers when the table gives the trailer's /Encrypt
    // object no entry but the file holds its header.
    void FindEncryptionTheTableHides();
    bool HasPagesRoot();
    // The scan of the file's object headers, made once, on first use.
    TZembRawAnalyser& HeaderScan();
    // Where the scan of the file's object headers found the newest header of `number` (its
    // first byte, and its generation) and where the next header of any object starts, or the
    // end of the file; false when it found none.
    bool ScannedObjectRange(std::int32_t number, std::size_t& begin, std::size_t& end,
                            std::int32_t& generation);
    void RemoveLinearization();
    TPDFObjectStream* ObjectStreamOf(std::int32_t containerNumber);
    void ResetContent();
    void MakePageTree(TPDFDictionary* pagesRoot);
    // Makes the metadata packet from the stored one, or from the Info dictionary when the
    // document has no packet.
    void MakeMetadataPacket();
    // The lowest object number from 1 up that no indexed object uses.
    std::int32_t LowestFreeNumber() const;

    std::unique_ptr<TPDFStructure> pool_;
    std::unique_ptr<TPDFDecryptor> decryptor_;
    std::unique_ptr<TPDFEncryption> encryption_;
    std::unordered_set<std::int32_t> numbersSeen_;
    std::vector<XRefItem> items_;
    std::vector<std::int64_t> sectionOffsets_;
    std::vector<std::shared_ptr<TPDFObjectStream>> objectStreams_;
    std::string version_;
    std::string fileText_;
    std::vector<std::unique_ptr<TPDFIndObj>> objects_;
    std::vector<std::int32_t> sortedNumbers_;
    std::vector<std::int32_t> sortedPositions_;
    TPDFDictionary* trailer_ = nullptr;
    TPDFDictionary* pagesRoot_ = nullptr;
    bool trailerSeen_ = false;
    bool readerFailed_ = false;
    bool scanned_ = false;
    int loadDepth_ = 0;
    // The scan of the file's object headers (HeaderScan), made on first use.
    bool headersScanned_ = false;
    TZembRawAnalyser headerScan_;
    std::unique_ptr<TPDFPageTree> pageTree_;
    // Both point into the pool and go before it.
    std::vector<std::unique_ptr<TPDFFont>> fonts_;
    std::unique_ptr<TPDFForm> form_;
    bool formExamined_ = false;
    std::unique_ptr<TOstrelPDFLibraryXMP> xmp_;
    std::array<TPDFFont*, 4> textBoxFonts_{};
};

}  // namespace pdf
