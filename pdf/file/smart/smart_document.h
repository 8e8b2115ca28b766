#pragma once

// The merge view: an editable view of one input file over its object-level reader. It finds the
// catalog, the pages root, the interactive form and the outlines, walks the page tree, and
// records every object it changes or adds under its number, so that a writer takes each number
// either from the recorded replacements or fresh from the input. Two views join two files: the
// second's page tree, form fields and outline items are appended to the first's.
// Every walk is bounded: page-tree, /Parent and outline chains that loop end, and a /Count that
// claims more pages than the file holds drives no loop.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/file/objects/objects.h"
#include "pdf/file/smart/smart_reader.h"

namespace pdf {

class TStream;

// What the document layer's form adds to an /AcroForm dictionary it is built over. The file layer
// does not know the form; the document layer may install its own. The default adds an empty
// /Fields, /CO and /DR where they are missing, in memory only.
using TSmartAcroFormHook =
    std::function<void(TPDFDictionary& acroForm, const std::function<TPDFObject*(TPDFIndRef&)>& resolve)>;
void DefaultAcroFormAdditions(TPDFDictionary& acroForm,
                              const std::function<TPDFObject*(TPDFIndRef&)>& resolve);

class TSmartPDFDocument {
  public:
    explicit TSmartPDFDocument(TSmartPDFReader& reader,
                               TSmartAcroFormHook acroFormHook = DefaultAcroFormAdditions);
    TSmartPDFDocument(const TSmartPDFDocument&) = delete;
    TSmartPDFDocument& operator=(const TSmartPDFDocument&) = delete;

    // Objects. Numbers are the input's own.
    TPDFObject* GetObject(std::int32_t number, TPDFStructure* pool);
    std::int32_t GetGeneration(std::int32_t number) const;
    std::int32_t MaxObjectNumber() const;
    TPDFIndRef* NewObject(TPDFObject* object);
    void SetChangedObject(std::int32_t number, TPDFObject* object);
    // The numbers that have an object to write: the reader's entries and the recorded ones.
    std::vector<std::int32_t> ObjectNumbers() const;

    // Catalog.
    void LoadCatalog();
    void LoadAcroForm();
    bool HasAcroForm() const { return acroForm_ != nullptr; }
    void CreateAcroForm();

    // Pages (page numbers 1-based).
    std::int32_t PageCount();
    TPDFArray* GetPagesKids();
    void SetPagesParent(std::int32_t number, std::int32_t generation);
    void AppendPageTree(std::int32_t number, std::int32_t generation, std::int32_t pageCount);
    TPDFIndRef* FindPageRef(std::int32_t page);
    TPDFIndRef* NextPageRef(std::int32_t page, TPDFIndRef* previous);
    bool IsPageRef(const TPDFIndRef* reference);
    TPDFObject* GetInheritedValue(TPDFDictionary* dictionary, std::string_view key);
    void FillInheritedPageAttributes();
    // The page references in page order, from one walk of the tree.
    std::vector<TPDFIndRef*> PageRefs();
    // Puts a node above a pages root that is itself a page (see FindPageRef); nothing otherwise.
    void WrapPageRoot();

    // Form.
    TPDFArray* GetFieldsArray();
    TPDFArray* GetCalcOrderArray();
    bool GetNeedAppearances();
    void AppendFormFields(TPDFArray* fields, TPDFArray* calcOrder, bool needAppearances, std::int32_t delta);

    // Outlines.
    bool HasOutlines();
    TPDFIndRef* GetOutlinesRef() const;
    TPDFDictionary* GetOutlinesDict();
    TPDFIndRef* GetOutlineItemRef(std::string_view key);
    TPDFDictionary* GetOutlineItemDict(std::string_view key);
    void CollectOutlineItems(std::vector<TPDFIndRef*>& items);
    void SetOutlineParents(const std::vector<TPDFIndRef*>& items, std::int32_t number,
                           std::int32_t generation);
    void SetOutlinesRef(const TPDFIndRef* other, std::int32_t delta);
    void AppendOutlines(TSmartPDFDocument& other, std::int32_t delta);

