/*
 * Implements the PDF object model. A pool (TPDFStructure) builds every object in its arena,
 * records it in a slot list and frees it only when no container holds it, leaving a freed marker
 * in its place. Dictionaries, arrays and streams count their children through Hold and Release.
 * Deleting children goes through the pool's DeleteObject, which ignores held, shared, freed or
 * foreign objects. Common key names are shared through one map and parsed keys through another.
 * Recursive walks pass a depth and throw EPDFError past kMaxNestingDepth, and stream compression
 * and decoding go through a process-wide installed codec.
 */
#include "pdf/file/objects/objects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "pdf/file/objects/text_string.h"

namespace pdf {

namespace {

// A function-local static, so the codec exists at first use; InstallStreamCodec replaces it, and
// SetData and GetDecodedData read it.
StreamCodec& InstalledCodec() {
    static StreamCodec codec;
    return codec;
}

// Rounds to nearest and saturates instead of overflowing; NaN gives 0. Example for int32:
// 2147483647.6 rounds to 2^31 and gives the maximum; -2147483648.4 rounds to -2^31, which is not
// below -kUpper and casts exactly; 2.5 gives 2.
template <class Int>
Int RoundChecked(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Compare in double against limits that are exactly representable: 2^63 and 2^31.
    constexpr double kUpper = -static_cast<double>(std::numeric_limits<Int>::min());
    const double rounded = std::nearbyint(value);  // ties to even in the default rounding mode
    // `>=` because 2^31 itself does not fit while -2^31 does, hence the strict `<` below;
    // infinities fall into these two branches.
    if (rounded >= kUpper) {
        return std::numeric_limits<Int>::max();
    }
    if (rounded < -kUpper) {
        return std::numeric_limits<Int>::min();
    }
    return static_cast<Int>(rounded);
}

}  // namespace

void CheckNestingDepth(int depth) {
    if (depth > kMaxNestingDepth) {
        throw EPDFError("PDF objects nested too deeply");
    }
}

std::int32_t RoundToInt32(double value) {
    return RoundChecked<std::int32_t>(value);
}
std::int64_t RoundToInt64(double value) {
    return RoundChecked<std::int64_t>(value);
}

void InstallStreamCodec(StreamCodec codec) {
    InstalledCodec() = std::move(codec);
}

// ---- TPDFObject ----

std::string TPDFObject::SaveToString() const {
    std::string out;
    SaveTo(out, 0);
    return out;
}

// Scalars report only their own flag; containers override this to look at their children as well.
bool TPDFObject::IsChangedAt(int /*depth*/) const {
    return changed_;
}

void TPDFObject::DeleteWithChildren() {
    // For a scalar, deleting with children is just asking the pool to free it, which the pool
    // declines while the object is held or shared.
    owner_->DeleteObject(this);
}

void TPDFObject::OffsetReferencesAt(std::int32_t /*delta*/, int /*depth*/) {}

bool TPDFObject::Contains(const TPDFObject* /*x*/) const {
    return false;
}

void TPDFObject::SetIndirect(std::int32_t number, std::int32_t generation) {
    indirect_ = true;
    number_ = number;
    generation_ = generation;
}

// ---- scalars ----

TPDFName::TPDFName(TPDFStructure& owner, std::string value)
    : TPDFObject(owner, kTagName), value_(std::move(value)) {}

void TPDFName::SetValue(std::string value) {
    // The dictionaries that hold a parsed key change with it; later parses get a new name.
    if (parsedKey_) {
        Owner().ForgetParsedKey(this);
    }
    value_ = std::move(value);
    MarkChanged();
}

void TPDFNumeric::SetValue(double value) {
    value_ = value;
    // Cleared because it described the old value.
    sourceText_.clear();
    MarkChanged();
}

void TPDFString::SetValue(std::string bytes) {
    bytes_ = std::move(bytes);
    MarkChanged();
}

std::u16string TPDFString::GetText() const {
    return PDFTextToWide(bytes_);
}

void TPDFString::SetText(std::u16string_view text) {
    bytes_ = WideToPDFText(text, false);
    // Stored in literal mode, the same as NewTextString.
    mode_ = kLiteral;
    MarkChanged();
}

TPDFObject* TPDFIndRef::Resolve() {
    TPDFStructure& pool = Owner();
    // With no resolver installed on the pool, every reference resolves to null.
    if (!pool.OnResolve) {
        return nullptr;
    }
    return pool.OnResolve(*this, refNumber_, refGeneration_);
}

void TPDFIndRef::OffsetReferencesAt(std::int32_t delta, int /*depth*/) {
    // A reference whose moved number would leave the 32-bit range led nowhere and still does:
    // it keeps its number rather than wrap round onto some other object.
    const std::int64_t moved = std::int64_t{refNumber_} + delta;
    if (moved >= std::numeric_limits<std::int32_t>::min() &&
        moved <= std::numeric_limits<std::int32_t>::max()) {
        // Example: 2147483600 moved by +100 would be 2147483700, outside the range, so the number
        // stays 2147483600.
        refNumber_ = static_cast<std::int32_t>(moved);
    }
}

// ---- TPDFDictionary ----

void TPDFDictionary::SetEntry(TPDFName* key, TPDFObject* value) {
    // A null key skips the search and is always appended. Otherwise the first entry whose key has
    // the same text is replaced, so keys compare by value, not by object identity.
    if (key != nullptr) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (e.key != nullptr && e.key->GetValue() == key->GetValue()) {
                ReplaceEntry(i, key, value);
                MarkChanged();
                return;
            }
        }
    }
    AppendEntry(key, value);
    MarkChanged();
}

