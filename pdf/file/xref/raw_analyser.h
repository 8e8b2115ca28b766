// The scan of a damaged file: every object header ("number generation obj") in file order and
// the text of the last trailer dictionary, for rebuilding an object index without a usable
// cross-reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdf {

class TZembRawAnalyser {
  public:
    // Scans the whole file (in memory) and replaces the results. Never fails: a file without
    // headers gives a count of 0, one without a usable trailer an empty trailer text.
    void Analyse(std::string_view file);

    std::int32_t ObjectCount() const { return static_cast<std::int32_t>(offsets_.size()); }
    // The index-th header found; 0 when the index is out of range.
    std::int32_t GetObjNum(std::int32_t index) const;
    std::int32_t GetGenNum(std::int32_t index) const;
    // The file offset of the header's first digit.
    std::int64_t GetOffset(std::int32_t index) const;
    // The bytes of the newest object whose header has `number` (the last such header): from the
    // header's first digit up to the next header of any object, or up to `fileEnd` after the
    // last one; with the header's generation. False when no header has the number.
    bool NewestObjectRange(std::int32_t number, std::int64_t fileEnd, std::int64_t& begin, std::int64_t& end,
                           std::int32_t& generation);
    // From "<<" to the first ">>" of the last trailer, or empty.
    const std::string& TrailerText() const { return trailer_; }
    // The newest trailer (or cross-reference stream) dictionary that has /Root, parsed whole and
    // written again without the keys that describe a cross-reference table; empty when none.
    const std::string& RootTrailerText() const { return rootTrailer_; }

  private:
    void FindRootTrailer(std::string_view file);

    std::vector<std::int32_t> numbers_;
    std::vector<std::int32_t> generations_;
    std::vector<std::int64_t> offsets_;
    std::unordered_map<std::int32_t, std::int32_t> newest_;  // number -> index of its last header
    bool newestIndexed_ = false;
    std::string trailer_;
    std::string rootTrailer_;
};

}  // namespace pdf
