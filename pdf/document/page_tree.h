#pragma once
// The pages of a document: counting them, finding page n by walking /Pages, keeping one page
// selected with its content prepared for appended drawing, and editing the selected page's
// resources and annotations. The page tree of a real file may lie about its counts, point back
// into itself or be nested absurdly deep; every walk here is bounded by the objects it has seen.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/document/font.h"
#include "pdf/document/painter.h"
#include "pdf/file/objects/objects.h"

namespace pdf {

class TPDFPageTree;

// The selected page's /Annots array held in view for the page tree.
class TPDFAnnots {
  public:
    using PageNumberCallback = std::function<std::int32_t(const TPDFIndRef&)>;

    TPDFAnnots() = default;
    explicit TPDFAnnots(TPDFPageTree* owner) : owner_(owner) {}

    // Resets, then holds `array`.
    void SetArray(TPDFArray* array);
    // No array, no current annotation, lists emptied.
    void Reset();

    [[nodiscard]] TPDFArray* Array() const { return array_; }
    [[nodiscard]] std::int32_t Current() const { return current_; }
    [[nodiscard]] TPDFPageTree* Owner() const { return owner_; }
    void SetPageNumberCallback(PageNumberCallback callback) { pageNumber_ = std::move(callback); }
    [[nodiscard]] const PageNumberCallback& PageNumber() const { return pageNumber_; }

  private:
    TPDFArray* array_ = nullptr;
    std::int32_t current_ = -1;
    // Per-annotation subtypes and text records; emptied whenever the array changes.
    std::vector<std::string> subtypes_;
    std::vector<std::string> texts_;
    std::vector<std::string> records_;
    TPDFPageTree* owner_ = nullptr;
    PageNumberCallback pageNumber_;
};

class TPDFPageTree {
  public:
    using PageNumberCallback = std::function<std::int32_t(const TPDFIndRef&)>;

    // The entry and value that mark a content stream as the engine's own drawing.
    static constexpr std::string_view kContentTagKey = "LC";
    static constexpr std::string_view kContentTagValue = "Vrol";
    // A tagged stream whose raw data is longer than this is left alone and a fresh one started,
    // so appending never rewrites an ever-growing stream.
    static constexpr std::size_t kMaxTaggedStreamBytes = 500000;
    // /Pages nodes nested deeper than this are not entered.
    static constexpr int kMaxDepth = 256;

    // `pagesRoot` may be nil (a document without pages). With a root, page 1 is selected; the
    // selection is carried out on first use, so loading a document alone parses and changes
    // nothing of its pages.
    explicit TPDFPageTree(TPDFDictionary* pagesRoot);
    ~TPDFPageTree();
    TPDFPageTree(const TPDFPageTree&) = delete;
    TPDFPageTree& operator=(const TPDFPageTree&) = delete;

    // The root's /Count: 0 when missing, not a number or negative.
    std::int32_t PageCount();
    // Page n (1-based) or nil. May repair a /Kids entry that does not resolve (see the source);
    // may throw when the document cannot take a new object.
    TPDFDictionary* PageDictionary(std::int32_t n);
    // The /Kids reference through which page n was found, or nil.
    TPDFIndRef* PageRef(std::int32_t n);
    // Selects page n and prepares its content for appending; out-of-range numbers keep the
    // current selection. Never throws.
    void SelectPage(std::int32_t n);
    std::int32_t SelectedPage();
    TPDFDictionary* SelectedPageDictionary();
    // A new reference to the selected page when it is an indirect object, else nil.
    TPDFIndRef* SelectedPageRef();
    // 1-based page number of the page with the reference's number and generation, or 0.
    std::int32_t PageNumberOfRef(const TPDFIndRef& ref);
    void SetPageNumberCallback(PageNumberCallback callback) { pageNumber_ = std::move(callback); }

    // Every page reference in page order, found by a guarded walk of the whole tree: a node met
    // twice, nodes deeper than kMaxDepth and kids that are not references are passed over.
    const std::vector<TPDFIndRef*>& PageReferences();

