/*
 * Reads and edits an interactive form. TPDFForm::LoadFromAcroForm walks /Fields depth first into a
 * flat list of TPDFField objects, each loaded from its dictionary and linked to the field it was
 * found under. Fields read kind, flags and value through entries inherited up the /Parent chain or
 * the found-under link. SetValue writes /V, plus /I or /AS depending on the kind, then
 * ValueChanged either sets NeedAppearances or asks OnBuildAppearance to draw. References are
 * resolved through the Resolver callback when one is set, new objects come from the AcroForm
 * dictionary's owner pool, and the form also keeps /DR font resources and XFA packets up to date.
 */
#include "pdf/document/form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "pdf/document/font.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/objects/text_string.h"

namespace pdf {
namespace {

// StandardFontIndex and StandardFontShortName convert between a short resource name and its
// position in this array.
constexpr std::array<std::string_view, TPDFForm::kStandardFontCount> kShortNames = {
    "Cour", "CoBo", "CoBO", "CoOb", "Helv", "HeBo", "HeBO",
    "HeOb", "Time", "TiBo", "TiIt", "TiBI", "Symb", "ZaDb"};

// Replaces the entry, giving the old value back to the pool.
void Replace(TPDFDictionary& dictionary, std::string_view key, TPDFObject* value) {
    dictionary.DeleteKey(key);
    dictionary.SetValue(key, value);
}

void SetName(TPDFDictionary& dictionary, std::string_view key, std::string value) {
    // The name object comes from the dictionary's own pool, so value and container share one
    // owner.
    Replace(dictionary, key, dictionary.Owner().NewName(std::move(value)));
}

// A name's bytes as characters: up to 126 as they are, anything higher as U+FFFD.
std::u16string WidenName(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Example: the name bytes S, 0xC3, 0xAC read as "S" followed by two U+FFFD characters.
        out.push_back(b <= 126 ? static_cast<char16_t>(b) : u'\uFFFD');
    }
    return out;
}

// A text string as PDF 2.0 writes it: UTF-8 behind EF BB BF, else UTF-16 or PDFDocEncoding.
std::u16string FieldText(std::string_view bytes) {
    // Only the three-byte UTF-8 mark selects UTF-8; anything else goes to the PDF text string
    // reading.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        return UTF8ToWide(bytes);
    }
    return PDFTextToWide(bytes);
}

// A choice value or option as text. Strings written with a byte-order mark, or that are not
// UTF-8, are PDF text strings; other strings are read as UTF-8, as older writers stored them.
std::u16string ChoiceText(std::string_view bytes) {
    // A byte-order mark counts in either byte order.
    const bool bom =
        bytes.size() >= 2 &&
        ((static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) ||
         (static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE));
    // Bytes that are not valid UTF-8 fall back to the PDF text string reading instead of a UTF-8
    // decode.
    if (bom || !IsValidUTF8(bytes)) {
        return PDFTextToWide(bytes);
    }
    return UTF8ToWide(bytes);
}

// Case folding for option lookup: ASCII and the Latin-1 capitals.
std::u16string Fold(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        // Adding 32 maps A (0x41) to a (0x61) and À (0xC0) to à (0xE0). 0xD7, the multiplication
        // sign, is left alone because 0xF7 is the division sign.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
            c = static_cast<char16_t>(c + 32);
        }
    }
    return out;
}

// Deletes the first item of the array that is a reference to (number, generation); true when
// that item was the object `held`.
bool DeleteFirstReference(TPDFArray* array, std::int32_t number, std::int32_t generation,
                          const TPDFObject* held) {
    if (array == nullptr) {
        return false;
    }
    for (int i = 0; i < array->Count(); ++i) {
        const TPDFObject* item = array->GetItem(i);
        // Only the first matching item is deleted. The result tells the caller whether that item
        // was `held`, which DeleteField uses to drop its pointer.
        if (IsReferenceTo(item, number, generation)) {
            const bool same = item == held;
            array->Delete(i);
            return same;
        }
    }
    return false;
}

double RectNumber(TPDFObject* object) {
    const auto* number = As<TPDFNumeric>(object);
    const double value = number != nullptr ? number->GetValue() : 0;
    // A missing or non-numeric item reads as 0, and so does a NaN or infinite one.
    return std::isfinite(value) ? value : 0;
}

