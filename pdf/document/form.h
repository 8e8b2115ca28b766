#pragma once
// A document's interactive form: the /AcroForm dictionary walked once into a flat, depth-first
// list of its fields. The form and its fields only point into the document's object pool; they
// never free PDF objects themselves except through the pool's own delete operations.
//
// Field trees come from untrusted files: every walk along /Kids or /Parent is bounded in depth
// and remembers what it has visited, so a tree that leads back into itself ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/file/objects/objects.h"

namespace pdf {

class TPDFFont;
class TPDFForm;
class TPDFPainter;

// Resolves an indirect reference; when unset, the reference's own pool resolution is used.
using TPDFResolver = std::function<TPDFObject*(TPDFIndRef& reference)>;

class TPDFField {
  public:
    static constexpr int kOther = 0;
    static constexpr int kText = 1;
    static constexpr int kPushButton = 2;
    static constexpr int kCheckBox = 3;
    static constexpr int kRadioGroup = 4;
    static constexpr int kChoice = 5;
    static constexpr int kSignature = 6;
    static constexpr int kNonTerminal = 7;

    static constexpr std::int32_t kFlagRadio = 0x8000;
    static constexpr std::int32_t kFlagPushButton = 0x10000;
    static constexpr std::int32_t kFlagEdit = 0x40000;
    static constexpr std::int32_t kFlagMultiSelect = 0x200000;

    // How many /Parent links a lookup follows, and how deep /Kids trees and page trees are
    // walked. Real forms nest a handful of levels.
    static constexpr int kMaxTreeDepth = 256;

    TPDFField() = default;
    TPDFField(const TPDFField&) = delete;
    TPDFField& operator=(const TPDFField&) = delete;

    void LoadFromDictionary(TPDFObject* reference);

    // The key's value in the dictionary or in the nearest ancestor through /Parent; nil when none
    // has it. The /Parent chain is followed at most kMaxTreeDepth steps.
    TPDFObject* InheritedEntry(TPDFDictionary* dictionary, std::string_view key) const;

    // 0-6 as decided by /FT and /Ff, 7 for a node whose kids are fields.
    int Kind() const { return hasKids_ && (kind_ == kOther || kind_ == kText) ? kNonTerminal : kind_; }
    int RawKind() const { return kind_; }
    // Inherited /Ff, 0 when absent or not a number.
    std::int32_t Flags() const;

    std::u16string FullName() const;
    std::u16string GetValue() const;
    void SetValue(std::u16string_view text);

    // A new temporary field for the 1-based /Kids entry, owned by the caller; nil when /Kids is
    // not an array or the entry is not an indirect reference.
    std::unique_ptr<TPDFField> Kid(int index);
    int KidCount() const;

    // 1-based page of the widget through /P, -1 when none can be found.
    int PageNumber();
    TPDFIndRef* PageRef() const;
    // /P := a reference to `page` (the caller keeps its object); cached number := `number`.
    void SetPage(int number, TPDFIndRef* page);
    void SetPageNumberCache(int number) { pageNumber_ = number; }

    // Takes the field's reference out of its parent's /Kids; a parent left without kids leaves
    // its own parent the same way.
    void DetachFromParent();

    TPDFStructure* Pool() const { return pool_; }
    TPDFDictionary* Dictionary() const { return dictionary_; }
    // The very /Kids or /Fields item the field was loaded from; nil once deleted from there.
    TPDFObject* Reference() const { return reference_; }
    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    double LineWidth() const { return lineWidth_; }
    void SetLineWidth(double width) { lineWidth_ = width; }
    const std::u16string& PartialName() const { return partialName_; }
    bool HasKids() const { return hasKids_; }
    TPDFField* Parent() const { return parent_; }
    TPDFForm* Form() const { return form_; }
    bool IsTemporary() const { return temporary_; }
    // The export texts of a choice field's options, UTF-16, in /Opt order.
    const std::vector<std::u16string>& Options();

