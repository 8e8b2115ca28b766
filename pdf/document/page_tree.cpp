/*
 * Keeps the page tree of one document and edits the page selected in it. Pages are found by
 * number, first through a flat /Kids array and otherwise by walking /Count down the tree.
 * Selection is deferred: the constructor only marks page 1 as pending, and the first accessor that
 * calls Settle selects it. Selecting a page prepares its content streams and loads the last
 * engine-tagged stream into the painter, whose flush callback writes the drawing back into that
 * stream. PageDictionary records the node and kid it found in lookup_, so callers that look up
 * another page save and restore lookup_ around the call.
 */
#include "pdf/document/page_tree.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>
#include <vector>

namespace pdf {
namespace {

// Follows one indirect reference; any other object, null included, comes back as it is.
TPDFObject* Resolved(TPDFObject* object) {
    TPDFIndRef* ref = As<TPDFIndRef>(object);
    return ref != nullptr ? ref->Resolve() : object;
}

// /Count of a node as a page count: a checked integer, never negative.
std::int64_t NodeCount(const TPDFDictionary& node) {
    // A missing or non-numeric /Count gives 0, so PageCount is 0 and every lookup by number fails.
    const TPDFNumeric* count = As<TPDFNumeric>(node.GetValue("Count", true));
    return count != nullptr ? std::max<std::int32_t>(count->GetInteger(), 0) : 0;
}

// Width and height of a box array of four numbers; false when it is not one.
bool BoxSize(TPDFObject* box, double& width, double& height) {
    // The box and each of its numbers may be direct or indirect.
    TPDFArray* array = As<TPDFArray>(Resolved(box));
    // Fewer than four items fails; items past the fourth are ignored.
    if (array == nullptr || array->Count() < 4) {
        return false;
    }
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const TPDFNumeric* n = As<TPDFNumeric>(Resolved(array->GetItem(i)));
        if (n == nullptr || !std::isfinite(n->GetValue())) {
            return false;
        }
        v[i] = n->GetValue();
    }
    // fabs makes reversed corners count too: [300 400 0 0] gives 300 by 400.
    width = std::fabs(v[2] - v[0]);
    height = std::fabs(v[3] - v[1]);
    // The difference of two finite numbers can still overflow to infinity, so it is checked again.
    return std::isfinite(width) && std::isfinite(height);
}

// A direct array with the items of `shared`: a new reference for each reference, a copy of
// every other item as it is (no object may sit in two containers). Throws EPDFError on an item
// nested past the engine's limit.
TPDFArray* CopyOfItems(TPDFStructure& pool, const TPDFArray& shared) {
    // Each reference keeps pointing at the same object number, so shared streams stay shared while
    // the array that holds them becomes the page's own.
    TPDFArray* copy = pool.NewArray();
    for (int i = 0; i < shared.Count(); ++i) {
        const TPDFObject* item = shared.GetItem(i);
        if (const TPDFIndRef* ref = As<TPDFIndRef>(item)) {
            copy->Add(pool.NewIndRef(ref->RefNumber(), ref->RefGeneration()));
        } else {
            // A round trip through text gives a fresh object that belongs to no other container.
            copy->Add(pool.ParseObject(item->SaveToString()));
        }
    }
    return copy;
}

}  // namespace

// ---- TPDFAnnots ----

void TPDFAnnots::SetArray(TPDFArray* array) {
    // Reset clears the cursor and the cached records, so they never describe the previous array.
    Reset();
    array_ = array;
}

void TPDFAnnots::Reset() {
    array_ = nullptr;
    current_ = -1;
    subtypes_.clear();
    texts_.clear();
    records_.clear();
}

// ---- TPDFPageTree ----

TPDFPageTree::TPDFPageTree(TPDFDictionary* pagesRoot)
    : root_(pagesRoot),
      painter_(std::make_unique<TPDFPainter>()),
      annots_(std::make_unique<TPDFAnnots>(this)) {
    fonts_.install = true;
    fontsUsed_.install = true;
    // Each flush of the painter goes through FlushContent into the selected page's last stream.
    painter_->SetFlushCallback([this](TPDFPainter&) { FlushContent(); });
    painter_->SetPrecision(4);
    // The annotations turn page references into page numbers through PageNumberOfRef.
    annots_->SetPageNumberCallback([this](const TPDFIndRef& ref) { return PageNumberOfRef(ref); });
    // With no root, pool_ stays null and every method that needs the pool returns early.
    if (root_ != nullptr) {
        pool_ = &root_->Owner();
        painter_->SetPrecision(pool_->NumberDecimals());
        // Page 1 is selected on first use and not here, so constructing the tree reads nothing
        // from the page.
        pendingFirst_ = true;
    }
}