TPDFObject* ResolveWith(const TPDFResolver& resolver, TPDFObject* object) {
    TPDFIndRef* ref = As<TPDFIndRef>(object);
    if (ref == nullptr) {
        // A direct object passes through unchanged. A reference goes to the resolver callback when
        // set, else to the reference's own Resolve.
        return object;
    }
    return resolver ? resolver(*ref) : ref->Resolve();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPDFField

TPDFObject* TPDFField::Resolve(TPDFObject* object) const {
    return ResolveWith(resolver_, object);
}

void TPDFField::LoadFromDictionary(TPDFObject* reference) {
    // The cached state of an earlier load is cleared first, so a reused field object keeps no
    // parent, kids flag, page number or options from the dictionary it held before.
    parent_ = nullptr;
    hasKids_ = false;
    pageNumber_ = -1;
    optionsLoaded_ = false;
    options_.clear();
    reference_ = reference;
    dictionary_ = nullptr;
    if (reference == nullptr) {
        return;
    }
    // Objects this field creates later come from the same pool as its dictionary.
    pool_ = &reference->Owner();
    if (const TPDFIndRef* ref = As<TPDFIndRef>(reference)) {
        isRef_ = true;
        refNumber_ = ref->RefNumber();
        refGeneration_ = ref->RefGeneration();
    }
    dictionary_ = As<TPDFDictionary>(Resolve(reference));
    if (dictionary_ == nullptr) {
        return;
    }
    // The kind is computed before a parent is known. SetParent computes it again for a kid without
    // /Parent, whose /FT may come from the node above.
    kind_ = ComputeKind();
    if (TPDFArray* rect = As<TPDFArray>(Resolve(dictionary_->GetValue("Rect", false)))) {
        std::array<double, 4> v{};
        for (int i = 0; i < 4 && i < rect->Count(); ++i) {
            v[static_cast<std::size_t>(i)] = RectNumber(Resolve(rect->GetItem(i)));
        }
        // The corners may come in either order. Example: [100 50 20 10] gives left 20, width 80,
        // height 40 and top 50, and a short array leaves the missing numbers at 0.
        left_ = std::min(v[0], v[2]);
        width_ = std::abs(v[2] - v[0]);
        height_ = std::abs(v[3] - v[1]);
        top_ = std::max(v[1], v[3]);
    }
    if (const TPDFString* t = As<TPDFString>(Resolve(dictionary_->GetValue("T", false)))) {
        partialName_ = FieldText(t->GetValue());
    }
}

TPDFObject* TPDFField::InheritedEntry(TPDFDictionary* dictionary, std::string_view key) const {
    // At most kMaxTreeDepth + 1 dictionaries are read, so a /Parent chain that loops still ends.
    // The nearest dictionary holding the key wins.
    for (int depth = 0; dictionary != nullptr && depth <= kMaxTreeDepth; ++depth) {
        if (TPDFObject* value = dictionary->GetValue(key, false)) {
            return value;
        }
        dictionary = As<TPDFDictionary>(Resolve(dictionary->GetValue("Parent", false)));
    }
    return nullptr;
}

void TPDFField::SetParent(TPDFField* parent) {
    parent_ = parent;
    // Only a kid with no /Parent of its own is reconsidered. hasKids_ is cleared because
    // ComputeKind sets it again where it applies.
    if (parent != nullptr && dictionary_ != nullptr && dictionary_->GetValue("Parent", false) == nullptr) {
        hasKids_ = false;
        kind_ = ComputeKind();
    }
}

TPDFObject* TPDFField::OwnOrInherited(std::string_view key) const {
    // A kid without /Parent (written so by some producers) inherits from the node it was found
    // under; the walk is finite because the list's parents are.
    for (const TPDFField* field = this; field != nullptr; field = field->parent_) {
        if (TPDFObject* value = InheritedEntry(field->dictionary_, key)) {
            return value;
        }
        // Once a dictionary has /Parent, InheritedEntry has already walked its chain, so the loop
        // stops. It moves on to parent_ only where that chain ended for lack of /Parent.
        if (field->dictionary_ == nullptr || field->dictionary_->GetValue("Parent", false) != nullptr) {
            break;
        }
    }
    return nullptr;
}

std::int32_t TPDFField::Flags() const {
    const auto* ff = As<TPDFNumeric>(Resolve(OwnOrInherited("Ff")));
    // A missing or non-numeric /Ff reads as no flags.
    return ff != nullptr ? ff->GetInteger() : 0;
}

int TPDFField::ComputeKind() {
    const TPDFName* ft = As<TPDFName>(Resolve(OwnOrInherited("FT")));
    if (ft == nullptr) {
        return kOther;
    }
    const std::string& type = ft->GetValue();
    if (type == "Tx") {
        return kText;
    }
    if (type == "Ch") {
        return kChoice;
    }
    if (type == "Sig") {
        return kSignature;
    }
    if (type != "Btn") {
        return kOther;
    }
    std::int32_t flags = Flags();
    // A button with neither the push-button nor the radio flag but with /Kids reads its first
    // kid's own /Ff, so a first kid flagged as radio makes the whole field a radio group.
    if ((flags & (kFlagPushButton | kFlagRadio)) == 0 && dictionary_->GetValue("Kids", false) != nullptr) {
        // A check box with kids: its first widget tells what it really is.
        hasKids_ = true;
        if (TPDFArray* kids = As<TPDFArray>(Resolve(dictionary_->GetValue("Kids", false)))) {
            if (TPDFDictionary* first =
                    kids->Count() > 0 ? As<TPDFDictionary>(Resolve(kids->GetItem(0))) : nullptr) {
                if (const auto* ff = As<TPDFNumeric>(Resolve(first->GetValue("Ff", false)))) {
                    flags = ff->GetInteger();
                }
            }
        }
    }
    if ((flags & kFlagPushButton) != 0) {
        return kPushButton;
    }
    if ((flags & kFlagRadio) != 0) {
        if (dictionary_->GetValue("Kids", false) != nullptr) {
            hasKids_ = true;
        }
        return kRadioGroup;
    }
    return kCheckBox;
}

std::u16string TPDFField::FullName() const {
    // Partial names are joined root first with dots: parent "a" and kid "b" give "a.b". An empty
    // partial name still adds its dot.
    std::u16string name = partialName_;
    for (const TPDFField* p = parent_; p != nullptr; p = p->parent_) {
        name = p->partialName_ + u'.' + name;
    }
    return name;
}

std::u16string TPDFField::GetValue() const {
    TPDFObject* value = Resolve(OwnOrInherited("V"));
    const TPDFString* str = As<TPDFString>(value);
    const TPDFName* name = As<TPDFName>(value);
    switch (kind_) {
        case kText:
            if (str != nullptr) {
                return FieldText(str->GetValue());
            }
            // A text value kept in a stream is decoded and read as text, and a failed decode gives
            // empty text.
            if (const auto* stream = As<TPDFStream>(value)) {
                std::string data;
                if (stream->GetDecodedData(data)) {
                    return FieldText(data);
                }
            }
            return {};
        case kCheckBox:
        case kRadioGroup:
            // A button whose value is missing or not a name reads as Off.
            return name != nullptr ? WidenName(name->GetValue()) : std::u16string(u"Off");
        case kChoice: {
            if (name != nullptr) {
                return WidenName(name->GetValue());
            }
            if (str != nullptr) {
                return ChoiceText(str->GetValue());
            }
            std::u16string out;
            // String items are joined with CR and other items skipped: ["x" 3 "y"] gives "x\ry".
            if (TPDFArray* array = As<TPDFArray>(value)) {
                bool first = true;
                for (int i = 0; i < array->Count(); ++i) {
                    if (const TPDFString* item = As<TPDFString>(Resolve(array->GetItem(i)))) {
                        if (!first) {
                            out.push_back(u'\r');
                        }
                        out += ChoiceText(item->GetValue());
                        first = false;
                    }
                }
            }
            return out;
        }
        case kSignature:
            if (As<TPDFDictionary>(value) != nullptr) {
                // The value dictionary is serialised, and each byte becomes one UTF-16 unit with
                // the same number.
                const std::string text = value->SaveToString();
                std::u16string out;
                out.reserve(text.size());
                for (const char c : text) {
                    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
                }
                return out;
            }
            return {};
        default:
            return {};
    }
}

void TPDFField::SetValue(std::u16string_view text) {
    if (dictionary_ == nullptr) {
        return;
    }
    // The value is written before ValueChanged runs, so any appearance built there sees the new
    // value. A field with no dictionary changes nothing.
    SetValueEntry(text, "V");
    ValueChanged();
}

void TPDFField::SetValueEntry(std::u16string_view text, std::string_view key) {
    switch (Kind()) {
        case kText:
        case kNonTerminal:
            Replace(*dictionary_, key, pool_->NewTextString(text));
            break;
        case kCheckBox:
        case kRadioGroup:
            SetButtonEntry(ButtonStateName(text), key);
            break;
        case kChoice:
            SetChoiceEntry(text, key);
            break;
        default:
            break;
    }
}

bool TPDFField::HasStateAppearance(const std::string& state) const {
    // True when /N, /R or /D of the appearance dictionary, on the field itself or on any kid, has
    // an entry for the state.
    const auto inAppearances = [&](const TPDFDictionary* widget) {
        TPDFDictionary* ap =
            widget != nullptr ? As<TPDFDictionary>(Resolve(widget->GetValue("AP", false))) : nullptr;
        for (const std::string_view sub : {"N", "R", "D"}) {
            const TPDFDictionary* states =
                ap != nullptr ? As<TPDFDictionary>(Resolve(ap->GetValue(sub, false))) : nullptr;
            if (states != nullptr && states->IndexOfKey(state) >= 0) {
                return true;
            }
        }
        return false;
    };
    if (inAppearances(dictionary_)) {
        return true;
    }
    if (TPDFArray* kids = As<TPDFArray>(Resolve(dictionary_->GetValue("Kids", false)))) {
        for (int i = 0; i < kids->Count(); ++i) {
            if (inAppearances(As<TPDFDictionary>(Resolve(kids->GetItem(i))))) {
                return true;
            }
        }
    }
    return false;
}

// A state name as the widgets spell it: PDFDocEncoding, or UTF-8 where only that form is an
// appearance state ("Sì" written /S#C3#AC).
std::string TPDFField::ButtonStateName(std::u16string_view text) const {
    std::string name = WideToPDFDocEncoding(text);
    const std::string utf8 = WideToUTF8(text);
    // UTF-8 is used only when it spells the state differently, the PDFDocEncoding form has no
    // appearance and the UTF-8 form has one. Otherwise the PDFDocEncoding form stays, even if
    // neither has an appearance.
    if (utf8 != name && !HasStateAppearance(name) && HasStateAppearance(utf8)) {
        name = utf8;
    }
    return name;
}

void TPDFField::SetButtonEntry(const std::string& state, std::string_view key) {
    // Every widget shows the state when it has an appearance for it, else Off.
    if (TPDFArray* kids = As<TPDFArray>(Resolve(dictionary_->GetValue("Kids", false)))) {
        for (int i = 0; i < kids->Count(); ++i) {
            // Only kids held as references are edited; kids written in place are skipped.
            TPDFDictionary* kid = As<TPDFIndRef>(kids->GetItem(i)) != nullptr
                                      ? As<TPDFDictionary>(Resolve(kids->GetItem(i)))
                                      : nullptr;
            if (kid == nullptr) {
                continue;
            }
            // Each kid is first set to Off, then to the state as soon as one of /N, /R or /D has
            // it.
            SetName(*kid, "AS", "Off");
            if (TPDFDictionary* ap = As<TPDFDictionary>(Resolve(kid->GetValue("AP", false)))) {
                for (const std::string_view sub : {"N", "R", "D"}) {
                    const TPDFDictionary* states = As<TPDFDictionary>(Resolve(ap->GetValue(sub, false)));
                    if (states != nullptr && states->IndexOfKey(state) >= 0) {
                        SetName(*kid, "AS", state);
                        break;
                    }
                }
            }
        }
    }
    // The field's own value is always a name, also where the file held something else there.
    SetName(*dictionary_, key, state);
    // Only a /V write updates the field's own /AS; any other key ends after the name is written.
    if (key != "V") {
        return;
    }
    bool shown = false;
    TPDFDictionary* ap = As<TPDFDictionary>(Resolve(dictionary_->GetValue("AP", false)));
    if (TPDFDictionary* normal =
            ap != nullptr ? As<TPDFDictionary>(Resolve(ap->GetValue("N", false))) : nullptr) {
        // Each normal appearance stream gets /Type /XObject and /Subtype /Form.
        for (int i = 0; i < normal->Count(); ++i) {
            if (TPDFStream* entry = As<TPDFStream>(Resolve(normal->GetEntry(i).value))) {
                TPDFDictionary* sd = entry->GetDictionary();
                if (sd != nullptr) {
                    SetName(*sd, "Type", "XObject");
                    SetName(*sd, "Subtype", "Form");
                }
            }
        }
        // The field's own /AS shows the state only when /AP /N holds it as a reference. A direct
        // stream or a missing entry gives Off.
        shown = As<TPDFIndRef>(normal->GetValue(state, false)) != nullptr;
    }
    SetName(*dictionary_, "AS", shown ? state : std::string("Off"));
}

const std::vector<std::u16string>& TPDFField::Options() {
    // The list is read once and cached until the next LoadFromDictionary.
    if (optionsLoaded_) {
        return options_;
    }
    optionsLoaded_ = true;
    options_.clear();
    if (TPDFArray* opt =
            dictionary_ != nullptr ? As<TPDFArray>(Resolve(dictionary_->GetValue("Opt", false))) : nullptr) {
        options_.reserve(static_cast<std::size_t>(opt->Count()));
        for (int i = 0; i < opt->Count(); ++i) {
            TPDFObject* item = Resolve(opt->GetItem(i));
            if (TPDFArray* pair = As<TPDFArray>(item)) {
                // A two-item option [export display] is read by its first item.
                item = pair->Count() > 0 ? Resolve(pair->GetItem(0)) : nullptr;
            }
            // An item that is not a string keeps its place with an empty text, which no value
            // line matches, so later options keep the indices /I refers to.
            const TPDFString* s = As<TPDFString>(item);
            options_.push_back(s != nullptr ? ChoiceText(s->GetValue()) : std::u16string());
        }
    }
    return options_;
}

void TPDFField::SetChoiceEntry(std::u16string_view text, std::string_view key) {
    const std::vector<std::u16string>& options = Options();
    std::unordered_map<std::u16string, int> indexOf;
    indexOf.reserve(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!options[i].empty()) {
            // Keys are case-folded texts. Empty options are skipped, and emplace keeps the lowest
            // index when two options fold the same.
            indexOf.emplace(Fold(options[i]), static_cast<int>(i));
        }
    }
    std::vector<int> found;
    std::size_t start = 0;
    // The text splits at CR, LF and NUL, and i == size closes the last piece. Empty pieces are
    // skipped, so "Red\r\nblue" looks up "red" and "blue".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n' || text[i] == u'\0') {
            if (i > start) {
                const auto it = indexOf.find(Fold(text.substr(start, i - start)));
                if (it != indexOf.end()) {
                    found.push_back(it->second);
                }
            }
            start = i + 1;
        }
    }
    // Sorted and without repeats, so /I lists each chosen index once in rising order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    const bool isValue = key == "V";
    const std::int32_t flags = Flags();
    // With no match the entry is removed, and /I too for /V. An editable choice then keeps the
    // typed text as a string.
    if (found.empty()) {
        dictionary_->DeleteKey(key);
        if (isValue) {
            dictionary_->DeleteKey("I");
        }
        if ((flags & kFlagEdit) != 0) {
            dictionary_->SetValue(key, pool_->NewTextString(text));
        }
        return;
    }
    const auto optionIndex = [&] {
        std::vector<std::int32_t> indices(found.begin(), found.end());
        return pool_->NewIntegerArray(indices);
    };
    // Only a multi-select field with several matches gets an array. Otherwise the lowest matching
    // option is written alone, and found is cut to that one index for /I.
    if ((flags & kFlagMultiSelect) != 0 && found.size() > 1) {
        std::vector<TPDFObject*> items;
        items.reserve(found.size());
        for (const int i : found) {
            items.push_back(pool_->NewTextString(options[static_cast<std::size_t>(i)]));
        }
        Replace(*dictionary_, key, pool_->NewArrayOf(items));
    } else {
        // The stored text is the option's own spelling, not the case the caller typed.
        Replace(*dictionary_, key, pool_->NewTextString(options[static_cast<std::size_t>(found.front())]));
        found.resize(1);
    }
    if (isValue) {
        Replace(*dictionary_, "I", optionIndex());
    }
}

