/*
 * Gives an editable view of one PDF read by TSmartPDFReader. An object that is changed or added is
 * recorded in replacements_ under its number and takes the place of the reader's copy, so the
 * reader's data is never edited. The page tree, AcroForm and outline helpers read through
 * GetObject and record every dictionary they change. MergeTwoSmartFiles builds two such views and
 * moves the second file's object numbers above the first's by a delta. It hangs the second page
 * tree under the first root, appends fields and outlines, and writes every object of both views
 * followed by one cross-reference table and trailer.
 */
#include "pdf/file/smart/smart_document.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>

#include "pdf/file/objects/objects.h"
#include "pdf/file/smart/smart_info.h"
#include "pdf/file/smart/smart_reader.h"
#include "pdf/file/smart/smart_writer.h"

namespace pdf {

namespace {

// How far a /Parent chain is followed; real page trees are a few levels deep.
constexpr int kMaxParentDepth = 256;

// A copy of `object` in `pool`, so that no object hangs in two containers.
TPDFObject* CopyInto(TPDFStructure& pool, const TPDFObject* object) {
    // Round-trips the object through its saved text, so the copy belongs to `pool` and shares no
    // child objects with the original.
    return pool.ParseObject(object->SaveToString());
}

}  // namespace

// Adds an empty /Fields array, an empty /CO array and an empty /DR dictionary where the form lacks
// them, all made in the form dictionary's own pool; entries already present are left alone.
void DefaultAcroFormAdditions(TPDFDictionary& acroForm, const std::function<TPDFObject*(TPDFIndRef&)>&) {
    TPDFStructure& pool = acroForm.Owner();
    if (acroForm.GetValue("Fields") == nullptr) {
        acroForm.SetValue("Fields", pool.NewArray());
    }
    if (acroForm.GetValue("CO") == nullptr) {
        acroForm.SetValue("CO", pool.NewArray());
    }
    if (acroForm.GetValue("DR") == nullptr) {
        acroForm.SetValue("DR", pool.NewDictionary());
    }
}

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader& reader, TSmartAcroFormHook acroFormHook)
    : reader_(reader), acroFormHook_(std::move(acroFormHook)) {
    // The catalog is loaded first because LoadAcroForm reads the /AcroForm entry from
    // entries_.catalog.
    LoadCatalog();
    LoadAcroForm();
}

// ---- objects ----

TPDFObject* TSmartPDFDocument::GetObject(std::int32_t number, TPDFStructure* pool) {
    // A recorded object wins over the reader's. With a pool given, a recorded non-stream object is
    // handed out as a copy, so the caller's edits do not reach the recorded one. A stream or a
    // recorded null comes back as it is.
    const auto found = replacements_.find(number);
    if (found != replacements_.end()) {
        TPDFObject* object = found->second;
        if (pool != nullptr && object != nullptr && object->Tag() != TPDFObject::kTagStream) {
            return CopyInto(*pool, object);
        }
        return object;
    }
    return reader_.GetObject(number, pool);
}

std::int32_t TSmartPDFDocument::GetGeneration(std::int32_t number) const {
    return reader_.GetGeneration(number);
}

std::int32_t TSmartPDFDocument::MaxObjectNumber() const {
    // rbegin gives the highest recorded number, which may lie above the reader's highest after
    // NewObject.
    const std::int32_t recorded = replacements_.empty() ? 0 : replacements_.rbegin()->first;
    return std::max(reader_.MaxObjectNumber(), recorded);
}

TPDFIndRef* TSmartPDFDocument::NewObject(TPDFObject* object) {
    // Example: the reader's highest number is 40 and objects up to 42 are recorded, so the new
    // object gets 43 with generation 0.
    const std::int32_t number = MaxObjectNumber() + 1;
    replacements_[number] = object;
    return pool_.NewIndRef(number, 0);
}

void TSmartPDFDocument::SetChangedObject(std::int32_t number, TPDFObject* object) {
    // Numbers of 0 or below are ignored, so a missing or bad reference cannot record an object.
    if (number > 0) {
        replacements_[number] = object;
    }
}

