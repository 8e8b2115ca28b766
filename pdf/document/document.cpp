#include "pdf/document/document.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "pdf/document/xmp.h"
#include "pdf/file/base/pdf_syntax.h"
#include "pdf/file/filters/stream_filters.h"
#include "pdf/file/objects/parser.h"
#include "pdf/file/xref/raw_analyser.h"
#include "pdf/file/xref/xref_reader.h"

namespace pdf {
namespace {

constexpr std::size_t kHeaderWindow = 1024;
constexpr std::size_t kItemsAtStart = 1000;
// How far before and after its recorded offset an object header is still looked for.
constexpr std::int64_t kSearchBefore = 7;
constexpr std::int64_t kSearchAfter = 4;
// How far after a stream's data its "endstream" may stand.
constexpr std::size_t kEndstreamSlack = 50;

bool IsNumberChar(unsigned char c) {
    return IsDecimalDigit(c) || c == '.';
}

unsigned char At(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// A run of digits as a non-negative 32-bit number; -1 when empty, not all digits or too big.
std::int64_t RunToNumber(std::string_view run) {
    if (run.empty() || run.size() > 10) {
        return -1;
    }
    std::int64_t value = 0;
    for (const char c : run) {
        if (!IsDecimalDigit(static_cast<unsigned char>(c))) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= std::numeric_limits<std::int32_t>::max() ? value : -1;
}

// Reads "number generation obj" from the 0-based position `pos` of `text` (not past `end`):
// skips to each number's first digit or ".", reads the keyword after blanks and then skips the
// blanks after it. `start` is where the header's number starts, `after` where the body starts.
bool ReadObjectHeader(std::string_view text, std::size_t pos, std::size_t end, std::int32_t number,
                      std::int32_t generation, std::size_t& start, std::size_t& after) {
    end = std::min(end, text.size());
    std::int64_t values[2] = {-1, -1};
    std::size_t firsts[2] = {0, 0};
    for (std::size_t k = 0; k < 2; ++k) {
        while (pos < end && !IsNumberChar(At(text, pos))) {
            ++pos;
        }
        firsts[k] = pos;
        while (pos < end && IsNumberChar(At(text, pos))) {
            ++pos;
        }
        values[k] = RunToNumber(text.substr(firsts[k], pos - firsts[k]));
    }
    start = firsts[0];
    if (values[0] != number || values[1] != generation) {
        return false;
    }
    while (pos < end && IsPDFWhitespace(At(text, pos))) {
        ++pos;
    }
    if (end - pos < 3 || text.compare(pos, 3, "obj") != 0) {
        return false;
    }
    pos += 3;
    // "obj" may be followed directly by the body when the body starts with a delimiter.
    if (pos < end && !IsPDFWhitespace(At(text, pos))) {
        const unsigned char c = At(text, pos);
        if (c != '(' && c != '<' && c != '[' && c != '/') {
            return false;
        }
    }
    while (pos < end && IsPDFWhitespace(At(text, pos))) {
        ++pos;
    }
    after = pos;
    return true;
}

// The first of `what` in text[from, to), or npos.
std::size_t FindIn(std::string_view text, std::string_view what, std::size_t from, std::size_t to) {
    to = std::min(to, text.size());
    if (from >= to) {
        return std::string_view::npos;
    }
    const std::size_t p = text.substr(0, to).find(what, from);
    return p;
}

std::string ObjectPrefix(std::int32_t number, std::int32_t generation) {
    return std::to_string(number) + " " + std::to_string(generation) + " obj\r";
}

}  // namespace

// ---- decryptor ----

bool TPDFDecryptor::Open(TPDFDocument& /*document*/, std::u16string_view /*password*/) {
    return false;
}

void TPDFDecryptor::DecryptObject(TPDFIndObj& /*object*/) {}

std::string TPDFDecryptor::SavedText(TPDFIndObj& object) {
    return object.GetText();
}

// ---- TPDFIndObj ----

TPDFIndObj::TPDFIndObj(TPDFDocument& owner, std::int32_t number, std::int32_t generation)
    : Owner(owner), Number(number), Generation(generation) {}

TPDFObject* TPDFIndObj::GetObject() {
    if (!Loaded) {
        // A reference back into an object that is being read, or a chain of objects whose
        // reading needs the next one deeper than any real file, resolves to nothing; the object
        // stays unloaded so that a later, shallower request still reads it.
        if (loading_ || Owner.loadDepth_ >= TPDFDocument::kMaxLoadDepth) {
            return nullptr;
        }
        LoadObject();
    }
    if (Object != nullptr && !Plain) {
        Owner.Decryptor().DecryptObject(*this);
    }
    return Object;
}

void TPDFIndObj::LoadObject() {
    struct Guard {
        TPDFIndObj& o;
        explicit Guard(TPDFIndObj& object) : o(object) {
            o.loading_ = true;
            ++o.Owner.loadDepth_;
        }
        ~Guard() {
            o.loading_ = false;
            --o.Owner.loadDepth_;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    } guard(*this);

    Loaded = true;
    if (Object != nullptr) {
        Object->DeleteWithChildren();
        Object = nullptr;
    }
    if (Compressed) {
        // Its object stream was decrypted as a whole.
        Plain = true;
    }
    TPDFStructure& pool = Owner.Pool();
    TPDFObject* parsed = nullptr;
    if (!Compressed && Offset > 0) {
        const std::string_view file = Owner.FileText();
        std::size_t after = 0;
        std::size_t end = 0;
        if (LocateBody(file, after, end)) {
            parsed = ParseBody(file, after, end);
        }
    } else if (Compressed) {
        // A member is parsed from its offset to wherever the parse ends: the next member may
        // follow without white space, or even start inside it, so no offset bounds it.
        std::string_view data;
        std::size_t begin = 0;
        if (Owner.LocateCompressedObject(*this, data, begin)) {
            std::int64_t consumed = 0;
            parsed = pool.ParseObjectAt(data, consumed, static_cast<std::int64_t>(begin) + 1);
        }
    }
    if (parsed == nullptr) {
        parsed = pool.NewNull();
    }
    parsed->SetIndirect(Number, Generation);
    Object = parsed;
}

bool TPDFIndObj::LocateBody(std::string_view file, std::size_t& after, std::size_t& end) const {
    const auto size = static_cast<std::int64_t>(file.size());
    // The object's range ends where the next indexed offset begins; keyword searches and the
    // parse stay inside it, so damaged files cost time in proportion to their size.
    const std::int64_t rangeEnd = Length > 0 ? std::min(size, Offset + Length) : size;
    end = static_cast<std::size_t>(std::max<std::int64_t>(rangeEnd, 0));
    std::size_t start = 0;
    bool found = Offset - 1 < size && ReadObjectHeader(file, static_cast<std::size_t>(Offset - 1), end,
                                                       Number, Generation, start, after);
    for (std::int64_t s = Offset - kSearchBefore; !found && s <= Offset + kSearchAfter && s < size; ++s) {
        found = ReadObjectHeader(file, static_cast<std::size_t>(std::max<std::int64_t>(s, 0)), end, Number,
                                 Generation, start, after);
    }
    if (found) {
        if (Length > 0 && static_cast<std::int64_t>(start) > Offset) {
            // Found past its recorded offset: offsets that count from elsewhere (junk before the
            // header) put the next indexed offset as far before the object's true end.
            end = static_cast<std::size_t>(
                std::min(size, rangeEnd + (static_cast<std::int64_t>(start) - Offset)));
        }
        return true;
    }
    // The offset leads elsewhere (two offsets swapped, say): the object is taken from where the
    // file's own header for its number stands, as the object-level reader takes it.
    std::size_t begin = 0;
    std::int32_t generation = 0;
    return Owner.ScannedObjectRange(Number, begin, end, generation) &&
           ReadObjectHeader(file, begin, end, Number, generation, start, after);
}

TPDFObject* TPDFIndObj::ParseBody(std::string_view file, std::size_t after, std::size_t end) {
    TPDFStructure& pool = Owner.Pool();
    const std::string_view text = file.substr(0, std::max(end, after));
    std::int64_t consumed = 0;
    TPDFObject* parsed = pool.ParseObjectAt(text, consumed, static_cast<std::int64_t>(after) + 1);
    if (TPDFDictionary* dictionary = As<TPDFDictionary>(parsed)) {
        std::size_t start = 0;
        std::size_t length = 0;
        const std::size_t dictionaryEnd =
            after + static_cast<std::size_t>(std::max<std::int64_t>(consumed, 0));
        if (FindStreamData(file, dictionaryEnd, end, *dictionary, start, length)) {
            dictionary->SetValue("Length", pool.NewNumeric(static_cast<double>(length)));
            parsed = pool.NewStreamFrom(std::string(file.substr(start, length)), dictionary);
        }
    }
    return parsed;
}

bool TPDFIndObj::FindStreamData(std::string_view text, std::size_t dictionaryEnd, std::size_t limit,
                                const TPDFDictionary& dictionary, std::size_t& start,
                                std::size_t& length) const {
    start = 0;
    length = 0;
    limit = std::min(limit, text.size());
    if (dictionaryEnd >= text.size() || text.size() - dictionaryEnd <= 12) {
        return false;
    }
    const std::size_t keyword = FindIn(text, "stream", dictionaryEnd, limit);
    if (keyword == std::string_view::npos) {
        return false;
    }
    const std::size_t endobj = FindIn(text, "endobj", dictionaryEnd, keyword);
    if (endobj != std::string_view::npos) {
        return false;
    }
    const std::size_t p = StreamDataStart(text, keyword + 6);
    if (p == std::string_view::npos) {
        return false;
    }
    start = p;

    // The declared length counts only when it leads straight to "endstream": the document keeps
    // every object it loads, so a wrong /Length must not swallow the next object.
    const TPDFObject* lengthValue = dictionary.GetValue("Length", false);
    if (const auto* ref = As<TPDFIndRef>(lengthValue)) {
        TPDFIndObj* target = Owner.FindObject(ref->RefNumber());
        lengthValue = target != nullptr ? target->GetObject() : nullptr;
    }
    if (const TPDFNumeric* declared = As<TPDFNumeric>(lengthValue)) {
        const std::int64_t n = RoundToInt64(declared->GetValue());
        if (n >= 0 && static_cast<std::uint64_t>(n) <= text.size() - start) {
            std::size_t q = start + static_cast<std::size_t>(n);
            if (q < text.size() && text[q] == '\n') {
                ++q;
            }
            if (q < text.size() && text[q] == '\r') {
                ++q;
            }
            if (q < text.size() && text[q] == '\n') {
                ++q;
            }
            const std::size_t blanksEnd = std::min(text.size(), q + kEndstreamSlack);
            while (q < blanksEnd && IsInlineBlank(At(text, q))) {
                ++q;
            }
            // A length that lands on "endstream" is trusted even when the data holds the word
            // (an embedded PDF file, a content stream quoting it): cutting there would lose data.
            if (text.compare(q, 9, "endstream") == 0) {
                length = static_cast<std::size_t>(n);
                return true;
            }
        }
    }

    // Otherwise the data runs up to the first "endstream" of the object.
    const std::size_t endstream = FindIn(text, "endstream", start, limit);
    if (endstream == std::string_view::npos ||
        FindIn(text, "endobj", start, endstream) != std::string_view::npos) {
        start = 0;
        return false;
    }
    std::size_t e = endstream;
    while (e > start && IsInlineBlank(At(text, e - 1))) {
        --e;
    }
    if (e > start && text[e - 1] == '\n') {
        --e;
        if (e > start && text[e - 1] == '\r') {
            --e;
        }
    } else if (e > start && text[e - 1] == '\r') {
        --e;
    }
    length = e - start;
    return true;
}

// ---- TPDFObjectStream ----

const std::unordered_map<std::int32_t, std::int32_t>& TPDFObjectStream::IndexOfNumber() {
    if (!indexBuilt_) {
        indexBuilt_ = true;
        for (std::int32_t i = 0;
             Header != nullptr && i < Count && 2 * static_cast<std::int64_t>(i) < Header->Count(); ++i) {
            if (const TPDFNumeric* n = As<TPDFNumeric>(Header->GetItem(2 * i))) {
                const double v = n->GetValue();
                if (v >= 0 && v <= std::numeric_limits<std::int32_t>::max() &&
                    v == static_cast<double>(static_cast<std::int32_t>(v))) {
                    indexOfNumber_.emplace(static_cast<std::int32_t>(v), i);
                }
            }
        }
    }
    return indexOfNumber_;
}

// ---- TPDFDocument ----

TPDFDocument::TPDFDocument()
    : pool_(std::make_unique<TPDFStructure>()),
      decryptor_(std::make_unique<TPDFStandardDecryptor>()),
      encryption_(std::make_unique<TPDFEncryption>()) {
    InstallStreamFilters();
    pool_->OnResolve = [this](TPDFIndRef& /*sender*/, std::int32_t number, std::int32_t /*generation*/) {
        return ResolveObject(number);
    };
    pool_->OnMakeIndirect = [this](TPDFObject* /*sender*/, std::int32_t& number, TPDFObject* object,
                                   std::int32_t& generation) {
        RegisterNewObject(object, number, generation);
    };
    Clear();
}

TPDFDocument::~TPDFDocument() = default;

void TPDFDocument::ResetContent() {
    objects_.clear();
    sortedNumbers_.clear();
    sortedPositions_.clear();
    objectStreams_.clear();
    // The encryption state, the form, the fonts and the tree point into the pool: they go first.
    *encryption_ = TPDFEncryption{};
    form_.reset();
    formExamined_ = false;
    xmp_.reset();
    fonts_.clear();
    textBoxFonts_ = {};
    MakePageTree(nullptr);
    pool_->Reset();
    trailer_ = pool_->NewDictionary();
    pagesRoot_ = nullptr;
    numbersSeen_.clear();
    items_.clear();
    sectionOffsets_.clear();
    trailerSeen_ = false;
    readerFailed_ = false;
    scanned_ = false;
    headersScanned_ = false;
    headerScan_ = TZembRawAnalyser();
}

void TPDFDocument::Clear() {
    ResetContent();
    fileText_.clear();
    fileText_.shrink_to_fit();
    version_.clear();
}

void TPDFDocument::SetDecryptor(std::unique_ptr<TPDFDecryptor> decryptor) {
    decryptor_ = decryptor != nullptr ? std::move(decryptor) : std::make_unique<TPDFStandardDecryptor>();
}

TPDFLoadResult TPDFDocument::LoadFromStream(TStream& stream, std::u16string_view password) {
    std::string bytes;
    try {
        const std::int64_t size = stream.GetSize();
        stream.SetPosition(0);
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
        stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    } catch (const std::exception&) {
        Clear();
        return kNotPdf;
    }
    return LoadFromBytes(std::move(bytes), password);
}

TPDFLoadResult TPDFDocument::LoadFromBytes(std::string bytes, std::u16string_view password) {
    try {
        Clear();
        fileText_ = std::move(bytes);
        TPDFLoadResult r = ParseLoadedData(password);
        if (r != kLoaded) {
            // Junk in front of the header (a mail header, a print spooler's preamble): offsets
            // count from the header, so cut the junk once and read again. Read through the
            // junk, an encrypted file's objects may not be found and its password not check.
            const std::size_t p = fileText_.find("%PDF-");
            if (p != std::string::npos && p > 0) {
                fileText_.erase(0, p);
                const TPDFLoadResult cut = ParseLoadedData(password);
                r = cut == kLoaded || r == kNotPdf ? cut : r;
            }
        }
        if (r != kLoaded) {
            Clear();
        }
        return r;
    } catch (const std::exception&) {
        Clear();
        return kNotPdf;
    }
}

TPDFLoadResult TPDFDocument::ParseLoadedData(std::u16string_view password) {
    ResetContent();
    if (!ReadHeader() || !ReadCrossReference()) {
        return kNotPdf;
    }
    FindEncryptionTheTableHides();
    if (!OpenEncryption(password)) {
        return kPasswordFailed;
    }
    if (!scanned_ && !HasPagesRoot()) {
        // The table leads to no catalog with a pages root (entries garbled, offsets wrong):
        // rebuild the index from the objects the file actually holds before giving up on it.
        // The scan's trailer is examined afresh: the table's may have named no /Encrypt, or one
        // that its entries could not reach.
        UseRawScan();
        if (!OpenEncryption(password)) {
            return kPasswordFailed;
        }
    }
    pagesRoot_ = PagesRoot();
    if (pagesRoot_ == nullptr) {
        return kNotPdf;
    }
    RemoveLinearization();
    MakePageTree(pagesRoot_);
    return kLoaded;
}

bool TPDFDocument::OpenEncryption(std::u16string_view password) {
    if (trailer_->GetValue("Encrypt", false) == nullptr) {
        return true;
    }
    // Only an encryption dictionary encrypts (the file layer's rule too). Anything else under
    // /Encrypt (a number, a reference that leads nowhere) encrypts nothing; kept, it would make
    // the saved file unreadable, or name the next object the document makes.
    if (As<TPDFDictionary>(trailer_->GetValue("Encrypt", true)) == nullptr) {
        trailer_->DeleteKey("Encrypt");
        *encryption_ = TPDFEncryption{};
        return true;
    }
    return decryptor_->Open(*this, password);
}

bool TPDFDocument::ReadHeader() {
    const std::string_view head = std::string_view(fileText_).substr(0, kHeaderWindow);
    auto versionAt = [&](std::size_t p) -> bool {
        std::size_t e = p;
        while (e < head.size() && e - p < 10 && IsNumberChar(At(head, e))) {
            ++e;
        }
        const std::string_view run = head.substr(p, e - p);
        if (run.empty() || !IsPDFNumber(run)) {
            return false;
        }
        version_ = std::string(run);
        return true;
    };
    const std::size_t pdf = head.find("%PDF-");
    if (pdf != std::string_view::npos && versionAt(pdf + 5)) {
        return true;
    }
    const std::size_t ps = head.find("%!PS-Adobe-");
    if (ps != std::string_view::npos) {
        const std::size_t from = ps + 11;
        const std::size_t p = head.substr(0, std::min(head.size(), from + 20)).find("PDF-", from);
        if (p != std::string_view::npos && versionAt(p + 4)) {
            return true;
        }
    }
    return false;
}

void TPDFDocument::XRefItemRead(std::int32_t number, std::int32_t generation, std::int64_t offset,
                                XRefEntryKind kind) {
    if ((kind != XRefEntryKind::InUse && kind != XRefEntryKind::Compressed) || number < 0 ||
        !numbersSeen_.insert(number).second) {
        return;
    }
    XRefItem item;
    item.Number = number;
    if (kind == XRefEntryKind::InUse) {
        item.Generation = generation;
        item.Offset = offset;
    } else {
        item.Compressed = true;
        item.StreamIndex = generation;
        item.StreamNumber = offset >= 0 && offset <= std::numeric_limits<std::int32_t>::max()
                                ? static_cast<std::int32_t>(offset)
                                : 0;
    }
    items_.push_back(item);
}

namespace {

// The keys of a trailer that belong to the table it was read with (a cross-reference stream's
// own, the chain of earlier sections): the table written on save has none of them.
void DropTableKeys(TPDFDictionary& trailer) {
    for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter", "DecodeParms", "XRefStm"}) {
        trailer.DeleteKey(key);
    }
}

}  // namespace

void TPDFDocument::XRefTrailerRead(const std::string& text) {
    if (trailerSeen_) {
        return;
    }
    trailerSeen_ = true;
    if (TPDFDictionary* dictionary = As<TPDFDictionary>(pool_->ParseObject(text))) {
        DropTableKeys(*dictionary);
        trailer_ = dictionary;
    }
}

void TPDFDocument::XRefSectionRead(std::int64_t offset) {
    if (offset >= 0) {
        sectionOffsets_.push_back(offset);
        return;
    }
    for (std::int64_t& recorded : sectionOffsets_) {
        if (recorded == -offset) {
            recorded = 0;
        }
    }
}

bool TPDFDocument::ReadCrossReference() {
    trailer_ = nullptr;
    trailerSeen_ = false;
    items_.clear();
    items_.reserve(kItemsAtStart);
    sectionOffsets_.clear();
    numbersSeen_.clear();

    TPDFXRefReader reader(fileText_);
    reader.OnEntryFound = [this](std::int32_t n, std::int32_t g, std::int64_t o, XRefEntryKind k) {
        XRefItemRead(n, g, o, k);
    };
    reader.OnTrailerFound = [this](const std::string& t) { XRefTrailerRead(t); };
    reader.OnSectionStart = [this](std::int64_t o) { XRefSectionRead(o); };
    readerFailed_ = !reader.ReadSection(reader.FindStartXRef());
    items_.shrink_to_fit();

    // Some writers number the objects of their table from 2 while the first object is "1 0 obj".
    if (!items_.empty() && items_.front().Number == 2 && trailer_ != nullptr) {
        const TPDFNumeric* size = As<TPDFNumeric>(trailer_->GetValue("Size", false));
        const XRefItem& first = items_.front();
        if (size != nullptr && size->GetValue() == static_cast<double>(items_.size() + 1) &&
            first.Offset >= 0 && static_cast<std::uint64_t>(first.Offset) < fileText_.size() &&
            fileText_.compare(static_cast<std::size_t>(first.Offset), 7, "1 0 obj") == 0) {
            for (XRefItem& item : items_) {
                --item.Number;
            }
        }
    }
    BuildObjectIndex();

    if (TableLeadsToNoObject() || readerFailed_) {
        UseRawScan();
    }
    return trailer_ != nullptr;
}

// The object-level reader's rule: no in-use entry leads into the file (every line zeroed, no
// lines at all).
bool TPDFDocument::TableLeadsToNoObject() const {
    const auto size = static_cast<std::int64_t>(fileText_.size());
    return std::none_of(items_.begin(), items_.end(), [size](const XRefItem& item) {
        return !item.Compressed && InUseOffsetLeadsToObject(item.Offset, size);
    });
}

TZembRawAnalyser& TPDFDocument::HeaderScan() {
    if (!headersScanned_) {
        headersScanned_ = true;
        headerScan_.Analyse(fileText_);
    }
    return headerScan_;
}

bool TPDFDocument::ScannedObjectRange(std::int32_t number, std::size_t& begin, std::size_t& end,
                                      std::int32_t& generation) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (!HeaderScan().NewestObjectRange(number, static_cast<std::int64_t>(fileText_.size()), from, to,
                                        generation)) {
        return false;
    }
    begin = static_cast<std::size_t>(from);
    end = static_cast<std::size_t>(to);
    return true;
}

bool TPDFDocument::HasPagesRoot() {
    const TPDFDictionary* root =
        trailer_ != nullptr ? As<TPDFDictionary>(trailer_->GetValue("Root", true)) : nullptr;
    return root != nullptr && As<TPDFDictionary>(root->GetValue("Pages", true)) != nullptr;
}

// A damaged table line can shift the entries after it so that the /Encrypt object has none;
// taken as it is, the table would make an encrypted file read as plain. The scan replaces such
// a table, as it does any other damaged one.
void TPDFDocument::FindEncryptionTheTableHides() {
    const TPDFIndRef* ref = As<TPDFIndRef>(trailer_->GetValue("Encrypt", false));
    if (scanned_ || ref == nullptr || FindObject(ref->RefNumber()) != nullptr) {
        return;
    }
    std::size_t begin = 0;
    std::size_t end = 0;
    std::int32_t generation = 0;
    if (ScannedObjectRange(ref->RefNumber(), begin, end, generation)) {
        UseRawScan();
    }
}

void TPDFDocument::UseRawScan() {
    scanned_ = true;
    const TZembRawAnalyser& scan = HeaderScan();
    // The table's section offsets count from where the table took the file to start (junk before
    // the header shifts them): the scanned headers are where the objects are, and each object's
    // text runs to the next of them, its parse to its "endobj".
    sectionOffsets_.clear();
    // The encryption examined, if any, was the replaced trailer's.
    *encryption_ = TPDFEncryption{};
    items_.clear();
    items_.reserve(static_cast<std::size_t>(scan.ObjectCount()));
    for (std::int32_t i = 0; i < scan.ObjectCount(); ++i) {
        XRefItem item;
        item.Number = scan.GetObjNum(i);
        item.Generation = scan.GetGenNum(i);
        item.Offset = scan.GetOffset(i);
        if (item.Number >= 0) {
            items_.push_back(item);
        }
    }
    // The newest trailer with /Root, parsed whole; the last trailer's text only when none has it.
    const std::string& text = scan.RootTrailerText().empty() ? scan.TrailerText() : scan.RootTrailerText();
    if (TPDFDictionary* dictionary = As<TPDFDictionary>(pool_->ParseObject(text))) {
        DropTableKeys(*dictionary);
        trailer_ = dictionary;
    }
    BuildObjectIndex();
    // As in the file layer, an encrypted file's object streams are not opened before a password
    // did: their members stay unknown.
    if (trailer_ != nullptr && trailer_->GetValue("Encrypt", false) == nullptr) {
        AddObjectStreamMembers();
    }
}

void TPDFDocument::AddObjectStreamMembers() {
    std::vector<std::int32_t> containers;
    const std::string_view file = fileText_;
    for (const auto& object : objects_) {
        const auto offset = static_cast<std::size_t>(std::max<std::int64_t>(object->Offset, 0));
        const auto length = static_cast<std::size_t>(std::max<std::int64_t>(object->Length, 0));
        if (offset < file.size() && file.substr(offset, length).find("/ObjStm") != std::string_view::npos) {
            containers.push_back(object->Number);
        }
    }
    std::unordered_set<std::int32_t> added;
    for (const std::int32_t container : containers) {
        if (TPDFObjectStream* stream = ObjectStreamOf(container);
            stream != nullptr && stream->Header != nullptr) {
            AddMembersOf(*stream, container, added);
        }
    }
    RebuildNumberIndex();
}

void TPDFDocument::AddMembersOf(TPDFObjectStream& stream, std::int32_t container,
                                std::unordered_set<std::int32_t>& added) {
    for (std::int32_t i = 0;
         i < stream.Count && 2 * static_cast<std::int64_t>(i) + 1 < stream.Header->Count(); ++i) {
        const TPDFNumeric* named = As<TPDFNumeric>(stream.Header->GetItem(2 * i));
        const std::int64_t number = named != nullptr ? RoundToInt64(named->GetValue()) : 0;
        // A number that a header of the file gives keeps that object, and the first member that
        // names a number keeps it.
        if (number < 1 || number > kMaxObjectNumber ||
            FindObject(static_cast<std::int32_t>(number)) != nullptr ||
            !added.insert(static_cast<std::int32_t>(number)).second) {
            continue;
        }
        auto object = std::make_unique<TPDFIndObj>(*this, static_cast<std::int32_t>(number), 0);
        object->Compressed = true;
        object->StreamNumber = container;
        object->StreamIndex = i;
        objects_.push_back(std::move(object));
    }
}

void TPDFDocument::BuildObjectIndex() {
    struct Key {
        std::int64_t offset;
        std::int64_t item;  // -1 for a section offset
    };
    std::vector<Key> keys;
    keys.reserve(sectionOffsets_.size() + items_.size());
    for (const std::int64_t offset : sectionOffsets_) {
        keys.push_back({offset, -1});
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].InUse) {
            keys.push_back({items_[i].Offset, static_cast<std::int64_t>(i)});
        }
    }
    // File order; objects that share an offset come smallest number first.
    std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
        if (a.offset != b.offset) {
            return a.offset < b.offset;
        }
        if ((a.item < 0) != (b.item < 0)) {
            return b.item < 0;
        }
        if (a.item < 0) {
            return false;
        }
        const XRefItem& x = items_[static_cast<std::size_t>(a.item)];
        const XRefItem& y = items_[static_cast<std::size_t>(b.item)];
        return x.Number != y.Number ? x.Number < y.Number : a.item < b.item;
    });

    objects_.clear();
    objects_.reserve(items_.size());
    const auto fileSize = static_cast<std::int64_t>(fileText_.size());
    std::size_t next = 0;  // first key with a greater offset than the current one
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (next <= k) {
            next = k + 1;
            while (next < keys.size() && keys[next].offset == keys[k].offset) {
                ++next;
            }
        }
        if (keys[k].item < 0) {
            continue;
        }
        const XRefItem& item = items_[static_cast<std::size_t>(keys[k].item)];
        if (item.Generation < 0) {
            continue;
        }
        const std::int64_t end = next < keys.size() ? keys[next].offset : fileSize;
        auto object = std::make_unique<TPDFIndObj>(*this, item.Number, item.Generation);
        object->Offset = item.Offset;
        object->Length = std::max<std::int64_t>(end - item.Offset, 0);
        object->Compressed = item.Compressed;
        object->StreamNumber = item.StreamNumber;
        object->StreamIndex = item.StreamIndex;
        objects_.push_back(std::move(object));
    }
    RebuildNumberIndex();
}