void TPDFField::ValueChanged() {
    if (form_ == nullptr) {
        return;
    }
    // An empty result means the key is absent, so the first change sets NeedAppearances to true.
    if (form_->GetNeedAppearances().empty()) {
        form_->SetNeedAppearances(true);
    }
    const int kind = Kind();
    // The callback runs only when NeedAppearances serialises as "false" and the kind's value lies
    // from kText through kChoice.
    if (form_->GetNeedAppearances() == "false" && kind >= kText && kind <= kChoice &&
        form_->OnBuildAppearance) {
        form_->OnBuildAppearance(*this);
    }
}

std::unique_ptr<TPDFField> TPDFField::Kid(int index) {
    TPDFArray* kids =
        dictionary_ != nullptr ? As<TPDFArray>(Resolve(dictionary_->GetValue("Kids", false))) : nullptr;
    // index is 1-based. A kid written in place rather than by reference gives no field.
    if (kids == nullptr || index < 1 || index > kids->Count() ||
        As<TPDFIndRef>(kids->GetItem(index - 1)) == nullptr) {
        return nullptr;
    }
    auto kid = std::make_unique<TPDFField>();
    kid->resolver_ = resolver_;
    kid->LoadFromDictionary(kids->GetItem(index - 1));
    kid->SetParent(this);
    // The kid is made fresh on each call and belongs to the caller; it is not part of the form's
    // list.
    kid->temporary_ = true;
    kid->form_ = form_;
    return kid;
}