std::vector<std::int32_t> TSmartPDFDocument::ObjectNumbers() const {
    // Merges the reader's entry numbers with the recorded ones, then sorts them and removes
    // duplicates, so a replaced object is listed only once.
    std::vector<std::int32_t> numbers = reader_.EntryNumbers();
    for (const auto& [number, object] : replacements_) {
        numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

TPDFObject* TSmartPDFDocument::Resolved(TPDFObject* value, TPDFStructure* pool) {
    // Follows one level of reference; a reference that leads to another reference comes back
    // unresolved.
    if (TPDFIndRef* ref = As<TPDFIndRef>(value)) {
        return GetObject(ref->RefNumber(), pool);
    }
    return value;
}

void TSmartPDFDocument::RecordCatalog() {
    // The catalog only becomes a recorded object when it has its own object number.
    if (entries_.catalogRef != nullptr) {
        SetChangedObject(entries_.catalogRef->RefNumber(), entries_.catalog);
    }
}

// ---- catalog ----

void TSmartPDFDocument::LoadCatalog() {
    if (reader_.FirstTrailer() == nullptr) {
        return;
    }
    // Without a trailer, the view stays empty and every page, form and outline query takes its
    // empty path.
    entries_ = reader_.GetCatalogEntries();
    if (entries_.catalog == nullptr) {
        return;
    }
    // Only a /Pages reference is followed; an inline /Pages dictionary leaves pagesRoot_ null, and
    // the page methods then treat the document as having no tree.
    pagesRef_ = As<TPDFIndRef>(entries_.catalog->GetValue("Pages"));
    if (pagesRef_ != nullptr) {
        pagesRoot_ = As<TPDFDictionary>(GetObject(pagesRef_->RefNumber(), nullptr));
    }
}

void TSmartPDFDocument::LoadAcroForm() {
    if (entries_.catalog == nullptr) {
        return;
    }
    TPDFObject* value = entries_.catalog->GetValue("AcroForm");
    // An inline form is taken out of the catalog, made a new object and referenced from the
    // catalog again, so later edits to the form are recorded under a number of its own. Removing
    // the key first keeps the dictionary in one container only.
    if (TPDFDictionary* inlineForm = As<TPDFDictionary>(value)) {
        entries_.catalog->RemoveKey("AcroForm");
        acroFormRef_ = NewObject(inlineForm);
        entries_.catalog->SetValue("AcroForm",
                                   entries_.catalog->Owner().NewIndRef(acroFormRef_->RefNumber(), 0));
        RecordCatalog();
        acroForm_ = inlineForm;
    } else if (TPDFIndRef* ref = As<TPDFIndRef>(value)) {
        acroFormRef_ = ref;
        acroForm_ = As<TPDFDictionary>(GetObject(ref->RefNumber(), nullptr));
    }
    if (acroForm_ != nullptr && acroFormHook_) {
        // The hook's resolver goes to the reader directly, so it sees the file as read, not the
        // objects recorded in this view.
        acroFormHook_(*acroForm_, [this](TPDFIndRef& r) { return ResolveForForm(r); });
    }
}

void TSmartPDFDocument::CreateAcroForm() {
    // Does nothing when a form exists or there is no catalog; a new form gets empty /Fields and
    // /CO arrays and /NeedAppearances false.
    if (acroForm_ != nullptr || entries_.catalog == nullptr) {
        return;
    }
    TPDFDictionary* form = pool_.NewDictionary();
    form->SetValue("Fields", pool_.NewArray());
    form->SetValue("CO", pool_.NewArray());
    form->SetValue("NeedAppearances", pool_.NewBoolean(false));
    acroFormRef_ = NewObject(form);
    entries_.catalog->SetValue("AcroForm", entries_.catalog->Owner().NewIndRef(acroFormRef_->RefNumber(), 0));
    RecordCatalog();
    acroForm_ = form;
}

// ---- pages ----

std::int32_t TSmartPDFDocument::PageCount() {
    if (pagesRoot_ == nullptr) {
        // With no root, or a /Count that is not a number, the count is 1.
        return 1;
    }
    auto* count = As<TPDFNumeric>(Resolved(pagesRoot_->GetValue("Count"), nullptr));
    return count == nullptr ? 1 : count->GetInteger();
}

TPDFArray* TSmartPDFDocument::GetPagesKids() {
    if (pagesRoot_ == nullptr) {
        return nullptr;
    }
    // Records whichever object holds the /Kids array so edits to it get written: the array's own
    // object when /Kids is a reference, otherwise the pages root.
    TPDFObject* kids = pagesRoot_->GetValue("Kids");
    if (TPDFIndRef* ref = As<TPDFIndRef>(kids)) {
        kids = GetObject(ref->RefNumber(), nullptr);
        if (kids != nullptr && kids->Tag() == TPDFObject::kTagArray) {
            SetChangedObject(ref->RefNumber(), kids);
        }
    } else if (pagesRef_ != nullptr) {
        SetChangedObject(pagesRef_->RefNumber(), pagesRoot_);
    }
    return As<TPDFArray>(kids);
}

// Hangs this root under a node of another tree: it sets /Parent and makes /Type /Pages, and the
// root is recorded before it is edited.
void TSmartPDFDocument::SetPagesParent(std::int32_t number, std::int32_t generation) {
    if (pagesRoot_ == nullptr || pagesRef_ == nullptr) {
        return;
    }
    SetChangedObject(pagesRef_->RefNumber(), pagesRoot_);
    pagesRoot_->SetValue("Parent", pagesRoot_->Owner().NewIndRef(number, generation));
    if (pagesRoot_->GetTypeName() != "Pages") {
        pagesRoot_->SetValue("Type", pagesRoot_->Owner().NewName("Pages"));
    }
}

void TSmartPDFDocument::AppendPageTree(std::int32_t number, std::int32_t generation, std::int32_t pageCount) {
    TPDFArray* kids = GetPagesKids();
    if (kids == nullptr) {
        // Without a /Kids array there is nothing to append the new kid to.
        throw EPDFError("the pages root has no /Kids array");
    }
    kids->Add(kids->Owner().NewIndRef(number, generation));
    // PageCount still reads the old /Count here, because /Count is only replaced on the next line;
    // for example 3 pages plus 2 gives 5.
    const double total = static_cast<double>(PageCount()) + static_cast<double>(pageCount);
    pagesRoot_->SetValue("Count", pagesRoot_->Owner().NewNumeric(total));
    SetChangedObject(pagesRef_->RefNumber(), pagesRoot_);
}

std::int64_t TSmartPDFDocument::CountPagesBelow(const TPDFIndRef& reference, TPDFStructure& scratch,
                                                bool& isPage) {
    // Reads into `scratch`, so nothing the count touches is recorded.
    isPage = false;
    TPDFDictionary* dict = As<TPDFDictionary>(GetObject(reference.RefNumber(), &scratch));
    if (dict == nullptr) {
        return 0;
    }
    const std::string type = dict->GetTypeName();
    // A negative or missing /Count counts as 0 pages.
    const auto count = [&]() -> std::int64_t {
        auto* number = As<TPDFNumeric>(Resolved(dict->GetValue("Count"), &scratch));
        return number == nullptr ? 0 : std::max<std::int64_t>(0, number->GetInteger());
    };
    // The node type decides the count: /Pages uses /Count, /Page is one page, an untyped node uses
    // /Count when it has one, else counts as a page only when it has /Contents.
    if (type == "Pages") {
        return count();
    }
    if (type == "Page") {
        isPage = true;
        return 1;
    }
    if (dict->GetValue("Count") != nullptr) {
        return count();
    }
    if (dict->GetValue("Contents") != nullptr) {
        isPage = true;
        return 1;
    }
    return 0;
}

// A pages root that is itself a page gets a node of its own above it, made an object of this
// document and named by the catalog; the page gets that node as its /Parent.
void TSmartPDFDocument::WrapPageRoot() {
    // The root is left alone unless it has no /Kids and does have /Contents, which marks it as a
    // page.
    if (pagesRoot_ == nullptr || pagesRef_ == nullptr || entries_.catalog == nullptr ||
        pagesRoot_->GetValue("Kids") != nullptr || pagesRoot_->GetValue("Contents") == nullptr) {
        return;
    }
    const std::int32_t pageNumber = pagesRef_->RefNumber();
    const std::int32_t pageGeneration = pagesRef_->RefGeneration();
    TPDFDictionary* page = pagesRoot_;
    TPDFDictionary* wrapper = pool_.NewDictionary();
    wrapper->SetValue("Type", pool_.NewName("Pages"));
    TPDFArray* kids = pool_.NewArray();
    kids->Add(pool_.NewIndRef(pageNumber, pageGeneration));
    wrapper->SetValue("Kids", kids);
    wrapper->SetValue("Count", pool_.NewNumeric(1));
    TPDFIndRef* ref = NewObject(wrapper);
    entries_.catalog->SetValue("Pages", entries_.catalog->Owner().NewIndRef(ref->RefNumber(), 0));
    RecordCatalog();
    // The page keeps its number, so every other reference to it stays valid; only the catalog and
    // the page's /Parent point at the new node.
    page->SetValue("Parent", page->Owner().NewIndRef(ref->RefNumber(), 0));
    SetChangedObject(pageNumber, page);
    pagesRoot_ = wrapper;
    pagesRef_ = ref;
}

// Walks down from the pages root by the kids' page counts. Each node is entered once, so a /Kids
// entry that leads back up the tree ends the walk instead of repeating it.
TPDFIndRef* TSmartPDFDocument::FindPageRef(std::int32_t page) {
    // Example: root kids [A (Pages, /Count 3), B (Page)] and page 2. A brings the sum to 3, which
    // is not below 2, so the walk enters A with accumulated 0. In A, kids p1 and p2 bring the sum
    // to 2; p2 is a page of count 1, the walk stops, and the sum equals the page, so p2 is
    // returned.
    if (pagesRoot_ == nullptr || pagesRef_ == nullptr || page < 1) {
        return nullptr;
    }
    WrapPageRoot();
    TPDFStructure scratch;
    TPDFDictionary* node = pagesRoot_;
    std::set<std::int32_t> entered{pagesRef_->RefNumber()};
    std::int64_t accumulated = 0;
    std::int64_t sum = 0;
    TPDFIndRef* last = nullptr;
    TPDFObject* lastKid = nullptr;
    while (node != nullptr) {
        auto* kids = As<TPDFArray>(Resolved(node->GetValue("Kids"), &scratch));
        if (kids == nullptr) {
            break;
        }
        sum = accumulated;
        last = nullptr;
        lastKid = nullptr;
        std::int64_t lastCount = 0;
        bool lastIsPage = false;
        // The loop stops at the first kid whose count reaches the page, so `last` and `lastCount`
        // describe the subtree that holds it.
        for (int i = 0; i < kids->Count() && sum < page; ++i) {
            lastKid = kids->GetItem(i);
            last = As<TPDFIndRef>(lastKid);
            lastCount = 0;
            lastIsPage = false;
            if (last != nullptr) {
                lastCount = CountPagesBelow(*last, scratch, lastIsPage);
            }
            sum += lastCount;
        }
        // The walk ends when the kids run out before the page, when the kid is a single page, or
        // when the kid is not a reference.
        if (lastKid == nullptr || sum < page || (lastIsPage && lastCount == 1) || last == nullptr) {
            break;
        }
        // The pages before the chosen kid, taken as the start of the sum one level down.
        accumulated = sum - lastCount;
        if (!entered.insert(last->RefNumber()).second) {
            break;
        }
        node = As<TPDFDictionary>(GetObject(last->RefNumber(), &scratch));
    }
    // The page is only found when the counts along the path add up to it exactly; counts that skip
    // past it give null.
    if (last == nullptr || sum != page) {
        return nullptr;
    }
    std::int32_t number = last->RefNumber();
    std::int32_t generation = last->RefGeneration();
    // When the walk stopped on a node that still has kids, its first kid is returned instead of
    // the node.
    if (TPDFDictionary* dict = As<TPDFDictionary>(GetObject(number, &scratch));
        dict != nullptr && (dict->GetTypeName() == "Pages" || dict->GetValue("Contents") != nullptr)) {
        auto* kids = As<TPDFArray>(Resolved(dict->GetValue("Kids"), &scratch));
        if (kids != nullptr && kids->Count() > 0) {
            if (TPDFIndRef* first = As<TPDFIndRef>(kids->GetItem(0))) {
                number = first->RefNumber();
                generation = first->RefGeneration();
            }
        }
    }
    // The reference is made in the view's own pool, so it outlives the scratch pool.
    return pool_.NewIndRef(number, generation);
}

TPDFIndRef* TSmartPDFDocument::NextPageRef(std::int32_t page, TPDFIndRef* previous) {
    // Fast path: the kid after `previous` in its parent's /Kids, taken when it is a page; its
    // position is kept as the hint for the next IndexOfKid call.
    if (previous != nullptr) {
        TPDFDictionary* dict = As<TPDFDictionary>(GetObject(previous->RefNumber(), nullptr));
        TPDFIndRef* parentRef = dict != nullptr ? As<TPDFIndRef>(dict->GetValue("Parent")) : nullptr;
        TPDFDictionary* parent =
            parentRef != nullptr ? As<TPDFDictionary>(GetObject(parentRef->RefNumber(), nullptr)) : nullptr;
        auto* kids = parent != nullptr ? As<TPDFArray>(Resolved(parent->GetValue("Kids"), nullptr)) : nullptr;
        if (kids != nullptr) {
            const int index = IndexOfKid(*kids, *previous);
            if (TPDFIndRef* next = As<TPDFIndRef>(kids->GetItem(index + 1));
                next != nullptr && IsPageRef(next)) {
                nextKidHint_ = index + 1;
                return pool_.NewIndRef(next->RefNumber(), next->RefGeneration());
            }
        }
    }
    // Any other case falls back to the full walk from the root.
    return FindPageRef(page);
}

// The position of the reference in /Kids, -1 when it is not there. A walk from page to page
// asks for the item it was given last, so that one is tried first: the walk over a flat tree of
// n pages then costs n steps instead of n * n / 2 comparisons.
int TSmartPDFDocument::IndexOfKid(const TPDFArray& kids, const TPDFIndRef& kid) {
    const auto same = [&kid](const TPDFObject* item) {
        const auto* ref = item != nullptr && item->Tag() == TPDFObject::kTagIndRef
                              ? static_cast<const TPDFIndRef*>(item)
                              : nullptr;
        return ref != nullptr && ref->RefNumber() == kid.RefNumber() &&
               ref->RefGeneration() == kid.RefGeneration();
    };
    // The hint is checked for range before it is used, since it may come from a different /Kids
    // array.
    if (nextKidHint_ >= 0 && nextKidHint_ < kids.Count() && same(kids.GetItem(nextKidHint_))) {
        return nextKidHint_;
    }
    for (int i = 0; i < kids.Count(); ++i) {
        if (same(kids.GetItem(i))) {
            return i;
        }
    }
    return -1;
}

bool TSmartPDFDocument::IsPageRef(const TPDFIndRef* reference) {
    if (reference == nullptr) {
        return false;
    }
    // The same page test as in PageRefs, minus the check for a missing /Kids.
    TPDFDictionary* dict = As<TPDFDictionary>(GetObject(reference->RefNumber(), nullptr));
    return dict != nullptr && (dict->GetTypeName() == "Page" || dict->GetValue("Contents") != nullptr);
}

TPDFObject* TSmartPDFDocument::GetInheritedValue(TPDFDictionary* dictionary, std::string_view key) {
    // Each /Parent number is entered once, so a /Parent cycle ends with null instead of going on
    // to the depth limit.
    std::set<std::int32_t> visited;
    for (int depth = 0; dictionary != nullptr && depth < kMaxParentDepth; ++depth) {
        // The value is returned as stored; a reference is not resolved here.
        if (TPDFObject* value = dictionary->GetValue(key)) {
            return value;
        }
        TPDFIndRef* parent = As<TPDFIndRef>(dictionary->GetValue("Parent"));
        if (parent == nullptr || !visited.insert(parent->RefNumber()).second) {
            return nullptr;
        }
        dictionary = As<TPDFDictionary>(GetObject(parent->RefNumber(), nullptr));
    }
    return nullptr;
}

// The page references in page order, found in one walk down the tree from the pages root:
// every node is read once, a node or page met again is passed over, and the walk never goes
// deeper than kMaxParentDepth.
std::vector<TPDFIndRef*> TSmartPDFDocument::PageRefs() {
    std::vector<TPDFIndRef*> pages;
    WrapPageRoot();
    if (pagesRoot_ == nullptr || pagesRef_ == nullptr) {
        return pages;
    }
    struct Level {
        TPDFArray* kids;
        int next;
    };
    // An explicit stack instead of recursion; the root's number is entered first, so a kid that
    // points back at the root is passed over.
    std::set<std::int32_t> entered{pagesRef_->RefNumber()};
    std::vector<Level> stack;
    if (auto* kids = As<TPDFArray>(Resolved(pagesRoot_->GetValue("Kids"), nullptr))) {
        stack.push_back({kids, 0});
    }
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.kids->Count()) {
            stack.pop_back();
            continue;
        }
        TPDFIndRef* kid = As<TPDFIndRef>(level.kids->GetItem(level.next++));
        if (kid == nullptr || !entered.insert(kid->RefNumber()).second) {
            continue;
        }
        TPDFDictionary* node = As<TPDFDictionary>(GetObject(kid->RefNumber(), nullptr));
        if (node == nullptr) {
            continue;
        }
        const std::string type = node->GetTypeName();
        auto* kids = As<TPDFArray>(Resolved(node->GetValue("Kids"), nullptr));
        // A node counts as a page by /Type /Page, or by /Contents when it is neither /Pages nor
        // has /Kids; anything else with /Kids is descended into.
        if (type == "Page" || (type != "Pages" && kids == nullptr && node->GetValue("Contents") != nullptr)) {
            pages.push_back(pool_.NewIndRef(kid->RefNumber(), kid->RefGeneration()));
        } else if (kids != nullptr && stack.size() < static_cast<std::size_t>(kMaxParentDepth)) {
            stack.push_back({kids, 0});
        }
    }
    return pages;
}