void TPDFDocument::RebuildNumberIndex() {
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    pairs.reserve(objects_.size());
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        pairs.emplace_back(objects_[i]->Number, static_cast<std::int32_t>(i));
    }
    // A number held twice (a scanned file with incremental updates) finds its later object,
    // which is the newer one.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    sortedNumbers_.resize(pairs.size());
    sortedPositions_.resize(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        sortedNumbers_[i] = pairs[i].first;
        sortedPositions_[i] = pairs[i].second;
    }
}

TPDFIndObj* TPDFDocument::FindObject(std::int32_t number) const {
    const auto it = std::lower_bound(sortedNumbers_.begin(), sortedNumbers_.end(), number);
    if (it == sortedNumbers_.end() || *it != number) {
        return nullptr;
    }
    const auto position = sortedPositions_[static_cast<std::size_t>(it - sortedNumbers_.begin())];
    return objects_[static_cast<std::size_t>(position)].get();
}

TPDFObjectStream* TPDFDocument::ObjectStreamOf(std::int32_t containerNumber) {
    TPDFIndObj* container = FindObject(containerNumber);
    TPDFStream* stream = container != nullptr ? As<TPDFStream>(container->GetObject()) : nullptr;
    if (stream == nullptr) {
        return nullptr;
    }
    if (stream->Attached() != nullptr) {
        return static_cast<TPDFObjectStream*>(stream->Attached().get());
    }
    const TPDFDictionary* dictionary = stream->GetDictionary();
    if (dictionary == nullptr || dictionary->GetTypeName() != "ObjStm") {
        return nullptr;
    }
    auto decoded = std::make_shared<TPDFObjectStream>();
    const TPDFNumeric* first = As<TPDFNumeric>(dictionary->GetValue("First", true));
    const TPDFNumeric* count = As<TPDFNumeric>(dictionary->GetValue("N", true));
    decoded->First = first != nullptr ? first->GetInteger() : 0;
    decoded->Count = count != nullptr ? count->GetInteger() : 0;
    if (!stream->GetDecodedData(decoded->Data)) {
        decoded->Data.clear();
    }
    const std::size_t headerSize =
        std::min(decoded->Data.size(), static_cast<std::size_t>(std::max(decoded->First, 0)));
    std::string header = "[ ";
    header.append(decoded->Data, 0, headerSize);
    header.append(" ]");
    decoded->Header = As<TPDFArray>(pool_->ParseObject(header));
    stream->SetAttached(decoded);
    objectStreams_.push_back(decoded);
    return decoded.get();
}