int TPDFField::KidCount() const {
    const TPDFArray* kids =
        dictionary_ != nullptr ? As<TPDFArray>(Resolve(dictionary_->GetValue("Kids", false))) : nullptr;
    return kids != nullptr ? kids->Count() : 0;
}

TPDFIndRef* TPDFField::PageRef() const {
    // Only a /P held as a reference counts as the page.
    return dictionary_ != nullptr ? As<TPDFIndRef>(dictionary_->GetValue("P", false)) : nullptr;
}

void TPDFField::SetPage(int number, TPDFIndRef* page) {
    if (dictionary_ != nullptr && page != nullptr) {
        // A reference of its own: the caller's object stays where it is (a page tree's /Kids),
        // and no object ever sits in two containers.
        Replace(*dictionary_, "P", pool_->NewIndRef(page->RefNumber(), page->RefGeneration()));
    }
    pageNumber_ = number;
}

int TPDFField::PageNumber() {
    // Computed once from /P and cached. Without /P it stays -1 unless SetPage gave a number.
    if (pageNumber_ < 0) {
        if (TPDFIndRef* page = PageRef()) {
            const std::int64_t before = PagesBefore(*page);
            pageNumber_ =
                static_cast<int>(std::min<std::int64_t>(before, std::numeric_limits<int>::max() - 1)) + 1;
        }
    }
    return pageNumber_;
}