// Every page gets its own /MediaBox, /CropBox and /Rotate before it joins another tree whose
// root would pass different values down. One walk of the tree finds the pages, whatever /Count
// claims.
void TSmartPDFDocument::FillInheritedPageAttributes() {
    // The fixed box used when neither the page nor any ancestor gives an array.
    const TPDFObject* defaultBox = pool_.ParseObject("[ 0 0 612 792 ]");
    for (TPDFIndRef* ref : PageRefs()) {
        try {
            TPDFDictionary* page = As<TPDFDictionary>(GetObject(ref->RefNumber(), nullptr));
            if (page == nullptr) {
                continue;
            }
            TPDFStructure& owner = page->Owner();
            bool changed = false;
            const TPDFObject* media = nullptr;
            if (TPDFObject* own = page->GetValue("MediaBox")) {
                // A page's own /MediaBox is left as written even when it is not an array; only the
                // CropBox fallback then uses the fixed box.
                media = Resolved(own, nullptr);
                if (media == nullptr || media->Tag() != TPDFObject::kTagArray) {
                    media = defaultBox;
                }
            } else {
                media = Resolved(GetInheritedValue(page, "MediaBox"), nullptr);
                if (media == nullptr || media->Tag() != TPDFObject::kTagArray) {
                    media = defaultBox;
                }
                page->SetValue("MediaBox", CopyInto(owner, media));
                changed = true;
            }
            if (page->GetValue("CropBox") == nullptr) {
                const TPDFObject* crop = Resolved(GetInheritedValue(page, "CropBox"), nullptr);
                if (crop == nullptr || crop->Tag() != TPDFObject::kTagArray) {
                    // A missing /CropBox falls back to the media box chosen above.
                    crop = media;
                }
                page->SetValue("CropBox", CopyInto(owner, crop));
                changed = true;
            }
            if (page->GetValue("Rotate") == nullptr) {
                const TPDFObject* rotate = Resolved(GetInheritedValue(page, "Rotate"), nullptr);
                // Only a numeric inherited /Rotate is copied; any other value gives 0.
                page->SetValue("Rotate", rotate != nullptr && rotate->Tag() == TPDFObject::kTagNumeric
                                             ? CopyInto(owner, rotate)
                                             : owner.NewNumeric(0));
                changed = true;
            }
            if (changed) {
                SetChangedObject(ref->RefNumber(), page);
            }
        } catch (const std::exception&) {
            // A page whose reading throws is left as it is, and the remaining pages are still
            // filled.
            continue;
        }
    }
}

