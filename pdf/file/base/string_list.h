#pragma once

// The engine's string list: strings with an untyped, non-owning object reference each, searched
// linearly and sorted only on request. It holds the API's named file lists, a stream's filter
// names and the lines of a "startxref" block. Indices are 0-based; out-of-range indices are
// ignored by the changing operations.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/file/base/stream.h"

namespace pdf {

class TFennicStringList {
  public:
    // An empty list that compares without regard to case.
    TFennicStringList() : TFennicStringList(false) {}
    virtual ~TFennicStringList() = default;
    TFennicStringList(const TFennicStringList&) = default;
    TFennicStringList& operator=(const TFennicStringList&) = default;

    void Clear();
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    bool CaseSensitive() const { return caseSensitive_; }

    // Appends (duplicates too) and returns the new item's index.
    std::int32_t Add(std::string_view text) { return AddObject(text, nullptr); }
    std::int32_t AddObject(std::string_view text, void* object);
    // Only for 0 <= index <= Count(); later items move up one place.
    void Insert(std::int32_t index, std::string_view text) { InsertObject(index, text, nullptr); }
    void InsertObject(std::int32_t index, std::string_view text, void* object);
    void Delete(std::int32_t index);

    // Throws std::out_of_range outside 0..Count()-1 rather than reading past the items.
    const std::string& Get(std::int32_t index) const;
    // nullptr outside the list.
    void* GetObject(std::int32_t index) const;
    void Put(std::int32_t index, std::string_view text);
    void PutObject(std::int32_t index, void* object);

    // The first index whose string compares equal, -1 when none.
    std::int32_t IndexOf(std::string_view text) const;
    // -1, 0 or 1 by this list's case rule (see CompareTextNoCase).
    int CompareStrings(std::string_view a, std::string_view b) const;
    void Exchange(std::int32_t i, std::int32_t j);
    // Ascending by CompareStrings; items that compare equal all stay.
    void Sort();

    // Every string followed by CR LF; SaveToStream writes exactly that.
    std::string GetText() const;
    void SaveToStream(TStream& stream) const;
    // Clear, then every non-empty line in order (lines end at CR, LF or NUL); an empty text gives
    // one empty item.
    void SetText(std::string_view text);

  protected:
    explicit TFennicStringList(bool caseSensitive) : caseSensitive_(caseSensitive) {}

  private:
    struct Item {
        std::string text;
        void* object;
    };

    bool InRange(std::int32_t index) const { return index >= 0 && index < Count(); }
    void Grow();
    void SortRange(std::int32_t low, std::int32_t high);

    std::vector<Item> items_;
    std::int32_t capacity_ = 0;
    bool caseSensitive_;
};

// The same list, comparing case-sensitively from the start.
class TFennicCaseSensitiveStringList : public TFennicStringList {
  public:
    TFennicCaseSensitiveStringList() : TFennicStringList(true) {}
};

}  // namespace pdf