// Pages in front of `page`: the page's siblings before it, then the same for its parent, up to
// the root. The walk up is bounded and never visits a node twice; counts are added with
// saturation, so a hostile /Count cannot overflow.
std::int64_t TPDFField::PagesBefore(TPDFIndRef& page) const {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    std::int64_t total = 0;
    std::unordered_set<const TPDFObject*> seen;
    TPDFIndRef* current = &page;
    for (int depth = 0; current != nullptr && depth < kMaxTreeDepth; ++depth) {
        const TPDFDictionary* node = As<TPDFDictionary>(Resolve(current));
        if (node == nullptr || !seen.insert(node).second) {
            break;
        }
        TPDFIndRef* parentRef = As<TPDFIndRef>(node->GetValue("Parent", false));
        const TPDFDictionary* parent =
            parentRef != nullptr ? As<TPDFDictionary>(Resolve(parentRef)) : nullptr;
        const TPDFArray* kids =
            parent != nullptr ? As<TPDFArray>(Resolve(parent->GetValue("Kids", false))) : nullptr;
        if (kids != nullptr) {
            for (int i = 0; i < kids->Count(); ++i) {
                TPDFObject* item = kids->GetItem(i);
                // Only siblings before the current node count. Example: parent /Kids [page, pages
                // with /Count 5, current] adds 6 at this level.
                if (IsReferenceTo(item, current->RefNumber(), current->RefGeneration())) {
                    break;
                }
                if (As<TPDFIndRef>(item) == nullptr) {
                    continue;
                }
                const TPDFDictionary* sibling = As<TPDFDictionary>(Resolve(item));
                if (sibling == nullptr) {
                    continue;
                }
                const std::string type = sibling->GetTypeName();
                if (type == "Pages") {
                    // A negative /Count adds nothing, and the running total is capped after each
                    // sibling.
                    total += std::max<std::int32_t>(0, sibling->GetInteger("Count", 0));
                } else if (type == "Page") {
                    total += 1;
                }
                total = std::min(total, kLimit);
            }
        }
        // The next round counts what lies before the parent within its own parent.
        current = parentRef;
    }
    return total;
}