// The flag is cleared before SelectPage runs, because SelectPage calls Settle itself and would
// otherwise recurse.
void TPDFPageTree::Settle() {
    if (pendingFirst_) {
        pendingFirst_ = false;
        SelectPage(1);
    }
}

std::int32_t TPDFPageTree::SelectedPage() {
    Settle();
    return selected_;
}

TPDFDictionary* TPDFPageTree::SelectedPageDictionary() {
    Settle();
    return page_;
}

TPDFPainter& TPDFPageTree::Painter() {
    Settle();
    return *painter_;
}

TPDFAnnots& TPDFPageTree::Annots() {
    Settle();
    return *annots_;
}

const std::vector<TPDFStream*>& TPDFPageTree::ContentStreams() {
    Settle();
    return streams_;
}

bool TPDFPageTree::ContentLoaded() {
    Settle();
    return contentLoaded_;
}

TPDFPageTree::~TPDFPageTree() {
    // The painter must not flush into a page while it is torn down.
    painter_->SetFlushCallback(nullptr);
}

std::int32_t TPDFPageTree::PageCount() {
    if (root_ == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(NodeCount(*root_));
}

// Gives null when there is no pool or the pool cannot give the object a number.
TPDFIndRef* TPDFPageTree::MakeIndirect(TPDFObject* object) {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    if (pool_ == nullptr || !pool_->MakeIndirect(object, number, object, generation)) {
        return nullptr;
    }
    return pool_->NewIndRef(number, generation);
}

// A Letter-sized page (612 by 792). /Parent is set only when the parent has an object number to
// point at.
TPDFDictionary* TPDFPageTree::NewBlankPage(TPDFDictionary* parent) {
    TPDFDictionary* page = pool_->NewDictionary();
    page->SetValue("Type", pool_->NewName("Page"));
    if (parent != nullptr && parent->IsIndirect()) {
        page->SetValue("Parent", pool_->NewIndRef(parent->ObjectNumber(), parent->Generation()));
    }
    page->SetValue("Resources", pool_->NewDictionary());
    page->SetValue("MediaBox", pool_->NewIntegerArray({0, 0, 612, 792}));
    page->SetValue("CropBox", pool_->NewIntegerArray({0, 0, 612, 792}));
    page->SetValue("Rotate", pool_->NewNumeric(0));
    return page;
}

TPDFDictionary* TPDFPageTree::PageDictionary(std::int32_t n) {
    // An out-of-range n returns before lookup_ or the cache is touched.
    if (root_ == nullptr || n < 1 || n > PageCount()) {
        return nullptr;
    }
    // lookup_ is cleared so that after this call it describes this lookup only.
    lookup_ = Lookup{};
    lookup_.node = root_;
    TPDFArray* kids = As<TPDFArray>(root_->GetValue("Kids", true));
    if (kids == nullptr) {
        cache_[n - 1] = nullptr;
        return nullptr;
    }
    TPDFDictionary* result = nullptr;
    // Fast path: the tree is flat when the root's /Kids holds as many items as its /Count says
    // pages.
    if (kids->Count() == PageCount()) {
        // A flat tree whose /Count agrees with its /Kids: page n is the n-th kid.
        TPDFObject* item = kids->GetItem(n - 1);
        // A direct dictionary kid leaves lookup_.kid null, so PageRef gives null for it.
        if (TPDFIndRef* ref = As<TPDFIndRef>(item)) {
            lookup_.kids = kids;
            lookup_.kid = ref;
            lookup_.kidNumber = ref->RefNumber();
            lookup_.kidGeneration = ref->RefGeneration();
        }
        TPDFDictionary* candidate = As<TPDFDictionary>(Resolved(item));
        // A kid that is neither typed /Page nor has /Contents sends the lookup on to the walk.
        if (candidate != nullptr &&
            (candidate->GetTypeName() == "Page" || candidate->IndexOfKey("Contents") >= 0)) {
            result = candidate;
        }
    }
    if (result == nullptr) {
        // Walk by /Count. Once the walk enters a node it never comes back up, so the nodes
        // entered form one path: a node met again is a cycle and the path is bounded in depth.
        std::int64_t counter = 0;
        std::unordered_set<const TPDFObject*> entered{root_};
        TPDFArray* current = kids;
        lookup_.kids = kids;
        int i = 0;
        while (result == nullptr && i < current->Count()) {
            TPDFIndRef* ref = As<TPDFIndRef>(current->GetItem(i));
            // A direct item in /Kids is passed over and not counted as a page.
            if (ref == nullptr) {
                ++i;
                continue;
            }
            lookup_.kids = current;
            lookup_.kid = ref;
            lookup_.kidNumber = ref->RefNumber();
            lookup_.kidGeneration = ref->RefGeneration();
            TPDFDictionary* node = As<TPDFDictionary>(ref->Resolve());
            if (node == nullptr) {
                // A kid that leads nowhere: put a blank Letter page in its place. The blank page
                // takes the kid's slot and counts as a page, so that page numbers stay the same
                // from this lookup on (the direct path finds it there next time).
                TPDFDictionary* blank = NewBlankPage(lookup_.node);
                TPDFIndRef* blankRef = MakeIndirect(blank);
                // When no number can be made, the kid is passed over without being counted.
                if (blankRef == nullptr) {
                    ++i;
                    continue;
                }
                current->SetItem(i, blankRef);
                // The cached list of page references no longer matches the tree.
                pageRefsKnown_ = false;
                lookup_.kid = blankRef;
                lookup_.kidNumber = blankRef->RefNumber();
                lookup_.kidGeneration = blankRef->RefGeneration();
                node = blank;
            }
            const std::string type = node->GetTypeName();
            const bool hasType = !type.empty();
            // A node is taken as an inner node when it is typed /Pages, or untyped but with /Kids.
            if (type == "Pages" || (!hasType && node->IndexOfKey("Kids") >= 0)) {
                const std::int64_t count = NodeCount(*node);
                // Its pages lie wholly before page n, so they are skipped in one step. For
                // example, with counter 3 and /Count 4, n = 8 skips (3 + 4 < 8, counter becomes
                // 7), while n = 5 descends into the node.
                if (counter + count < n) {
                    counter += count;
                    ++i;
                    continue;
                }
                TPDFArray* sub = As<TPDFArray>(node->GetValue("Kids", true));
                // The node is entered only when it has a /Kids array, the path is within
                // kMaxDepth, and the node was not entered before.
                if (sub != nullptr && entered.size() <= static_cast<std::size_t>(kMaxDepth) &&
                    entered.insert(node).second) {
                    lookup_.node = node;
                    current = sub;
                    i = 0;
                    continue;
                }
                ++i;
                continue;
            }
            // A kid without /Type and without /Kids is taken as the page it most likely is.
            if (type == "Page" || !hasType) {
                if (counter + 1 == n) {
                    result = node;
                    break;
                }
                ++counter;
            }
            ++i;
        }
    }
    // A miss is cached as null too; SelectPage does not trust a cached null and looks the page up
    // again.
    cache_[n - 1] = result;
    return result;
}

// Gives the reference through which page n was found, leaving lookup_ as the selected page had it.
TPDFIndRef* TPDFPageTree::PageRef(std::int32_t n) {
    const Lookup saved = lookup_;
    TPDFIndRef* ref = nullptr;
    if (PageDictionary(n) != nullptr) {
        ref = lookup_.kid;
    }
    lookup_ = saved;
    return ref;
}

void TPDFPageTree::SelectPage(std::int32_t n) {
    Settle();
    widthKnown_ = false;
    heightKnown_ = false;
    // An out-of-range number falls back to the page already selected, which is then prepared
    // again.
    if (n < 1 || n > PageCount()) {
        n = selected_;
    }
    // These flags are cleared before the lookup, so a page that fails leaves no content marked as
    // loaded.
    contentLoaded_ = false;
    resourcesOwned_ = false;
    try {
        TPDFDictionary* page = nullptr;
        const auto cached = cache_.find(n - 1);
        // Only a non-null cache entry skips the lookup.
        if (cached != cache_.end() && cached->second != nullptr) {
            page = cached->second;
        } else {
            page = PageDictionary(n);
        }
        if (page == nullptr) {
            // The lookup failed: selected_ and page_ keep the previous page, but its content is no
            // longer loaded.
            return;
        }
        selected_ = n;
        page_ = page;
        streams_.clear();
        target_ = -1;
        if (TPDFArray* annots = As<TPDFArray>(page_->GetValue("Annots", true))) {
            annots_->SetArray(annots);
        } else {
            annots_->Reset();
        }
        PrepareContent();
    } catch (const std::exception&) {
        // A page that cannot be prepared (no object number left, undecodable data) stays
        // selected without content: drawing then goes nowhere rather than into a wrong page.
        streams_.clear();
        target_ = -1;
        contentLoaded_ = false;
    }
}

// An empty stream given an object number. A tagged stream is one the engine may later rewrite.
// Gives null when no number is left.
TPDFStream* TPDFPageTree::NewContentStream(bool tagged, TPDFIndRef*& ref) {
    TPDFStream* stream = pool_->NewStream({}, false);
    if (tagged) {
        stream->GetDictionary()->SetValue(kContentTagKey, pool_->NewName(std::string(kContentTagValue)));
    }
    ref = MakeIndirect(stream);
    return ref != nullptr ? stream : nullptr;
}

// Makes /Contents a direct array whose last item is a tagged stream, lists every stream in
// streams_, and loads the tagged stream's decoded content into the painter, so that new drawing is
// appended after what the page already shows.
void TPDFPageTree::PrepareContent() {
    if (pool_ == nullptr) {
        return;
    }
    TPDFObject* contents = page_->GetValue("Contents", false);
    TPDFArray* array = nullptr;
    // /Contents becomes an array whose first item is `first`.
    auto startArray = [&](TPDFObject* first) {
        array = pool_->NewArray();
        array->Add(first);
        page_->RemoveKey("Contents");
        page_->SetValue("Contents", array);
    };
    if (TPDFIndRef* ref = As<TPDFIndRef>(contents)) {
        array = As<TPDFArray>(ref->Resolve());
        if (array == nullptr) {
            // A reference to a single stream becomes the array [ref].
            startArray(pool_->NewIndRef(ref->RefNumber(), ref->RefGeneration()));
        } else {
            // An array object may be shared by several pages: what is appended for this page
            // goes into an array of its own.
            array = CopyOfItems(*pool_, *array);
            page_->RemoveKey("Contents");
            page_->SetValue("Contents", array);
        }
    } else if (contents != nullptr) {
        // A direct array is used in place.
        array = As<TPDFArray>(contents);
        if (array == nullptr && As<TPDFStream>(contents) != nullptr) {
            // A direct stream cannot be shared with a second one: keep it as the first item.
            startArray(contents);
        }
    }
    if (array == nullptr) {
        // No /Contents, or one that is neither a stream nor an array (a number, a name):
        // nothing of it can be drawn, so the engine's own stream takes its place.
        TPDFIndRef* ref = nullptr;
        if (NewContentStream(true, ref) == nullptr) {
            return;
        }
        startArray(ref);
    }
    std::string loaded;
    bool needNew = true;
    if (array->Count() > 0) {
        TPDFStream* last = As<TPDFStream>(Resolved(array->GetItem(array->Count() - 1)));
        if (last != nullptr) {
            const auto* tag = As<TPDFName>(last->GetDictionary()->GetValue(kContentTagKey, true));
            const bool tagged = tag != nullptr && tag->GetValue() == kContentTagValue;
            // A tagged stream whose data does not decode (the decoders give nothing for damaged
            // data) is left alone: rewriting it would replace what it holds by the new drawing.
            needNew = !tagged || last->GetRawData().size() > kMaxTaggedStreamBytes ||
                      !last->GetDecodedData(loaded) ||
                      (loaded.empty() && !last->GetRawData().empty() &&
                       last->GetDictionary()->IndexOfKey("Filter") >= 0);
        }
    }
    if (needNew) {
        loaded.clear();
        TPDFIndRef* ref = nullptr;
        if (NewContentStream(true, ref) == nullptr) {
            return;
        }
        array->Add(ref);
    }
    // Items that are not streams are replaced by empty untagged streams, so each index in streams_
    // matches the same index in the array.
    for (int i = 0; i < array->Count(); ++i) {
        TPDFStream* stream = As<TPDFStream>(Resolved(array->GetItem(i)));
        if (stream == nullptr) {
            TPDFIndRef* ref = nullptr;
            stream = NewContentStream(false, ref);
            if (stream == nullptr) {
                return;
            }
            array->SetItem(i, ref);
        }
        streams_.push_back(stream);
    }
    // The callback is taken away while the painter is cleared, so the emptied content is not
    // flushed into a stream.
    painter_->SetFlushCallback(nullptr);
    painter_->Clear();
    painter_->SetFlushCallback([this](TPDFPainter&) { FlushContent(); });
    painter_->SetPrecision(pool_->NumberDecimals());
    painter_->LoadContent(loaded);
    // Drawing goes into the last stream, the tagged one.
    target_ = static_cast<std::int32_t>(streams_.size()) - 1;
    contentLoaded_ = true;
}

// Replaces the last stream's data with the painter's whole content. A negative or stale target_
// means no page has been prepared, so nothing is written.
void TPDFPageTree::FlushContent() {
    if (target_ < 0 || target_ >= static_cast<std::int32_t>(streams_.size())) {
        return;
    }
    TPDFStream* stream = streams_.back();
    // The old /DecodeParms would not describe the new data.
    stream->GetDictionary()->DeleteKey("DecodeParms");
    stream->SetData(painter_->GetContent(), false);
}

TPDFIndRef* TPDFPageTree::SelectedPageRef() {
    Settle();
    if (page_ == nullptr || !page_->IsIndirect() || pool_ == nullptr) {
        return nullptr;
    }
    return pool_->NewIndRef(page_->ObjectNumber(), page_->Generation());
}

// In a flat tree the number is the 1-based index of the kid that refers to ref. Otherwise the
// pageNumber_ callback answers, and the result is 0 when no callback is set.
std::int32_t TPDFPageTree::PageNumberOfRef(const TPDFIndRef& ref) {
    if (root_ != nullptr) {
        TPDFArray* kids = As<TPDFArray>(root_->GetValue("Kids", true));
        if (kids != nullptr && kids->Count() == PageCount()) {
            for (int i = 0; i < kids->Count(); ++i) {
                if (IsReferenceTo(kids->GetItem(i), ref.RefNumber(), ref.RefGeneration())) {
                    return i + 1;
                }
            }
        }
    }
    return pageNumber_ ? pageNumber_(ref) : 0;
}

const std::vector<TPDFIndRef*>& TPDFPageTree::PageReferences() {
    // The list is kept until a blank page replaces a kid and clears pageRefsKnown_.
    if (pageRefsKnown_) {
        return pageRefs_;
    }
    pageRefsKnown_ = true;
    pageRefs_.clear();
    if (root_ == nullptr) {
        return pageRefs_;
    }
    std::unordered_set<const TPDFObject*> visited{root_};
    // Explicit stack of (kids array, next index), so deep trees cost no call stack.
    struct Level {
        TPDFArray* kids;
        int next;
    };
    std::vector<Level> stack;
    if (TPDFArray* kids = As<TPDFArray>(root_->GetValue("Kids", true))) {
        stack.push_back({kids, 0});
    }
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.kids->Count()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the item is checked, so a skipped item is never met again.
        TPDFIndRef* ref = As<TPDFIndRef>(level.kids->GetItem(level.next++));
        if (ref == nullptr) {
            continue;
        }
        TPDFDictionary* node = As<TPDFDictionary>(ref->Resolve());
        if (node == nullptr) {
            continue;
        }
        // A node typed /Page is a leaf even if it has /Kids, and any node without /Kids is a leaf,
        // whatever its type.
        TPDFArray* kids =
            node->GetTypeName() == "Page" ? nullptr : As<TPDFArray>(node->GetValue("Kids", true));
        if (kids == nullptr) {
            pageRefs_.push_back(ref);
        } else if (visited.insert(node).second && stack.size() < static_cast<std::size_t>(kMaxDepth)) {
            stack.push_back({kids, 0});
        }
    }
    return pageRefs_;
}

