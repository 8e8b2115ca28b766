#pragma once

// The PDF object model. Every object belongs to exactly one TPDFStructure pool, which creates,
// parses, frees and resolves it; containers hold non-owning pointers and callers never free
// objects themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/file/objects/object_arena.h"

namespace pdf {

class TPDFStructure;
class TPDFFreedObject;
class TPDFIndRef;
namespace detail {
class DictionaryBuilder;
}
class TPDFName;
class TPDFStream;

// Failures inside the object layer.
class EPDFError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How deep arrays and dictionaries may nest, in the parser and in every walk over an object
// tree (writing, offsetting references, change tests). Real files stay far below it; hostile
// ones (a file of "[" characters, or an object made to contain itself) fail cleanly instead
// of exhausting the stack.
inline constexpr int kMaxNestingDepth = 500;

// The highest generation a cross-reference table line can hold (five digits) and readers take.
// Writers give an object of a larger generation this one, and references are written with at
// most this one (TPDFIndRef::SaveTo), so that each still finds its object.
inline constexpr std::int32_t kMaxPDFGeneration = 65535;

// The generation an object or a reference of `generation` is written with.
constexpr std::int32_t WrittenPDFGeneration(std::int32_t generation) {
    return generation < 0 ? 0 : generation > kMaxPDFGeneration ? kMaxPDFGeneration : generation;
}

// Throws EPDFError when `depth` is past kMaxNestingDepth.
void CheckNestingDepth(int depth);

// Checked real-to-integer conversions: the nearest integer with ties to even; NaN gives 0 and
// values beyond the range (infinities included) give the nearest limit.
std::int32_t RoundToInt32(double value);
std::int64_t RoundToInt64(double value);

class TPDFObject {
  public:
    static constexpr char kTagNone = 0;
    static constexpr char kTagName = 'N';
    static constexpr char kTagDictionary = 'D';
    static constexpr char kTagNull = '0';
    static constexpr char kTagBoolean = 'B';
    static constexpr char kTagNumeric = 'n';
    static constexpr char kTagString = 's';
    static constexpr char kTagArray = 'A';
    static constexpr char kTagStream = 'S';
    static constexpr char kTagIndRef = 'I';

    TPDFObject(const TPDFObject&) = delete;
    TPDFObject& operator=(const TPDFObject&) = delete;
    virtual ~TPDFObject() = default;

    // Whether this object (or, for containers, something inside it) was changed since it was
    // made or parsed. Throws EPDFError on a tree nested past kMaxNestingDepth.
    bool IsChanged() const { return IsChangedAt(0); }
    // The object as PDF text, byte for byte as the writers put it between "obj" and "endobj".
    std::string SaveToString() const;
    // Appends the PDF text to `out`; `depth` is the nesting depth of this object.
    virtual void SaveTo(std::string& out, int depth) const = 0;
    // Gives this object (and, in containers, its children first) back to the pool.
    virtual void DeleteWithChildren();
    // Adds `delta` to the object number of every indirect reference inside.
    void OffsetReferences(std::int32_t delta) { OffsetReferencesAt(delta, 0); }
    // Whether `x` is a direct child.
    virtual bool Contains(const TPDFObject* x) const;

    void SetIndirect(std::int32_t number, std::int32_t generation);
    void SetChanged(bool changed) { changed_ = changed; }

    char Tag() const { return tag_; }
    TPDFStructure& Owner() const { return *owner_; }
    bool IsIndirect() const { return indirect_; }
    std::int32_t ObjectNumber() const { return number_; }
    std::int32_t Generation() const { return generation_; }

  protected:
    TPDFObject(TPDFStructure& owner, char tag) : owner_(&owner), tag_(tag) {}

    virtual bool IsChangedAt(int depth) const;
    virtual void OffsetReferencesAt(std::int32_t delta, int depth);
    bool OwnChangedFlag() const { return changed_; }
    void MarkChanged() { changed_ = true; }