// ---- form ----

TPDFArray* TSmartPDFDocument::GetFormArray(std::string_view key) {
    if (acroForm_ == nullptr) {
        return nullptr;
    }
    TPDFObject* value = acroForm_->GetValue(key);
    // A missing array is created inline in the form; the change is recorded when the caller
    // records the form.
    if (value == nullptr) {
        value = acroForm_->Owner().NewArray();
        acroForm_->SetValue(key, value);
    }
    // An indirect array is recorded under its own number, so appended items get written.
    if (TPDFIndRef* ref = As<TPDFIndRef>(value)) {
        value = GetObject(ref->RefNumber(), nullptr);
        if (value != nullptr && value->Tag() == TPDFObject::kTagArray) {
            SetChangedObject(ref->RefNumber(), value);
        }
    }
    return As<TPDFArray>(value);
}

TPDFArray* TSmartPDFDocument::GetFieldsArray() {
    return GetFormArray("Fields");
}
TPDFArray* TSmartPDFDocument::GetCalcOrderArray() {
    return GetFormArray("CO");
}

bool TSmartPDFDocument::GetNeedAppearances() {
    if (acroForm_ == nullptr) {
        return false;
    }
    TPDFObject* value = acroForm_->GetValue("NeedAppearances");
    // An indirect flag is read through the reader, as the form hook sees it.
    if (TPDFIndRef* ref = As<TPDFIndRef>(value)) {
        value = ResolveForForm(*ref);
    }
    auto* flag = As<TPDFBoolean>(value);
    return flag != nullptr && flag->GetValue();
}

