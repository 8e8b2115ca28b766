/*
 * Implements the string list as a vector of text/object pairs, with capacity_ following the
 * reservation Grow makes as the list fills. Lookups walk the items in order using CompareStrings,
 * whose case rule is fixed at construction and is shared by IndexOf and Sort. The sort moves whole
 * items, so each object stays with its string. The text form joins items with CR LF and splits
 * back at CR, LF or NUL, dropping empty lines except for the one item that an empty text gives.
 */
#include "pdf/file/base/string_list.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "pdf/file/base/text.h"

namespace pdf {

void TFennicStringList::Clear() {
    items_.clear();
    // Releases the storage and resets capacity_, so the next insert grows from the small first
    // step again.
    items_.shrink_to_fit();
    capacity_ = 0;
}

// Grows in steps that stay small for short lists and a quarter of the size for long ones.
void TFennicStringList::Grow() {
    // From an empty list the capacity steps 0, 4, 8, 12, 28, 44, 60, 76, then 95, since 76/4 is
    // 19. Near the int32 limit it is clamped to that limit, and one more Grow throws.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    if (capacity_ == kMax) {
        throw std::length_error("string list is full");
    }
    const std::int32_t delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
    capacity_ = capacity_ > kMax - delta ? kMax : capacity_ + delta;
    items_.reserve(static_cast<std::size_t>(capacity_));
}

std::int32_t TFennicStringList::AddObject(std::string_view text, void* object) {
    InsertObject(Count(), text, object);
    // An insert at Count() is always in range, so the new item is the last one.
    return Count() - 1;
}

void TFennicStringList::InsertObject(std::int32_t index, std::string_view text, void* object) {
    if (index < 0 || index > Count()) {
        return;
    }
    // The count is compared with capacity_, not with the vector's own capacity. Grow reserves
    // ahead, so inserts up to the next step do not reallocate.
    if (Count() == capacity_) {
        Grow();
    }
    items_.insert(items_.begin() + index, Item{std::string(text), object});
}

void TFennicStringList::Delete(std::int32_t index) {
    // Later items move down one place; the reservation is kept.
    if (InRange(index)) {
        items_.erase(items_.begin() + index);
    }
}

const std::string& TFennicStringList::Get(std::int32_t index) const {
    if (!InRange(index)) {
        throw std::out_of_range("string list index out of bounds");
    }
    return items_[static_cast<std::size_t>(index)].text;
}

void* TFennicStringList::GetObject(std::int32_t index) const {
    return InRange(index) ? items_[static_cast<std::size_t>(index)].object : nullptr;
}

void TFennicStringList::Put(std::int32_t index, std::string_view text) {
    if (InRange(index)) {
        items_[static_cast<std::size_t>(index)].text = std::string(text);
    }
}

void TFennicStringList::PutObject(std::int32_t index, void* object) {
    if (InRange(index)) {
        items_[static_cast<std::size_t>(index)].object = object;
    }
}

int TFennicStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? CompareTextCase(a, b) : CompareTextNoCase(a, b);
}

std::int32_t TFennicStringList::IndexOf(std::string_view text) const {
    // A case-sensitive match must share the first byte, which rules most items out cheaply.
    const bool quickReject = caseSensitive_ && !text.empty();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string& item = items_[i].text;
        // An empty item is not skipped here and still gets the full comparison. The shortcut is
        // off when case is ignored, since "t" and "T" differ in their first byte. It is also off
        // for empty text, which matches only an empty item.
        if (quickReject && !item.empty() && item.front() != text.front()) {
            continue;
        }
        if (CompareStrings(item, text) == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void TFennicStringList::Exchange(std::int32_t i, std::int32_t j) {
    if (InRange(i) && InRange(j)) {
        std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
    }
}

void TFennicStringList::Sort() {
    if (Count() > 1) {
        SortRange(0, Count() - 1);
    }
}

// Partition sort around the middle item. The pivot is followed by its index as exchanges move it.
// Recursing only into the smaller part keeps the depth logarithmic for any order of input; the
// larger part is sorted by the loop, which gives the same result as recursing into it.
void TFennicStringList::SortRange(std::int32_t low, std::int32_t high) {
    while (low < high) {
        std::int32_t i = low;
        std::int32_t j = high;
        // A middle pivot splits sorted or reversed input evenly instead of leaving one side empty.
        std::int32_t pivot = low + (high - low) / 2;
        do {
            // Items equal to the pivot stop both scans and get exchanged, so a run of equal items
            // splits near the middle rather than all to one side.
            while (CompareStrings(Get(i), Get(pivot)) < 0) {
                ++i;
            }
            while (CompareStrings(Get(j), Get(pivot)) > 0) {
                --j;
            }
            if (i <= j) {
                if (i != j) {
                    Exchange(i, j);
                    // Get(pivot) reads by index, so an exchanged pivot must take its index along.
                    // Otherwise later comparisons would use whatever item took its place.
                    if (pivot == i) {
                        pivot = j;
                    } else if (pivot == j) {
                        pivot = i;
                    }
                }
                ++i;
                --j;
            }
        } while (i <= j);
        // Take {"b","a"}: the pivot is 0 and both scans stop at once. The exchange gives {"a","b"}
        // and moves the pivot to 1, leaving i=1 and j=0. Neither part has two items, high becomes
        // 0 and the loop ends.
        if (j - low < high - i) {
            if (low < j) {
                SortRange(low, j);
            }
            low = i;
        } else {
            if (i < high) {
                SortRange(i, high);
            }
            high = j;
        }
    }
}

std::string TFennicStringList::GetText() const {
    std::size_t size = 0;
    for (const Item& item : items_) {
        // The 2 counts CR LF, so the text is allocated once.
        size += item.text.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const Item& item : items_) {
        text += item.text;
        text += "\r\n";
    }
    return text;
}

void TFennicStringList::SaveToStream(TStream& stream) const {
    stream.WriteBuffer(GetText());
}

void TFennicStringList::SetText(std::string_view text) {
    // Objects go with the old items.
    Clear();
    // An empty text gives one empty item, while text made only of line ends gives none.
    if (text.empty()) {
        Add("");
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n' || text[i] == '\0') {
            // Empty spans are skipped, so CR LF makes one break and blank lines vanish:
            // "a\r\n\r\nb" gives "a" and "b".
            if (i > start) {
                Add(text.substr(start, i - start));
            }
            // The last span ends at i == size, so a final line without an end is kept.
            start = i + 1;
        }
    }
}

}  // namespace pdf