    // Every container slot that holds an object counts once: the pool frees only objects that
    // nothing holds, without asking every pooled object.
    static void Hold(TPDFObject* child) {
        if (child != nullptr) {
            ++child->holders_;
        }
    }
    static void Release(TPDFObject* child) {
        if (child != nullptr && child->holders_ > 0) {
            --child->holders_;
        }
    }
    // Lets go of every child; the pool calls it when it frees this container.
    virtual void ReleaseChildren() {}

  private:
    friend class TPDFDictionary;
    friend class TPDFArray;
    friend class TPDFStream;
    friend class TPDFStructure;
    friend class TPDFFreedObject;

    TPDFStructure* owner_;
    std::uint32_t holders_ = 0;  // how many container slots hold it
    std::int32_t number_ = 0;
    std::int32_t generation_ = 0;
    // Where the pool keeps it, so that giving it back needs no search. 32 bits: a pool never
    // holds 2^32 objects, each of which takes 40 bytes or more.
    std::uint32_t slot_ = 0;
    bool indirect_ = false;
    bool changed_ = false;
    // Set only in the marker the pool leaves in a freed object's place until Reset: a pointer
    // given back a second time finds it set and nothing happens.
    bool freed_ = false;
    char tag_;
};

class TPDFName final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagName;

    TPDFName(TPDFStructure& owner, std::string value);

    const std::string& GetValue() const { return value_; }
    void SetValue(std::string value);
    bool IsShared() const { return shared_; }
    void SaveTo(std::string& out, int depth) const override;

  private:
    friend class TPDFStructure;
    std::string value_;
    bool shared_ = false;
    // Made by GetKeyName for sharing as a dictionary key; only such names are handed out
    // again, so a shared key is never also some dictionary's or array's value.
    bool keyName_ = false;
    // Made by ParsedKeyName and still the one it hands out for this key.
    bool parsedKey_ = false;
};

class TPDFNull final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagNull;

    explicit TPDFNull(TPDFStructure& owner) : TPDFObject(owner, kTagNull) {}
    void SaveTo(std::string& out, int depth) const override;
};

class TPDFBoolean final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagBoolean;

    TPDFBoolean(TPDFStructure& owner, bool value) : TPDFObject(owner, kTagBoolean), value_(value) {}
    bool GetValue() const { return value_; }
    // Does not touch the changed flag.
    void SetValue(bool value) { value_ = value; }
    void SaveTo(std::string& out, int depth) const override;

  private:
    bool value_;
};

class TPDFNumeric final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagNumeric;

    TPDFNumeric(TPDFStructure& owner, double value) : TPDFObject(owner, kTagNumeric), value_(value) {}
    double GetValue() const { return value_; }
    // The value rounded to the nearest 32-bit integer, ties to even (checked, see RoundToInt32).
    std::int32_t GetInteger() const { return RoundToInt32(value_); }
    void SetValue(double value);
    // The number as it was read ("0.666667"): written back with these digits instead of the
    // computed numbers' fixed decimals, until the value is set again.
    void SetSourceText(std::string text) { sourceText_ = std::move(text); }
    const std::string& SourceText() const { return sourceText_; }
    void SaveTo(std::string& out, int depth) const override;

  private:
    double value_;
    std::string sourceText_;
};

class TPDFString final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagString;

    enum Mode : std::uint8_t { kLiteral = 0, kHexadecimal = 1 };

    TPDFString(TPDFStructure& owner, std::string bytes, Mode mode)
        : TPDFObject(owner, kTagString), bytes_(std::move(bytes)), mode_(mode) {}
    const std::string& GetValue() const { return bytes_; }
    void SetValue(std::string bytes);
    Mode GetMode() const { return mode_; }
    void SetMode(Mode mode) { mode_ = mode; }
    // The bytes read as a PDF text string.
    std::u16string GetText() const;
    // Stores the text as a PDF text string in literal mode.
    void SetText(std::u16string_view text);
    void SaveTo(std::string& out, int depth) const override;

  private:
    std::string bytes_;
    Mode mode_;
};

