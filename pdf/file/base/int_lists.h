#pragma once

// The engine's number containers: object numbers, sorted object offsets, offset pairs and a set
// of object numbers that answers in constant time.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pdf {

// A list of 32-bit integers (object numbers and the like).
class TFennicIntegerList {
  public:
    std::int32_t Count() const { return static_cast<std::int32_t>(values_.size()); }
    void Clear() { values_.clear(); }
    // Throws std::out_of_range outside 0..Count()-1.
    std::int32_t Get(std::int32_t index) const;
    std::int32_t Add(std::int32_t value);
    // Out-of-range indices are ignored.
    void Delete(std::int32_t index);
    // Ascending.
    void Sort();
    std::int32_t IndexOf(std::int32_t value) const;
    bool Contains(std::int32_t value) const { return IndexOf(value) >= 0; }

  private:
    std::vector<std::int32_t> values_;
};

// Fixed scratch storage of the merge's document view: room for 1000 values and a 256-byte
// presence table, all zero at creation.
struct TFennicIntegerList2 {
    std::array<std::int32_t, 1000> values{};
    std::int32_t count = 0;
    std::array<std::uint8_t, 256> presence{};
};

// Signed 64-bit values, appended unsorted and sorted once before the lookups.
class TZembSortedInt64List {
  public:
    TZembSortedInt64List() { values_.reserve(1000); }

    std::int32_t Count() const { return static_cast<std::int32_t>(values_.size()); }
    void Add(std::int64_t value);
    void Sort();
    // The smallest stored value greater than value, or the last value when there is none (the
    // end of the last object). The list must be sorted; an empty list throws std::logic_error.
    std::int64_t NextAfter(std::int64_t value) const;

  private:
    std::vector<std::int64_t> values_;
};

// Key/value pairs of signed 64-bit numbers, sorted by key before the lookups.
class TZembInt64PairList {
  public:
    TZembInt64PairList() { pairs_.reserve(1000); }

    std::int32_t Count() const { return static_cast<std::int32_t>(pairs_.size()); }
    void Add(std::int64_t key, std::int64_t value);
    // By key; each value moves with its key.
    void Sort();
    // The value of key, 0 when the key is absent. The list must be sorted.
    std::int64_t Lookup(std::int64_t key) const;

  private:
    struct Pair {
        std::int64_t key;
        std::int64_t value;
    };
    std::vector<Pair> pairs_;
};

// A set of unsigned 32-bit values kept as pages of one flag byte per value, 65536 values a page.
// A page is made when a value in it is first added.
class TZembSortedUniqueIntegerList {
  public:
    // True when value was absent; it is present afterwards.
    bool Add(std::uint32_t value);
    bool Contains(std::uint32_t value) const;
    void Clear() { pages_.clear(); }
    // Pages made so far (for tests of the memory rule).
    std::size_t PageCount() const;

  private:
    static constexpr std::size_t kPageSize = 65536;
    using Page = std::array<std::uint8_t, kPageSize>;  // 1 absent, 0 present
    std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace pdf