    // The painter's flush: its content replaces the selected page's last content stream.
    void FlushContent();
    TPDFPainter& Painter();
    TPDFAnnots& Annots();
    const std::vector<TPDFStream*>& ContentStreams();
    bool ContentLoaded();

    // The selected page's /Resources, inherited from the nearest ancestor that has one, or a new
    // empty dictionary stored in the page; a dictionary object that another page names as its
    // own /Resources is first copied into the page. Nil without a selected page.
    TPDFDictionary* PageResources();
    void AddFontResource(const TPDFFont& font);
    void AddXObjectResource(std::string_view name, const TPDFIndRef& reference);

    double PageWidth();
    double PageHeight();
    void SetPageWidth(double width);
    void SetPageHeight(double height);

    // Widget annotations of form fields. `fieldRef` is the indirect reference the field was
    // loaded from; `field` its dictionary (its /Kids are the widgets of a radio group).
    void AddWidgetAnnotation(const TPDFIndRef& fieldRef);
    void RemoveWidgetFromSelectedPage(const TPDFIndRef& fieldRef, TPDFDictionary* field);
    void RemoveWidgetFromPage(const TPDFIndRef& fieldRef, TPDFDictionary* field, TPDFObject* pageRef);
    // Link annotations on the selected page; rectangles are left, top, width, height.
    void AddURILink(std::string_view uri, std::int32_t borderFlag, double left, double top, double width,
                    double height);
    void AddGoToLink(std::int32_t target, std::int32_t borderFlag, double left, double top, double width,
                     double height, double destinationTop);

    [[nodiscard]] TPDFDictionary* PagesRoot() const { return root_; }

  private:
    struct Lookup {
        TPDFArray* kids = nullptr;
        TPDFIndRef* kid = nullptr;
        std::int32_t kidNumber = 0;
        std::int32_t kidGeneration = 0;
        TPDFDictionary* node = nullptr;
    };

    // Carries out the selection of page 1 that creating the tree left pending.
    void Settle();
    void PrepareContent();
    // Whether a page other than the selected one has `resources` as its /Resources.
    bool IsSharedWithAnotherPage(const TPDFIndRef& resources);
    TPDFStream* NewContentStream(bool tagged, TPDFIndRef*& ref);
    TPDFIndRef* MakeIndirect(TPDFObject* object);
    TPDFDictionary* NewBlankPage(TPDFDictionary* parent);
    TPDFArray* PageAnnots(bool create);
    TPDFDictionary* SubResources(std::string_view key);
    void SetResourceEntry(TPDFDictionary* dictionary, std::string_view name, const TPDFIndRef& reference);
    void RemoveWidget(TPDFDictionary* page, const TPDFIndRef& fieldRef, TPDFDictionary* field);
    void AddLink(TPDFDictionary* action, std::int32_t borderFlag, double left, double top, double width,
                 double height);
    void ReadPageSize();
    void StoreMediaBox(double width, double height, bool withCropBox);

    TPDFStructure* pool_ = nullptr;
    TPDFDictionary* root_ = nullptr;
    // Keyed by page number - 1; a map, because a hostile /Count must not size an allocation.
    std::unordered_map<std::int32_t, TPDFDictionary*> cache_;
    std::int32_t selected_ = 0;
    TPDFDictionary* page_ = nullptr;
    std::vector<TPDFStream*> streams_;
    std::int32_t target_ = -1;
    bool contentLoaded_ = false;
    // Whether the selected page's /Resources is known to be its own (not shared with another
    // page), so the pages are not searched again for every resource added.
    bool resourcesOwned_ = false;
    bool pendingFirst_ = false;
    Lookup lookup_;
    double width_ = 0;
    double height_ = 0;
    bool widthKnown_ = false;
    bool heightKnown_ = false;
    std::unique_ptr<TPDFPainter> painter_;
    std::unique_ptr<TPDFAnnots> annots_;
    PageNumberCallback pageNumber_;
    TPDFFontCollection fonts_;
    TPDFFontCollection fontsUsed_;
    std::vector<TPDFIndRef*> pageRefs_;
    bool pageRefsKnown_ = false;
};

}  // namespace pdf