class TPDFIndRef final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagIndRef;

    TPDFIndRef(TPDFStructure& owner, std::int32_t number, std::int32_t generation)
        : TPDFObject(owner, kTagIndRef), refGeneration_(generation), refNumber_(number) {}
    std::int32_t RefNumber() const { return refNumber_; }
    std::int32_t RefGeneration() const { return refGeneration_; }
    // What the pool's OnResolve handler gives for this reference; nil without a handler.
    TPDFObject* Resolve();
    void SaveTo(std::string& out, int depth) const override;

  protected:
    void OffsetReferencesAt(std::int32_t delta, int depth) override;

  private:
    std::int32_t refGeneration_;
    std::int32_t refNumber_;
};

class TPDFDictionary final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagDictionary;

    struct Entry {
        TPDFName* key = nullptr;
        TPDFObject* value = nullptr;
    };

    explicit TPDFDictionary(TPDFStructure& owner) : TPDFObject(owner, kTagDictionary) {}

    void SetEntry(TPDFName* key, TPDFObject* value);
    void SetValue(std::string_view key, TPDFObject* value);
    int IndexOfKey(std::string_view key) const;
    TPDFObject* GetValue(std::string_view key, bool resolve = false) const;
    std::int32_t GetInteger(std::string_view key, std::int32_t defaultValue) const;
    std::string GetTypeName() const;
    int Count() const { return static_cast<int>(entries_.size()); }
    Entry GetEntry(int index) const;
    void RemoveKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    void ClearEntries();
    void RenameKey(std::string_view oldKey, std::string_view newKey);
    void Assign(const TPDFDictionary& source);

    void SaveTo(std::string& out, int depth) const override;
    void DeleteWithChildren() override;
    bool Contains(const TPDFObject* x) const override;

  protected:
    bool IsChangedAt(int depth) const override;
    void OffsetReferencesAt(std::int32_t delta, int depth) override;
    void ReleaseChildren() override;

  private:
    friend class TPDFStructure;
    friend class TPDFStream;
    friend class detail::DictionaryBuilder;
    void DeleteWithChildrenAt(int depth);
    void AppendEntry(TPDFName* key, TPDFObject* value);
    void ReplaceEntry(std::size_t index, TPDFName* key, TPDFObject* value);
    void EraseEntry(std::size_t index);
    void ReplaceAllEntries(const std::vector<Entry>& entries);
    std::vector<Entry> entries_;
};

class TPDFArray final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagArray;

    explicit TPDFArray(TPDFStructure& owner) : TPDFObject(owner, kTagArray) {}

    void Add(TPDFObject* object);
    // Puts the object at the 0-based index (clamped to 0..Count()), later items move up.
    void Insert(int index, TPDFObject* object);
    // Makes room for `n` more items without growing again.
    void Reserve(int n);
    int SpareSlots() const { return static_cast<int>(items_.capacity() - items_.size()); }
    int Count() const { return static_cast<int>(items_.size()); }
    TPDFObject* GetItem(int index) const;
    void Delete(int index);
    void SetItem(int index, TPDFObject* object);
    void Remove(const TPDFObject* object, bool byValue);
    bool ContainsText(std::string_view text) const;
    int IndexOfValue(const TPDFObject* object) const;

    void SaveTo(std::string& out, int depth) const override;
    void DeleteWithChildren() override;
    bool Contains(const TPDFObject* x) const override;

  protected:
    bool IsChangedAt(int depth) const override;
    void OffsetReferencesAt(std::int32_t delta, int depth) override;
    void ReleaseChildren() override;

  private:
    std::vector<TPDFObject*> items_;
};