void TPDFDictionary::AppendEntry(TPDFName* key, TPDFObject* value) {
    // Held before storing, so the pool will not free the key or the value while this entry exists.
    Hold(key);
    Hold(value);
    entries_.push_back({key, value});
}

void TPDFDictionary::ReplaceEntry(std::size_t index, TPDFName* key, TPDFObject* value) {
    Entry& e = entries_[index];
    // The new children are held before the old ones are released, so re-storing the same key or
    // value never drops its count to zero in between.
    Hold(key);
    Hold(value);
    Release(e.key);
    Release(e.value);
    e = {key, value};
}

void TPDFDictionary::EraseEntry(std::size_t index) {
    Release(entries_[index].key);
    Release(entries_[index].value);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TPDFDictionary::ReplaceAllEntries(const std::vector<Entry>& entries) {
    // Every incoming child is held first, for the same reason: `entries` may share children with
    // the current list, as when Assign copies from a dictionary of the same pool.
    for (const Entry& e : entries) {
        Hold(e.key);
        Hold(e.value);
    }
    ReleaseChildren();
    entries_ = entries;
}

void TPDFDictionary::ClearEntries() {
    ReleaseChildren();
    entries_.clear();
}

void TPDFDictionary::ReleaseChildren() {
    for (const Entry& e : entries_) {
        Release(e.key);
        Release(e.value);
    }
}

void TPDFDictionary::SetValue(std::string_view key, TPDFObject* value) {
    // Storing a dictionary in itself is skipped, but the dictionary is marked changed either way.
    // The key comes from GetKeyName, so a common key reuses one shared name object.
    if (value != this) {
        SetEntry(Owner().GetKeyName(key), value);
    }
    MarkChanged();
}

int TPDFDictionary::IndexOfKey(std::string_view key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key != nullptr && entries_[i].key->GetValue() == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TPDFObject* TPDFDictionary::GetValue(std::string_view key, bool resolve) const {
    const int i = IndexOfKey(key);
    if (i < 0) {
        return nullptr;
    }
    TPDFObject* value = entries_[static_cast<std::size_t>(i)].value;
    // With `resolve`, an indirect reference is replaced by what the pool's resolver returns, which
    // may be null.
    if (resolve && value != nullptr && value->Tag() == kTagIndRef) {
        return static_cast<TPDFIndRef*>(value)->Resolve();
    }
    return value;
}

std::int32_t TPDFDictionary::GetInteger(std::string_view key, std::int32_t defaultValue) const {
    const TPDFObject* value = GetValue(key, true);
    // Only a numeric value, after resolving a reference, counts; a missing key or any other kind
    // gives the default.
    if (value != nullptr && value->Tag() == kTagNumeric) {
        return static_cast<const TPDFNumeric*>(value)->GetInteger();
    }
    return defaultValue;
}

std::string TPDFDictionary::GetTypeName() const {
    // Not resolved: only a direct /Type name counts; anything else gives an empty string.
    const TPDFObject* value = GetValue("Type", false);
    if (value != nullptr && value->Tag() == kTagName) {
        return static_cast<const TPDFName*>(value)->GetValue();
    }
    return {};
}

TPDFDictionary::Entry TPDFDictionary::GetEntry(int index) const {
    if (index < 0 || index >= Count()) {
        // An out-of-range index gives an entry whose key and value are null.
        return {};
    }
    return entries_[static_cast<std::size_t>(index)];
}

void TPDFDictionary::RemoveKey(std::string_view key) {
    const int i = IndexOfKey(key);
    if (i >= 0) {
        // Removes the entry without asking the pool to free anything; the released children stay
        // in the pool's slots.
        EraseEntry(static_cast<std::size_t>(i));
        MarkChanged();
    }
}

void TPDFDictionary::DeleteKey(std::string_view key) {
    const int i = IndexOfKey(key);
    if (i < 0) {
        return;
    }
    const Entry e = entries_[static_cast<std::size_t>(i)];
    if (e.value != nullptr && (e.value->Tag() == kTagDictionary || e.value->Tag() == kTagArray)) {
        e.value->DeleteWithChildren();
    }
    // Common keys are shared through GetKeyName, so their name object is not offered for freeing
    // here.
    if (!TPDFStructure::IsCommonKey(key)) {
        Owner().DeleteObject(e.key);
    }
    // The children were given back while still held, so the pool kept them; the index is
    // still valid because giving back never touches this dictionary's list.
    EraseEntry(static_cast<std::size_t>(i));
    MarkChanged();
}

void TPDFDictionary::DeleteAll() {
    for (const Entry& e : entries_) {
        // Each child goes to the pool's DeleteObject, which declines any object still held by a
        // container or shared.
        Owner().DeleteObject(e.key);
        Owner().DeleteObject(e.value);
    }
    ReleaseChildren();
    entries_.clear();
    MarkChanged();
}

void TPDFDictionary::RenameKey(std::string_view oldKey, std::string_view newKey) {
    // Each matching entry gets the name for the new key; the old name object, which other
    // dictionaries may share, keeps its value.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key != nullptr && entries_[i].key->GetValue() == oldKey) {
            // ReplaceEntry holds the same value again before releasing it, so the value's holder
            // count never reaches zero.
            ReplaceEntry(i, Owner().GetKeyName(newKey), entries_[i].value);
            MarkChanged();
        }
    }
}