void TSmartPDFDocument::AppendFormFields(TPDFArray* fields, TPDFArray* calcOrder, bool needAppearances,
                                         std::int32_t delta) {
    TPDFArray* own = GetFieldsArray();
    if (own == nullptr || fields == nullptr) {
        return;
    }
    // Each reference is moved by delta into the numbering the second file gets in the output; for
    // example, reference 5 with delta 40 becomes 45. Items that are not references are dropped.
    const auto append = [delta](TPDFArray& target, const TPDFArray& source) {
        for (int i = 0; i < source.Count(); ++i) {
            if (TPDFIndRef* ref = As<TPDFIndRef>(source.GetItem(i))) {
                target.Add(target.Owner().NewIndRef(MovedObjectNumber(ref->RefNumber(), delta),
                                                    ref->RefGeneration()));
            }
        }
    };
    append(*own, *fields);
    TPDFArray* ownOrder = GetCalcOrderArray();
    if (ownOrder != nullptr && calcOrder != nullptr) {
        append(*ownOrder, *calcOrder);
    }
    // The flag is only ever turned on here, never cleared.
    if (needAppearances) {
        acroForm_->SetValue("NeedAppearances", acroForm_->Owner().NewBoolean(true));
    }
    if (acroFormRef_ != nullptr) {
        SetChangedObject(acroFormRef_->RefNumber(), acroForm_);
    }
}

