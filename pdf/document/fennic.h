#pragma once
// The engine's API object: the one class through which the program uses the PDF engine. It owns
// the open documents, hands out integer handles, keeps named lists of file paths, flattens form
// fields into pages and merges listed files. Text arguments are UTF-16, results integers (1 for
// success); no exception ever leaves one of its operations, failures become 0 and LastError.
// COM initialisation has no counterpart on Linux and is left out.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/file/base/stream.h"
#include "pdf/file/base/string_list.h"

namespace pdf {

// A field as an operation sees it: a listed field of the form, or a temporary kid field that the
// access owns and frees when it goes.
class TFennicFieldAccess {
  public:
    TFennicFieldAccess() = default;
    explicit TFennicFieldAccess(TPDFField* field) : field_(field) {}
    explicit TFennicFieldAccess(std::unique_ptr<TPDFField> kid) : field_(kid.get()), kid_(std::move(kid)) {}

    TPDFField* get() const { return field_; }
    TPDFField* operator->() const { return field_; }
    explicit operator bool() const { return field_ != nullptr; }
    bool IsKid() const { return kid_ != nullptr; }

  private:
    TPDFField* field_ = nullptr;
    std::unique_ptr<TPDFField> kid_;
};

class TFennic {
  public:
    // LastError codes.
    static constexpr std::int32_t kErrorNone = 0;
    static constexpr std::int32_t kErrorFileUnreadable = 401;
    static constexpr std::int32_t kErrorOutputNotDeleted = 402;
    static constexpr std::int32_t kErrorOutputNotCreated = 403;
    static constexpr std::int32_t kErrorPassword = 404;
    static constexpr std::int32_t kErrorMergeInputUnreadable = 409;
    static constexpr std::int32_t kErrorMergeInputEncrypted = 410;

    // Handles: the base plus the object's index in the handle list.
    static constexpr std::int32_t kHandleBase = 0x58000000;
    static constexpr std::int32_t kHandleIndexMask = 0x07FFFFFF;
    // Field addresses with these bits set name a kid: parent index in bits 8-23, kid in bits 0-7.
    static constexpr std::int32_t kKidAddress = 0x55000000;

    // The name "Producer" and "Creator" of a new document carry.
    static constexpr std::u16string_view kBanner = u"Selvanto PDF engine";

    // A read mode that keeps others from writing the file while it is read.
    static constexpr int kReadDenyWrite = 0x20;

    TFennic();
    virtual ~TFennic();
    TFennic(const TFennic&) = delete;
    TFennic& operator=(const TFennic&) = delete;

    // ---- documents ----
    int OpenDocumentFile(std::u16string_view fileName, std::u16string_view password);
    int OpenDocumentStream(TStream& stream, std::u16string_view password);
    int WriteDocumentFile(std::u16string_view fileName);
    int SelectDocument(std::int32_t handle);
    int PageCount();
    int SelectPage(std::int32_t page);
    int SelectedPage();
    TPDFDocument& SelectedDocument() { return *selected_; }
    int DocumentCount() const { return static_cast<int>(documents_.size()); }

    // ---- form fields ----
    // Sets every field of the selected document with that full name and draws its appearance
    // from the new value, so that every viewer shows it; 1 when one field matched.
    int SetFieldValueByName(std::u16string_view name, std::u16string_view value);
    int CountFormFields();
    TFennicFieldAccess FieldByIndex(std::int32_t index);

    // ---- flattening ----
    int FlattenFieldToPage(std::int32_t index);
    int FlattenFieldWithOptions(std::int32_t index, std::int32_t regenerate);
    int FindFieldPage(std::int32_t index);
    int MoveFieldWidget(std::int32_t index, std::int32_t page);
    int DeleteFormField(std::int32_t index);

    // ---- fonts ----
    std::int32_t AddStandardFont(int index);
    int SelectFont(std::int32_t handle);
    std::int32_t SelectedFontHandle();
    void EnsureFont();
    int SetTextSize(double size);
    double TextSize();
    std::int32_t AddFontByName(std::u16string_view name, std::int32_t option);