// Decoding and compressing stream data is the filter layer's work, which sits above the object
// model; it installs itself here (InstallStreamCodec) so that a stream can decode and compress
// its own data.
struct StreamCodec {
    // Decodes the stream's raw data through its filter chain; false when it cannot.
    std::function<bool(const TPDFStream& stream, std::string& out)> decode;
    // Flate-compresses bytes.
    std::function<std::string(std::string_view data)> compress;
};
void InstallStreamCodec(StreamCodec codec);

class TPDFStream final : public TPDFObject {
  public:
    // The tag every object of this class carries (see As).
    static constexpr char kOwnTag = kTagStream;

    // A new stream with a new, empty dictionary of the same pool.
    explicit TPDFStream(TPDFStructure& owner);
    // A stream over an existing dictionary and already-encoded bytes.
    TPDFStream(TPDFStructure& owner, TPDFDictionary* dictionary, std::string rawData);

    TPDFDictionary* GetDictionary() const { return dictionary_; }
    void SetDictionary(TPDFDictionary* dictionary);
    const std::string& GetRawData() const { return raw_; }
    void SetRawData(std::string bytes);
    void SetData(std::string_view bytes, bool compress);
    bool GetDecodedData(std::string& data) const;
    bool GetDecodedText(std::u16string& text) const;

    // A slot for the document layer's own per-stream data; the stream only keeps it alive.
    const std::shared_ptr<void>& Attached() const { return attached_; }
    void SetAttached(std::shared_ptr<void> attached) { attached_ = std::move(attached); }

    void SaveTo(std::string& out, int depth) const override;
    void DeleteWithChildren() override;
    bool Contains(const TPDFObject* x) const override;

  protected:
    void OffsetReferencesAt(std::int32_t delta, int depth) override;
    void ReleaseChildren() override;

  private:
    friend class TPDFDictionary;
    void DeleteWithChildrenAt(int depth);
    TPDFDictionary* dictionary_;
    std::string raw_;
    std::shared_ptr<void> attached_;
};