// ---- outlines ----

TPDFIndRef* TSmartPDFDocument::GetOutlinesRef() const {
    // Only an indirect /Outlines counts; an inline one reads as none.
    return entries_.catalog == nullptr ? nullptr : As<TPDFIndRef>(entries_.catalog->GetValue("Outlines"));
}

TPDFDictionary* TSmartPDFDocument::GetOutlinesDict() {
    TPDFIndRef* ref = GetOutlinesRef();
    return ref == nullptr ? nullptr : As<TPDFDictionary>(GetObject(ref->RefNumber(), nullptr));
}

bool TSmartPDFDocument::HasOutlines() {
    TPDFDictionary* outlines = GetOutlinesDict();
    // Outlines count only when /First is a reference.
    return outlines != nullptr && As<TPDFIndRef>(outlines->GetValue("First")) != nullptr;
}

TPDFIndRef* TSmartPDFDocument::GetOutlineItemRef(std::string_view key) {
    TPDFDictionary* outlines = GetOutlinesDict();
    return outlines == nullptr ? nullptr : As<TPDFIndRef>(outlines->GetValue(key));
}

TPDFDictionary* TSmartPDFDocument::GetOutlineItemDict(std::string_view key) {
    TPDFIndRef* ref = GetOutlineItemRef(key);
    return ref == nullptr ? nullptr : As<TPDFDictionary>(GetObject(ref->RefNumber(), nullptr));
}

// Follows /Next from /First; an item met again ends the chain.
void TSmartPDFDocument::CollectOutlineItems(std::vector<TPDFIndRef*>& items) {
    // Only the top-level items are collected; children of an item are not followed.
    std::set<std::int32_t> seen;
    TPDFIndRef* ref = GetOutlineItemRef("First");
    while (ref != nullptr && seen.insert(ref->RefNumber()).second) {
        items.push_back(ref);
        TPDFDictionary* item = As<TPDFDictionary>(GetObject(ref->RefNumber(), nullptr));
        ref = item == nullptr ? nullptr : As<TPDFIndRef>(item->GetValue("Next"));
    }
}

void TSmartPDFDocument::SetOutlineParents(const std::vector<TPDFIndRef*>& items, std::int32_t number,
                                          std::int32_t generation) {
    for (TPDFIndRef* ref : items) {
        TPDFDictionary* item = As<TPDFDictionary>(GetObject(ref->RefNumber(), nullptr));
        // Only items that already have a /Parent reference are changed.
        if (item != nullptr && As<TPDFIndRef>(item->GetValue("Parent")) != nullptr) {
            item->SetValue("Parent", item->Owner().NewIndRef(number, generation));
            SetChangedObject(ref->RefNumber(), item);
        }
    }
}

void TSmartPDFDocument::SetOutlinesRef(const TPDFIndRef* other, std::int32_t delta) {
    if (entries_.catalog == nullptr || other == nullptr) {
        return;
    }
    // Used when this file has no outlines, so the other file's outline root is taken over with its
    // moved number.
    entries_.catalog->SetValue(
        "Outlines", entries_.catalog->Owner().NewIndRef(MovedObjectNumber(other->RefNumber(), delta),
                                                        other->RefGeneration()));
    RecordCatalog();
}

void TSmartPDFDocument::AppendOutlines(TSmartPDFDocument& other, std::int32_t delta) {
    TPDFIndRef* ownRef = GetOutlinesRef();
    TPDFDictionary* outlines = GetOutlinesDict();
    if (ownRef == nullptr || outlines == nullptr) {
        return;
    }
    std::vector<TPDFIndRef*> theirs;
    other.CollectOutlineItems(theirs);
    // The other file's objects are moved by delta when written, so numbers written into them are
    // this file's numbers minus delta. For example, outline root 3 with delta 40 is written as -37
    // and lands on 3 after the move.
    other.SetOutlineParents(theirs, ownRef->RefNumber() - delta, ownRef->RefGeneration());
    std::vector<TPDFIndRef*> mine;
    CollectOutlineItems(mine);
    TPDFIndRef* otherFirst = other.GetOutlineItemRef("First");
    if (!mine.empty() && otherFirst != nullptr) {
        TPDFIndRef* last = mine.back();
        if (TPDFDictionary* first = As<TPDFDictionary>(other.GetObject(otherFirst->RefNumber(), nullptr))) {
            // The /Prev of their first item points at our last item, given as minus delta for the
            // same reason.
            first->SetValue("Prev",
                            first->Owner().NewIndRef(last->RefNumber() - delta, last->RefGeneration()));
            other.SetChangedObject(otherFirst->RefNumber(), first);
        }
        if (TPDFDictionary* lastItem = As<TPDFDictionary>(GetObject(last->RefNumber(), nullptr))) {
            // Our objects are not moved, so our last item's /Next gets the other file's first item
            // already moved by delta.
            lastItem->SetValue("Next",
                               lastItem->Owner().NewIndRef(MovedObjectNumber(otherFirst->RefNumber(), delta),
                                                           otherFirst->RefGeneration()));
            SetChangedObject(last->RefNumber(), lastItem);
        }
    }
    const auto countOf = [](TPDFDictionary* dict) -> const TPDFNumeric* {
        return dict == nullptr ? nullptr : As<TPDFNumeric>(dict->GetValue("Count"));
    };
    const TPDFNumeric* ownCount = countOf(outlines);
    const TPDFNumeric* otherCount = countOf(other.GetOutlinesDict());
    // Both counts are added as written, and a missing count adds 0.
    const double total = (ownCount != nullptr ? ownCount->GetValue() : 0) +
                         (otherCount != nullptr ? otherCount->GetValue() : 0);
    outlines->SetValue("Count", outlines->Owner().NewNumeric(total));
    TPDFIndRef* otherLast = other.GetOutlineItemRef("Last");
    // /Last is replaced only when this root already has a /Last reference.
    if (As<TPDFIndRef>(outlines->GetValue("Last")) != nullptr && otherLast != nullptr) {
        outlines->SetValue("Last",
                           outlines->Owner().NewIndRef(MovedObjectNumber(otherLast->RefNumber(), delta),
                                                       otherLast->RefGeneration()));
    }
    SetChangedObject(ownRef->RefNumber(), outlines);
}