    TPDFObject* ResolveForForm(const TPDFIndRef& reference);
    TPDFObject* ResolveForFonts(const TPDFIndRef& reference);

    TPDFDictionary* Catalog() const { return entries_.catalog; }
    TPDFIndRef* CatalogRef() const { return entries_.catalogRef; }
    TPDFDictionary* PagesRoot() const { return pagesRoot_; }
    TPDFIndRef* PagesRef() const { return pagesRef_; }
    TPDFDictionary* AcroForm() const { return acroForm_; }
    TSmartPDFReader& Reader() { return reader_; }

  private:
    TPDFObject* Resolved(TPDFObject* value, TPDFStructure* pool);
    int IndexOfKid(const TPDFArray& kids, const TPDFIndRef& kid);
    std::int64_t CountPagesBelow(const TPDFIndRef& reference, TPDFStructure& scratch, bool& isPage);
    void RecordCatalog();
    TPDFArray* GetFormArray(std::string_view key);

    TSmartPDFReader& reader_;
    TSmartAcroFormHook acroFormHook_;
    TPDFStructure pool_;
    TSmartPDFReader::CatalogEntries entries_;
    TPDFDictionary* pagesRoot_ = nullptr;
    TPDFIndRef* pagesRef_ = nullptr;
    TPDFDictionary* acroForm_ = nullptr;
    TPDFIndRef* acroFormRef_ = nullptr;
    std::map<std::int32_t, TPDFObject*> replacements_;
    // Where NextPageRef found the page it handed out last.
    int nextKidHint_ = -1;
};

class TSmartPDFWriter;

// `number` moved by `delta` in a merge; throws EPDFError when the result leaves the object
// numbers a merged file may use, so that no renumbered reference wraps round.
std::int32_t MovedObjectNumber(std::int32_t number, std::int64_t delta);

// Readies a view to join a merge: a pages root that is itself a page gets a node above it.
// Throws EPDFError when the view has no catalog or no pages root that is a page-tree node.
void PrepareMergeInput(TSmartPDFDocument& view);

// A merged file writes every object that has a body as generation 0, and every reference with
// generation 0: inputs whose references and objects disagree on generations (damaged updates)
// still give a file whose references find their objects.
void ClearReferenceGenerations(TPDFObject& object);
// Writes `object` as object `number` of a merged file: generation 0, its references cleared.
void WriteMergedObject(TSmartPDFWriter& writer, std::int32_t number, TPDFObject& object);

// The generation a missing object's "null" is written under: its own, or 0 where merging two
// files at a time would read the output again and write that "null" as an object like any other.
enum class TPlaceholderGeneration { kOwn, kZero };

// Writes `object` as object `number` of `view`, its number and references moved by `shift`; a
// stream gets the length of its data as /Length. A missing object (nil) is written as "null"
// under the generation `placeholder` says, or left out when no table line can hold its own
// generation: it is free in the output too. `scratch` takes what is parsed on the way.
void WriteMovedObject(TSmartPDFWriter& writer, TSmartPDFDocument& view, std::int32_t number,
                      TPDFObject* object, std::int32_t shift, TPDFStructure& scratch,
                      TPlaceholderGeneration placeholder = TPlaceholderGeneration::kOwn);

// Why a two-file merge was refused.
enum class TSmartMergeResult { kMerged, kEncrypted, kUnreadable };

// The two-file merge at the object level: the second file's objects follow the first's under
// numbers moved by the first's highest number, its page tree becomes the last kid of the first's
// pages root, and its form fields and outline items are appended. Encrypted inputs and inputs
// without a header or a usable cross-reference table are refused before anything is written.
// Throws when an input has no catalog or pages root, or the output cannot be written.
TSmartMergeResult MergeTwoSmartFiles(std::string_view first, std::string_view second, TStream& output,
                                     const TSmartAcroFormHook& acroFormHook = DefaultAcroFormAdditions);

}  // namespace pdf