std::string TPDFDocument::GetObjectText(const TPDFIndObj& object) {
    if (!object.Compressed) {
        if (object.Offset <= 0 || static_cast<std::uint64_t>(object.Offset) >= fileText_.size()) {
            return {};
        }
        return fileText_.substr(static_cast<std::size_t>(object.Offset),
                                static_cast<std::size_t>(std::max<std::int64_t>(object.Length, 0)));
    }
    std::string_view data;
    std::size_t begin = 0;
    if (!LocateCompressedObject(object, data, begin)) {
        return ObjectPrefix(object.Number, object.Generation) + "null\rendobj";
    }
    TPDFStructure scratch;
    std::int64_t consumed = 0;
    scratch.ParseObjectAt(data, consumed, static_cast<std::int64_t>(begin) + 1);
    return ObjectPrefix(object.Number, object.Generation) +
           std::string(data.substr(begin, static_cast<std::size_t>(std::max<std::int64_t>(consumed, 0))));
}

bool TPDFDocument::LocateCompressedObject(const TPDFIndObj& object, std::string_view& data,
                                          std::size_t& begin) {
    TPDFObjectStream* stream = ObjectStreamOf(object.StreamNumber);
    if (stream == nullptr || stream->Header == nullptr || stream->First <= 0 || stream->Count <= 0 ||
        object.StreamIndex < 0 ||
        static_cast<std::int64_t>(stream->Header->Count()) < 2 * static_cast<std::int64_t>(stream->Count)) {
        return false;
    }
    std::int32_t index = object.StreamIndex;
    const TPDFNumeric* named =
        index < stream->Count ? As<TPDFNumeric>(stream->Header->GetItem(2 * index)) : nullptr;
    if (named == nullptr || named->GetValue() != static_cast<double>(object.Number)) {
        // Some writers number the entries of a cross-reference stream wrongly; the object
        // stream's own header still tells where the object lies.
        const auto it = stream->IndexOfNumber().find(object.Number);
        if (it == stream->IndexOfNumber().end()) {
            return false;
        }
        index = it->second;
    }
    const TPDFNumeric* start = As<TPDFNumeric>(stream->Header->GetItem(2 * index + 1));
    if (start == nullptr) {
        return false;
    }
    // An offset outside the data (a header may say 9.3E18) is never added to /First.
    const auto size = static_cast<std::int64_t>(stream->Data.size());
    const std::int64_t from = RoundToInt64(start->GetValue());
    if (from < 0 || stream->First > size || from > size - stream->First) {
        return false;
    }
    data = stream->Data;
    begin = static_cast<std::size_t>(stream->First + from);
    return true;
}