TPDFObject* TSmartPDFDocument::ResolveForForm(const TPDFIndRef& reference) {
    // Reads the reader directly and so ignores recorded objects, unlike ResolveForFonts, which
    // goes through the view.
    return reader_.GetObject(reference.RefNumber(), nullptr);
}

TPDFObject* TSmartPDFDocument::ResolveForFonts(const TPDFIndRef& reference) {
    return GetObject(reference.RefNumber(), nullptr);
}

// ---- the two-file merge ----

namespace {

// A page-tree node: /Type /Pages, or a /Kids array.
bool IsPageTreeNode(const TPDFDictionary* node) {
    return node != nullptr && (node->GetTypeName() == "Pages" || node->GetValue("Kids", false) != nullptr);
}

void ClearReferenceGenerationsAt(TPDFObject& object, int depth) {
    // The depth is checked on entry, so a deep nesting ends in CheckNestingDepth before the
    // recursion goes further.
    CheckNestingDepth(depth);
    // Builds a generation-0 reference for a reference with a nonzero generation; everything else
    // gives null, so the caller descends into it instead.
    const auto cleared = [](TPDFObject* value) -> TPDFObject* {
        const auto* ref = As<TPDFIndRef>(value);
        return ref == nullptr || ref->RefGeneration() == 0 ? nullptr
                                                           : value->Owner().NewIndRef(ref->RefNumber(), 0);
    };
    if (auto* dictionary = As<TPDFDictionary>(&object)) {
        for (int i = 0; i < dictionary->Count(); ++i) {
            const TPDFDictionary::Entry entry = dictionary->GetEntry(i);
            TPDFObject* replacement = entry.key == nullptr ? nullptr : cleared(entry.value);
            if (replacement != nullptr) {
                dictionary->SetValue(entry.key->GetValue(), replacement);
            } else if (entry.value != nullptr) {
                ClearReferenceGenerationsAt(*entry.value, depth + 1);
            }
        }
    } else if (auto* array = As<TPDFArray>(&object)) {
        for (int i = 0; i < array->Count(); ++i) {
            if (TPDFObject* replacement = cleared(array->GetItem(i))) {
                array->SetItem(i, replacement);
            } else if (TPDFObject* item = array->GetItem(i)) {
                ClearReferenceGenerationsAt(*item, depth + 1);
            }
        }
    } else if (auto* stream = As<TPDFStream>(&object)) {
        // For a stream, only its dictionary is walked; the data is left as it is.
        ClearReferenceGenerationsAt(*stream->GetDictionary(), depth + 1);
    }
}

// The /Length a stream's dictionary gives, resolved; -1 when it is no number.
double StatedLength(TSmartPDFDocument& view, const TPDFDictionary& dictionary, TPDFStructure& scratch) {
    // Returns -1 when /Length is missing, or when it resolves to something other than a number.
    TPDFObject* length = dictionary.GetValue("Length", false);
    if (const TPDFIndRef* ref = As<TPDFIndRef>(length)) {
        length = view.GetObject(ref->RefNumber(), &scratch);
    }
    const TPDFNumeric* number = As<TPDFNumeric>(length);
    return number == nullptr ? -1 : number->GetValue();
}

}  // namespace

std::int32_t MovedObjectNumber(std::int32_t number, std::int64_t delta) {
    const std::int64_t moved = std::int64_t{number} + delta;
    // Allows up to twice kMaxPDFObjectNumber, since the second file's numbers sit above the
    // first's; a result below 0 or above that limit throws.
    if (moved < 0 || moved > kMaxPDFObjectNumber + std::int64_t{kMaxPDFObjectNumber}) {
        throw EPDFError("object number " + std::to_string(number) + " cannot be moved by " +
                        std::to_string(delta));
    }
    return static_cast<std::int32_t>(moved);
}

void PrepareMergeInput(TSmartPDFDocument& view) {
    // A root that is a page is wrapped before its reference is taken, or the merged root would
    // list the bare page and the wrapping node would hang in the file unreferenced.
    view.WrapPageRoot();
    // After wrapping, the root must be a page-tree node, or there is nowhere to hang the other
    // tree.
    if (view.Catalog() == nullptr || view.PagesRef() == nullptr || !IsPageTreeNode(view.PagesRoot())) {
        throw EPDFError("a merge input has no catalog or no pages root");
    }
}

void ClearReferenceGenerations(TPDFObject& object) {
    ClearReferenceGenerationsAt(object, 0);
}

void WriteMergedObject(TSmartPDFWriter& writer, std::int32_t number, TPDFObject& object) {
    // Every merged object is written with generation 0, so references to it must carry generation
    // 0 too.
    ClearReferenceGenerations(object);
    writer.WriteObject(number, 0, object.SaveToString());
}

