#include "pdf/file/xref/xref_reader.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "pdf/file/base/numbers.h"
#include "pdf/file/base/pdf_syntax.h"
#include "pdf/file/filters/stream_filters.h"
#include "pdf/file/objects/objects.h"

namespace pdf {
namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// A chain of more sections than this is not a file anyone wrote; it stops being followed.
constexpr std::size_t kMaxSections = 10000;
// How far after its dictionary a cross-reference stream's "stream" keyword may lie.
constexpr std::size_t kMaxGapBeforeStream = 1024;
// Field widths of a cross-reference stream beyond this are damaged, not wide.
constexpr std::int64_t kMaxFieldWidth = 32;
// A trailer or cross-reference stream dictionary is parsed from at most this many bytes. Real
// ones take a few hundred; without a bound, a string left open in each section of a long chain
// would have every section's parse run on to the end of the file.
constexpr std::size_t kMaxDictionaryText = 64 * 1024;
// Cross-reference streams may report at most this many entries per byte of the file (and at
// least kMinStreamEntries in all). Real files need a few bytes of file for each object; a few
// hundred bytes of compressed zeros, though, decode to millions of entries, which an owner that
// keeps one record per object would hold in memory.
constexpr std::size_t kMaxStreamEntriesPerFileByte = 8;
constexpr std::size_t kMinStreamEntries = std::size_t{1} << 20;

bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

std::int64_t NumberOr(const TPDFObject* object, std::int64_t fallback) {
    const TPDFNumeric* n = As<TPDFNumeric>(object);
    return n != nullptr ? RoundToInt64(n->GetValue()) : fallback;
}

// Reads big-endian fields from decoded cross-reference stream data.
class FieldReader {
  public:
    explicit FieldReader(std::string_view data) : data_(data) {}
    std::size_t Remaining() const { return data_.size() - pos_; }
    std::uint64_t Read(std::int64_t width) {
        std::uint64_t value = 0;
        for (std::int64_t i = 0; i < width && pos_ < data_.size(); ++i) {
            value = (value << 8) | static_cast<unsigned char>(data_[pos_++]);
        }
        return value;
    }

  private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

}  // namespace

TPDFXRefReader::TPDFXRefReader(std::string_view file) : file_(file) {}

std::string_view TPDFXRefReader::ReadAt(std::int64_t count, std::int64_t position) const {
    const auto size = static_cast<std::int64_t>(file_.size());
    // Compared before they are added: a position near either end of the range (a startxref or
    // /Prev a hostile file made huge) must not overflow the sum.
    if (count <= 0 || position >= size - BaseOffset) {
        return {};
    }
    const std::int64_t start = position <= -BaseOffset ? 0 : BaseOffset + position;
    return file_.substr(static_cast<std::size_t>(start),
                        static_cast<std::size_t>(std::min(count, size - start)));
}

std::int64_t TPDFXRefReader::FindStartXRef() const {
    const std::string_view file = ReadAt(std::numeric_limits<std::int64_t>::max(), 0);
    const std::string_view tail = file.substr(file.size() >= 10 ? file.size() - 10 : 0);
    std::size_t end = std::string_view::npos;
    const std::size_t damaged = tail.find("%%E");
    if (damaged != std::string_view::npos && tail.compare(damaged, 5, "%%EOF") != 0) {
        // A cut "%%EOF": the last "%%E" ends the file's text.
        end = file.rfind("%%E");
    } else {
        end = file.rfind("%%EOF");
    }
    if (end == std::string_view::npos || end < 9) {
        return 0;
    }
    const std::size_t keyword = file.rfind("startxref", end - 9);
    if (keyword == std::string_view::npos) {
        return 0;
    }
    // The number may be followed by comments and blank lines; the last line holds it.
    const std::string_view rest = file.substr(keyword + 9, end - keyword - 9);
    std::int64_t value = 0;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t stop = rest.find_first_of(std::string_view("\r\n\0", 3), start);
        if (stop == std::string_view::npos) {
            stop = rest.size();
        }
        std::string_view line = rest.substr(start, stop - start);
        auto trim = [](std::string_view s) {
            while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) {
                s.remove_prefix(1);
            }
            while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) {
                s.remove_suffix(1);
            }
            return s;
        };
        if (!line.empty()) {
            line = trim(line);
            line = trim(line.substr(0, line.find('%')));
            value = TextToInt64Def(line, 0);
        }
        start = stop + 1;
    }
    return value;
}