TPDFDictionary* TPDFDocument::RootDictionary() {
    if (trailer_ == nullptr) {
        trailer_ = pool_->NewDictionary();
    }
    if (TPDFDictionary* root = As<TPDFDictionary>(trailer_->GetValue("Root", true))) {
        return root;
    }
    TPDFDictionary* root = pool_->NewDictionary();
    trailer_->SetValue("Root", AddObjectRef(root));
    return root;
}

TPDFDictionary* TPDFDocument::PagesRoot() {
    TPDFDictionary* pages = As<TPDFDictionary>(RootDictionary()->GetValue("Pages", true));
    if (pages == nullptr) {
        return nullptr;
    }
    if (As<TPDFName>(pages->GetValue("Type", false)) == nullptr || pages->GetTypeName() == "Pages") {
        return pages;
    }
    // The catalog points at something else (a page): the last pages node of the file is the root.
    TPDFDictionary* last = nullptr;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        TPDFDictionary* dictionary = As<TPDFDictionary>(objects_[i]->GetObject());
        if (dictionary != nullptr && dictionary->GetTypeName() == "Pages") {
            last = dictionary;
        }
    }
    return last != nullptr ? last : pages;
}

void TPDFDocument::MakePageTree(TPDFDictionary* pagesRoot) {
    pageTree_.reset();
    pageTree_ = std::make_unique<TPDFPageTree>(pagesRoot);
    pageTree_->SetPageNumberCallback([this](const TPDFIndRef& ref) { return PageNumberOfRef(ref); });
}