// ---- resources ----

TPDFDictionary* TPDFPageTree::PageResources() {
    Settle();
    if (page_ == nullptr || pool_ == nullptr) {
        return nullptr;
    }
    TPDFObject* value = page_->GetValue("Resources", false);
    if (value == nullptr) {
        // Inherited: the nearest ancestor with /Resources lends its own dictionary, so the
        // page keeps seeing what its existing content uses. Climbing is bounded and guarded
        // against /Parent cycles.
        std::unordered_set<const TPDFObject*> seen{page_};
        TPDFDictionary* node = As<TPDFDictionary>(page_->GetValue("Parent", true));
        if (node == nullptr) {
            // No /Parent: the node the page is found under is its parent.
            const Lookup saved = lookup_;
            try {
                // The page is looked up again only to learn which node it sits under.
                if (PageDictionary(selected_) == page_ && lookup_.node != page_) {
                    node = lookup_.node;
                }
            } catch (const std::exception&) {
                node = nullptr;
            }
            lookup_ = saved;
        }
        for (int depth = 0; node != nullptr && depth < kMaxDepth && seen.insert(node).second; ++depth) {
            if (TPDFDictionary* inherited = As<TPDFDictionary>(node->GetValue("Resources", true))) {
                return inherited;
            }
            node = As<TPDFDictionary>(node->GetValue("Parent", true));
        }
        // No ancestor has resources, so the page gets an empty dictionary of its own.
        TPDFDictionary* fresh = pool_->NewDictionary();
        page_->SetValue("Resources", fresh);
        return fresh;
    }
    if (TPDFDictionary* resources = As<TPDFDictionary>(Resolved(value))) {
        const TPDFIndRef* ref = As<TPDFIndRef>(value);
        // The dictionary is used as it is when it is direct, when it was already made the page's
        // own, or when no other page refers to it. resourcesOwned_ spares the scan on later calls.
        if (ref == nullptr || resourcesOwned_ || !IsSharedWithAnotherPage(*ref)) {
            resourcesOwned_ = true;
            return resources;
        }
        // What is added for this page must not appear in the others: the page gets a copy.
        TPDFDictionary* own = nullptr;
        try {
            own = As<TPDFDictionary>(pool_->ParseObject(resources->SaveToString()));
        } catch (const std::exception&) {
            // Nested past the engine's limit: the shared dictionary is used as it is.
            own = nullptr;
        }
        resourcesOwned_ = true;
        if (own != nullptr) {
            page_->RemoveKey("Resources");
            page_->SetValue("Resources", own);
            return own;
        }
        return resources;
    }
    // A /Resources value that is not a dictionary is replaced.
    TPDFDictionary* fresh = pool_->NewDictionary();
    page_->RemoveKey("Resources");
    page_->SetValue("Resources", fresh);
    return fresh;
}