void TPDFField::DetachFromParent() {
    TPDFField* field = this;
    // Removes this field's own reference object from its parent's /Kids. If that leaves /Kids
    // empty, the parent is removed from its parent in turn, and so on up.
    while (field->parent_ != nullptr && field->reference_ != nullptr) {
        TPDFField* parent = field->parent_;
        TPDFArray* kids = parent->dictionary_ != nullptr
                              ? As<TPDFArray>(parent->Resolve(parent->dictionary_->GetValue("Kids", false)))
                              : nullptr;
        if (kids == nullptr) {
            return;
        }
        // The very object, not the first item written the same way.
        int index = 0;
        while (index < kids->Count() && kids->GetItem(index) != field->reference_) {
            ++index;
        }
        // The object is not among the parent's kids, so nothing is removed.
        if (index == kids->Count()) {
            return;
        }
        kids->Delete(index);
        // A null reference_ marks the field as detached from its parent.
        field->reference_ = nullptr;
        if (kids->Count() > 0) {
            return;
        }
        field = parent;
    }
}

// ---------------------------------------------------------------------------------------------
// TPDFForm

TPDFForm::~TPDFForm() = default;

TPDFObject* TPDFForm::Resolve(TPDFObject* object) const {
    return ResolveWith(Resolver, object);
}

void TPDFForm::LoadFromAcroForm(TPDFDictionary* acroForm) {
    if (acroForm == nullptr) {
        return;
    }
    acroForm_ = acroForm;
    pool_ = &acroForm->Owner();
    // A missing /Fields, /CO or /DR is created and stored before it is read. An entry of another
    // type resolves to that object and the As cast below gives null.
    const auto entryOf = [&](std::string_view key, bool array) {
        TPDFObject* value = acroForm->GetValue(key, false);
        if (value == nullptr) {
            value = array ? static_cast<TPDFObject*>(pool_->NewArray()) : pool_->NewDictionary();
            acroForm->SetValue(key, value);
        }
        return Resolve(value);
    };
    if (TPDFArray* fields = As<TPDFArray>(entryOf("Fields", true))) {
        fieldsArray_ = fields;
        fields_.clear();
        std::unordered_set<const TPDFDictionary*> visited;
        for (int i = 0; i < fields->Count(); ++i) {
            // Only references in /Fields become fields; dictionaries written in place are skipped.
            if (As<TPDFIndRef>(fields->GetItem(i)) != nullptr) {
                AddField(nullptr, fields->GetItem(i), 0, visited);
            }
        }
    }
    coArray_ = As<TPDFArray>(entryOf("CO", true));
    dr_ = As<TPDFDictionary>(entryOf("DR", false));
}