bool TPDFXRefReader::ReadSection(std::int64_t offset) {
    // Sections are followed with an explicit stack instead of recursion, newest first: a table,
    // then its /XRefStm stream (whose own chain does not decide the result), then its /Prev.
    struct Pending {
        std::int64_t offset;
        bool decides;  // part of the /Prev chain that decides the result
    };
    std::vector<Pending> pending{{offset, true}};
    bool ok = true;
    while (!pending.empty()) {
        const Pending section = pending.back();
        pending.pop_back();
        // No section starts before the file does; a negative offset (a startxref of INT64_MIN)
        // is neither read nor reported, since its negation could not report a failure.
        if (section.offset < 0) {
            ok = ok && !section.decides;
            continue;
        }
        // A section met again loops, unless it was so far read only on the way of a hybrid
        // file's /XRefStm: the /Prev chain that decides the result then reads it for itself.
        const auto [seen, fresh] = visited_.try_emplace(section.offset, section.decides);
        const bool again = !fresh && section.decides && !seen->second;
        if (again) {
            seen->second = true;
        }
        if ((!fresh && !again) || sectionsRead_ >= kMaxSections) {
            // A chain that comes back to a section it has read loops: it ends here, as a failure.
            if (OnSectionStart) {
                OnSectionStart(section.offset);
                OnSectionStart(-section.offset);
            }
            ok = ok && !section.decides;
            continue;
        }
        ++sectionsRead_;
        Followers next;
        if (!ReadOneSection(section.offset, next)) {
            ok = ok && !section.decides;
            continue;
        }
        if (next.prev >= 0) {
            lastPrev_ = next.prev;
            pending.push_back({next.prev, section.decides});
        }
        if (next.xrefStm >= 0) {
            pending.push_back({next.xrefStm, false});
        }
    }
    return ok;
}

bool TPDFXRefReader::ReadOneSection(std::int64_t offset, Followers& next) {
    if (OnSectionStart) {
        OnSectionStart(offset);
    }
    const std::int64_t headStart = std::max<std::int64_t>(offset - 10, 0);
    const std::string_view head = ReadAt(40, headStart);
    std::size_t xref = head.find("xref");
    if (xref != std::string_view::npos && xref > 0 && head[xref - 1] == 't') {
        xref = std::string_view::npos;  // the end of a "startxref"
    }
    const std::size_t obj = head.find(" obj");
    bool ok = false;
    if (xref == std::string_view::npos && obj != std::string_view::npos) {
        ok = ReadXRefStream(headStart + static_cast<std::int64_t>(obj) + 4, next);
    } else if (xref != std::string_view::npos && (obj == std::string_view::npos || xref < obj)) {
        ok = ReadXRefTable(headStart + static_cast<std::int64_t>(xref) + 4, next);
    }
    if (!ok && OnSectionStart) {
        OnSectionStart(-offset);
    }
    return ok;
}

bool TPDFXRefReader::ReadSubsectionHeader(std::int64_t& position, std::int32_t& first,
                                          std::int32_t& count) const {
    const std::string_view header = ReadAt(20, position);
    if (Contains(header.substr(0, 3), "%") || Contains(header, "trailer")) {
        return false;
    }
    std::size_t i = 0;
    auto skip = [&](bool digits) {
        const std::size_t from = i;
        while (i < header.size() && IsDecimalDigit(static_cast<unsigned char>(header[i])) == digits) {
            ++i;
        }
        return header.substr(from, i - from);
    };
    skip(false);
    const std::string_view firstText = skip(true);
    skip(false);
    const std::string_view countText = skip(true);
    if (i < header.size()) {
        ++i;
    }
    skip(false);
    position += static_cast<std::int64_t>(i);
    first = TextToIntDef(firstText, -1);
    count = TextToIntDef(countText, 0);
    return first >= 0 && count > 0;
}