// Compares only the direct /Resources entries of the other pages; a page that inherits the
// dictionary through its parent does not count as sharing it.
bool TPDFPageTree::IsSharedWithAnotherPage(const TPDFIndRef& resources) {
    for (TPDFIndRef* ref : PageReferences()) {
        const TPDFDictionary* page = As<TPDFDictionary>(ref->Resolve());
        if (page != nullptr && page != page_ &&
            IsReferenceTo(page->GetValue("Resources", false), resources.RefNumber(),
                          resources.RefGeneration())) {
            return true;
        }
    }
    return false;
}

TPDFDictionary* TPDFPageTree::SubResources(std::string_view key) {
    TPDFDictionary* resources = PageResources();
    if (resources == nullptr) {
        return nullptr;
    }
    // A missing entry, or one that is not a dictionary, is replaced by an empty dictionary.
    if (TPDFDictionary* sub = As<TPDFDictionary>(resources->GetValue(key, true))) {
        return sub;
    }
    TPDFDictionary* fresh = pool_->NewDictionary();
    resources->RemoveKey(key);
    resources->SetValue(key, fresh);
    return fresh;
}

void TPDFPageTree::SetResourceEntry(TPDFDictionary* dictionary, std::string_view name,
                                    const TPDFIndRef& reference) {
    if (dictionary == nullptr || name.empty()) {
        return;
    }
    const TPDFObject* current = dictionary->GetValue(name, false);
    // A direct entry, or an entry that already refers to the same object, is kept. A reference to
    // some other object under the same name is overwritten.
    if (current != nullptr && (As<TPDFIndRef>(current) == nullptr ||
                               IsReferenceTo(current, reference.RefNumber(), reference.RefGeneration()))) {
        return;
    }
    dictionary->SetValue(name, pool_->NewIndRef(reference.RefNumber(), reference.RefGeneration()));
}