    // ---- named file lists ----
    int FileListAppend(std::u16string_view listName, std::u16string_view path);
    int FileListRemove(std::u16string_view listName);
    int FileListSize(std::u16string_view listName);
    std::u16string FileListEntry(std::u16string_view listName, std::int32_t index);

    // ---- handles ----
    std::int32_t HandleOf(TPDFDocument* document);
    std::int32_t HandleOf(TPDFFont* font);
    TPDFDocument* DocumentFromHandle(std::int32_t handle) const;
    TPDFFont* FontFromHandle(std::int32_t handle) const;
    bool IsValidHandle(std::int32_t handle) const;

    // ---- merging ----
    int MergeListedFiles(std::u16string_view listName, std::u16string_view output);
    int MergeTwoFiles(std::u16string_view first, std::u16string_view second, std::u16string_view output);
    int MergeTwoStreams(TStream& first, TStream& second, TStream& output);
    bool CopyFileChecked(std::u16string_view source, std::u16string_view target);
    int CheckTempFolder();
    void ReportProgress(std::int32_t percent);
    const std::u16string& TempFolder() const { return tempFolder_; }

    // ---- drawing on the selected page ----
    int SetMeasurementUnits(std::int32_t unit);
    int SetOrigin(std::int32_t corner);
    double UnitsToPoints(double length);
    double ToPageX(double x);
    double ToPageY(double y);
    int SetPageSize(std::u16string_view paperName);
    int SetTextColor(double red, double green, double blue);
    int DrawBox(double left, double top, double width, double height, std::int32_t options);
    int DrawRoundedBox(double left, double top, double width, double height, double radius,
                       std::int32_t options);
    int DrawHTMLText(std::u16string_view text, double left, double top, double width);

    std::int32_t LastError = 0;
    std::function<void(std::int32_t percent)> OnProgress;

  private:
    struct HandleItem {
        TPDFDocument* document = nullptr;
        TPDFFont* font = nullptr;
    };
    enum class PaintResult { kPainted, kNothing, kFailed };

    std::int32_t HandleOfItem(const HandleItem& item);
    const HandleItem* ItemFromHandle(std::int32_t handle) const;
    TFennicStringList* FindFileList(std::u16string_view listName) const;
    void SetProgressPhase(std::int32_t pass, std::int32_t passes, double weight, std::int32_t offset);

    void DrawValueAppearances(TPDFForm& form, std::u16string_view name);

    // Flattening steps.
    TPDFIndRef* FieldAppearance(TPDFField& field, std::int32_t regenerate);
    PaintResult DrawFieldAppearance(TPDFField& field, TPDFIndRef* appearance);
    int WidgetPage(TPDFField& field);
    int FindWidgetPage(TPDFField& field);
    void WrapPageContentOnce();
    void RemoveWidgetReferences(TPDFField& field);
    void EmptyWidgetKids(TPDFField& field);

    // Merging steps.
    int MergeListInOnePass(const std::vector<std::u16string>& paths, std::u16string_view output);
    int MergeTwoFilesInto(std::u16string_view first, std::u16string_view second, std::u16string_view output);

    std::vector<std::unique_ptr<TPDFDocument>> documents_;
    TPDFDocument* selected_ = nullptr;
    TPDFFont* selectedFont_ = nullptr;
    TFennicStringList fileLists_;
    std::vector<std::unique_ptr<TFennicStringList>> ownedLists_;
    std::u16string tempFolder_;
    std::vector<HandleItem> handles_;
    double phaseWeight_ = 1;
    std::int32_t phaseOffset_ = 0;
    std::int32_t pass_ = 1;
    std::int32_t passes_ = 1;
    std::int32_t lastProgress_ = -1;
};

// The subclass the program creates; it adds nothing of its own.
class TOstrelPDFLibrary1016 : public TFennic {};

}  // namespace pdf