bool TPDFXRefReader::ReadXRefTable(std::int64_t position, Followers& next) {
    std::int32_t first = 0;
    std::int32_t count = 0;
    // The entries end at the table's trailer (or the end of the file): a count larger than the
    // entries present reads nothing beyond them, and each table costs what lies up to its trailer.
    const std::string_view afterKeyword = ReadAt(std::numeric_limits<std::int64_t>::max(), position);
    const std::int64_t tableEnd =
        position + static_cast<std::int64_t>(std::min(afterKeyword.find("trailer"), afterKeyword.size()));
    while (ReadSubsectionHeader(position, first, count)) {
        // A view of the file, not a copy; blank lines or remarks between entries cannot cut the
        // last ones off.
        const std::string_view entries = ReadAt(tableEnd - position, position);
        if (count > 0 && first == 1 && entries.size() >= 18 &&
            TextToInt64Def(entries.substr(0, 10), 0) == 0 &&
            TextToIntDef(entries.substr(11, 5), 0) == 65535) {
            first = 0;  // a table that numbers its free-list head 1
        }
        std::size_t s = 0;
        for (std::int64_t k = 0; k < count; ++k) {
            // A table shorter than its header promises ends at its trailer or at the end of the file.
            if (s + 18 > entries.size() || first + k > kInt32Max) {
                break;
            }
            const std::int64_t offset = TextToInt64Def(entries.substr(s, 10), 0);
            const std::int32_t generation = TextToIntDef(entries.substr(s + 11, 5), 0);
            const XRefEntryKind kind = XRefEntryKindOfLetter(entries[s + 17]);
            try {
                ReportEntry(static_cast<std::int32_t>(first + k), generation, offset, kind);
            } catch (...) {
                return false;  // the owner refused the entry: the table cannot be read
            }
            s += 18;
            while (s < entries.size() && IsBlank(entries[s])) {
                ++s;
            }
            // Text after an entry on its line (some writers leave remarks there) is passed over
            // with the rest of the line, so the next entry is read from its own first column.
            if (s < entries.size() && !IsDecimalDigit(static_cast<unsigned char>(entries[s]))) {
                while (s < entries.size() && entries[s] != '\r' && entries[s] != '\n') {
                    ++s;
                }
                while (s < entries.size() && IsBlank(entries[s])) {
                    ++s;
                }
            }
        }
        position += static_cast<std::int64_t>(s);
    }
    // The trailer follows the last subsection; it is parsed once, however far it reaches.
    const std::string_view rest =
        ReadAt(std::numeric_limits<std::int64_t>::max(), std::min(position, tableEnd));
    const std::size_t keyword = rest.find("trailer");
    if (keyword == std::string_view::npos) {
        return false;
    }
    const std::string_view text = rest.substr(keyword + 7, kMaxDictionaryText);
    if (!Contains(text, "<<") || !Contains(text, ">>")) {
        return false;
    }
    TPDFStructure pool;
    std::int64_t consumed = 0;
    const auto* trailer = As<TPDFDictionary>(pool.ParseObjectAt(text, consumed, 1));
    if (trailer == nullptr) {
        return false;
    }
    if (OnTrailerFound) {
        OnTrailerFound(trailer->SaveToString());
    }
    if (const TPDFNumeric* stm = As<TPDFNumeric>(trailer->GetValue("XRefStm", false))) {
        hybrid_ = true;
        next.xrefStm = RoundToInt64(stm->GetValue());
    }
    if (const TPDFNumeric* prev = As<TPDFNumeric>(trailer->GetValue("Prev", false))) {
        next.prev = RoundToInt64(prev->GetValue());
        if (next.prev < 0) {
            return false;
        }
    }
    return true;
}

bool TPDFXRefReader::ReadXRefStream(std::int64_t position, Followers& next) {
    xrefStream_ = true;
    const std::string_view text = ReadAt(std::numeric_limits<std::int64_t>::max(), position);
    TPDFStructure pool;
    std::int64_t consumed = 0;
    TPDFDictionary* dict = ParseXRefStreamDictionary(pool, text, consumed);
    if (dict == nullptr) {
        return false;
    }
    XRefStreamWidths widths;
    std::string_view data;
    if (ReadXRefStreamWidths(*dict, widths) && LocateXRefStreamData(*dict, text, consumed, data)) {
        TPDFStream* stream = pool.NewStreamFrom(std::string(data), dict);
        std::string decoded;
        DecodeStreamData(*stream, decoded);
        ReportXRefStreamEntries(decoded, XRefStreamSubsections(*dict), widths);
    }
    if (OnTrailerFound) {
        OnTrailerFound(dict->SaveToString());
    }
    const std::int64_t prev = NumberOr(dict->GetValue("Prev", false), 0);
    if (prev >= 1) {
        next.prev = prev;
    }
    return true;
}

TPDFDictionary* TPDFXRefReader::ParseXRefStreamDictionary(TPDFStructure& pool, std::string_view text,
                                                          std::int64_t& consumed) {
    auto* dict = As<TPDFDictionary>(pool.ParseObjectAt(text.substr(0, kMaxDictionaryText), consumed, 1));
    if (dict == nullptr) {
        return nullptr;
    }
    const auto* type = As<TPDFName>(dict->GetValue("Type", false));
    if (type == nullptr || type->GetValue() != "XRef" ||
        As<TPDFNumeric>(dict->GetValue("Size", false)) == nullptr) {
        return nullptr;
    }
    return dict;
}

std::vector<std::pair<std::int64_t, std::int64_t>> TPDFXRefReader::XRefStreamSubsections(
    const TPDFDictionary& dict) {
    std::vector<std::pair<std::int64_t, std::int64_t>> subsections;
    if (const auto* pairs = As<TPDFArray>(dict.GetValue("Index", false))) {
        for (int i = 0; i + 1 < pairs->Count(); i += 2) {
            subsections.emplace_back(NumberOr(pairs->GetItem(i), 0), NumberOr(pairs->GetItem(i + 1), 0));
        }
    } else {
        subsections.emplace_back(0, NumberOr(dict.GetValue("Size", false), 0));
    }
    return subsections;
}