void TPDFPageTree::AddFontResource(const TPDFFont& font) {
    Settle();
    // Only a font with an indirect reference can be named in /Font.
    const TPDFIndRef* ref = As<TPDFIndRef>(font.Reference());
    if (ref == nullptr || page_ == nullptr) {
        return;
    }
    SetResourceEntry(SubResources("Font"), font.ResourceName(), *ref);
}

void TPDFPageTree::AddXObjectResource(std::string_view name, const TPDFIndRef& reference) {
    Settle();
    if (page_ == nullptr) {
        return;
    }
    SetResourceEntry(SubResources("XObject"), name, reference);
}

// ---- page size ----

void TPDFPageTree::ReadPageSize() {
    Settle();
    if (page_ == nullptr) {
        return;
    }
    double width = 0;
    double height = 0;
    bool found = false;
    std::unordered_set<const TPDFObject*> seen;
    TPDFDictionary* node = page_;
    // The nearest /MediaBox is used, searching from the page up its /Parent chain, with the climb
    // bounded and cycles stopped.
    for (int depth = 0; node != nullptr && depth <= kMaxDepth && seen.insert(node).second; ++depth) {
        if (BoxSize(node->GetValue("MediaBox", false), width, height)) {
            found = true;
            break;
        }
        node = As<TPDFDictionary>(node->GetValue("Parent", true));
    }
    if (!found) {
        if (root_ == nullptr || !BoxSize(root_->GetValue("MediaBox", false), width, height)) {
            width = 612;
            height = 792;
        }
        // A size taken from the root, or Letter 612 by 792, is stored on the page itself, so the
        // next read finds it there.
        StoreMediaBox(width, height, false);
    }
    width_ = width;
    height_ = height;
    widthKnown_ = true;
    heightKnown_ = true;
}