// Adds the field and, depth first, the fields below it. A dictionary already listed (a /Kids
// entry leading back up the tree, or one node reachable twice) is not listed again, and trees
// deeper than kMaxTreeDepth are cut there.
void TPDFForm::AddField(TPDFField* parent, TPDFObject* reference, int depth,
                        std::unordered_set<const TPDFDictionary*>& visited) {
    TPDFDictionary* dictionary = As<TPDFDictionary>(Resolve(reference));
    // Each dictionary enters the list once per load, however many paths reach it.
    if (dictionary == nullptr || depth > TPDFField::kMaxTreeDepth || !visited.insert(dictionary).second) {
        return;
    }
    auto owned = std::make_unique<TPDFField>();
    TPDFField* field = owned.get();
    field->resolver_ = Resolver;
    field->LoadFromDictionary(reference);
    field->form_ = this;
    field->SetParent(parent);
    fields_.push_back(std::move(owned));
    if (parent == nullptr) {
        // A top-level field loses /Parent, so inherited entries never climb above /Fields.
        dictionary->RemoveKey("Parent");
    }
    // The kids of check boxes and radio groups are widgets, not fields, and are not listed.
    if (field->kind_ == TPDFField::kCheckBox || field->kind_ == TPDFField::kRadioGroup) {
        return;
    }
    TPDFArray* kids = As<TPDFArray>(Resolve(dictionary->GetValue("Kids", false)));
    if (kids == nullptr) {
        return;
    }
    field->hasKids_ = true;
    for (int i = 0; i < kids->Count(); ++i) {
        if (As<TPDFIndRef>(kids->GetItem(i)) != nullptr) {
            AddField(field, kids->GetItem(i), depth + 1, visited);
        }
    }
}

TPDFField* TPDFForm::Field(int index) const {
    // An index outside the list gives null.
    return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)].get() : nullptr;
}

bool TPDFForm::SetValueByName(std::u16string_view name, std::u16string_view value) {
    bool found = false;
    for (const auto& field : fields_) {
        // Every field with that full name is set, not just the first one found.
        if (field->FullName() == name) {
            field->SetValue(value);
            found = true;
        }
    }
    return found;
}

std::string TPDFForm::GetNeedAppearances() const {
    const TPDFObject* value =
        acroForm_ != nullptr ? Resolve(acroForm_->GetValue("NeedAppearances", false)) : nullptr;
    // The value comes back as its serialised text; a missing form or key gives an empty string.
    return value != nullptr ? value->SaveToString() : std::string();
}

void TPDFForm::SetNeedAppearances(bool flag) {
    if (acroForm_ != nullptr) {
        Replace(*acroForm_, "NeedAppearances", pool_->NewBoolean(flag));
    }
}

std::unique_ptr<TPDFField> TPDFForm::DeleteField(int index) {
    // Out of range gives null and changes nothing.
    if (index < 0 || index >= FieldCount()) {
        return nullptr;
    }
    auto it = fields_.begin() + index;
    std::unique_ptr<TPDFField> field = std::move(*it);
    fields_.erase(it);
    // The field leaves its parent's /Kids first, while its reference_ still names the object to
    // remove.
    field->DetachFromParent();
    if (field->dictionary_ != nullptr) {
        // The dictionary object is emptied and marked changed rather than freed.
        field->dictionary_->ClearEntries();
        field->dictionary_->SetChanged(true);
    }
    // Fields below it stay listed but no longer point at the object the caller now owns.
    for (const auto& other : fields_) {
        if (other->parent_ == field.get()) {
            other->parent_ = nullptr;
        }
    }
    if (field->isRef_) {
        // The field is removed from /Fields and /CO. When the item removed was the very object
        // reference_ held, that pointer is dropped.
        for (TPDFArray* array : {fieldsArray_, coArray_}) {
            if (DeleteFirstReference(array, field->refNumber_, field->refGeneration_, field->reference_)) {
                field->reference_ = nullptr;
            }
        }
    }
    return field;
}