void TPDFDictionary::Assign(const TPDFDictionary& source) {
    // Within one pool, the children are shared rather than copied. Across pools, the source is
    // serialised and parsed into this pool, and entries are taken only if the parse gives a
    // dictionary.
    if (&source.Owner() == &Owner()) {
        if (&source != this) {
            ReplaceAllEntries(source.entries_);
        }
    } else {
        TPDFObject* copy = Owner().ParseObject(source.SaveToString());
        if (copy->Tag() == kTagDictionary) {
            ReplaceAllEntries(static_cast<TPDFDictionary*>(copy)->entries_);
        }
    }
    MarkChanged();
}

bool TPDFDictionary::IsChangedAt(int depth) const {
    // Each level adds one to `depth`, so nesting deeper than kMaxNestingDepth throws EPDFError
    // instead of recursing further.
    CheckNestingDepth(depth);
    if (OwnChangedFlag()) {
        return true;
    }
    return std::any_of(entries_.begin(), entries_.end(), [depth](const Entry& e) {
        return e.value != nullptr && e.value->IsChangedAt(depth + 1);
    });
}

void TPDFDictionary::DeleteWithChildren() {
    DeleteWithChildrenAt(0);
}

void TPDFDictionary::DeleteWithChildrenAt(int depth) {
    // Past the depth limit the children are simply left to the pool (they would stay pooled
    // anyway while this dictionary holds them); only the walk stops.
    if (depth <= kMaxNestingDepth) {
        const std::vector<Entry> entries = entries_;
        for (const Entry& e : entries) {
            // Keys are walked as well as values; a shared or held key is declined by the pool.
            for (TPDFObject* child : {static_cast<TPDFObject*>(e.key), e.value}) {
                if (child == nullptr) {
                    continue;
                }
                // Dictionaries and streams carry the depth count on; arrays and scalars use their
                // own DeleteWithChildren.
                if (child->Tag() == kTagDictionary) {
                    static_cast<TPDFDictionary*>(child)->DeleteWithChildrenAt(depth + 1);
                } else if (child->Tag() == kTagStream) {
                    static_cast<TPDFStream*>(child)->DeleteWithChildrenAt(depth + 1);
                } else {
                    child->DeleteWithChildren();
                }
            }
        }
    }
    MarkChanged();
    // Nothing of this object may be touched after this call: if it is freed, its memory now holds
    // a freed marker.
    Owner().DeleteObject(this);
}