void TPDFPageTree::StoreMediaBox(double width, double height, bool withCropBox) {
    if (page_ == nullptr || pool_ == nullptr) {
        return;
    }
    page_->RemoveKey("MediaBox");
    page_->SetValue("MediaBox", pool_->NewRealArray({0, 0, width, height}));
    if (withCropBox) {
        page_->RemoveKey("CropBox");
        page_->SetValue("CropBox", pool_->NewRealArray({0, 0, width, height}));
    }
}

double TPDFPageTree::PageWidth() {
    if (!widthKnown_) {
        ReadPageSize();
    }
    return width_;
}

double TPDFPageTree::PageHeight() {
    if (!heightKnown_) {
        ReadPageSize();
    }
    return height_;
}

void TPDFPageTree::SetPageWidth(double width) {
    Settle();
    // The current height is read first, since it may still need the stored box, and then both
    // boxes are rewritten with it.
    const double height = PageHeight();
    width_ = width;
    widthKnown_ = true;
    StoreMediaBox(width, height, true);
}

void TPDFPageTree::SetPageHeight(double height) {
    Settle();
    const double width = PageWidth();
    height_ = height;
    heightKnown_ = true;
    StoreMediaBox(width, height, true);
}

// ---- annotations ----

TPDFArray* TPDFPageTree::PageAnnots(bool create) {
    Settle();
    if (page_ == nullptr || pool_ == nullptr) {
        return nullptr;
    }
    TPDFObject* value = page_->GetValue("Annots", false);
    // An existing array is returned whether it is direct or referenced.
    if (TPDFArray* annots = As<TPDFArray>(Resolved(value))) {
        return annots;
    }
    if (!create) {
        return nullptr;
    }
    // With create set, a value that is not an array is replaced by a new empty one, which the
    // annotation list also switches to.
    if (value != nullptr) {
        page_->RemoveKey("Annots");
    }
    TPDFArray* annots = pool_->NewArray();
    page_->SetValue("Annots", annots);
    annots_->SetArray(annots);
    return annots;
}