void WriteMovedObject(TSmartPDFWriter& writer, TSmartPDFDocument& view, std::int32_t number,
                      TPDFObject* object, std::int32_t shift, TPDFStructure& scratch,
                      TPlaceholderGeneration placeholder) {
    const std::int32_t moved = MovedObjectNumber(number, shift);
    if (object == nullptr) {
        // An object that does not resolve is written as null under its moved number, with its own
        // generation or 0 as `placeholder` chooses; a generation outside the valid range writes
        // nothing.
        const std::int32_t generation = view.GetGeneration(number);
        if (generation >= 0 && generation <= kMaxPDFGeneration) {
            writer.WriteObject(moved, placeholder == TPlaceholderGeneration::kOwn ? generation : 0, "null");
        }
        return;
    }
    // The data runs to "endstream" even where /Length claimed less or more.
    if (auto* stream = As<TPDFStream>(object)) {
        TPDFDictionary* dictionary = stream->GetDictionary();
        const auto size = static_cast<double>(stream->GetRawData().size());
        // Example: a stream whose /Length says 100 while its data holds 120 bytes gets /Length
        // 120; a matching length is left unchanged.
        if (StatedLength(view, *dictionary, scratch) != size) {
            dictionary->SetValue("Length", dictionary->Owner().NewNumeric(size));
        }
    }
    // A fresh parse, or a recorded object that is written only this once.
    object->OffsetReferences(shift);
    WriteMergedObject(writer, moved, *object);
}

TSmartMergeResult MergeTwoSmartFiles(std::string_view first, std::string_view second, TStream& output,
                                     const TSmartAcroFormHook& acroFormHook) {
    TSmartPDFReader r1(first);
    TSmartPDFReader r2(second);
    TSmartPDFDocument d1(r1, acroFormHook);
    TSmartPDFDocument d2(r2, acroFormHook);
    {
        TSmartPDFInfo i1(r1, false, u"");
        TSmartPDFInfo i2(r2, false, u"");
        // Any answer other than "0" to query 0 stops the merge before anything is written.
        if (i1.GetSecurityInfo(0) != "0" || i2.GetSecurityInfo(0) != "0") {
            return TSmartMergeResult::kEncrypted;
        }
    }
    // Checked after the security query, so an encrypted file is reported as encrypted and not as
    // unreadable.
    if (r1.Status() != kSmartReady || r2.Status() != kSmartReady) {
        return TSmartMergeResult::kUnreadable;
    }
    r1.PrepareTrailer();
    r2.PrepareTrailer();
    TSmartPDFWriter writer(output);
    writer.WriteHeader("1.4");
    PrepareMergeInput(d1);
    PrepareMergeInput(d2);
    // Taken after PrepareMergeInput, because wrapping a page root changes the reference.
    TPDFIndRef* root1 = d1.PagesRef();
    TPDFIndRef* root2 = d2.PagesRef();
    const std::int32_t r1Number = root1->RefNumber();
    const std::int32_t r1Generation = root1->RefGeneration();
    const std::int32_t r2Number = root2->RefNumber();
    const std::int32_t r2Generation = root2->RefGeneration();
    // The form is created before delta is taken, so its new number lies below the second file's
    // moved range; the same holds for any wrapper node made above.
    d1.CreateAcroForm();
    const std::int32_t delta = d1.MaxObjectNumber();
    // Pages get their own boxes and rotation before their root gains a parent that could pass
    // other values down.
    d2.FillInheritedPageAttributes();
    // Written before the second file's references move by delta, so it lands on r1Number; both
    // numbers name objects that resolved, so neither is far from zero.
    d2.SetPagesParent(r1Number - delta, r1Generation);
    // The count is read from the second root after SetPagesParent, which does not change /Count.
    d1.AppendPageTree(MovedObjectNumber(r2Number, delta), r2Generation, d2.PageCount());
    if (d2.HasAcroForm()) {
        d1.AppendFormFields(d2.GetFieldsArray(), d2.GetCalcOrderArray(), d2.GetNeedAppearances(), delta);
    }
    if (d2.HasOutlines()) {
        if (d1.HasOutlines()) {
            d1.AppendOutlines(d2, delta);
        } else {
            d1.SetOutlinesRef(d2.GetOutlinesRef(), delta);
        }
    }
    // Only numbers that have an entry or a recorded object are written; a gap in the numbering
    // (however large a hostile file makes it) costs a table subsection, not a run of nulls.
    auto pool = std::make_unique<TPDFStructure>();
    const auto writeAll = [&](TSmartPDFDocument& d, std::int32_t shift) {
        for (const std::int32_t number : d.ObjectNumbers()) {
            // A fresh pool after about 100 objects keeps the parsed copies from piling up over a
            // large file.
            if (pool->Count() > 100) {
                pool = std::make_unique<TPDFStructure>();
            }
            WriteMovedObject(writer, d, number, d.GetObject(number, pool.get()), shift, *pool);
        }
    };
    writeAll(d1, 0);
    writeAll(d2, delta);
    TPDFDictionary* trailer = r1.FirstTrailer();
    ClearReferenceGenerations(*trailer);
    // The second file's highest number moved by delta, plus one; for example, first highest 40 and
    // second highest 25 give delta 40 and /Size 66.
    trailer->SetValue("Size", trailer->Owner().NewNumeric(
                                  static_cast<double>(MovedObjectNumber(d2.MaxObjectNumber(), delta)) + 1));
    writer.WriteXRefAndTrailer(*trailer);
    return TSmartMergeResult::kMerged;
}

}  // namespace pdf