void TPDFDictionary::OffsetReferencesAt(std::int32_t delta, int depth) {
    CheckNestingDepth(depth);
    for (const Entry& e : entries_) {
        if (e.value != nullptr) {
            e.value->OffsetReferencesAt(delta, depth + 1);
        }
    }
    // Marked changed even when empty, unlike TPDFArray.
    MarkChanged();
}

bool TPDFDictionary::Contains(const TPDFObject* x) const {
    // Looks only at direct keys and values, not deeper levels.
    return std::any_of(entries_.begin(), entries_.end(),
                       [x](const Entry& e) { return e.key == x || e.value == x; });
}

// ---- TPDFArray ----

void TPDFArray::Add(TPDFObject* object) {
    Hold(object);
    items_.push_back(object);
    MarkChanged();
}

void TPDFArray::Reserve(int n) {
    if (n > SpareSlots()) {
        // Grows to at least double the capacity, so a run of Reserve calls with small counts stays
        // amortised linear.
        items_.reserve(std::max(items_.size() + static_cast<std::size_t>(n), 2 * items_.capacity()));
    }
}

TPDFObject* TPDFArray::GetItem(int index) const {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)];
}

void TPDFArray::Delete(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    Owner().DeleteObject(items_[static_cast<std::size_t>(index)]);
    Release(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    MarkChanged();
}

void TPDFArray::Insert(int index, TPDFObject* object) {
    // An out-of-range index is clamped, so -5 inserts at the front and a large index appends.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, object);
    MarkChanged();
}

void TPDFArray::SetItem(int index, TPDFObject* object) {
    // Out-of-range indexes are ignored. The new object is held before the old one is released, so
    // setting an item to itself keeps its count above zero.
    if (index < 0 || index >= Count()) {
        return;
    }
    Owner().DeleteObject(items_[static_cast<std::size_t>(index)]);
    Hold(object);
    Release(items_[static_cast<std::size_t>(index)]);
    items_[static_cast<std::size_t>(index)] = object;
    MarkChanged();
}

void TPDFArray::Remove(const TPDFObject* object, bool byValue) {
    if (object == nullptr) {
        return;
    }
    // By value, items compare by serialised text, so a distinct object that writes the same as
    // `object` matches; only the first match is deleted.
    const std::string text = byValue ? object->SaveToString() : std::string();
    for (int i = 0; i < Count(); ++i) {
        const TPDFObject* item = items_[static_cast<std::size_t>(i)];
        if (item == object || (byValue && item != nullptr && item->SaveToString() == text)) {
            Delete(i);
            return;
        }
    }
}

bool TPDFArray::ContainsText(std::string_view text) const {
    // Compares serialised text, which costs a full SaveToString for each item.
    return std::any_of(items_.begin(), items_.end(), [text](const TPDFObject* item) {
        return item != nullptr && item->SaveToString() == text;
    });
}

int TPDFArray::IndexOfValue(const TPDFObject* object) const {
    if (object == nullptr) {
        return -1;
    }
    const std::string text = object->SaveToString();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] != nullptr && items_[i]->SaveToString() == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TPDFArray::IsChangedAt(int depth) const {
    CheckNestingDepth(depth);
    if (OwnChangedFlag()) {
        return true;
    }
    return std::any_of(items_.begin(), items_.end(), [depth](const TPDFObject* item) {
        return item != nullptr && item->IsChangedAt(depth + 1);
    });
}

void TPDFArray::DeleteWithChildren() {
    const std::vector<TPDFObject*> items = items_;
    // Unlike the dictionary walk, items are not descended into: each item gets a single
    // DeleteObject call.
    for (TPDFObject* item : items) {
        Owner().DeleteObject(item);
    }
    MarkChanged();
    Owner().DeleteObject(this);
}

void TPDFArray::OffsetReferencesAt(std::int32_t delta, int depth) {
    CheckNestingDepth(depth);
    for (TPDFObject* item : items_) {
        if (item != nullptr) {
            item->OffsetReferencesAt(delta, depth + 1);
        }
    }
    // An empty array is not marked changed, unlike a dictionary.
    if (!items_.empty()) {
        MarkChanged();
    }
}

void TPDFArray::ReleaseChildren() {
    for (TPDFObject* item : items_) {
        Release(item);
    }
}

bool TPDFArray::Contains(const TPDFObject* x) const {
    return std::find(items_.begin(), items_.end(), x) != items_.end();
}

// ---- TPDFStream ----

TPDFStream::TPDFStream(TPDFStructure& owner)
    : TPDFObject(owner, kTagStream), dictionary_(owner.NewDictionary()) {
    // The stream holds its dictionary like a container does, so the pool declines to free the
    // dictionary while it is held here.
    Hold(dictionary_);
}

// A null dictionary is replaced by a new one, so dictionary_ is never null in either constructor
// or in SetDictionary.
TPDFStream::TPDFStream(TPDFStructure& owner, TPDFDictionary* dictionary, std::string rawData)
    : TPDFObject(owner, kTagStream),
      dictionary_(dictionary != nullptr ? dictionary : owner.NewDictionary()),
      raw_(std::move(rawData)) {
    Hold(dictionary_);
}

void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
    TPDFDictionary* old = dictionary_;
    dictionary_ = dictionary != nullptr ? dictionary : Owner().NewDictionary();
    // Held before the old one is released, so passing the current dictionary again keeps it; only
    // a different old dictionary is then offered to the pool.
    Hold(dictionary_);
    Release(old);
    if (old != dictionary_) {
        Owner().DeleteObject(old);
    }
    MarkChanged();
}