std::int32_t TPDFDocument::PageCount() {
    return pageTree_->PageCount();
}

const std::vector<TPDFIndRef*>& TPDFDocument::PageReferences() {
    return pageTree_->PageReferences();
}

std::int32_t TPDFDocument::PageNumberOfRef(const TPDFIndRef& ref) {
    const std::vector<TPDFIndRef*>& pages = PageReferences();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->RefNumber() == ref.RefNumber() && pages[i]->RefGeneration() == ref.RefGeneration()) {
            return static_cast<std::int32_t>(i + 1);
        }
    }
    return 0;
}

TPDFIndObj* TPDFDocument::AddIndirectObject(TPDFObject* object, bool reindex) {
    if (trailer_ == nullptr) {
        trailer_ = pool_->NewDictionary();
    }
    if (As<TPDFNumeric>(trailer_->GetValue("Size", false)) == nullptr) {
        trailer_->SetValue("Size", pool_->NewNumeric(1));
    }
    const std::int32_t highest = sortedNumbers_.empty() ? 0 : std::max(sortedNumbers_.back(), 0);
    // Normally the number after the highest. A file that already uses the highest possible
    // number gets the lowest number it leaves free, so that no object-creating call fails.
    const std::int32_t number =
        highest < std::numeric_limits<std::int32_t>::max() ? highest + 1 : LowestFreeNumber();
    auto indirect = std::make_unique<TPDFIndObj>(*this, number, 0);
    indirect->Loaded = true;
    indirect->Plain = true;
    indirect->Object = object;
    if (object != nullptr) {
        object->SetIndirect(number, 0);
    }
    TPDFIndObj* result = indirect.get();
    objects_.push_back(std::move(indirect));
    (void)reindex;
    const auto at = std::lower_bound(sortedNumbers_.begin(), sortedNumbers_.end(), number);
    const auto index = at - sortedNumbers_.begin();
    sortedNumbers_.insert(at, number);
    sortedPositions_.insert(sortedPositions_.begin() + index, static_cast<std::int32_t>(objects_.size() - 1));
    if (number < highest) {
        return result;
    }
    trailer_->SetValue("Size", pool_->NewNumeric(static_cast<double>(number) + 1));
    return result;
}