bool TPDFXRefReader::ReadXRefStreamWidths(const TPDFDictionary& dict, XRefStreamWidths& widths) {
    const auto* w = As<TPDFArray>(dict.GetValue("W", false));
    if (w == nullptr || w->Count() <= 2) {
        return false;
    }
    widths.type = NumberOr(w->GetItem(0), 0);
    widths.second = NumberOr(w->GetItem(1), 0);
    widths.third = NumberOr(w->GetItem(2), 0);
    for (const std::int64_t width : {widths.type, widths.second, widths.third}) {
        if (width < 0 || width > kMaxFieldWidth) {
            return false;
        }
    }
    return widths.type + widths.second + widths.third > 0;
}

bool TPDFXRefReader::LocateXRefStreamData(const TPDFDictionary& dict, std::string_view text,
                                          std::int64_t consumed, std::string_view& data) {
    const auto dictEnd = static_cast<std::size_t>(
        std::clamp<std::int64_t>(consumed, 0, static_cast<std::int64_t>(text.size())));
    const std::size_t keyword = text.substr(dictEnd, kMaxGapBeforeStream + 6).find("stream");
    if (keyword == std::string_view::npos) {
        return false;
    }
    const std::size_t p = StreamDataStart(text, dictEnd + keyword + 6);
    if (p == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = text.substr(p);
    // Only a direct /Length counts: no object can be resolved while the table is read.
    if (const auto* length = As<TPDFNumeric>(dict.GetValue("Length", false))) {
        const std::int64_t n = RoundToInt64(length->GetValue());
        data = rest.substr(0, static_cast<std::size_t>(
                                  std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(rest.size()))));
        return true;
    }
    // An indirect /Length cannot be resolved here: the data ends at "endstream".
    const std::size_t from = static_cast<std::size_t>(rest.data() - file_.data());
    const std::size_t end = NextEndstream(from);
    if (end == std::string_view::npos) {
        return false;
    }
    data = rest.substr(0, end - from);
    return true;
}

void TPDFXRefReader::ReportXRefStreamEntries(
    std::string_view decoded, const std::vector<std::pair<std::int64_t, std::int64_t>>& subsections,
    const XRefStreamWidths& widths) {
    FieldReader fields(decoded);
    const auto entryWidth = static_cast<std::size_t>(widths.type + widths.second + widths.third);
    for (const auto& [firstNumber, count] : subsections) {
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t number = firstNumber + k;
            // Entries are only read where the data holds them whole.
            if (fields.Remaining() < entryWidth || number < 0 || number > kInt32Max ||
                streamEntries_ >= StreamEntryBudget()) {
                break;
            }
            const std::uint64_t entryType = widths.type > 0 ? fields.Read(widths.type) : 1;
            const std::uint64_t second = fields.Read(widths.second);
            const std::uint64_t third = fields.Read(widths.third);
            std::int64_t offset = 0;
            std::int32_t generation = 0;
            XRefEntryKind kind = XRefEntryKind::Unknown;
            switch (entryType) {
                case 0:
                    kind = XRefEntryKind::Free;
                    offset = static_cast<std::int64_t>(second);
                    generation = static_cast<std::int32_t>(third);
                    break;
                case 1:
                    kind = XRefEntryKind::InUse;
                    offset = static_cast<std::int64_t>(second);
                    generation = widths.third > 0 ? static_cast<std::int32_t>(third) : 0;
                    break;
                case 2:
                    kind = XRefEntryKind::Compressed;
                    offset = static_cast<std::int64_t>(second);
                    generation = static_cast<std::int32_t>(third);
                    break;
                default:
                    break;
            }
            ++streamEntries_;
            ReportEntry(static_cast<std::int32_t>(number), generation, offset, kind);
        }
    }
}

std::size_t TPDFXRefReader::StreamEntryBudget() const {
    return std::max(kMinStreamEntries, file_.size() * kMaxStreamEntriesPerFileByte);
}

std::size_t TPDFXRefReader::NextEndstream(std::size_t from) {
    // Every "endstream" of the file, found in one pass: searching the rest of the file again for
    // each section would cost a long chain of sections time quadratic in the file's size.
    if (!endstreamsIndexed_) {
        endstreamsIndexed_ = true;
        for (std::size_t p = file_.find("endstream"); p != std::string_view::npos;
             p = file_.find("endstream", p + 1)) {
            endstreams_.push_back(p);
        }
    }
    const auto it = std::lower_bound(endstreams_.begin(), endstreams_.end(), from);
    return it == endstreams_.end() ? std::string_view::npos : *it;
}

void TPDFXRefReader::ReportEntry(std::int32_t number, std::int32_t generation, std::int64_t offset,
                                 XRefEntryKind kind) {
    if (OnEntryFound) {
        OnEntryFound(number, generation, offset, kind);
    }
}

}  // namespace pdf