void TPDFStream::ReleaseChildren() {
    Release(dictionary_);
}

void TPDFStream::SetRawData(std::string bytes) {
    raw_ = std::move(bytes);
    const double length = static_cast<double>(raw_.size());
    // Keeps /Length equal to the raw byte count. An existing direct numeric is updated in place; a
    // missing entry, a reference or any other kind is replaced by a new numeric.
    TPDFObject* current = dictionary_->GetValue("Length", false);
    if (current != nullptr && current->Tag() == kTagNumeric) {
        static_cast<TPDFNumeric*>(current)->SetValue(length);
    } else {
        dictionary_->SetValue("Length", Owner().NewNumeric(length));
    }
    MarkChanged();
}

void TPDFStream::SetData(std::string_view bytes, bool compress) {
    if (compress) {
        const StreamCodec& codec = InstalledCodec();
        // Throws before anything is written, so the stream's data and dictionary stay as they
        // were.
        if (!codec.compress) {
            throw EPDFError("no Flate compressor installed");
        }
        SetRawData(codec.compress(bytes));
        dictionary_->DeleteKey("Filter");
        dictionary_->SetValue("Filter", Owner().NewName("FlateDecode"));
    } else {
        SetRawData(std::string(bytes));
        dictionary_->DeleteKey("Filter");
    }
    MarkChanged();
}

bool TPDFStream::GetDecodedData(std::string& data) const {
    const StreamCodec& codec = InstalledCodec();
    // An installed decoder decides everything. Without one, raw bytes come back only when there is
    // no /Filter key; a filtered stream yields empty data and false.
    if (codec.decode) {
        return codec.decode(*this, data);
    }
    // Without the filter layer only unfiltered data can be handed out.
    if (dictionary_->GetValue("Filter", false) != nullptr) {
        data.clear();
        return false;
    }
    data = raw_;
    return true;
}

bool TPDFStream::GetDecodedText(std::u16string& text) const {
    std::string data;
    const bool ok = GetDecodedData(data);
    // Whatever data came back is converted even on failure, and the success flag is passed
    // through.
    text = PDFTextToWide(data);
    return ok;
}

void TPDFStream::DeleteWithChildren() {
    DeleteWithChildrenAt(0);
}

