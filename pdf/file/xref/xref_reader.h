// Reads a PDF file's cross-reference sections: classic tables, cross-reference streams, hybrid
// files (/XRefStm) and the chain of earlier sections through /Prev. The reader keeps nothing: it
// hands every entry and trailer to its owner through events, newest section first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pdf {

class TPDFDictionary;
class TPDFStructure;

// What a cross-reference entry says of its object.
enum class XRefEntryKind : char {
    InUse = 'n',       // at a byte offset, with a generation
    Free = 'f',        // the next free object number, with a generation
    Compressed = 'c',  // the object-stream number, with the index inside it
    Unknown = ' ',     // a stream entry of another type, or a table line with another letter
};

// The kind a table line's kind letter stands for.
constexpr XRefEntryKind XRefEntryKindOfLetter(char letter) {
    switch (letter) {
        case 'n':
            return XRefEntryKind::InUse;
        case 'f':
            return XRefEntryKind::Free;
        default:
            return XRefEntryKind::Unknown;
    }
}

// Whether an entry read as in use at `offset` can lead to an object of a file of `fileSize`
// bytes: the offset lies inside the file, past its first byte, where the header stands (a zeroed
// table line gives 0). A table none of whose in-use entries can lead to an object (every line
// zeroed, no lines at all, offsets past the end) is damaged: its owner replaces it by the scan of
// object headers.
constexpr bool InUseOffsetLeadsToObject(std::int64_t offset, std::int64_t fileSize) {
    return offset > 0 && offset < fileSize;
}

class TPDFXRefReader {
  public:
    // (object number, generation or index in the object stream, byte offset or object-stream
    // number, kind).
    using EntryEvent = std::function<void(std::int32_t number, std::int32_t generation, std::int64_t offset,
                                          XRefEntryKind kind)>;
    // The trailer dictionary (or cross-reference stream dictionary) as PDF text.
    using TrailerEvent = std::function<void(const std::string& trailer)>;
    // A section's offset when reading it starts; the negated offset when reading it failed.
    using SectionEvent = std::function<void(std::int64_t offset)>;

    // The reader works on the file's bytes, which the owner keeps alive while it reads.
    explicit TPDFXRefReader(std::string_view file);

    EntryEvent OnEntryFound;
    TrailerEvent OnTrailerFound;
    SectionEvent OnSectionStart;

    // Added to every position the reader reads at (bytes in front of the "%PDF-" header).
    std::int64_t BaseOffset = 0;

    bool IsXRefStream() const { return xrefStream_; }
    bool IsHybrid() const { return hybrid_; }
    // The last /Prev offset followed, -1 before any.
    std::int64_t LastPrev() const { return lastPrev_; }

    // The offset written after the last "startxref" before the last "%%EOF"; 0 when there is none.
    std::int64_t FindStartXRef() const;

    // Reads the section at the offset and every earlier section its trailer leads to. False when
    // the section, or one of the /Prev chain, cannot be read or the chain loops back on itself;
    // entries reported before that stay reported.
    bool ReadSection(std::int64_t offset);

    // Up to count bytes at BaseOffset + position (a negative sum counts as 0); empty past the end.
    std::string_view ReadAt(std::int64_t count, std::int64_t position) const;

  private:
    struct Followers {
        std::int64_t prev = -1;     // the /Prev section to read, or -1
        std::int64_t xrefStm = -1;  // the /XRefStm section of a hybrid file, or -1
    };
    bool ReadOneSection(std::int64_t offset, Followers& next);
    bool ReadXRefTable(std::int64_t position, Followers& next);
    bool ReadXRefStream(std::int64_t position, Followers& next);
    // The field widths of a cross-reference stream's /W.
    struct XRefStreamWidths {
        std::int64_t type = 0;
        std::int64_t second = 0;
        std::int64_t third = 0;
    };
    // The stream's dictionary when it is one of /Type /XRef with a numeric /Size; nil otherwise.
    static TPDFDictionary* ParseXRefStreamDictionary(TPDFStructure& pool, std::string_view text,
                                                     std::int64_t& consumed);
    // /Index pairs (first number, count), or one subsection from 0 over /Size.
    static std::vector<std::pair<std::int64_t, std::int64_t>> XRefStreamSubsections(
        const TPDFDictionary& dict);
    // False when /W is missing or its widths cannot be damage-free.
    static bool ReadXRefStreamWidths(const TPDFDictionary& dict, XRefStreamWidths& widths);
    // The still-encoded data after the dictionary that ends `consumed` bytes into `text`.
    bool LocateXRefStreamData(const TPDFDictionary& dict, std::string_view text, std::int64_t consumed,
                              std::string_view& data);
    void ReportXRefStreamEntries(std::string_view decoded,
                                 const std::vector<std::pair<std::int64_t, std::int64_t>>& subsections,
                                 const XRefStreamWidths& widths);
    bool ReadSubsectionHeader(std::int64_t& position, std::int32_t& first, std::int32_t& count) const;
    // How many entries the cross-reference streams of one read may report in all.
    std::size_t StreamEntryBudget() const;
    // The offset in the file of the first "endstream" at or after from; npos when there is none.
    std::size_t NextEndstream(std::size_t from);
    void ReportEntry(std::int32_t number, std::int32_t generation, std::int64_t offset, XRefEntryKind kind);

    std::string_view file_;
    bool xrefStream_ = false;
    bool hybrid_ = false;
    std::int64_t lastPrev_ = -1;
    // Every section offset met, and whether the /Prev chain that decides the result met it.
    std::unordered_map<std::int64_t, bool> visited_;
    std::size_t sectionsRead_ = 0;
    std::size_t streamEntries_ = 0;
    std::vector<std::size_t> endstreams_;
    bool endstreamsIndexed_ = false;
};

}  // namespace pdf