    // ---- appearance streams (form_appearance.cpp) ----
    // Check-box and radio styles: the /MK /CA character of ZapfDingbats each one draws.
    static constexpr int kStyleCross = 0;
    static constexpr int kStyleCheck = 1;
    static constexpr int kStyleCircle = 2;
    static constexpr int kStyleFramedTick = 3;
    static constexpr int kStyleFramedDot = 4;
    static constexpr int kStyleDiamond = 5;
    static constexpr int kStyleSquare = 6;
    static constexpr int kStyleStar = 7;
    // The border of an ordinary field.
    static constexpr int kStyleBorder = 8;

    // Builds or rebuilds the normal appearance (or the state appearances of a check box or
    // radio widget). The flag does not change what is built.
    void BuildFieldAppearance(bool regenerate);
    // /AP /N when it is an indirect reference (kinds 1, 2, 5, 6; rebuilt first for 1, 2 and 5
    // when `regenerate`), else nil.
    TPDFIndRef* NormalAppearance(bool regenerate);
    // Check box and radio: rebuilt, then /AP /N /<current /AS> when an indirect reference.
    TPDFIndRef* StateAppearance();
    void BuildStateAppearances(int style, int alignment);
    void DrawBorderAndBackground(TPDFPainter& painter, double& inset, int style, int cells, double height,
                                 double width);

    double DAFontSize() const;
    std::string DAFontName() const;
    TPDFObject* DAFontReference() const;
    std::string DAColourSpace() const;
    double DAColourComponent(int n) const;
    void SetDAFont(int index);
    void SetZapfDingbatsDA();
    void SetMKEntry(std::string_view key, TPDFObject* value);
    std::u16string PushButtonCaption() const;
    std::int32_t MaxLen() const;
    bool FlagApplies(int bit) const;
    // The letters of the value that the last appearance could not draw with the field's font
    // (each once, in order of appearance); empty when every letter was drawn as itself.
    const std::u16string& UnencodableLetters() const { return unencodable_; }

  private:
    friend class TPDFForm;

    TPDFObject* Resolve(TPDFObject* object) const;
    int ComputeKind();
    void SetParent(TPDFField* parent);
    TPDFObject* OwnOrInherited(std::string_view key) const;
    void SetValueEntry(std::u16string_view text, std::string_view key);
    void SetButtonEntry(const std::string& state, std::string_view key);
    bool HasStateAppearance(const std::string& state) const;
    std::string ButtonStateName(std::u16string_view text) const;
    void SetChoiceEntry(std::u16string_view text, std::string_view key);
    void ValueChanged();
    std::int64_t PagesBefore(TPDFIndRef& page) const;
    // Appearance helpers (form_appearance.cpp).
    std::string DAText() const;
    void BuildStateStreams(int style, int alignment, double height, double width, TPDFStream* off,
                           TPDFStream* on);
    TPDFObject* AppearanceTarget(TPDFDictionary& ap, TPDFDictionary& mk, int kind);
    void DrawFieldText(TPDFPainter& painter, TPDFFont& font, std::u16string_view text, double w, double h,
                       double inset, int kind);
    void DrawFramedState(TPDFPainter& painter, int style, double xc, double yc, TPDFStream* off,
                         TPDFStream* on);
    void StoreAppearance(TPDFStream& target, std::string content);

    TPDFStructure* pool_ = nullptr;
    TPDFDictionary* dictionary_ = nullptr;
    TPDFObject* reference_ = nullptr;
    std::int32_t refNumber_ = 0;
    std::int32_t refGeneration_ = 0;
    bool isRef_ = false;
    std::vector<std::u16string> options_;
    bool optionsLoaded_ = false;
    double left_ = 0;
    double top_ = 0;
    double width_ = 0;
    double height_ = 0;
    double lineWidth_ = 0;
    std::u16string partialName_;
    int pageNumber_ = -1;
    int kind_ = kOther;
    bool hasKids_ = false;
    TPDFField* parent_ = nullptr;
    TPDFForm* form_ = nullptr;
    bool temporary_ = false;
    TPDFResolver resolver_;
    std::u16string unencodable_;
    // Set while an appearance is built: a rebuild asked for from inside the build (SetDAFont
    // reports a changed value) returns at once instead of starting over without end.
    bool building_ = false;
};

class TPDFForm {
  public:
    // Makes `object` indirect: (sender, out number, object, out generation).
    using NewObjectEvent = std::function<void(TPDFObject* sender, std::int32_t& number, TPDFObject* object,
                                              std::int32_t& generation)>;
    // A reference to standard font 0-13, registered in the form's /DR.
    using StandardFontEvent = std::function<TPDFIndRef*(int index)>;
    // Rebuilds a field's appearance after its value changed on a form whose /NeedAppearances is
    // false; installed by the appearance builder.
    using AppearanceEvent = std::function<void(TPDFField& field)>;