void TPDFStream::DeleteWithChildrenAt(int depth) {
    // The stream goes first: its dictionary may only go when the stream itself was freed,
    // or a stream still held by a container would keep a dangling dictionary.
    TPDFStructure& pool = Owner();
    // Saved first: once the stream is freed, it is a marker and dictionary_ can no longer be read.
    TPDFDictionary* dictionary = dictionary_;
    const std::size_t before = pool.Count();
    pool.DeleteObject(this);
    // A smaller Count is taken as proof that the stream was freed. When the pool declined because
    // the stream was held, shared or foreign, the dictionary is left alone.
    if (pool.Count() < before) {
        dictionary->DeleteWithChildrenAt(depth + 1);
    }
}

void TPDFStream::OffsetReferencesAt(std::int32_t delta, int depth) {
    // Only the dictionary can hold references; the raw data is not scanned. The dictionary checks
    // the depth.
    dictionary_->OffsetReferencesAt(delta, depth + 1);
    MarkChanged();
}

bool TPDFStream::Contains(const TPDFObject* x) const {
    // Searches only the stream dictionary's direct keys and values.
    return dictionary_->Contains(x);
}

// ---- TPDFStructure ----

namespace {
// Each common key is bracketed so that IsCommonKey matches whole keys only: "Page" finds "[Page]"
// but does not match inside "[Pages]".
constexpr std::string_view kCommonKeys =
    "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents][BaseFont][PDF]["
    "Text]"
    "[ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1][TrueType][WinAnsiEncoding][Filter]"
    "[FlateDecode][Annot][URI][Goto][XYZ][Vrol][Fennic]";
}

namespace {
// Freed slots are left empty until this many (and half the list) have gathered.
constexpr std::size_t kMinFreedSlotsToCompact = 1024;
}  // namespace

// What stays in a freed object's place in the arena: an object of the same pool that says it
// was freed, and owns nothing.
class TPDFFreedObject final : public TPDFObject {
  public:
    // Marked freed so DeleteObject ignores it; kTagNone sends SizeOfKind to its default case.
    explicit TPDFFreedObject(TPDFStructure& owner) : TPDFObject(owner, kTagNone) { freed_ = true; }
    void SaveTo(std::string& /*out*/, int /*depth*/) const override {}
};

namespace {
// The size of the object class that carries `tag`.
std::size_t SizeOfKind(char tag) {
    // Gives the byte count the arena handed out for an object of that kind, so FreeObject can
    // poison everything past the marker.
    switch (tag) {
        case TPDFObject::kTagName:
            return sizeof(TPDFName);
        case TPDFObject::kTagDictionary:
            return sizeof(TPDFDictionary);
        case TPDFObject::kTagNull:
            return sizeof(TPDFNull);
        case TPDFObject::kTagBoolean:
            return sizeof(TPDFBoolean);
        case TPDFObject::kTagNumeric:
            return sizeof(TPDFNumeric);
        case TPDFObject::kTagString:
            return sizeof(TPDFString);
        case TPDFObject::kTagArray:
            return sizeof(TPDFArray);
        case TPDFObject::kTagStream:
            return sizeof(TPDFStream);
        case TPDFObject::kTagIndRef:
            return sizeof(TPDFIndRef);
        default:
            return sizeof(TPDFFreedObject);
    }
}
}  // namespace

TPDFStructure::TPDFStructure() {
    Reset();
}

TPDFStructure::~TPDFStructure() {
    FreeAll();
}

void TPDFStructure::FreeAll() {
    // Only live objects are destroyed; freed slots are null, and their markers are never
    // destroyed.
    for (TPDFObject* object : slots_) {
        if (object != nullptr) {
            object->~TPDFObject();
        }
    }
    // The freed objects' markers own nothing; their memory goes with the arena.
    slots_.clear();
    arena_.Clear();
}

bool TPDFStructure::IsCommonKey(std::string_view key) {
    // Example: "Type" becomes "[Type]" and is found; "Typ" becomes "[Typ]" and is not.
    std::string bracketed;
    bracketed.reserve(key.size() + 2);
    bracketed += '[';
    bracketed += key;
    bracketed += ']';
    return kCommonKeys.find(bracketed) != std::string_view::npos;
}

void TPDFStructure::GrowTo(std::size_t capacity) {
    capacity_ = capacity;
    // The storage itself grows geometrically: extending it by exactly the spare count each
    // time would copy the whole slot list every thousand objects.
    if (slots_.capacity() < capacity) {
        slots_.reserve(std::max(capacity, 2 * slots_.capacity()));
    }
}

