#include "pdf/file/smart/smart_reader.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "pdf/file/base/numbers.h"
#include "pdf/file/base/pdf_syntax.h"
#include "pdf/file/base/unique_name.h"
#include "pdf/file/crypto/digest.h"
#include "pdf/file/filters/stream_filters.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/objects/parser.h"
#include "pdf/file/xref/raw_analyser.h"
#include "pdf/file/xref/xref_reader.h"

namespace pdf {

namespace {

// How many object parses may wait on each other (a /Length reference inside a stream whose
// /Length is a reference, ...); real files need two.
constexpr std::size_t kMaxNestedParses = 32;

constexpr std::string_view kEndStream = "endstream";
// How much white space may stand between a stream's data and its "endstream".
constexpr std::size_t kEndstreamSlack = 50;

// The longest run of digits and points at the start of `bytes`; a run with two points is no version.
bool ReadVersion(std::string_view bytes, std::string& version) {
    std::size_t n = 0;
    while (n < bytes.size() && (IsDecimalDigit(static_cast<unsigned char>(bytes[n])) || bytes[n] == '.')) {
        ++n;
    }
    const std::string_view run = bytes.substr(0, n);
    if (!run.empty() && !IsPDFNumber(run)) {
        return false;
    }
    version = std::string(run);
    return true;
}

// Removes one end of line (CR LF, LF or CR) in front of `end`.
std::size_t BeforeEndOfLine(std::string_view text, std::size_t start, std::size_t end) {
    if (end > start && text[end - 1] == '\n') {
        --end;
    }
    if (end > start && text[end - 1] == '\r') {
        --end;
    }
    return end;
}

}  // namespace

TSmartPDFReader::TSmartPDFReader(std::string_view file) : file_(file) {
    InstallStreamFilters();
    pool_.OnResolve = [this](TPDFIndRef&, std::int32_t number, std::int32_t) {
        return GetObject(number, nullptr);
    };
    if (!ReadHeader()) {
        status_ = kSmartNoHeader;
    } else {
        // A table that cannot be read whole (no "startxref", one that reaches no table, a /Prev
        // loop, a /Prev that is no number) or whose entries lead to no object (every line zeroed)
        // gives way to the scan of the file's object headers.
        if (!ReadXRef() || trailers_.empty() || TableLeadsToNoObject() || HasPrevThatIsNoNumber() ||
            TableHidesEncryption()) {
            UseDamagedFileScan();
        }
        if (trailers_.empty()) {
            status_ = kSmartNoXRef;
        } else {
            firstTrailer_ = trailers_.front();
        }
    }
    // The same trailer that the encryption is reported from: the newest one with /Encrypt. Only
    // an encryption dictionary encrypts (the document layer's rule too).
    encrypted_ = GetTrailerDict("Encrypt") != nullptr;
}

bool TSmartPDFReader::ReadHeader() {
    const std::string_view head = file_.substr(0, 1024);
    const std::size_t pdf = head.find("%PDF-");
    const std::size_t ps = head.find("%!PS-Adobe-");
    if (pdf == std::string_view::npos && ps == std::string_view::npos) {
        return false;
    }
    if (pdf != std::string_view::npos) {
        headerShift_ = static_cast<std::int32_t>(pdf);
        return ReadVersion(head.substr(pdf + 5, 10), version_);
    }
    headerShift_ = -1;
    const std::string_view after = head.substr(ps + 11, 20);
    const std::size_t marker = after.find("PDF-");
    return marker != std::string_view::npos && ReadVersion(after.substr(marker + 4), version_);
}

bool TSmartPDFReader::ReadXRef() {
    TPDFXRefReader finder(file_);
    try {
        startXRef_ = finder.FindStartXRef();
    } catch (const std::exception&) {
        startXRef_ = 0;
    }
    if (startXRef_ <= 0) {
        return false;
    }
    bool ok = ReadXRefSection(startXRef_);
    if (entries_.empty() && headerShift_ > 0) {
        trailers_.clear();
        ok = ReadXRefSectionShifted(headerShift_, startXRef_);
        shifted_ = !entries_.empty();
    }
    RepairShiftedNumbering();
    offsets_.Sort();
    return ok;
}

bool TSmartPDFReader::ReadXRefSection(std::int64_t offset) {
    return ReadSectionWithBase(0, offset);
}

bool TSmartPDFReader::ReadXRefSectionShifted(std::int32_t shift, std::int64_t offset) {
    return ReadSectionWithBase(shift, offset);
}

bool TSmartPDFReader::ReadSectionWithBase(std::int64_t base, std::int64_t offset) {
    TPDFXRefReader reader(file_);
    reader.BaseOffset = base;
    reader.OnEntryFound = [this](std::int32_t number, std::int32_t generation, std::int64_t entryOffset,
                                 XRefEntryKind kind) { AddXRefEntry(number, generation, entryOffset, kind); };
    reader.OnTrailerFound = [this](const std::string& text) { AddTrailer(text); };
    // Section starts bound the text of the object in front of them as well as object offsets do.
    reader.OnSectionStart = [this](std::int64_t sectionOffset) {
        if (sectionOffset > 0) {
            offsets_.Add(sectionOffset);
        }
    };
    try {
        return reader.ReadSection(offset);
    } catch (const std::exception&) {
        return false;
    }
}

// A report for a number beyond the format's limit, or of an in-use object at an offset outside
// the file, is not taken: such an entry would make a huge table or read the header as an object.
// An in-use object keeps a generation past the largest a written table holds (other readers take
// it): objects are found by number, and a merge writes them all as generation 0.
void TSmartPDFReader::AddXRefEntry(std::int32_t number, std::int32_t generation, std::int64_t offset,
                                   XRefEntryKind kind) {
    if (number < 1 || number > kMaxPDFObjectNumber) {
        return;
    }
    if (kind == XRefEntryKind::InUse) {
        if (!InUseOffsetLeadsToObject(offset, static_cast<std::int64_t>(file_.size())) || generation < 0) {
            return;
        }
        offsets_.Add(offset);
    }
    if (entries_.count(number) != 0) {
        return;  // the newest section reports first, and its entry wins
    }
    entries_[number] = Entry{number, offset, generation, kind};
}

void TSmartPDFReader::UseDamagedFileScan() {
    ScanObjectHeaders();
    // What was parsed through the table's entries is not what the scan's entries lead to.
    cache_.clear();
    objectStreams_.clear();
    entries_.clear();
    trailers_.clear();
    offsets_ = TZembSortedInt64List();
    shifted_ = false;
    // Each object keeps the generation of its header: references made with it find it.
    for (const auto& [number, header] : scanned_) {
        entries_[number] = Entry{number, header.offset, header.generation, XRefEntryKind::InUse};
    }
    // Every header found bounds the object in front of it, the older bodies of numbers that an
    // update replaced among them: the object before such a body must not run on into it.
    for (std::int32_t i = 0; i < scan_.ObjectCount(); ++i) {
        offsets_.Add(scan_.GetOffset(i));
    }
    offsets_.Sort();
    if (!scannedTrailer_.empty()) {
        AddTrailer(scannedTrailer_);
    }
    // Objects inside object streams have no header of their own: the streams' headers say
    // which numbers they hold. An encrypted file's streams are read only once a password opened
    // it, so its compressed objects stay unknown.
    if (trailers_.empty() || GetTrailerDict("Encrypt") != nullptr) {
        return;
    }
    for (const auto& [number, header] : scanned_) {
        std::string text;
        GetObjectText(number, text);
        if (text.find("/ObjStm") != std::string::npos) {
            AddObjectStreamMembers(number);
        }
    }
}

void TSmartPDFReader::AddObjectStreamMembers(std::int32_t streamNumber) {
    const ObjectStream* loaded = LoadObjectStream(streamNumber);
    if (loaded == nullptr) {
        return;
    }
    for (std::size_t i = 0; 2 * i + 1 < loaded->header.size(); ++i) {
        const std::int64_t member = loaded->header[2 * i];
        if (member >= 1 && member <= kMaxPDFObjectNumber &&
            entries_.count(static_cast<std::int32_t>(member)) == 0) {
            const auto number = static_cast<std::int32_t>(member);
            entries_[number] =
                Entry{number, streamNumber, static_cast<std::int32_t>(i), XRefEntryKind::Compressed};
        }
    }
}

void TSmartPDFReader::ScanObjectHeaders() {
    if (scanDone_) {
        return;
    }
    scanDone_ = true;
    scan_.Analyse(file_);
    for (std::int32_t i = 0; i < scan_.ObjectCount(); ++i) {
        const std::int32_t number = scan_.GetObjNum(i);
        if (number >= 1 && number <= kMaxPDFObjectNumber && scan_.GetOffset(i) > 0) {
            // The last header of a number is its newest. Its generation is kept as a table's
            // in-use entry keeps one, past what a written table line holds too (the writers
            // bound what they write); one past the 32-bit range, which the scan cannot read, is 0.
            const std::int32_t generation = scan_.GetGenNum(i);
            scanned_[number] = {scan_.GetOffset(i), std::max(generation, 0)};
        }
    }
    scannedTrailer_ = scan_.RootTrailerText().empty() ? scan_.TrailerText() : scan_.RootTrailerText();
}

void TSmartPDFReader::AddTrailer(const std::string& text) {
    TPDFObject* object = pool_.ParseObject(text);
    if (auto* dict = As<TPDFDictionary>(object)) {
        trailers_.push_back(dict);
    }
}

// Some writers start the table at 1 with the head of the free list, so that every entry stands
// one number too high: entry 1 is "0000000000 65535 f" and entry 2 points at "1 0 obj".
void TSmartPDFReader::RepairShiftedNumbering() {
    const Entry* zero = GetEntry(0);
    const Entry* one = GetEntry(1);
    const Entry* two = GetEntry(2);
    if (MaxObjectNumber() < 2 || (zero != nullptr && (zero->Offset != 0 || zero->Generation != 0)) ||
        one == nullptr || one->Offset != 0 || one->Generation != 65535 || two == nullptr || two->Offset < 0 ||
        file_.substr(static_cast<std::size_t>(
                         std::min<std::int64_t>(two->Offset, static_cast<std::int64_t>(file_.size()))),
                     7) != "1 0 obj") {
        return;
    }
    std::map<std::int32_t, Entry> moved;
    const std::int32_t last = MaxObjectNumber();
    for (const auto& [number, entry] : entries_) {
        if (number >= 2) {
            Entry e = entry;
            e.Number = number - 1;
            moved[number - 1] = e;
        }
    }
    moved[last] = entries_[last];
    entries_ = std::move(moved);
}

std::int32_t TSmartPDFReader::MaxObjectNumber() const {
    return entries_.empty() ? 0 : entries_.rbegin()->first;
}

const TSmartPDFReader::Entry* TSmartPDFReader::GetEntry(std::int32_t number) const {
    const auto it = entries_.find(number);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::int32_t> TSmartPDFReader::EntryNumbers() const {
    std::vector<std::int32_t> numbers;
    numbers.reserve(entries_.size());
    for (const auto& [number, entry] : entries_) {
        numbers.push_back(number);
    }
    return numbers;
}

std::int32_t TSmartPDFReader::GetGeneration(std::int32_t number) const {
    const Entry* entry = GetEntry(number);
    return entry == nullptr || entry->Kind == XRefEntryKind::Compressed ? 0 : entry->Generation;
}

void TSmartPDFReader::GetObjectText(std::int32_t number, std::string& text) {
    text.clear();
    const Entry* entry = GetEntry(number);
    if (entry == nullptr || entry->Kind == XRefEntryKind::Free) {
        return;
    }
    if (entry->Kind == XRefEntryKind::Compressed) {
        if (entry->Offset > 0 && entry->Offset <= kMaxPDFObjectNumber) {
            GetObjectFromStream(static_cast<std::int32_t>(entry->Offset), number, text, entry->Generation);
        }
        return;
    }
    if (entry->Offset <= 0) {
        // A table line that could not be read gives no offset: the object's own header, found
        // by the scan, places it.
        ScannedObjectText(number, text);
        StripHeader(text);
        return;
    }
    if (offsets_.Count() == 0) {
        return;
    }
    const std::int64_t shift = shifted_ ? headerShift_ : 0;
    const auto fileSize = static_cast<std::int64_t>(file_.size());
    const std::int64_t begin = entry->Offset + shift;
    if (begin >= fileSize) {
        return;
    }
    const std::int64_t next = offsets_.NextAfter(entry->Offset);
    const std::int64_t end = next > entry->Offset ? std::min(next + shift, fileSize) : fileSize;
    text.assign(file_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
    const std::int64_t header = HeaderNumber(text);
    if (header != number) {
        // The table's offset leads elsewhere (two offsets swapped, say): the object is taken
        // from where the file's own header for its number stands. Without one the object is
        // missing: text under another header, or under none, is not its text.
        ScannedObjectText(number, text);
    }
    StripHeader(text);
}

// The text from the header found by the scan for the number up to the next header.
void TSmartPDFReader::ScannedObjectText(std::int32_t number, std::string& text) {
    text.clear();
    ScanObjectHeaders();
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int32_t generation = 0;
    if (!scan_.NewestObjectRange(number, static_cast<std::int64_t>(file_.size()), begin, end, generation)) {
        return;
    }
    text.assign(file_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

// The number of the "number generation obj" header that starts the text (after white space);
// -1 when the text does not start with a header.
std::int64_t TSmartPDFReader::HeaderNumber(std::string_view text) {
    std::size_t p = 0;
    const auto blanks = [&] {
        const std::size_t from = p;
        while (p < text.size() && IsPDFWhitespace(static_cast<unsigned char>(text[p]))) {
            ++p;
        }
        return p > from;
    };
    const auto digits = [&] {
        const std::size_t from = p;
        while (p < text.size() && IsDecimalDigit(static_cast<unsigned char>(text[p]))) {
            ++p;
        }
        return text.substr(from, p - from);
    };
    blanks();
    const std::string_view numberText = digits();
    if (numberText.empty() || !blanks() || digits().empty()) {
        return -1;
    }
    blanks();
    return text.substr(p, 3) == "obj" ? TextToInt64Def(numberText, -1) : -1;
}

// Drops everything up to and including the header's "obj" (an "endobj" of the object before
// counts as the header's neighbour, not as the header).
void TSmartPDFReader::StripHeader(std::string& text) {
    std::size_t k = text.find("obj");
    if (k != std::string::npos && k >= 3 && text.compare(k - 3, 3, "end") == 0) {
        text.erase(0, k + 3);
    }
    k = text.find("obj");
    if (k == std::string::npos) {
        text.clear();
    } else {
        text.erase(0, k + 3);
    }
}

// Stream data runs for /Length bytes when "endstream" follows them after at most one blank and
// one end of line. When /Length is wrong or missing the data ends where "endstream" is found:
// the first one after /Length bytes when /Length falls short (that end of line kept with the
// data), else the last one in the object without the end of line in front of it. The data never
// includes "endstream" itself.
bool TSmartPDFReader::FindStreamData(std::string_view text, std::int64_t& start, std::int64_t& length) {
    start = 0;
    length = 0;
    if (text.find("stream") == std::string_view::npos) {
        return false;
    }
    TPDFStructure scratch;
    std::int64_t consumed = 0;
    TPDFObject* object = scratch.ParseObjectAt(text, consumed, 1);
    auto* dict = As<TPDFDictionary>(object);
    const std::size_t size = text.size();
    std::size_t p =
        static_cast<std::size_t>(std::clamp<std::int64_t>(consumed, 0, static_cast<std::int64_t>(size)));
    if (dict == nullptr || size - p < 13) {
        return false;
    }
    const std::size_t keyword = text.find("stream", p);
    // The object ends at its "endobj": a "stream" after that belongs to whatever follows it.
    if (keyword == std::string_view::npos || keyword + 1 >= size ||
        text.substr(p, keyword - p).find("endobj") != std::string_view::npos) {
        return false;
    }
    p = StreamDataStart(text, keyword + 6);
    if (p == std::string_view::npos) {
        // No end of line after "stream": the data is kept, starting after the blanks there.
        p = keyword + 6;
        while (p < size && IsInlineBlank(static_cast<unsigned char>(text[p]))) {
            ++p;
        }
    }
    // /Length is resolved through the file here, since the merge copies the data as it stands.
    TPDFObject* lengthObject = dict->GetValue("Length");
    if (auto* ref = As<TPDFIndRef>(lengthObject)) {
        lengthObject = GetObject(ref->RefNumber(), nullptr);
    }
    std::int64_t declared = -1;
    if (auto* number = As<TPDFNumeric>(lengthObject)) {
        declared = RoundToInt64(number->GetValue());
    }
    if (declared >= 0 && declared <= static_cast<std::int64_t>(size - p)) {
        const std::size_t e = p + static_cast<std::size_t>(declared);
        std::size_t q = e;
        // Any white space, within reason, may stand between the data and "endstream".
        while (q < size && q - e < kEndstreamSlack && IsPDFWhitespace(static_cast<unsigned char>(text[q]))) {
            ++q;
        }
        if (text.substr(q, kEndStream.size()) == kEndStream) {
            start = static_cast<std::int64_t>(p);
            length = declared;
            return true;
        }
        const std::size_t k = text.find(kEndStream, e);
        if (k != std::string_view::npos) {
            start = static_cast<std::int64_t>(p);
            length = static_cast<std::int64_t>(k - p);
            return true;
        }
    }
    const std::size_t k = text.rfind(kEndStream);
    if (k == std::string_view::npos || k < p) {
        return false;
    }
    start = static_cast<std::int64_t>(p);
    length = static_cast<std::int64_t>(BeforeEndOfLine(text, p, k) - p);
    return true;
}

TPDFObject* TSmartPDFReader::ParseObjectByNumber(std::int32_t number, TPDFStructure* pool) {
    if (inProgress_.count(number) != 0 || inProgress_.size() >= kMaxNestedParses) {
        return nullptr;
    }
    inProgress_.insert(number);
    struct Leave {
        std::set<std::int32_t>& set;
        std::int32_t number;
        ~Leave() { set.erase(number); }
    } leave{inProgress_, number};
    TPDFStructure& target = pool != nullptr ? *pool : pool_;
    try {
        // A member of an object stream is parsed where it lies, never copied out first.
        const Entry* entry = GetEntry(number);
        if (entry != nullptr && entry->Kind == XRefEntryKind::Compressed) {
            std::string_view data;
            std::int64_t begin = 0;
            if (entry->Offset <= 0 || entry->Offset > kMaxPDFObjectNumber ||
                !LocateInStream(static_cast<std::int32_t>(entry->Offset), number, entry->Generation, data,
                                begin)) {
                return nullptr;
            }
            std::int64_t consumed = 0;
            return target.ParseObjectAt(data, consumed, begin + 1);
        }
        std::string text;
        GetObjectText(number, text);
        if (text.empty()) {
            return nullptr;
        }
        TPDFObject* object = target.ParseObject(text);
        std::int64_t start = 0;
        std::int64_t length = 0;
        if (auto* dict = As<TPDFDictionary>(object); dict != nullptr && FindStreamData(text, start, length)) {
            return target.NewStreamFrom(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)), dict);
        }
        return object;
    } catch (const std::exception&) {
        return nullptr;
    }
}

TPDFObject* TSmartPDFReader::GetCachedObject(std::int32_t number) {
    auto it = std::find_if(cache_.begin(), cache_.end(),
                           [number](const auto& item) { return item.first == number; });
    if (it != cache_.end() && it->second != nullptr) {
        // Least recently used goes first: an object asked for again and again (the pages root
        // during a walk over its pages) stays, instead of being parsed again into the pool.
        TPDFObject* object = it->second;
        cache_.erase(it);
        cache_.emplace_back(number, object);
        return object;
    }
    TPDFObject* object = ParseObjectByNumber(number, nullptr);
    // The parse may have filled the cache meanwhile; look again before recording.
    it = std::find_if(cache_.begin(), cache_.end(),
                      [number](const auto& item) { return item.first == number; });
    if (it != cache_.end()) {
        it->second = object;
        return object;
    }
    if (cache_.size() >= kObjectCacheSize) {
        cache_.pop_front();
    }
    cache_.emplace_back(number, object);
    return object;
}

TPDFObject* TSmartPDFReader::GetObject(std::int32_t number, TPDFStructure* pool) {
    return pool != nullptr ? ParseObjectByNumber(number, pool) : GetCachedObject(number);
}

// An object stream is an uncompressed object; one reported as compressed (inside another object
// stream, or inside itself) is refused, which ends every cycle of object streams. Its header of
// /N number and offset pairs is read once.
const TSmartPDFReader::ObjectStream* TSmartPDFReader::LoadObjectStream(std::int32_t streamNumber) {
    const auto found = objectStreams_.find(streamNumber);
    if (found != objectStreams_.end()) {
        return &found->second;
    }
    const Entry* entry = GetEntry(streamNumber);
    if (entry == nullptr || entry->Kind == XRefEntryKind::Compressed) {
        return nullptr;
    }
    auto* stream = As<TPDFStream>(GetObject(streamNumber, nullptr));
    if (stream == nullptr) {
        return nullptr;
    }
    ObjectStream& loaded = objectStreams_[streamNumber];
    loaded.stream = stream;
    if (encrypted_ && OnDecryptStream) {
        OnDecryptStream(streamNumber, stream);
    }
    std::string data;
    stream->GetDecodedData(data);
    stream->SetData(data, false);
    const TPDFDictionary* dict = stream->GetDictionary();
    const std::int64_t n = dict->GetInteger("N", 0);
    const std::int64_t first = dict->GetInteger("First", 0);
    const std::string& decoded = stream->GetRawData();
    if (dict->GetTypeName() != "ObjStm" || n <= 0 || first < 0 ||
        first > static_cast<std::int64_t>(decoded.size())) {
        return &loaded;
    }
    TPDFStructure scratch;
    const TPDFArray* header =
        As<TPDFArray>(scratch.ParseObject("[ " + decoded.substr(0, static_cast<std::size_t>(first)) + " ]"));
    if (header == nullptr || header->Count() < 2 * n) {
        return &loaded;
    }
    loaded.header.reserve(static_cast<std::size_t>(2 * n));
    for (std::int64_t i = 0; i < 2 * n; ++i) {
        const TPDFNumeric* number = As<TPDFNumeric>(header->GetItem(static_cast<int>(i)));
        loaded.header.push_back(number == nullptr ? 0 : RoundToInt64(number->GetValue()));
    }
    return &loaded;
}

void TSmartPDFReader::GetObjectFromStream(std::int32_t streamNumber, std::int32_t objectNumber,
                                          std::string& text, std::int32_t index) {
    text.clear();
    std::string_view data;
    std::int64_t begin = 0;
    if (!LocateInStream(streamNumber, objectNumber, index, data, begin)) {
        return;
    }
    TPDFStructure scratch;
    std::int64_t consumed = 0;
    scratch.ParseObjectAt(data, consumed, begin + 1);
    text = data.substr(static_cast<std::size_t>(begin),
                       static_cast<std::size_t>(std::max<std::int64_t>(consumed, 0)));
}

bool TSmartPDFReader::LocateInStream(std::int32_t streamNumber, std::int32_t objectNumber, std::int32_t index,
                                     std::string_view& data, std::int64_t& begin) {
    const ObjectStream* loaded = LoadObjectStream(streamNumber);
    if (loaded == nullptr || loaded->header.empty()) {
        return false;
    }
    const auto n = static_cast<std::int64_t>(loaded->header.size() / 2);
    if (index < 0 || index >= n || loaded->header[static_cast<std::size_t>(2 * index)] != objectNumber) {
        // The entry's index disagrees with the stream's header: the header's own pairs say
        // where the object with this number lies.
        index = -1;
        for (std::int64_t i = 0; i < n; ++i) {
            if (loaded->header[static_cast<std::size_t>(2 * i)] == objectNumber) {
                index = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (index < 0) {
            return false;
        }
    }
    data = loaded->stream->GetRawData();
    const auto size = static_cast<std::int64_t>(data.size());
    const std::int64_t first = loaded->stream->GetDictionary()->GetInteger("First", 0);
    // Offsets count from /First; one outside the stream's data makes its object unreadable, and
    // is never added to /First (a header may say 9.3E18). No other offset bounds the member: the
    // next may follow without white space, or even start inside it.
    const std::int64_t offset = loaded->header[static_cast<std::size_t>(2 * index + 1)];
    if (first < 0 || first > size || offset < 0 || offset > size - first) {
        return false;
    }
    begin = first + offset;
    return true;
}

TPDFObject* TSmartPDFReader::FindTrailerValue(std::string_view key) const {
    if (firstTrailer_ != nullptr) {
        if (TPDFObject* value = firstTrailer_->GetValue(key)) {
            return value;
        }
    }
    for (TPDFDictionary* trailer : trailers_) {
        if (TPDFObject* value = trailer->GetValue(key)) {
            return value;
        }
    }
    return nullptr;
}

// A trailer /Encrypt that names an object the table has no entry for, while the file holds that
// object's header (a damaged table line shifted the entries after it): the table is damaged, and
// taken as it is, it would make an encrypted file read as plain.
bool TSmartPDFReader::TableHidesEncryption() {
    const TPDFIndRef* ref = GetTrailerRef("Encrypt");
    if (ref == nullptr || GetTrailerDict("Encrypt") != nullptr) {
        return false;
    }
    const Entry* entry = GetEntry(ref->RefNumber());
    if (entry != nullptr && entry->Kind != XRefEntryKind::Free) {
        return false;
    }
    ScanObjectHeaders();
    return scanned_.count(ref->RefNumber()) != 0;
}

// No entry read as in use (a line of another letter is) leads into the file: the in-use lines
// at offset 0 or past the end were not taken, and a table of no lines gave none.
bool TSmartPDFReader::TableLeadsToNoObject() const {
    const auto size = static_cast<std::int64_t>(file_.size());
    return std::none_of(entries_.begin(), entries_.end(), [size](const auto& item) {
        const Entry& entry = item.second;
        return entry.Kind != XRefEntryKind::Free && entry.Kind != XRefEntryKind::Compressed &&
               InUseOffsetLeadsToObject(entry.Offset, size);
    });
}

// A /Prev that is there but no number: the chain of sections cannot be followed, as with a loop.
bool TSmartPDFReader::HasPrevThatIsNoNumber() const {
    return std::any_of(trailers_.begin(), trailers_.end(), [](const TPDFDictionary* trailer) {
        const TPDFObject* prev = trailer->GetValue("Prev", false);
        return prev != nullptr && prev->Tag() != TPDFObject::kTagNumeric;
    });
}

TPDFDictionary* TSmartPDFReader::GetTrailerDict(std::string_view key) {
    return As<TPDFDictionary>(Resolve(FindTrailerValue(key)));
}

TPDFObject* TSmartPDFReader::Resolve(TPDFObject* value) {
    if (TPDFIndRef* ref = As<TPDFIndRef>(value)) {
        return GetObject(ref->RefNumber(), nullptr);
    }
    return value;
}

TSmartPDFReader::CatalogEntries TSmartPDFReader::GetCatalogEntries() {
    return CatalogEntries{GetTrailerRef("Root"), GetTrailerDict("Root"), GetTrailerRef("Info"),
                          GetTrailerDict("Info")};
}

TPDFIndRef* TSmartPDFReader::GetTrailerRef(std::string_view key) {
    return As<TPDFIndRef>(FindTrailerValue(key));
}

void TSmartPDFReader::PrepareTrailer() {
    TPDFDictionary* trailer = firstTrailer_;
    if (trailer == nullptr) {
        return;
    }
    trailer->SetValue("Size", pool_.NewNumeric(static_cast<double>(MaxObjectNumber()) + 1));
    // An /Encrypt that leads to no dictionary encrypts nothing; kept, it would name whatever
    // object takes its number in a merged file, and the merged file would not open.
    if (trailer->GetValue("Encrypt") != nullptr && GetTrailerDict("Encrypt") == nullptr) {
        trailer->RemoveKey("Encrypt");
    }
    for (const char* key : {"Info", "Root"}) {
        if (trailer->GetValue(key) == nullptr) {
            if (TPDFIndRef* ref = GetTrailerRef(key)) {
                trailer->SetValue(key, pool_.NewIndRef(ref->RefNumber(), ref->RefGeneration()));
            }
        }
    }
    MD5Digest digest;
    MD5OfString(NewUniqueName8(), digest);
    const std::string id(reinterpret_cast<const char*>(digest.data()), digest.size());
    TPDFObject* idValue = trailer->GetValue("ID");
    if (idValue != nullptr) {
        if (auto* ref = As<TPDFIndRef>(idValue)) {
            idValue = GetObject(ref->RefNumber(), nullptr);
        }
        if (auto* ids = As<TPDFArray>(idValue); ids != nullptr && ids->Count() >= 2) {
            if (auto* second = As<TPDFString>(ids->GetItem(1))) {
                second->SetValue(id);
                second->SetMode(TPDFString::kHexadecimal);
            }
        }
    } else {
        TPDFArray* ids = pool_.NewArray();
        ids->Add(pool_.NewString(id, TPDFString::kHexadecimal));
        ids->Add(pool_.NewString(id, TPDFString::kHexadecimal));
        trailer->SetValue("ID", ids);
        if (OnFileIDChanged) {
            OnFileIDChanged();
        }
    }
    // What described the cross-reference stream goes; so does /XRefStm, since the written file
    // has a classic table only and no stream at that offset.
    for (const char* key : {"Prev", "DecodeParms", "Filter", "Length", "Type", "W", "Index", "XRefStm"}) {
        trailer->DeleteKey(key);
    }
}

}  // namespace pdf