    static constexpr int kStandardFontCount = 14;

    TPDFForm() = default;
    ~TPDFForm();
    TPDFForm(const TPDFForm&) = delete;
    TPDFForm& operator=(const TPDFForm&) = delete;

    void LoadFromAcroForm(TPDFDictionary* acroForm);

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    // The 0-based entry, nil when out of range.
    TPDFField* Field(int index) const;
    // Sets every field whose full name equals `name` exactly; true when one matched.
    bool SetValueByName(std::u16string_view name, std::u16string_view value);

    // "true" or "false" as written, empty when absent.
    std::string GetNeedAppearances() const;
    void SetNeedAppearances(bool flag);

    // Takes the field out of the tree and the list and hands it to the caller; nil when the
    // index is out of range.
    std::unique_ptr<TPDFField> DeleteField(int index);

    void AddFontResource(TPDFFont& font);
    // A new reference to the form's /DR for an appearance's /Resources, after /DR was given
    // /ProcSet [/PDF /Text] (and made indirect when it was a direct dictionary); nil without /DR.
    TPDFObject* SharedResources();
    TPDFObject* FindFontResource(std::string_view name);
    // A new reference to `object`, made indirect through the new-object event (or the pool's);
    // nil when neither is installed.
    TPDFIndRef* RegisterIndirect(TPDFObject* object);
    // Writes changed XFA packets back before a save. Nothing in this system edits XFA, so /XFA is
    // saved as it was read.
    void WriteBackXFA() {}
    // Stores Flate-compressed packet data: under /XFA's (name, stream) pair of that name (a new
    // pair when none, /XFA made an array first when it is not one); without a name, as the
    // single /XFA stream.
    void WriteXFAPacket(std::string_view packetName, std::string_view data);

    // Draws the normal appearance of every text and choice field named `name`, and of every
    // such widget under one, from its value, whatever /NeedAppearances says (which is left as
    // it is): a viewer that does not rebuild appearances shows them as they are.
    void DrawValueAppearances(std::u16string_view name);

    // (full name, letters) of every field whose last appearance could not draw some letters of
    // its value with the field's font; see TPDFField::UnencodableLetters.
    std::vector<std::pair<std::u16string, std::u16string>> UnencodableLetters() const;

    // Index 0-13 of a standard short resource name (Helv, ZaDb...), -1 for any other name.
    static int StandardFontIndex(std::string_view name);
    static std::string_view StandardFontShortName(int index);

    TPDFStructure* Pool() const { return pool_; }
    TPDFDictionary* AcroForm() const { return acroForm_; }
    TPDFArray* FieldsArray() const { return fieldsArray_; }
    TPDFArray* COArray() const { return coArray_; }
    TPDFDictionary* DR() const { return dr_; }

    NewObjectEvent OnNewObject;
    StandardFontEvent OnStandardFont;
    AppearanceEvent OnBuildAppearance;
    TPDFResolver Resolver;

  private:
    void AddField(TPDFField* parent, TPDFObject* reference, int depth,
                  std::unordered_set<const TPDFDictionary*>& visited);
    TPDFObject* Resolve(TPDFObject* object) const;

    TPDFStructure* pool_ = nullptr;
    TPDFDictionary* acroForm_ = nullptr;
    std::vector<std::unique_ptr<TPDFField>> fields_;
    TPDFArray* fieldsArray_ = nullptr;
    TPDFArray* coArray_ = nullptr;
    TPDFDictionary* dr_ = nullptr;
};

}  // namespace pdf