void TPDFPageTree::AddWidgetAnnotation(const TPDFIndRef& fieldRef) {
    TPDFArray* annots = PageAnnots(true);
    if (annots == nullptr) {
        return;
    }
    // Duplicates are found by text, e.g. "12 0 R", so the same field is listed only once.
    if (!annots->ContainsText(fieldRef.SaveToString())) {
        annots->Add(pool_->NewIndRef(fieldRef.RefNumber(), fieldRef.RefGeneration()));
    }
}

void TPDFPageTree::RemoveWidget(TPDFDictionary* page, const TPDFIndRef& fieldRef, TPDFDictionary* field) {
    if (page == nullptr) {
        return;
    }
    TPDFArray* annots = As<TPDFArray>(page->GetValue("Annots", true));
    if (annots == nullptr) {
        return;
    }
    // Removes only the first annotation whose text equals the given text.
    auto removeFirst = [annots](const std::string& text) {
        for (int i = 0; i < annots->Count(); ++i) {
            const TPDFObject* item = annots->GetItem(i);
            if (item != nullptr && item->SaveToString() == text) {
                annots->Delete(i);
                return;
            }
        }
    };
    removeFirst(fieldRef.SaveToString());
    if (field == nullptr) {
        return;
    }
    // Widgets that are kids of the field are removed as well, one match for each kid.
    if (TPDFArray* kids = As<TPDFArray>(field->GetValue("Kids", true))) {
        for (int i = 0; i < kids->Count(); ++i) {
            if (const TPDFIndRef* kid = As<TPDFIndRef>(kids->GetItem(i))) {
                removeFirst(kid->SaveToString());
            }
        }
    }
}

