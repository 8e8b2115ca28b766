#include "pdf/file/xref/raw_analyser.h"

#include <algorithm>

#include "pdf/file/base/numbers.h"
#include "pdf/file/base/pdf_syntax.h"
#include "pdf/file/objects/objects.h"

namespace pdf {
namespace {

// A header and the blanks inside it must fit in the 50 bytes that end with "obj".
constexpr std::size_t kWindowBeforeO = 47;
constexpr std::size_t kTrailerTextMax = 2048;
// Trailer dictionaries are parsed from at most this many bytes (real ones take a few hundred).
constexpr std::size_t kParsedTrailerTextMax = 64 * 1024;
// How many trailers, newest first, are parsed in search of one with /Root: a file cut into
// thousands of fake trailers must not cost thousands of parses.
constexpr std::size_t kMaxTrailerCandidates = 64;

struct TrailerCandidate {
    std::size_t position;  // where the dictionary's text starts (blanks may come first)
    bool xrefStream;       // the dictionary of a cross-reference stream
};

struct Header {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    std::size_t offset = 0;
};

// Reads "number generation obj" backwards from the "o" at p; false when the bytes before it are
// not such a header.
bool ReadHeaderBackwards(std::string_view file, std::size_t p, Header& header) {
    if (p + 3 > file.size() || file.compare(p, 3, "obj") != 0 || p == 0) {
        return false;
    }
    const std::size_t first = p >= kWindowBeforeO ? p - kWindowBeforeO : 0;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    std::size_t i = p - 1;
    if (!IsPDFWhitespace(at(i))) {
        return false;
    }
    std::string_view fields[2];  // generation, then number
    for (std::string_view& field : fields) {
        while (i > first && IsPDFWhitespace(at(i))) {
            --i;
        }
        if (i == first || !IsDecimalDigit(at(i))) {
            return false;
        }
        const std::size_t last = i;
        while (i > first && IsDecimalDigit(at(i))) {
            --i;
        }
        if (!IsPDFWhitespace(at(i))) {
            return false;
        }
        field = file.substr(i + 1, last - i);
    }
    header.generation = TextToIntDef(fields[0], -1);
    header.number = TextToIntDef(fields[1], -1);
    header.offset = i + 1;
    return true;
}

}  // namespace

void TZembRawAnalyser::Analyse(std::string_view file) {
    numbers_.clear();
    generations_.clear();
    offsets_.clear();
    newest_.clear();
    newestIndexed_ = false;
    trailer_.clear();
    rootTrailer_.clear();
    for (std::size_t p = file.find("obj"); p != std::string_view::npos; p = file.find("obj", p + 1)) {
        Header h;
        if (ReadHeaderBackwards(file, p, h)) {
            numbers_.push_back(h.number);
            generations_.push_back(h.generation);
            offsets_.push_back(static_cast<std::int64_t>(h.offset));
        }
    }
    FindRootTrailer(file);
    const std::size_t t = file.rfind("trailer");
    if (t == std::string_view::npos) {
        return;
    }
    const std::size_t open = file.find("<<", t + 1);
    if (open == std::string_view::npos) {
        return;
    }
    const std::string_view text = file.substr(open, kTrailerTextMax);
    const std::size_t close = text.find(">>");
    if (close != std::string_view::npos) {
        trailer_.assign(text.substr(0, close + 2));
    }
}

// Every "trailer" keyword and every cross-reference stream (an object whose text names /XRef) is
// a candidate; the newest whose dictionary has /Root wins. Linearized files put /Root only in
// their first trailer, and nested dictionaries are read whole.
void TZembRawAnalyser::FindRootTrailer(std::string_view file) {
    std::vector<TrailerCandidate> candidates;
    for (std::size_t t = file.find("trailer"); t != std::string_view::npos; t = file.find("trailer", t + 1)) {
        candidates.push_back({t + 7, false});
    }
    for (std::size_t x = file.find("/XRef"); x != std::string_view::npos; x = file.find("/XRef", x + 1)) {
        const auto header = std::upper_bound(offsets_.begin(), offsets_.end(), static_cast<std::int64_t>(x));
        if (header != offsets_.begin()) {
            const std::size_t obj = file.find("obj", static_cast<std::size_t>(*std::prev(header)));
            if (obj != std::string_view::npos && obj < x) {
                candidates.push_back({obj + 3, true});
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const TrailerCandidate& a, const TrailerCandidate& b) { return a.position > b.position; });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const TrailerCandidate& a, const TrailerCandidate& b) {
                                     return a.position == b.position;
                                 }),
                     candidates.end());
    for (std::size_t i = 0; i < candidates.size() && i < kMaxTrailerCandidates; ++i) {
        TPDFStructure pool;
        std::int64_t consumed = 0;
        TPDFObject* parsed =
            pool.ParseObjectAt(file.substr(candidates[i].position, kParsedTrailerTextMax), consumed, 1);
        auto* dict =
            parsed->Tag() == TPDFObject::kTagDictionary ? static_cast<TPDFDictionary*>(parsed) : nullptr;
        if (dict == nullptr || dict->GetValue("Root", false) == nullptr ||
            (candidates[i].xrefStream && dict->GetTypeName() != "XRef")) {
            continue;
        }
        // What described a cross-reference stream's table says nothing of the document.
        for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter", "DecodeParms", "XRefStm"}) {
            dict->RemoveKey(key);
        }
        rootTrailer_ = dict->SaveToString();
        return;
    }
}

std::int32_t TZembRawAnalyser::GetObjNum(std::int32_t index) const {
    return index >= 0 && index < ObjectCount() ? numbers_[static_cast<std::size_t>(index)] : 0;
}

std::int32_t TZembRawAnalyser::GetGenNum(std::int32_t index) const {
    return index >= 0 && index < ObjectCount() ? generations_[static_cast<std::size_t>(index)] : 0;
}

std::int64_t TZembRawAnalyser::GetOffset(std::int32_t index) const {
    return index >= 0 && index < ObjectCount() ? offsets_[static_cast<std::size_t>(index)] : 0;
}

bool TZembRawAnalyser::NewestObjectRange(std::int32_t number, std::int64_t fileEnd, std::int64_t& begin,
                                         std::int64_t& end, std::int32_t& generation) {
    // Indexed on first use only: the scan of a damaged file for a new index never needs it.
    if (!newestIndexed_) {
        newestIndexed_ = true;
        for (std::size_t i = 0; i < numbers_.size(); ++i) {
            newest_[numbers_[i]] = static_cast<std::int32_t>(i);
        }
    }
    const auto found = newest_.find(number);
    if (found == newest_.end()) {
        return false;
    }
    const auto index = static_cast<std::size_t>(found->second);
    begin = offsets_[index];
    const auto next = std::upper_bound(offsets_.begin(), offsets_.end(), begin);
    end = next == offsets_.end() ? fileEnd : *next;
    generation = generations_[index];
    return true;
}

}  // namespace pdf
