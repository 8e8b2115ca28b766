#include "pdf/file/base/int_lists.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace pdf {

namespace {

void RequireRoom(std::size_t size) {
    if (size >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("list is full");
    }
}

// Doubles the capacity when full (at least 16), so that appending stays amortised constant time.
template <class T>
void AppendDoubling(std::vector<T>& items, const T& item) {
    RequireRoom(items.size());
    if (items.size() == items.capacity()) {
        items.reserve(std::max<std::size_t>(items.capacity() * 2, 16));
    }
    items.push_back(item);
}

// The next gap of the Shell sort: gap / 2.2 rounded to the nearest integer, ties to even,
// worked out in integers so that no floating-point mode can change the sequence. Any gap above 1
// reaches 1 before 0, so the last pass is a plain insertion sort.
std::size_t NextGap(std::size_t gap) {
    const std::size_t scaled = gap * 10;
    std::size_t next = scaled / 22;
    const std::size_t rest = scaled % 22;
    if (rest * 2 > 22 || (rest * 2 == 22 && next % 2 == 1)) {
        ++next;
    }
    return next;
}

template <class T, class Key>
void ShellSort(std::vector<T>& items, Key key) {
    for (std::size_t gap = items.size() / 2; gap > 0; gap = NextGap(gap)) {
        for (std::size_t i = gap; i < items.size(); ++i) {
            const T moving = items[i];
            std::size_t j = i;
            while (j >= gap && key(items[j - gap]) > key(moving)) {
                items[j] = items[j - gap];
                j -= gap;
            }
            items[j] = moving;
        }
    }
}

// The first index whose key is not below key (items.size() when none).
template <class T, class Key>
std::size_t LowerBound(const std::vector<T>& items, std::int64_t key, Key keyOf) {
    return static_cast<std::size_t>(
        std::partition_point(items.begin(), items.end(), [&](const T& item) { return keyOf(item) < key; }) -
        items.begin());
}

}  // namespace

std::int32_t TFennicIntegerList::Get(std::int32_t index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("integer list index out of bounds");
    }
    return values_[static_cast<std::size_t>(index)];
}

std::int32_t TFennicIntegerList::Add(std::int32_t value) {
    RequireRoom(values_.size());
    values_.push_back(value);
    return Count() - 1;
}

void TFennicIntegerList::Delete(std::int32_t index) {
    if (index >= 0 && index < Count()) {
        values_.erase(values_.begin() + index);
    }
}

// Compares values, not their difference, so that values far apart cannot wrap round.
void TFennicIntegerList::Sort() {
    std::sort(values_.begin(), values_.end());
}

std::int32_t TFennicIntegerList::IndexOf(std::int32_t value) const {
    const auto it = std::find(values_.begin(), values_.end(), value);
    return it == values_.end() ? -1 : static_cast<std::int32_t>(it - values_.begin());
}

void TZembSortedInt64List::Add(std::int64_t value) {
    AppendDoubling(values_, value);
}

void TZembSortedInt64List::Sort() {
    ShellSort(values_, [](std::int64_t v) { return v; });
}

std::int64_t TZembSortedInt64List::NextAfter(std::int64_t value) const {
    if (values_.empty()) {
        throw std::logic_error("NextAfter on an empty list");
    }
    const std::size_t last = values_.size() - 1;
    std::size_t i = LowerBound(values_, value, [](std::int64_t v) { return v; });
    if (i >= last) {
        return values_[last];
    }
    if (values_[i] == value) {
        while (i < last && values_[i] == value) {
            ++i;
        }
    }
    return values_[i];
}

void TZembInt64PairList::Add(std::int64_t key, std::int64_t value) {
    AppendDoubling(pairs_, Pair{key, value});
}

void TZembInt64PairList::Sort() {
    ShellSort(pairs_, [](const Pair& p) { return p.key; });
}

std::int64_t TZembInt64PairList::Lookup(std::int64_t key) const {
    const std::size_t i = LowerBound(pairs_, key, [](const Pair& p) { return p.key; });
    return (i < pairs_.size() && pairs_[i].key == key) ? pairs_[i].value : 0;
}

bool TZembSortedUniqueIntegerList::Add(std::uint32_t value) {
    const std::size_t pageIndex = value >> 16;
    if (pageIndex >= pages_.size()) {
        pages_.resize(pageIndex + 1);
    }
    std::unique_ptr<Page>& page = pages_[pageIndex];
    if (!page) {
        page = std::make_unique<Page>();
        page->fill(1);
    }
    std::uint8_t& flag = (*page)[value & 0xFFFF];
    const bool wasAbsent = flag == 1;
    flag = 0;
    return wasAbsent;
}

// A lookup makes no page: a value in a missing page is simply absent, and queries for hostile
// numbers must not cost 64 KB each.
bool TZembSortedUniqueIntegerList::Contains(std::uint32_t value) const {
    const std::size_t pageIndex = value >> 16;
    if (pageIndex >= pages_.size() || !pages_[pageIndex]) {
        return false;
    }
    return (*pages_[pageIndex])[value & 0xFFFF] == 0;
}

std::size_t TZembSortedUniqueIntegerList::PageCount() const {
    return static_cast<std::size_t>(std::count_if(
        pages_.begin(), pages_.end(), [](const std::unique_ptr<Page>& p) { return p != nullptr; }));
}

}  // namespace pdf