void TPDFPageTree::RemoveWidgetFromSelectedPage(const TPDFIndRef& fieldRef, TPDFDictionary* field) {
    Settle();
    RemoveWidget(page_, fieldRef, field);
}

void TPDFPageTree::RemoveWidgetFromPage(const TPDFIndRef& fieldRef, TPDFDictionary* field,
                                        TPDFObject* pageRef) {
    RemoveWidget(As<TPDFDictionary>(Resolved(pageRef)), fieldRef, field);
}

void TPDFPageTree::AddLink(TPDFDictionary* action, std::int32_t borderFlag, double left, double top,
                           double width, double height) {
    TPDFArray* annots = PageAnnots(true);
    if (annots == nullptr) {
        return;
    }
    TPDFDictionary* link = pool_->NewDictionary();
    link->SetValue("Type", pool_->NewName("Annot"));
    link->SetValue("Subtype", pool_->NewName("Link"));
    // The rectangle is given by its top-left corner: left 10, top 700, width 100 and height 20
    // give [10 700 110 680].
    link->SetValue("Rect", pool_->NewRealArray({left, top, left + width, top - height}));
    // The border is 1 wide when bit 0 of borderFlag is set, and 0 otherwise.
    link->SetValue("Border", pool_->NewIntegerArray({0, 0, (borderFlag & 1) != 0 ? 1 : 0}));
    link->SetValue("A", action);
    // When the link cannot get an object number, nothing is added to the page.
    if (TPDFIndRef* ref = MakeIndirect(link)) {
        annots->Add(ref);
    }
}

void TPDFPageTree::AddURILink(std::string_view uri, std::int32_t borderFlag, double left, double top,
                              double width, double height) {
    Settle();
    // Links need the pool's OnMakeIndirect callback in order to get object numbers.
    if (page_ == nullptr || pool_ == nullptr || !pool_->OnMakeIndirect) {
        return;
    }
    TPDFDictionary* action = pool_->NewDictionary();
    action->SetValue("Type", pool_->NewName("Action"));
    action->SetValue("S", pool_->NewName("URI"));
    action->SetValue("URI", pool_->NewString(std::string(uri), TPDFString::kLiteral));
    AddLink(action, borderFlag, left, top, width, height);
}

void TPDFPageTree::AddGoToLink(std::int32_t target, std::int32_t borderFlag, double left, double top,
                               double width, double height, double destinationTop) {
    Settle();
    TPDFDictionary* targetPage = nullptr;
    // The target page is looked up without changing the selected page's lookup_.
    const Lookup saved = lookup_;
    try {
        targetPage = PageDictionary(target);
    } catch (const std::exception&) {
        targetPage = nullptr;
    }
    lookup_ = saved;
    if (page_ == nullptr || pool_ == nullptr || !pool_->OnMakeIndirect || targetPage == nullptr ||
        !targetPage->IsIndirect()) {
        return;
    }
    TPDFDictionary* action = pool_->NewDictionary();
    action->SetValue("Type", pool_->NewName("Action"));
    action->SetValue("S", pool_->NewName("GoTo"));
    // An XYZ destination on the target page: left 0, top destinationTop, and zoom 0.
    TPDFArray* destination = pool_->NewArray();
    destination->Add(pool_->NewIndRef(targetPage->ObjectNumber(), targetPage->Generation()));
    destination->Add(pool_->NewName("XYZ"));
    destination->Add(pool_->NewNumeric(0));
    destination->Add(pool_->NewNumeric(destinationTop));
    destination->Add(pool_->NewNumeric(0));
    action->SetValue("D", destination);
    AddLink(action, borderFlag, left, top, width, height);
}

}  // namespace pdf