void TPDFForm::AddFontResource(TPDFFont& font) {
    if (acroForm_ == nullptr) {
        return;
    }
    const std::string name = font.ResourceName();
    font.SetResourceName(name);
    TPDFDictionary* dr = As<TPDFDictionary>(Resolve(acroForm_->GetValue("DR", false)));
    if (dr == nullptr) {
        // A missing or non-dictionary /DR is replaced with a new one, and dr_ is kept in step.
        dr = pool_->NewDictionary();
        Replace(*acroForm_, "DR", dr);
        dr_ = dr;
    }
    TPDFDictionary* fonts = As<TPDFDictionary>(Resolve(dr->GetValue("Font", false)));
    if (fonts == nullptr) {
        fonts = pool_->NewDictionary();
        Replace(*dr, "Font", fonts);
    }
    // The resource entry gets its own reference object: the font keeps the one it holds.
    TPDFObject* value = font.Reference();
    if (const TPDFIndRef* ref = As<TPDFIndRef>(value)) {
        // A font held by reference gets a new reference object here, so the font keeps its own
        // one.
        value = pool_->NewIndRef(ref->RefNumber(), ref->RefGeneration());
    }
    if (value != nullptr) {
        Replace(*fonts, name, value);
    }
    if (acroForm_->GetValue("DA", false) == nullptr) {
        // The default appearance uses this font at size 0, which PDF treats as auto size, with
        // black fill.
        acroForm_->SetValue("DA", pool_->NewString("/" + name + " 0 Tf 0 0 0 rg", TPDFString::kLiteral));
    }
}

TPDFObject* TPDFForm::FindFontResource(std::string_view name) {
    const TPDFDictionary* dr =
        acroForm_ != nullptr ? As<TPDFDictionary>(Resolve(acroForm_->GetValue("DR", false))) : nullptr;
    const TPDFDictionary* fonts =
        dr != nullptr ? As<TPDFDictionary>(Resolve(dr->GetValue("Font", false))) : nullptr;
    if (fonts != nullptr) {
        // Only an entry held as a reference counts. Failing that, a standard short name goes to
        // OnStandardFont.
        if (TPDFIndRef* ref = As<TPDFIndRef>(fonts->GetValue(name, false))) {
            return ref;
        }
    }
    const int index = StandardFontIndex(name);
    if (index >= 0 && OnStandardFont) {
        return OnStandardFont(index);
    }
    return nullptr;
}

TPDFIndRef* TPDFForm::RegisterIndirect(TPDFObject* object) {
    if (object == nullptr || pool_ == nullptr) {
        return nullptr;
    }
    std::int32_t number = 0;
    std::int32_t generation = 0;
    // OnNewObject, when set, assigns the object number instead of the pool. The pool path returns
    // null if it fails.
    if (OnNewObject) {
        OnNewObject(acroForm_, number, object, generation);
    } else if (!pool_->MakeIndirect(acroForm_, number, object, generation)) {
        return nullptr;
    }
    return pool_->NewIndRef(number, generation);
}

void TPDFForm::WriteXFAPacket(std::string_view packetName, std::string_view data) {
    if (acroForm_ == nullptr) {
        return;
    }
    TPDFObject* xfa = Resolve(acroForm_->GetValue("XFA", false));
    const auto newStreamRef = [&]() -> TPDFObject* {
        TPDFStream* stream = pool_->NewStream(data, true);
        TPDFIndRef* ref = RegisterIndirect(stream);
        // If registering fails, the stream is stored directly.
        return ref != nullptr ? static_cast<TPDFObject*>(ref) : stream;
    };
    // An empty packet name means /XFA is one stream: it is overwritten in place, or replaced by a
    // new one.
    if (packetName.empty()) {
        if (TPDFStream* single = As<TPDFStream>(xfa)) {
            single->SetData(data, true);
        } else {
            Replace(*acroForm_, "XFA", newStreamRef());
        }
        return;
    }
    TPDFArray* packets = As<TPDFArray>(xfa);
    // Any /XFA that is not an array, a single stream included, is replaced by a new empty array.
    if (packets == nullptr) {
        packets = pool_->NewArray();
        Replace(*acroForm_, "XFA", packets);
    }
    // The array holds name/stream pairs, and an odd last item is ignored. Only a stream reached by
    // reference is overwritten; otherwise a new pair is appended.
    for (int i = 0; i + 1 < packets->Count(); i += 2) {
        const TPDFString* name = As<TPDFString>(Resolve(packets->GetItem(i)));
        TPDFStream* stream = As<TPDFIndRef>(packets->GetItem(i + 1)) != nullptr
                                 ? As<TPDFStream>(Resolve(packets->GetItem(i + 1)))
                                 : nullptr;
        if (name != nullptr && name->GetValue() == packetName && stream != nullptr) {
            stream->SetData(data, true);
            return;
        }
    }
    packets->Add(pool_->NewString(std::string(packetName), TPDFString::kLiteral));
    packets->Add(newStreamRef());
}

int TPDFForm::StandardFontIndex(std::string_view name) {
    const auto it = std::find(kShortNames.begin(), kShortNames.end(), name);
    // An unknown name gives -1.
    return it == kShortNames.end() ? -1 : static_cast<int>(it - kShortNames.begin());
}

std::string_view TPDFForm::StandardFontShortName(int index) {
    // An index outside the array gives an empty view.
    return index >= 0 && index < kStandardFontCount ? kShortNames[static_cast<std::size_t>(index)]
                                                    : std::string_view();
}

}  // namespace pdf