// The object as T when it is of T's kind (its tag is T::kOwnTag); nil for nil and for any other
// kind. The one checked downcast of the object model.
template <class T>
T* As(TPDFObject* object) {
    return object != nullptr && object->Tag() == T::kOwnTag ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* As(const TPDFObject* object) {
    return object != nullptr && object->Tag() == T::kOwnTag ? static_cast<const T*>(object) : nullptr;
}

// Whether `object` is an indirect reference to (number, generation).
inline bool IsReferenceTo(const TPDFObject* object, std::int32_t number, std::int32_t generation) {
    const auto* ref = As<TPDFIndRef>(object);
    return ref != nullptr && ref->RefNumber() == number && ref->RefGeneration() == generation;
}

// The object pool and factory.
class TPDFStructure {
  public:
    // Resolves an indirect reference: (sender, object number, generation) -> object or nil.
    using ResolveEvent =
        std::function<TPDFObject*(TPDFIndRef& sender, std::int32_t number, std::int32_t generation)>;
    // Makes `object` an indirect object of the pool's owner: (sender, out number, object, out generation).
    using MakeIndirectEvent = std::function<void(TPDFObject* sender, std::int32_t& number, TPDFObject* object,
                                                 std::int32_t& generation)>;

    TPDFStructure();
    ~TPDFStructure();
    TPDFStructure(const TPDFStructure&) = delete;
    TPDFStructure& operator=(const TPDFStructure&) = delete;

    ResolveEvent OnResolve;
    MakeIndirectEvent OnMakeIndirect;

    void Reserve(std::size_t n);
    std::size_t Count() const { return slots_.size() - freedSlots_; }
    // Free slots by the pool's growth rule: once fewer than 100 remain, 1000 are added.
    std::size_t SpareSlots() const { return capacity_ > Count() ? capacity_ - Count() : 0; }

    TPDFDictionary* NewDictionary();
    TPDFArray* NewArray();
    TPDFNull* NewNull();
    TPDFBoolean* NewBoolean(bool value);
    TPDFNumeric* NewNumeric(double value);
    TPDFName* NewName(std::string value);
    TPDFString* NewString(std::string bytes, TPDFString::Mode mode);
    TPDFString* NewTextString(std::u16string_view text);
    TPDFIndRef* NewIndRef(std::int32_t number, std::int32_t generation);
    TPDFStream* NewStream(std::string_view data, bool compress);
    TPDFStream* NewStreamFrom(std::string rawData, TPDFDictionary* dictionary);
    TPDFArray* NewArrayOf(const std::vector<TPDFObject*>& objects);
    TPDFArray* NewIntegerArray(const std::vector<std::int32_t>& values);
    TPDFArray* NewRealArray(const std::vector<double>& values);

    // The object written at the 1-based position `start` of `text`; `consumed` is how many
    // characters were read (leading blanks and comments included). Never nil: a null object
    // when nothing could be read.
    TPDFObject* ParseObjectAt(std::string_view text, std::int64_t& consumed, std::int64_t start);
    TPDFObject* ParseObject(std::string_view text);

    // The first pooled name (in slot order) whose value equals `value` exactly, or nil.
    TPDFName* FindName(std::string_view value) const;
    // The name object to use as a dictionary key; keys of the common list are shared by every
    // dictionary of the pool and are never freed before Reset.
    TPDFName* GetKeyName(std::string_view key);
    // The key name the parser gives a dictionary it reads: one name object per key, shared by
    // every dictionary the pool parses, a name of the parser's own (not marked shared, never
    // one that GetKeyName hands out); freed like any name once nothing holds it. Once its text
    // is set, the dictionaries holding it change with it and later parses get a new name.
    TPDFName* ParsedKeyName(std::string_view key);
    void DeleteObject(TPDFObject* object);
    void Reset();

    // Calls OnMakeIndirect; false when no handler is installed.
    bool MakeIndirect(TPDFObject* sender, std::int32_t& number, TPDFObject* object, std::int32_t& generation);

    bool DictionaryLineBreaks() const { return dictionaryLineBreaks_; }
    int NumberDecimals() const { return numberDecimals_; }
    void SetNumberDecimals(int decimals) { numberDecimals_ = decimals; }

    // Whether "[" + key + "]" occurs in the common key list.
    static bool IsCommonKey(std::string_view key);

  private:
    friend class TPDFName;
    // Registers a newly made object in the next slot.
    void AddObject(TPDFObject* object);
    // Every object is built in the pool's arena: a load's many small objects cost no allocation
    // each, and all of them go at once.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        static_assert(alignof(T) <= ObjectArena::kAlignment);
        T* object = new (arena_.Allocate(sizeof(T))) T(*this, std::forward<Args>(args)...);
        AddObject(object);
        return object;
    }
    // Destroys every pooled object and gives their memory back.
    void FreeAll();
    // Destroys a given-back object and leaves a marker in its place.
    void FreeObject(TPDFObject* object);
    // Drops a parsed key name from parsedKeys_ (it is freed, or its text changes).
    void ForgetParsedKey(TPDFName* name);

    void GrowTo(std::size_t capacity);
    // Closes the gaps that freed objects left, keeping the slot order.
    void CompactSlots();

    // The memory of every object made since the last Reset. A freed object is destroyed at
    // once, and a marker that says so takes its place until Reset, so that giving it back again
    // stays harmless.
    ObjectArena arena_;
    // In slot order; a freed object leaves an empty slot until the next compaction, so that
    // freeing costs constant time. Each object knows its own slot.
    std::vector<TPDFObject*> slots_;
    std::size_t freedSlots_ = 0;
    // Looks names up by their text without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using NameMap = std::unordered_map<std::string, TPDFName*, NameHash, std::equal_to<>>;
    // The shared key name of each common key handed out by GetKeyName.
    NameMap keyNames_;
    // The parser's key names (see ParsedKeyName).
    NameMap parsedKeys_;
    std::size_t capacity_ = 0;
    bool dictionaryLineBreaks_ = true;
    int numberDecimals_ = 4;
};

}  // namespace pdf