std::int32_t TPDFDocument::LowestFreeNumber() const {
    std::int32_t candidate = 1;
    for (const std::int32_t used : sortedNumbers_) {
        if (used > candidate) {
            break;
        }
        if (used == candidate) {
            ++candidate;
        }
    }
    if (candidate == std::numeric_limits<std::int32_t>::max()) {
        throw EPDFError("No object number is left for a new object");
    }
    return candidate;
}

TPDFIndRef* TPDFDocument::AddObjectRef(TPDFObject* object) {
    const TPDFIndObj* indirect = AddIndirectObject(object, true);
    return pool_->NewIndRef(indirect->Number, 0);
}

TPDFObject* TPDFDocument::ResolveObject(std::int32_t number) {
    TPDFIndObj* object = FindObject(number);
    return object != nullptr ? object->GetObject() : nullptr;
}

void TPDFDocument::RegisterNewObject(TPDFObject* object, std::int32_t& number, std::int32_t& generation) {
    number = AddIndirectObject(object, true)->Number;
    generation = 0;
}

void TPDFDocument::RemoveLinearization() {
    const std::string_view head = std::string_view(fileText_).substr(0, kHeaderWindow);
    if (head.find("/Linearized") == std::string_view::npos) {
        return;
    }
    const std::size_t obj = head.find(" obj");
    if (obj == std::string_view::npos) {
        return;
    }
    std::size_t i = obj;
    while (i > 0 && IsDecimalDigit(At(head, i - 1))) {  // the generation
        --i;
    }
    while (i > 0 && !IsDecimalDigit(At(head, i - 1))) {
        --i;
    }
    const std::size_t end = i;
    while (i > 0 && IsDecimalDigit(At(head, i - 1))) {
        --i;
    }
    const std::int64_t number = RunToNumber(head.substr(i, end - i));
    TPDFIndObj* object = number >= 0 ? FindObject(static_cast<std::int32_t>(number)) : nullptr;
    TPDFDictionary* dictionary = object != nullptr ? As<TPDFDictionary>(object->GetObject()) : nullptr;
    if (dictionary != nullptr && dictionary->IndexOfKey("Linearized") >= 0) {
        dictionary->DeleteAll();
    }
}

}  // namespace pdf