void TPDFStructure::AddObject(TPDFObject* object) {
    // Keeps at least 100 spare slots by raising the capacity to 1000 past the count whenever fewer
    // remain.
    if (SpareSlots() < 100) {
        GrowTo(Count() + 1000);
    }
    // slot_ records the position so DeleteObject can clear it directly; CompactSlots rewrites it
    // when objects move.
    object->slot_ = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(object);
}

void TPDFStructure::Reserve(std::size_t n) {
    if (SpareSlots() < n) {
        GrowTo(Count() + n);
    }
}

// Moves live objects down in order, so slot order stays creation order.
void TPDFStructure::CompactSlots() {
    std::size_t kept = 0;
    for (TPDFObject* object : slots_) {
        if (object != nullptr) {
            object->slot_ = static_cast<std::uint32_t>(kept);
            slots_[kept++] = object;
        }
    }
    slots_.resize(kept);
    freedSlots_ = 0;
}

TPDFDictionary* TPDFStructure::NewDictionary() {
    return Make<TPDFDictionary>();
}
TPDFArray* TPDFStructure::NewArray() {
    return Make<TPDFArray>();
}
TPDFNull* TPDFStructure::NewNull() {
    return Make<TPDFNull>();
}
TPDFBoolean* TPDFStructure::NewBoolean(bool value) {
    return Make<TPDFBoolean>(value);
}
TPDFNumeric* TPDFStructure::NewNumeric(double value) {
    return Make<TPDFNumeric>(value);
}
TPDFName* TPDFStructure::NewName(std::string value) {
    return Make<TPDFName>(std::move(value));
}

TPDFString* TPDFStructure::NewString(std::string bytes, TPDFString::Mode mode) {
    return Make<TPDFString>(std::move(bytes), mode);
}

TPDFString* TPDFStructure::NewTextString(std::u16string_view text) {
    return Make<TPDFString>(WideToPDFText(text, false), TPDFString::kLiteral);
}

TPDFIndRef* TPDFStructure::NewIndRef(std::int32_t number, std::int32_t generation) {
    return Make<TPDFIndRef>(number, generation);
}

TPDFStream* TPDFStructure::NewStream(std::string_view data, bool compress) {
    TPDFStream* stream = Make<TPDFStream>();
    // SetData may throw when compression is asked for without a codec; the new stream then stays
    // in the pool.
    stream->SetData(data, compress);
    return stream;
}

TPDFStream* TPDFStructure::NewStreamFrom(std::string rawData, TPDFDictionary* dictionary) {
    return Make<TPDFStream>(dictionary, std::move(rawData));
}

// Each object becomes held by the new array through Add.
TPDFArray* TPDFStructure::NewArrayOf(const std::vector<TPDFObject*>& objects) {
    TPDFArray* array = NewArray();
    array->Reserve(static_cast<int>(objects.size()));
    for (TPDFObject* o : objects) {
        array->Add(o);
    }
    return array;
}

TPDFArray* TPDFStructure::NewIntegerArray(const std::vector<std::int32_t>& values) {
    TPDFArray* array = NewArray();
    array->Reserve(static_cast<int>(values.size()));
    for (std::int32_t v : values) {
        array->Add(NewNumeric(v));
    }
    return array;
}

TPDFArray* TPDFStructure::NewRealArray(const std::vector<double>& values) {
    TPDFArray* array = NewArray();
    array->Reserve(static_cast<int>(values.size()));
    for (double v : values) {
        array->Add(NewNumeric(v));
    }
    return array;
}

TPDFObject* TPDFStructure::ParseObject(std::string_view text) {
    std::int64_t consumed = 0;
    // Parsing starts at depth 1; the count of consumed characters is not returned.
    return ParseObjectAt(text, consumed, 1);
}

TPDFName* TPDFStructure::FindName(std::string_view value) const {
    // A linear scan over all slots; returns the first live name with that text, whether shared or
    // not.
    for (TPDFObject* object : slots_) {
        if (object != nullptr && object->Tag() == TPDFObject::kTagName &&
            static_cast<const TPDFName*>(object)->GetValue() == value) {
            return static_cast<TPDFName*>(object);
        }
    }
    return nullptr;
}

