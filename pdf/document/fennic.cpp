// The API object's documents, handles, fonts, named file lists and drawing operations. The
// flattening lives in fennic_flatten.cpp and the merging in fennic_merge.cpp.
#include "pdf/document/fennic.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "pdf/file/base/dates.h"
#include "pdf/file/base/text.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/base/wide_file.h"
#include "pdf/file/security/windows1252.h"

namespace pdf {
namespace {

// The size SelectFont sets in the painter.
constexpr double kSelectedFontSize = 12;
// Helvetica, the font EnsureFont adds.
constexpr int kHelvetica = 4;
// AddStandardFont accepts indexes 0 to 13 against this count and returns 0 for any other.
constexpr int kStandardFontCount = 14;
// Points per millimetre and per inch.
constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// kPointsPerMillimetre is 72 / 25.4 ≈ 2.8346, so A4's 210 mm becomes about 595.28 points.
constexpr double kPointsPerInch = 72.0;

// A paper size matched by its upper-case name; width and height are in millimetres and are turned
// into points only when the size is set.
struct Paper {
    std::string_view name;
    double width;
    double height;
};

// Paper sizes in millimetres.
constexpr Paper kPapers[] = {{"LETTER", 215.9, 279.4},
                             {"LEGAL", 215.9, 355.6},
                             {"STATEMENT", 139.7, 215.9},
                             {"TABLOID", 279.4, 431.8},
                             {"LEDGER", 431.8, 279.4},
                             {"EXECUTIVE", 190.5, 254},
                             {"FOLIO", 210, 330},
                             {"A0", 841, 1189},
                             {"A1", 594, 841},
                             {"A2", 420, 594},
                             {"A3", 297, 420},
                             {"A4", 210, 297},
                             {"A5", 148, 210},
                             {"A6", 105, 148},
                             {"A7", 74, 105},
                             {"A8", 52, 74},
                             {"A9", 37, 52},
                             {"A10", 26, 37},
                             {"B0", 1030, 1456},
                             {"B1", 728, 1030},
                             {"B2", 515, 728},
                             {"B3", 364, 515},
                             {"B4", 257, 364},
                             {"B5", 182, 257},
                             {"B6", 128, 182},
                             {"B7", 91, 128},
                             {"B8", 64, 91},
                             {"B9", 45, 64},
                             {"B10", 32, 45},
                             {"ISOB0", 1000, 1414},
                             {"ISOB1", 707, 1000},
                             {"ISOB2", 500, 707},
                             {"ISOB3", 353, 500},
                             {"ISOB4", 250, 353},
                             {"ISOB5", 176, 250},
                             {"ISOB6", 125, 176},
                             {"ISOB7", 88, 125},
                             {"ISOB8", 62, 88},
                             {"ISOB9", 44, 62},
                             {"ISOB10", 31, 44},
                             {"C0", 917, 1297},
                             {"C1", 648, 917},
                             {"C2", 458, 648},
                             {"C3", 324, 458},
                             {"C4", 229, 324},
                             {"C5", 162, 229},
                             {"C6", 114, 162},
                             {"C7", 81, 114},
                             {"DL", 110, 220}};

// Every file-list operation converts the list name this way first, so lookups, appends and
// removals all use the same Windows-1252 key.
std::string ListName(std::u16string_view name) {
    return WideToWindows1252(name);
}

}  // namespace

TFennic::TFennic() : tempFolder_(GetTempFolder()) {
    SetProgressPhase(1, 1, 1, 0);
    // The API starts with one new document carrying the banner as Producer and Creator and the
    // current time as both dates, so font and drawing operations have a document before any file
    // is opened.
    auto blank = std::make_unique<TPDFDocument>();
    blank->NewDocument();
    for (const char* key : {"Producer", "Creator"}) {
        blank->SetInfoValue(key, kBanner);
    }
    const std::u16string now = AsciiToWide(PDFDateNow());
    for (const char* key : {"CreationDate", "ModDate"}) {
        blank->SetInfoValue(key, now);
    }
    documents_.push_back(std::move(blank));
    // Assigned directly so selected_ is set after construction; SelectDocument then registers the
    // document's handle and takes its first font as the selected one.
    selected_ = documents_.back().get();
    SelectDocument(HandleOf(selected_));
    // Prepares page 1 and its painter's font for the drawing operations.
    SelectPage(1);
}

TFennic::~TFennic() {
    try {
        documents_.clear();
    } catch (...) {
        // Freeing a document does not fail; nothing of it may escape a destructor anyway.
    }
}

// ---- documents ----

int TFennic::OpenDocumentFile(std::u16string_view fileName, std::u16string_view password) {
    // LastError is reset on entry, so it reports only this call. A missing file gives 401, while
    // an exception from opening or loading returns 0 with LastError left at kErrorNone.
    LastError = kErrorNone;
    if (!WideFileExists(fileName)) {
        LastError = kErrorFileUnreadable;
        return 0;
    }
    try {
        TFennicWideFileStream stream(fileName, kReadDenyWrite);
        return OpenDocumentStream(stream, password);
    } catch (...) {
        return 0;
    }
}

int TFennic::OpenDocumentStream(TStream& stream, std::u16string_view password) {
    LastError = kErrorNone;
    try {
        auto document = std::make_unique<TPDFDocument>();
        const TPDFLoadResult loaded = document->LoadFromStream(stream, password);
        // Only a full load keeps the document; it becomes the selected document and its handle is
        // registered through HandleOf.
        if (loaded == TPDFDocument::kLoaded) {
            documents_.push_back(std::move(document));
            SelectDocument(HandleOf(documents_.back().get()));
            return 1;
        }
        // A wrong password gives 404 and every other load result gives 401; the document that
        // failed to load is freed when this returns.
        LastError = loaded == TPDFDocument::kPasswordFailed ? kErrorPassword : kErrorFileUnreadable;
        return 0;
    } catch (...) {
        return 0;
    }
}

int TFennic::WriteDocumentFile(std::u16string_view fileName) {
    LastError = kErrorNone;
    // Clearing the selected font means the next SetTextSize or DrawHTMLText runs EnsureFont with
    // no selection, which adds and selects Helvetica again.
    selectedFont_ = nullptr;
    try {
        // ModDate is updated before the save and stays updated even when the save fails;
        // SaveToFile's result is returned as it is.
        selected_->SetInfoValue("ModDate", AsciiToWide(PDFDateNow()));
        return selected_->SaveToFile(fileName);
    } catch (...) {
        return 0;
    }
}

int TFennic::SelectDocument(std::int32_t handle) {
    TPDFDocument* document = DocumentFromHandle(handle);
    // The resolved pointer must also be one of the owned documents; a font handle resolves to a
    // null document and fails as well.
    const bool listed = std::any_of(documents_.begin(), documents_.end(),
                                    [document](const auto& owned) { return owned.get() == document; });
    if (document == nullptr || !listed) {
        return 0;
    }
    selected_ = document;
    // The document's first font becomes the selected font, replacing the one chosen for the
    // previous document.
    selectedFont_ = document->Font(0);
    return 1;
}

int TFennic::PageCount() {
    try {
        return selected_->PageTree().PageCount();
    } catch (...) {
        return 0;
    }
}

int TFennic::SelectPage(std::int32_t page) {
    try {
        TPDFPageTree& tree = selected_->PageTree();
        tree.SelectPage(page);
        // The size is read before SelectFont because SelectFont resets the painter to 12 points.
        // For example, a page painter at 9 points is set to 12 and then back to 9. With no font
        // selected, SelectFont(0) fails, and a positive size makes SetTextSize add Helvetica
        // through EnsureFont.
        const double size = tree.Painter().FontSize();
        SelectFont(HandleOf(selectedFont_));
        if (size > 0) {
            SetTextSize(size);
        }
        // Success only when the tree reports the requested page as selected afterwards; a page
        // number it does not select gives 0.
        return tree.SelectedPage() == page ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int TFennic::SelectedPage() {
    try {
        return selected_->PageTree().SelectedPage();
    } catch (...) {
        return 0;
    }
}

// ---- form fields ----

int TFennic::SetFieldValueByName(std::u16string_view name, std::u16string_view value) {
    try {
        if (!selected_->EnsureForm()) {
            return 0;
        }
        TPDFForm& form = *selected_->Form();
        // 0 when the document has no form or no field has that name; once a value is set, 1 is
        // returned even if drawing its appearance fails.
        if (!form.SetValueByName(name, value)) {
            return 0;
        }
        DrawValueAppearances(form, name);
        return 1;
    } catch (...) {
        return 0;
    }
}

// The fields are set whether or not their appearances can be drawn.
void TFennic::DrawValueAppearances(TPDFForm& form, std::u16string_view name) {
    try {
        form.DrawValueAppearances(name);
    } catch (...) {
        // An appearance that cannot be drawn stays as it was; a viewer that rebuilds appearances
        // still shows the value.
    }
}

int TFennic::CountFormFields() {
    try {
        return selected_->EnsureForm() ? selected_->Form()->FieldCount() : 0;
    } catch (...) {
        return 0;
    }
}

TFennicFieldAccess TFennic::FieldByIndex(std::int32_t index) {
    if (!selected_->EnsureForm()) {
        return {};
    }
    TPDFForm& form = *selected_->Form();
    // Any index with all the bits of 0x55000000 set is read as a kid address: 0x55000302 gives
    // parent 3 and kid 2. The parent is 1-based like plain indexes, while the kid number is passed
    // to Kid unchanged.
    if ((index & kKidAddress) == kKidAddress) {
        const std::int32_t parent = (index >> 8) & 0xFFFF;
        const std::int32_t kid = index & 0xFF;
        if (parent < 1 || parent > form.FieldCount()) {
            return {};
        }
        // The kid field is created for this call; the returned access owns it and frees it when
        // the access goes, and a null kid gives an empty access.
        std::unique_ptr<TPDFField> field = form.Field(parent - 1)->Kid(kid);
        return field != nullptr ? TFennicFieldAccess(std::move(field)) : TFennicFieldAccess();
    }
    // Plain indexes are 1-based, so index 1 is Field(0); 0, negatives and indexes past the count
    // give an empty access.
    if (index < 1 || index > form.FieldCount()) {
        return {};
    }
    return TFennicFieldAccess(form.Field(index - 1));
}

// ---- fonts ----

std::int32_t TFennic::AddStandardFont(int index) {
    try {
        if (index < 0 || index >= kStandardFontCount) {
            return 0;
        }
        // A null font from the document and an out-of-range index both give 0.
        TPDFFont* font = selected_->AddStandardFont(index);
        if (font == nullptr) {
            return 0;
        }
        const std::int32_t handle = HandleOf(font);
        // The new font becomes the selected font of the page at 12 points, whatever size was set
        // before.
        SelectFont(handle);
        return handle;
    } catch (...) {
        return 0;
    }
}

int TFennic::SelectFont(std::int32_t handle) {
    TPDFFont* font = FontFromHandle(handle);
    // Only a font of the selected document can be selected; a document handle resolves to no font
    // and gives 0.
    if (font == nullptr || !selected_->HasFont(font)) {
        return 0;
    }
    selectedFont_ = font;
    TPDFPageTree& tree = selected_->PageTree();
    // The font is added to the selected page's resources, and the painter is set to it at
    // kSelectedFontSize, which discards any size set earlier.
    tree.AddFontResource(*font);
    tree.Painter().SetFont(font, kSelectedFontSize);
    return 1;
}

std::int32_t TFennic::SelectedFontHandle() {
    // No selected font yields handle 0, which is never valid.
    return HandleOf(selectedFont_);
}

void TFennic::EnsureFont() {
    // A font is added only when none is selected or the document has none; AddStandardFont selects
    // it, so on success selectedFont_ is set afterwards.
    if (selectedFont_ == nullptr || selected_->FontCount() == 0) {
        AddStandardFont(kHelvetica);
    }
}

int TFennic::SetTextSize(double size) {
    EnsureFont();
    // If EnsureFont could not add a font, nothing changes and 0 is returned; the size itself is
    // not checked.
    if (selectedFont_ == nullptr) {
        return 0;
    }
    selected_->PageTree().Painter().SetFont(selectedFont_, size);
    return 1;
}

double TFennic::TextSize() {
    return selected_->PageTree().Painter().FontSize();
}

std::int32_t TFennic::AddFontByName(std::u16string_view name, std::int32_t option) {
    try {
        // option is passed on unchanged; a font that is found is registered and selected at 12
        // points, like a standard one.
        TPDFFont* font = selected_->AddFontByName(name, option);
        if (font == nullptr) {
            return 0;
        }
        const std::int32_t handle = HandleOf(font);
        SelectFont(handle);
        return handle;
    } catch (...) {
        return 0;
    }
}

// ---- named file lists ----

TFennicStringList* TFennic::FindFileList(std::u16string_view listName) const {
    // An unknown name and a name stored without a list both give null, which the callers treat as
    // an empty list.
    const std::int32_t index = fileLists_.IndexOf(ListName(listName));
    return index < 0 ? nullptr : static_cast<TFennicStringList*>(fileLists_.GetObject(index));
}

int TFennic::FileListAppend(std::u16string_view listName, std::u16string_view path) {
    const std::string name = ListName(listName);
    std::int32_t index = fileLists_.IndexOf(name);
    // A name left in fileLists_ with no list attached is removed and created afresh, so the cast
    // below always sees a real list.
    if (index >= 0 && fileLists_.GetObject(index) == nullptr) {
        fileLists_.Delete(index);
        index = -1;
    }
    if (index < 0) {
        // ownedLists_ owns each list and frees it; fileLists_ only maps the name to that pointer.
        ownedLists_.push_back(std::make_unique<TFennicStringList>());
        index = fileLists_.AddObject(name, ownedLists_.back().get());
    }
    // Paths are stored as UTF-8 and turned back into UTF-16 by FileListEntry.
    static_cast<TFennicStringList*>(fileLists_.GetObject(index))->Add(WideToUTF8(path));
    return 1;
}

int TFennic::FileListRemove(std::u16string_view listName) {
    const std::int32_t index = fileLists_.IndexOf(ListName(listName));
    if (index < 0) {
        return 0;
    }
    // The pointer is taken before Delete drops the name, so the owned list it points to can still
    // be found and freed.
    auto* list = static_cast<TFennicStringList*>(fileLists_.GetObject(index));
    fileLists_.Delete(index);
    std::erase_if(ownedLists_, [list](const auto& owned) { return owned.get() == list; });
    return 1;
}

int TFennic::FileListSize(std::u16string_view listName) {
    const TFennicStringList* list = FindFileList(listName);
    // An unknown list counts as empty.
    return list == nullptr ? 0 : list->Count();
}

std::u16string TFennic::FileListEntry(std::u16string_view listName, std::int32_t index) {
    const TFennicStringList* list = FindFileList(listName);
    // Entries are 1-based; an unknown list or an index outside 1 to Count gives an empty string,
    // which looks the same as an empty stored path.
    if (list == nullptr || index < 1 || index > list->Count()) {
        return {};
    }
    return UTF8ToWide(list->Get(index - 1));
}

// ---- handles ----

std::int32_t TFennic::HandleOfItem(const HandleItem& item) {
    // A linear search, so asking twice for the same object gives the same handle. A new object is
    // appended, and its handle is the base plus its position, so the third item gets 0x58000002.
    // Entries are never removed, so handles keep their numbers.
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        if (handles_[i].document == item.document && handles_[i].font == item.font) {
            return kHandleBase + static_cast<std::int32_t>(i);
        }
    }
    handles_.push_back(item);
    return kHandleBase + static_cast<std::int32_t>(handles_.size() - 1);
}

std::int32_t TFennic::HandleOf(TPDFDocument* document) {
    // A null pointer gives 0, which fails the base-bit test in IsValidHandle.
    return document == nullptr ? 0 : HandleOfItem({document, nullptr});
}

std::int32_t TFennic::HandleOf(TPDFFont* font) {
    return font == nullptr ? 0 : HandleOfItem({nullptr, font});
}

bool TFennic::IsValidHandle(std::int32_t handle) const {
    // For example, 0x58000002 has the base bits and index 2, and it is valid once three items
    // exist; 0 and other small numbers lack the base bits.
    return (handle & kHandleBase) == kHandleBase &&
           static_cast<std::size_t>(handle & kHandleIndexMask) < handles_.size();
}

const TFennic::HandleItem* TFennic::ItemFromHandle(std::int32_t handle) const {
    return IsValidHandle(handle) ? &handles_[static_cast<std::size_t>(handle & kHandleIndexMask)] : nullptr;
}

TPDFDocument* TFennic::DocumentFromHandle(std::int32_t handle) const {
    const HandleItem* item = ItemFromHandle(handle);
    // A font handle resolves to an item whose document is null, so it names no document, and a
    // document handle names no font.
    return item == nullptr ? nullptr : item->document;
}

TPDFFont* TFennic::FontFromHandle(std::int32_t handle) const {
    const HandleItem* item = ItemFromHandle(handle);
    return item == nullptr ? nullptr : item->font;
}

// ---- drawing ----

int TFennic::SetMeasurementUnits(std::int32_t unit) {
    // UnitScale holds units per point: unit 1 gives 25.4 / 72 ≈ 0.3528 mm per point, unit 2 gives
    // 1/72 inch, and any other value keeps points.
    selected_->UnitScale = unit == 1 ? 1 / kPointsPerMillimetre : unit == 2 ? 1 / kPointsPerInch : 1;
    return 1;
}

int TFennic::SetOrigin(std::int32_t corner) {
    // A corner outside 0 to 3 falls back to 0.
    selected_->OriginCorner = corner < 0 || corner > 3 ? 0 : corner;
    return 1;
}

double TFennic::UnitsToPoints(double length) {
    // Dividing by units per point gives points: 10 mm / 0.3528 ≈ 28.35 points.
    return length / selected_->UnitScale;
}

double TFennic::ToPageX(double x) {
    const double points = UnitsToPoints(x);
    const std::int32_t corner = selected_->OriginCorner;
    // Corners 2 and 3 measure x from the right edge, so the length is subtracted from the page
    // width.
    return corner == 2 || corner == 3 ? selected_->PageTree().PageWidth() - points : points;
}

double TFennic::ToPageY(double y) {
    const double points = UnitsToPoints(y);
    const std::int32_t corner = selected_->OriginCorner;
    // Corners 1 and 2 measure y from the opposite edge: on an A4 page 841.89 points high, y = 10
    // mm becomes 841.89 - 28.35 = 813.54.
    return corner == 1 || corner == 2 ? selected_->PageTree().PageHeight() - points : points;
}

int TFennic::SetPageSize(std::u16string_view paperName) {
    // "a4 landscape" becomes "A4 LANDSCAPE", is flagged as landscape, and after the word is
    // removed and the rest trimmed it is matched as "A4".
    std::string name = UpperText(WideToWindows1252(paperName));
    const bool landscape = name.find("LANDSCAPE") != std::string::npos;
    name = TrimText(ReplaceInText(name, "LANDSCAPE", "", kReplaceAll));
    for (const Paper& paper : kPapers) {
        if (paper.name != name) {
            continue;
        }
        double width = paper.width * kPointsPerMillimetre;
        double height = paper.height * kPointsPerMillimetre;
        // Landscape A4 becomes 841.89 by 595.28 points; LEDGER is already stored wider than high
        // and is never swapped.
        if (landscape && name != "LEDGER") {
            std::swap(width, height);
        }
        TPDFPageTree& tree = selected_->PageTree();
        tree.SetPageWidth(width);
        tree.SetPageHeight(height);
        return 1;
    }
    // An unknown name leaves the page size unchanged.
    return 0;
}

int TFennic::SetTextColor(double red, double green, double blue) {
    selected_->PageTree().Painter().SetTextColor(red, green, blue);
    return 1;
}

int TFennic::DrawBox(double left, double top, double width, double height, std::int32_t options) {
    // options becomes the two flags: 0 or a negative value gives false, true; 1 gives true, false;
    // 2 or more gives true, true. The position goes through the origin corner, while width and
    // height are only scaled, not mirrored.
    selected_->PageTree().Painter().DrawRectangle(options >= 1, options != 1, ToPageX(left), ToPageY(top),
                                                  UnitsToPoints(width), UnitsToPoints(height));
    return 1;
}

int TFennic::DrawRoundedBox(double left, double top, double width, double height, double radius,
                            std::int32_t options) {
    // The same options mapping as DrawBox; the radius is scaled like the sides.
    selected_->PageTree().Painter().DrawRoundedRectangle(options >= 1, options != 1, ToPageX(left),
                                                         ToPageY(top), UnitsToPoints(width),
                                                         UnitsToPoints(height), UnitsToPoints(radius));
    return 1;
}

int TFennic::DrawHTMLText(std::u16string_view text, double left, double top, double width) {
    // The negated test also rejects NaN, which fails every comparison.
    if (!(width > 0)) {
        return 0;
    }
    // A font is ensured even for empty text.
    EnsureFont();
    TPDFPageTree& tree = selected_->PageTree();
    TPDFPainter& painter = tree.Painter();
    // The painter's text state is saved and restored on both paths, so the defaults set for the
    // HTML text do not carry over into later drawing.
    const TPDFPainterTextState saved = painter.SaveState();
    try {
        painter.SetDefaults();
        painter.ResetTextState();
        if (!text.empty()) {
            selected_->UseTextBoxFonts();
            painter.DrawHTMLText(text, ToPageX(left), ToPageY(top), UnitsToPoints(width));
        }
    } catch (...) {
        painter.RestoreState(saved);
        // A failed draw still returns 1, with the painter restored.
        return 1;
    }
    painter.RestoreState(saved);
    return 1;
}

}  // namespace pdf