TPDFName* TPDFStructure::GetKeyName(std::string_view key) {
    // Only names made here for sharing are handed out again: a parsed name may be some object's
    // value (/Type /Page). The map finds them in constant time.
    const bool common = IsCommonKey(key);
    if (common) {
        const auto found = keyNames_.find(key);
        if (found != keyNames_.end()) {
            return found->second;
        }
    }
    TPDFName* name = NewName(std::string(key));
    // Marked shared, so DeleteObject never frees it; this also covers uncommon keys, which are not
    // kept in the map.
    name->keyName_ = true;
    name->shared_ = true;
    if (common) {
        keyNames_.emplace(std::string(key), name);
    }
    return name;
}

// One name per distinct key text, created with its changed flag cleared.
TPDFName* TPDFStructure::ParsedKeyName(std::string_view key) {
    const auto found = parsedKeys_.find(key);
    if (found != parsedKeys_.end()) {
        return found->second;
    }
    TPDFName* name = NewName(std::string(key));
    name->SetChanged(false);
    name->parsedKey_ = true;
    parsedKeys_.emplace(std::string(key), name);
    return name;
}

void TPDFStructure::ForgetParsedKey(TPDFName* name) {
    // The map entry is erased only if it still points to this name, since another name may since
    // have been given that text.
    const auto found = parsedKeys_.find(name->GetValue());
    if (found != parsedKeys_.end() && found->second == name) {
        parsedKeys_.erase(found);
    }
    name->parsedKey_ = false;
}

void TPDFStructure::DeleteObject(TPDFObject* object) {
    if (object == nullptr) {
        return;
    }
    // An object freed before is a marker now (see FreeObject).
    object = std::launder(object);
    // Objects of other pools, or already freed, are left be.
    if (object->owner_ != this || object->freed_) {
        return;
    }
    if (object->Tag() == TPDFObject::kTagName && static_cast<const TPDFName*>(object)->IsShared()) {
        return;
    }
    // Held by a container (a stream counts as holding its dictionary, which it writes and reads
    // through): not freed.
    if (object->holders_ > 0) {
        return;
    }
    // Children lose this object as a holder before it goes; they are not freed here themselves.
    object->ReleaseChildren();
    slots_[object->slot_] = nullptr;
    ++freedSlots_;
    FreeObject(object);
    // Gaps are closed once they make up half the list, so a run of frees costs linear time.
    if (freedSlots_ > kMinFreedSlotsToCompact && 2 * freedSlots_ > slots_.size()) {
        CompactSlots();
    }
}

void TPDFStructure::FreeObject(TPDFObject* object) {
    // The most derived object's memory: the arena handed it out for that object.
    auto* memory = static_cast<std::byte*>(dynamic_cast<void*>(object));
    const std::size_t size = SizeOfKind(object->Tag());
    // Done before the destructor runs, while the name's value can still be read for the map
    // lookup.
    if (object->Tag() == TPDFObject::kTagName && static_cast<const TPDFName*>(object)->parsedKey_) {
        ForgetParsedKey(static_cast<TPDFName*>(object));
    }
    object->~TPDFObject();
    // The marker is built in the same memory, so pointers still held elsewhere find an object with
    // an owner and the freed flag set; hence the std::launder in DeleteObject.
    new (memory) TPDFFreedObject(*this);
    // Only the bytes past the marker are poisoned; the marker itself stays readable.
    ObjectArena::Retire(memory + sizeof(TPDFFreedObject), size - sizeof(TPDFFreedObject));
}

void TPDFStructure::Reset() {
    // The maps are cleared before FreeAll, so no entry points at a destroyed name.
    keyNames_.clear();
    parsedKeys_.clear();
    FreeAll();
    slots_.shrink_to_fit();
    freedSlots_ = 0;
    capacity_ = 0;
    numberDecimals_ = 4;
    dictionaryLineBreaks_ = true;
}

bool TPDFStructure::MakeIndirect(TPDFObject* sender, std::int32_t& number, TPDFObject* object,
                                 std::int32_t& generation) {
    // Returns false when no handler is installed; otherwise calls it and returns true, whatever
    // the handler did.
    if (!OnMakeIndirect) {
        return false;
    }
    OnMakeIndirect(sender, number, object, generation);
    return true;
}

}  // namespace pdf
