// Field appearance streams: the normal appearance of text, push-button, choice and signature
// fields and the on/off streams of check boxes and radio buttons, drawn from the field's
// rectangle, /MK, /BS, /DA, /Q, /Ff and value. Refuses nothing with an error: a field without
// size, font or resources simply gets less (no stream, or border and background only).

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdf/document/font.h"
#include "pdf/document/form.h"
#include "pdf/document/painter.h"
#include "pdf/file/objects/parser.h"
#include "pdf/file/objects/serialiser.h"
#include "pdf/file/objects/text_string.h"

namespace pdf {
namespace {

// The flag bits that apply to each kind, each number followed by "-".
constexpr std::string_view kTextFlags = "13-14-21-23-24-25-28-";
// Each list holds 1-based bit numbers in decimal, each followed by a dash, so FlagApplies can
// search for "<bit>-" and accept a match at the start of the list or right after a dash.
constexpr std::string_view kButtonFlags = "16-17-26-";
constexpr std::string_view kChoiceFlags = "18-19-20-22-23-27-";

// These are 1-based /Ff bit numbers as FlagApplies takes them; bit n is the value 1 << (n - 1), so
// comb (25) is 0x1000000.
constexpr int kFlagMultiline = 13;
constexpr int kFlagPassword = 14;
constexpr int kFlagFileSelect = 21;
constexpr int kFlagComb = 25;

// Indices into the form's standard fonts, as SetDAFont and TPDFForm::StandardFontShortName take
// them.
constexpr int kHelvetica = 4;
constexpr int kZapfDingbats = 13;
// Size of a multiline text whose /DA asks for automatic size, before it is fitted.
constexpr double kMultilineAutoSize = 12;
// An automatically sized single line never gets smaller than this.
constexpr double kMinimumAutoSize = 4;
// Share of the box height an automatically sized single line may take.
constexpr double kAutoHeightShare = 0.74;

// The /MK /CA character of each check-box style.
constexpr std::array<std::string_view, 8> kStyleCharacters = {"8", "4", "l", "Q1", "Q2", "u", "n", "H"};

// Resolves one step through the reference's own Resolve; any object that is not a reference comes
// back unchanged.
TPDFObject* Resolved(TPDFObject* object) {
    TPDFIndRef* ref = As<TPDFIndRef>(object);
    return ref != nullptr ? ref->Resolve() : object;
}

// True when the field or one of its ancestors is among `fields` (parent chains are only as deep
// as the form's tree walk goes).
bool IsOrIsUnder(const TPDFField& field, const std::unordered_set<const TPDFField*>& fields) {
    // Walks parent_ pointers from the field itself upward, so a match on the field or on any
    // ancestor counts; the walk ends at a field whose Parent() is nil.
    for (const TPDFField* node = &field; node != nullptr; node = node->Parent()) {
        if (fields.count(node) != 0) {
            return true;
        }
    }
    return false;
}

// Resolves a reference first. Anything that is not numeric, and any NaN or infinite value, yields
// the fallback, so callers can clamp and convert the result without further checks.
double NumberOf(TPDFObject* object, double fallback = 0) {
    object = Resolved(object);
    if (object == nullptr || object->Tag() != TPDFObject::kTagNumeric) {
        return fallback;
    }
    const double value = static_cast<TPDFNumeric*>(object)->GetValue();
    return std::isfinite(value) ? value : fallback;
}

// Deletes before setting, so the key is left holding only the new value; it is used wherever an
// entry may already exist.
void Replace(TPDFDictionary& dictionary, std::string_view key, TPDFObject* value) {
    dictionary.DeleteKey(key);
    dictionary.SetValue(key, value);
}

// Strips space, tab, CR, LF and form feed from both ends; an all-blank text becomes empty.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits on the same blanks into views that point into `text`, so the string must stay alive and
// unchanged while the tokens are used. Runs of blanks give no empty tokens: " 0  g" gives ["0",
// "g"].
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::string_view(" \t\r\n\f").find(text[i]) != std::string_view::npos) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && std::string_view(" \t\r\n\f").find(text[i]) == std::string_view::npos) {
            ++i;
        }
        if (i > start) {
            out.push_back(text.substr(start, i - start));
        }
    }
    return out;
}

// Index of the first token equal to `op`, or -1.
int FindToken(const std::vector<std::string_view>& tokens, std::string_view op) {
    const auto it = std::find(tokens.begin(), tokens.end(), op);
    return it == tokens.end() ? -1 : static_cast<int>(it - tokens.begin());
}

// The letter without its mark for the Latin letters of Central and Eastern Europe and Turkey
// (U+0100..U+017F, U+0218..U+021B); 0 when there is none.
char16_t BaseLetter(char16_t c) {
    static constexpr std::string_view kExtendedA =
        "AaAaAaCcCcCcCcDd"
        "DdEeEeEeEeEeGgGg"
        "GgGgHhHhIiIiIiIi"
        "IiIiJjKkkLlLlLlL"
        "lLlNnNnNnnNnOoOo"
        "OoOoRrRrRrSsSsSs"
        "SsTtTtTtUuUuUuUu"
        "UuUuWwYyYZzZzZzs";
    // Latin-1 letters, for fonts whose encoding lacks them (the standard encoding); a blank
    // marks a character without a plain base letter.
    static constexpr std::string_view kLatin1 =
        "AAAAAA CEEEEIIII NOOOOO OUUUUY  "
        "aaaaaa ceeeeiiii nooooo ouuuuy y";
    // U+00C0..U+00FF index kLatin1[0..63]; a blank there gives 0, so the caller drops the letter.
    if (c >= 0xC0 && c < 0x100) {
        const char base = kLatin1[c - 0xC0];
        return base != ' ' ? static_cast<char16_t>(base) : char16_t{0};
    }
    if (c >= 0x100 && c < 0x180) {
        return static_cast<char16_t>(kExtendedA[c - 0x100]);
    }
    if (c >= 0x218 && c <= 0x21B) {
        return static_cast<char16_t>(std::string_view("SsTt")[c - 0x218]);
    }
    return 0;
}

// Whether the font's code map has the character itself (the map's own lookup gives the space
// for a character it lacks). A map without one-character sections writes two-byte codes.
bool Encodable(const TPDFFont& font, char16_t unit) {
    // An identity map encodes every 16-bit unit directly, so every letter counts as drawable.
    const TOstrelPDFLibraryCMap& map = font.CodeMap();
    if (map.Identity()) {
        return true;
    }
    bool anySection = false;
    for (const auto& section : map.Sections()) {
        if (section.InputSize() == 2) {
            anySection = true;
            if (section.Has(unit)) {
                return true;
            }
        }
    }
    // This is reached with true only when no two-byte section exists; sections that exist but lack
    // the unit give false.
    return !anySection;
}

// The text as the font can draw it: a letter the font cannot encode becomes its base letter
// when the font has that one, else it is left out; every such letter is added to `missing`
// once. Line breaks and other control characters pass unchanged.
std::u16string DrawableText(const TPDFFont& font, std::u16string_view text, std::u16string& missing) {
    // The output never grows, because each unit is kept, replaced by one base letter, or dropped.
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        // Control units below U+0020 and the no-break space are kept without asking the font, so
        // line breaks survive for the wrapping code.
        if (c < 0x20 || c == 0xA0 || Encodable(font, c)) {
            out.push_back(c);
            continue;
        }
        // `missing` may already hold letters from earlier text; this check keeps each letter
        // listed once across calls.
        if (missing.find(c) == std::u16string::npos) {
            missing.push_back(c);
        }
        // The base letter is checked against the font too, so a font lacking both drops the
        // letter; it stays recorded in `missing` either way.
        const char16_t base = BaseLetter(c);
        if (base != 0 && Encodable(font, base)) {
            out.push_back(base);
        }
    }
    return out;
}

// Resets a flag when the scope ends, however it ends.
class FlagScope {
  public:
    // Sets the flag on construction; the destructor clears it, also when the scope is left by an
    // exception.
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};

// `present` tells an absent /BC or /BG apart from an empty array; an empty array still switches on
// the border or background but sets no colour.
struct Colour {
    std::vector<double> items;
    bool present = false;
};

// Items that are not finite numbers become 0 instead of being skipped, so each component keeps its
// position.
Colour ColourOf(TPDFDictionary& mk, std::string_view key) {
    Colour colour;
    if (TPDFArray* array = As<TPDFArray>(Resolved(mk.GetValue(key, false)))) {
        colour.present = true;
        for (int i = 0; i < array->Count(); ++i) {
            colour.items.push_back(NumberOf(array->GetItem(i)));
        }
    }
    return colour;
}

// Returns the name's text, or empty when the key is absent or not a name; the colour code reads
// empty as no separation.
std::string NameEntry(TPDFDictionary& dictionary, std::string_view key) {
    const TPDFName* name = As<TPDFName>(Resolved(dictionary.GetValue(key, false)));
    return name != nullptr ? name->GetValue() : std::string();
}

// Chooses the operator by component count: 1 is gray or, with a separation name, a tint of it; 3
// is RGB; 4 is CMYK. Any other count, zero included, leaves the painter's current stroke colour.
void ApplyStrokeColour(TPDFPainter& painter, const Colour& colour, const std::string& separation) {
    const auto& v = colour.items;
    if (v.size() == 1) {
        if (!separation.empty()) {
            painter.SetStrokeSeparation(separation, v[0]);
        } else {
            painter.SetStrokeColor(v[0], v[0], v[0]);
        }
    } else if (v.size() == 3) {
        painter.SetStrokeColor(v[0], v[1], v[2]);
    } else if (v.size() == 4) {
        painter.SetStrokeColorCMYK(v[0], v[1], v[2], v[3]);
    }
}

void ApplyFillColour(TPDFPainter& painter, const Colour& colour, const std::string& separation) {
    const auto& v = colour.items;
    if (v.size() == 1) {
        if (!separation.empty()) {
            painter.SetFillSeparation(separation, v[0]);
        } else {
            painter.SetFillColor(v[0], v[0], v[0]);
        }
    } else if (v.size() == 3) {
        painter.SetFillColor(v[0], v[1], v[2]);
    } else if (v.size() == 4) {
        painter.SetFillColorCMYK(v[0], v[1], v[2], v[3]);
    }
}

void FillPolygon(TPDFPainter& painter, std::initializer_list<std::array<double, 2>> points) {
    bool first = true;
    for (const auto& p : points) {
        if (first) {
            painter.MoveTo(p[0], p[1]);
            first = false;
        } else {
            painter.LineTo(p[0], p[1]);
        }
    }
    painter.ClosePath();
    painter.EndPath(true, false);
}

// The two bevel polygons of a beveled or inset border.
void UpperLeftBevel(TPDFPainter& painter, double w, double h, double lw) {
    // With w = 100, h = 20 and lw = 1 the points are (1,19) (99,19) (98,18) (2,18) (2,2) (1,1): a
    // band one line width thick along the top and left edges.
    FillPolygon(painter, {{lw, h - lw},
                          {w - lw, h - lw},
                          {w - 2 * lw, h - 2 * lw},
                          {2 * lw, h - 2 * lw},
                          {2 * lw, 2 * lw},
                          {lw, lw}});
}

// This is the matching band along the bottom and right edges; the same numbers give (1,1) (2,2)
// (98,2) (98,18) (99,19) (99,1).
void LowerRightBevel(TPDFPainter& painter, double w, double h, double lw) {
    FillPolygon(painter, {{lw, lw},
                          {2 * lw, 2 * lw},
                          {w - 2 * lw, 2 * lw},
                          {w - 2 * lw, h - 2 * lw},
                          {w - lw, h - lw},
                          {w - lw, lw}});
}

// Nothing here clears the painter. State streams built from one painter therefore take what was
// drawn for the off state as the start of the on state.
std::string Wrapped(const TPDFPainter& painter) {
    return "q " + painter.GetContent() + " Q";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading and writing /DA

std::string TPDFField::DAText() const {
    // A /DA on the field or inherited through /Parent wins. Only when none of them is a string is
    // the form's /DA used.
    if (const TPDFString* own = As<TPDFString>(Resolve(OwnOrInherited("DA")))) {
        return own->GetValue();
    }
    TPDFDictionary* acroForm = form_ != nullptr ? form_->AcroForm() : nullptr;
    if (acroForm != nullptr) {
        if (const TPDFString* da = As<TPDFString>(Resolve(acroForm->GetValue("DA", false)))) {
            return da->GetValue();
        }
    }
    return {};
}

// Reads the number just before the first "Tf". For example, "/Helv 12 Tf 0 g" gives the head
// "/Helv 12" and size 12. A missing Tf, no blank in the head, or an unreadable number gives 0,
// which DrawFieldText treats as automatic size.
double TPDFField::DAFontSize() const {
    const std::string da = DAText();
    const std::size_t tf = da.find("Tf");
    if (tf == std::string::npos) {
        return 0;
    }
    const std::string_view head = Trim(std::string_view(da).substr(0, tf));
    const std::size_t blank = head.find_last_of(' ');
    if (blank == std::string_view::npos) {
        return 0;
    }
    const double size = PDFStrToFloat(head.substr(blank + 1));
    return std::isfinite(size) ? size : 0;
}

// Takes the text before the first "Tf", drops its last word (the size) and returns what follows
// the last slash: "/Helv 12 Tf" gives "Helv". Without a slash the result is empty.
std::string TPDFField::DAFontName() const {
    const std::string da = DAText();
    const std::size_t tf = da.find("Tf");
    if (tf == std::string::npos) {
        return {};
    }
    std::string_view head = Trim(std::string_view(da).substr(0, tf));
    const std::size_t blank = head.find_last_of(' ');
    head = Trim(head.substr(0, blank == std::string_view::npos ? 0 : blank));
    const std::size_t slash = head.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(head.substr(slash + 1));
}

// An empty name or a missing form gives nil without a lookup; otherwise the form's /DR lookup
// decides.
TPDFObject* TPDFField::DAFontReference() const {
    const std::string name = DAFontName();
    return name.empty() || form_ == nullptr ? nullptr : form_->FindFontResource(name);
}

// Each later check overrides an earlier one, whatever the token order: gray beats a separation,
// which beats CMYK, which beats RGB. A separation needs both scn and a cs with a token before it,
// and is reported as "Separation: " plus that token, slash included.
std::string TPDFField::DAColourSpace() const {
    const std::string da = DAText();
    const std::vector<std::string_view> tokens = Tokens(da);
    std::string space;
    if (FindToken(tokens, "rg") >= 0) {
        space = "DeviceRGB";
    }
    if (FindToken(tokens, "k") >= 0) {
        space = "DeviceCMYK";
    }
    const int cs = FindToken(tokens, "cs");
    if (FindToken(tokens, "scn") >= 0 && cs >= 1) {
        space = "Separation: " + std::string(tokens[static_cast<std::size_t>(cs - 1)]);
    }
    if (FindToken(tokens, "g") >= 0) {
        space = "DeviceGray";
    }
    return space;
}

// Takes the n-th operand (1-based) of the first colour operator found, checking rg, then k, then
// g, then scn; gray and scn only ever give their single operand.
double TPDFField::DAColourComponent(int n) const {
    const std::string da = DAText();
    const std::vector<std::string_view> tokens = Tokens(da);
    const auto operand = [&](int op, int count, int index) -> double {
        // Operands sit right before their operator. With tokens [/Helv 12 Tf 0 0 1 rg], rg is at
        // 6, so component 3 is at 6 - 3 + 3 - 1 = 5, which is "1". A missing operator, an index
        // out of range or too few tokens give 0.
        const int at = op - count + index - 1;
        if (op < 0 || index < 1 || index > count || at < 0) {
            return 0;
        }
        const double v = PDFStrToFloat(tokens[static_cast<std::size_t>(at)]);
        return std::isfinite(v) ? v : 0;
    };
    if (const int rg = FindToken(tokens, "rg"); rg >= 0) {
        return operand(rg, 3, n);
    }
    if (const int k = FindToken(tokens, "k"); k >= 0) {
        return operand(k, 4, n);
    }
    if (const int g = FindToken(tokens, "g"); g >= 0) {
        return operand(g, 1, 1);
    }
    return operand(FindToken(tokens, "scn"), 1, 1);
}

// Points the field's /DA at standard font `index`, or at Helvetica when the index has no short
// name. The rest of the string is kept, and the result is written as the field's own /DA.
void TPDFField::SetDAFont(int index) {
    if (dictionary_ == nullptr) {
        return;
    }
    std::string_view shortName = TPDFForm::StandardFontShortName(index);
    if (shortName.empty()) {
        shortName = TPDFForm::StandardFontShortName(kHelvetica);
    }
    const std::string font = "/" + std::string(shortName);
    std::string da = DAText();
    // With no /DA anywhere, a fresh one is made with automatic size and black RGB text.
    if (da.empty() && As<TPDFString>(Resolve(OwnOrInherited("DA"))) == nullptr) {
        da = font + " 0 Tf 0 0 0 rg";
    } else {
        const std::vector<std::string_view> tokens = Tokens(da);
        // In "/F size Tf" the font name is two tokens before Tf; with fewer tokens before it, the
        // name is put in front instead.
        const int tf = FindToken(tokens, "Tf");
        if (tf < 0) {
            da += " " + font + " 0 Tf";
        } else if (tf >= 2) {
            const std::string_view operand = tokens[static_cast<std::size_t>(tf - 2)];
            // The token is a view into `da`, so its offset is found by pointer difference; `da`
            // must not change between Tokens and this replace. For a font whose short name is
            // Helv, "0 g /Cour 9 Tf" becomes "0 g /Helv 9 Tf".
            const auto at = static_cast<std::size_t>(operand.data() - da.data());
            da.replace(at, operand.size(), font);
        } else {
            da.insert(0, font + " ");
        }
    }
    // The value is written as a new literal string in the field's own dictionary, so an ancestor's
    // or the form's /DA is left as it was.
    Replace(*dictionary_, "DA", pool_->NewString(da, TPDFString::kLiteral));
    // This may ask for an appearance rebuild; BuildFieldAppearance, which calls this method,
    // ignores that request while building_ is set.
    ValueChanged();
}

void TPDFField::SetZapfDingbatsDA() {
    // Only the field's own /DA: an ancestor's or the form's default one is shared with fields
    // that draw text.
    if (dictionary_ == nullptr) {
        return;
    }
    constexpr std::string_view kZapfDA = "/ZaDb 0 Tf 0 0 0 rg";
    // An own /DA string is changed in place, so an indirect one keeps its object number; otherwise
    // a new direct string is set.
    if (auto* own = const_cast<TPDFString*>(As<TPDFString>(Resolve(dictionary_->GetValue("DA", false))))) {
        own->SetValue(std::string(kZapfDA));
        return;
    }
    Replace(*dictionary_, "DA", pool_->NewString(std::string(kZapfDA), TPDFString::kLiteral));
}

void TPDFField::SetMKEntry(std::string_view key, TPDFObject* value) {
    if (dictionary_ == nullptr) {
        return;
    }
    // A missing or non-dictionary /MK is replaced by a new dictionary, made indirect through the
    // form when possible and stored directly otherwise.
    TPDFDictionary* mk = As<TPDFDictionary>(Resolve(dictionary_->GetValue("MK", false)));
    if (mk == nullptr) {
        mk = pool_->NewDictionary();
        TPDFIndRef* ref = form_ != nullptr ? form_->RegisterIndirect(mk) : nullptr;
        Replace(*dictionary_, "MK", ref != nullptr ? static_cast<TPDFObject*>(ref) : mk);
    }
    Replace(*mk, key, value);
}

std::u16string TPDFField::PushButtonCaption() const {
    TPDFDictionary* mk =
        dictionary_ != nullptr ? As<TPDFDictionary>(Resolve(dictionary_->GetValue("MK", false))) : nullptr;
    const TPDFString* ca = mk != nullptr ? As<TPDFString>(Resolve(mk->GetValue("CA", false))) : nullptr;
    return ca != nullptr ? PDFTextToWide(ca->GetValue()) : std::u16string();
}

// A missing, non-numeric or non-finite /MaxLen gives 0. Clamping before the cast keeps huge or
// negative numbers within int32.
std::int32_t TPDFField::MaxLen() const {
    return static_cast<std::int32_t>(std::clamp(NumberOf(OwnOrInherited("MaxLen")), 0.0, 2147483647.0));
}

bool TPDFField::FlagApplies(int bit) const {
    // Bits outside 1..32, or not set in the inherited /Ff, never apply. For example, /Ff 0x1000000
    // has bit 25 set.
    if (bit < 1 || bit > 32 || ((static_cast<std::uint32_t>(Flags()) >> (bit - 1)) & 1U) == 0) {
        return false;
    }
    std::string_view listed;
    // Signature, non-terminal and other kinds have no listed flags, so no bit applies to them.
    switch (Kind()) {
        case kText:
            listed = kTextFlags;
            break;
        case kPushButton:
        case kCheckBox:
        case kRadioGroup:
            listed = kButtonFlags;
            break;
        case kChoice:
            listed = kChoiceFlags;
            break;
        default:
            return false;
    }
    // The match must start the list or follow a dash, so bit 5 does not match inside "25-". For
    // comb (25) in the text list, the match follows "24-" and counts.
    const std::string entry = std::to_string(bit) + "-";
    for (std::size_t at = listed.find(entry); at != std::string_view::npos; at = listed.find(entry, at + 1)) {
        if (at == 0 || listed[at - 1] == '-') {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Border and background

void TPDFField::DrawBorderAndBackground(TPDFPainter& painter, double& inset, int style, int cells,
                                        double height, double width) {
    // Defaults before /MK and /BS are read: inset 1, white fill, black stroke, line width 1.
    double lw = 1;
    inset = 1;
    painter.SetFillColor(1, 1, 1);
    painter.SetStrokeColor(0, 0, 0);
    painter.SetLineWidth(1);
    std::string borderStyle;
    Colour border;
    Colour background;
    // A /BC array alone selects a solid border, and /BS /S below may still override that style.
    // The colour-space names read here only matter for one-component colours.
    if (TPDFDictionary* mk = As<TPDFDictionary>(Resolve(dictionary_->GetValue("MK", false)))) {
        border = ColourOf(*mk, "BC");
        if (border.present) {
            borderStyle = "S";
            ApplyStrokeColour(painter, border, NameEntry(*mk, "FennicBCColorSpace"));
        }
        background = ColourOf(*mk, "BG");
        if (background.present) {
            ApplyFillColour(painter, background, NameEntry(*mk, "FennicBGColorSpace"));
        }
    }
    TPDFDictionary* bs = As<TPDFDictionary>(Resolve(dictionary_->GetValue("BS", false)));
    if (bs != nullptr) {
        // A numeric /BS /W always becomes the inset, but only a width from 0 to 3 becomes the line
        // width. For example, W 5 gives inset 5 with line width 1.
        TPDFObject* w = Resolved(bs->GetValue("W", false));
        if (w != nullptr && w->Tag() == TPDFObject::kTagNumeric) {
            inset = NumberOf(w);
            if (inset >= 0 && inset <= 3) {
                lw = inset;
            }
            painter.SetLineWidth(lw);
        }
        if (const TPDFName* s = As<TPDFName>(Resolved(bs->GetValue("S", false)))) {
            borderStyle = s->GetValue();
        }
    }
    // The width actually used is kept for text placement and for the check-box symbols.
    lineWidth_ = lw;
    const double r = std::min(width, height) / 2;
    const double cx = width / 2;
    const double cy = height / 2;
    const bool circular = style == kStyleCircle || style == kStyleFramedDot;
    // The background is filled before the border so the border lies over it. Circular styles get a
    // circle whose radius is half the smaller side less half the line width; other styles fill the
    // whole rectangle.
    if (background.present) {
        if (circular) {
            painter.DrawCircle(true, false, cx, cy, r - lw / 2);
        } else {
            painter.DrawRectangle(true, false, 0, height, width, height);
        }
    }
    // Nothing more is drawn when /MK has no /BC or /BS /W gave width 0; the inset chosen above
    // still holds.
    if (!(lw > 0) || !border.present) {
        return;
    }
    const auto strokeShape = [&] {
        if (circular) {
            painter.DrawCircle(false, true, cx, cy, r - lw);
        } else {
            painter.DrawRectangle(false, true, lw / 2, height - lw / 2, width - lw, height - lw);
        }
    };
    if (borderStyle == "S") {
        strokeShape();
        // Comb fields get a divider per cell at x = width * u / cells, starting at 0. Width 100
        // with 4 cells gives lines at 0, 25, 50 and 75; circular shapes get none.
        for (int u = 0; !circular && u < cells; ++u) {
            const double x = width * u / cells;
            painter.DrawLine(x, lw / 2, x, height - lw);
        }
    } else if (borderStyle == "D" && bs != nullptr) {
        TPDFArray* d = As<TPDFArray>(Resolved(bs->GetValue("D", false)));
        const int n = d != nullptr ? d->Count() : 0;
        // Dash and gap come from the first two /D entries. A single entry is used for both, and a
        // missing or empty array gives 0.
        const double dash = n >= 1 ? NumberOf(d->GetItem(0)) : 0;
        const double gap = n >= 2 ? NumberOf(d->GetItem(1)) : dash;
        painter.SetDash(dash, gap);
        strokeShape();
    } else if (borderStyle == "U") {
        // An underline is a single line half a line width above the bottom, whatever the shape.
        painter.DrawLine(0, lw / 2, width, lw / 2);
    } else if (borderStyle == "B" || borderStyle == "I") {
        strokeShape();
        if (circular) {
            return;
        }
        // The bevel bands take two more widths inside the stroke, so the content starts three
        // widths in. A circular shape has already returned with its inset unchanged.
        inset = 3 * lw;
        const bool beveled = borderStyle == "B";
        if (beveled) {
            painter.SetFillColor(1, 1, 1);
        } else {
            painter.SetFillColor(0.5, 0.5, 0.5);
        }
        UpperLeftBevel(painter, width, height, lw);
        const auto& bg = background.items;
        // The lower-right band is gray 0.7 for the inset style. For the beveled style it is the
        // background at 70% (RGB) or halved (CMYK); with a gray or absent background it keeps the
        // white set for the upper band.
        if (!beveled) {
            painter.SetFillColor(0.7, 0.7, 0.7);
        } else if (bg.size() == 3) {
            painter.SetFillColor(bg[0] * 0.7, bg[1] * 0.7, bg[2] * 0.7);
        } else if (bg.size() == 4) {
            painter.SetFillColorCMYK(bg[0] / 2, bg[1] / 2, bg[2] / 2, bg[3] / 2);
        }
        LowerRightBevel(painter, width, height, lw);
    }
}

// ---------------------------------------------------------------------------------------------
// Normal appearance

TPDFObject* TPDFField::AppearanceTarget(TPDFDictionary& ap, TPDFDictionary& mk, int kind) {
    // An existing /N stream is reused and redrawn in place, so every holder of that stream sees
    // the new content.
    TPDFObject* normal = Resolve(ap.GetValue("N", false));
    if (TPDFStream* stream = As<TPDFStream>(normal)) {
        return stream;
    }
    // An /N dictionary holds on/off states, which are rebuilt in the style matching /MK /CA; a
    // character matching no style gives the check style. A missing or non-string /CA uses the
    // kind's default, and a missing one is written. The nil result means no normal stream is
    // drawn.
    if (As<TPDFDictionary>(normal) != nullptr) {
        std::string character = kind == kRadioGroup ? "l" : "4";
        if (mk.GetValue("CA", false) == nullptr) {
            mk.SetValue("CA", pool_->NewString(character, TPDFString::kLiteral));
        } else if (const TPDFString* ca = As<TPDFString>(Resolve(mk.GetValue("CA", false)))) {
            character = ca->GetValue();
        }
        const auto it = std::find(kStyleCharacters.begin(), kStyleCharacters.end(), character);
        const int style =
            it == kStyleCharacters.end() ? kStyleCheck : static_cast<int>(it - kStyleCharacters.begin());
        BuildStateAppearances(style, 1);
        return nullptr;
    }
    // form_ is not checked here; BuildFieldAppearance has already returned when there is no form.
    TPDFStream* stream = pool_->NewStream(std::string_view(), false);
    TPDFIndRef* ref = form_->RegisterIndirect(stream);
    Replace(ap, "N", ref != nullptr ? static_cast<TPDFObject*>(ref) : stream);
    return stream;
}

void TPDFField::BuildFieldAppearance(bool /*regenerate*/) {
    // building_ set means this call came from inside a build, for instance through SetDAFont's
    // change report, so it returns at once.
    if (building_ || dictionary_ == nullptr || form_ == nullptr || form_->AcroForm() == nullptr) {
        return;
    }
    const FlagScope scope(building_);
    double w = width_;
    double h = height_;
    const int kind = Kind();
    // Only kinds text through signature with a positive size get an appearance; a NaN size fails
    // this test too.
    if (!(w > 0 && h > 0) || kind < kText || kind > kSignature) {
        return;
    }
    // Check boxes, radios and signatures draw no text, so their text stays empty.
    std::u16string text;
    if (kind == kText || kind == kChoice) {
        text = GetValue();
    } else if (kind == kPushButton) {
        text = PushButtonCaption();
    }
    TPDFDictionary* dr = As<TPDFDictionary>(Resolve(form_->AcroForm()->GetValue("DR", false)));
    TPDFDictionary* ap = As<TPDFDictionary>(Resolve(dictionary_->GetValue("AP", false)));
    TPDFDictionary* mk = As<TPDFDictionary>(Resolve(dictionary_->GetValue("MK", false)));
    // /MK and /AP are created as direct dictionaries when absent, so the later steps can write
    // into them.
    if (mk == nullptr) {
        mk = pool_->NewDictionary();
        Replace(*dictionary_, "MK", mk);
    }
    // The value is clamped before the int cast so a huge /R cannot overflow it. Only exactly 90,
    // 180 and 270 rotate the painter, but any R whose quotient by 90 is odd swaps width and
    // height.
    const int rotation = static_cast<int>(std::clamp(NumberOf(mk->GetValue("R", false)), -1e9, 1e9));
    if (ap == nullptr) {
        ap = pool_->NewDictionary();
        Replace(*dictionary_, "AP", ap);
    }
    TPDFStream* target = As<TPDFStream>(AppearanceTarget(*ap, *mk, kind));
    // A check box or radio returns here after its states were built. Without /DR nothing is drawn,
    // although a new empty /N stream may already be in /AP.
    if (dr == nullptr || target == nullptr) {
        return;
    }
    TPDFPainter painter;
    // For example, a 100 x 20 field with /R 90 is laid out 20 wide and 100 high, and the painter
    // gets Rotate(100, 0, 90).
    if ((rotation / 90) % 2 != 0) {
        std::swap(w, h);
    }
    if (rotation == 90) {
        painter.Rotate(width_, 0, 90);
    } else if (rotation == 180) {
        painter.Rotate(width_, height_, 180);
    } else if (rotation == 270) {
        painter.Rotate(0, height_, 270);
    }
    // Comb layout needs the comb flag without password or file-select, and a /MaxLen of at least 1
    // to size the cells.
    const bool comb = FlagApplies(kFlagComb) && !FlagApplies(kFlagPassword) &&
                      !FlagApplies(kFlagFileSelect) && MaxLen() >= 1;
    double inset = 1;
    DrawBorderAndBackground(painter, inset, kStyleBorder, comb ? MaxLen() : 0, h, w);
    // Cleared on every build, so the reported letters always belong to the latest appearance.
    unencodable_.clear();
    TPDFObject* fontRef = DAFontReference();
    // A /DA font missing from /DR, or ZaDb, is replaced by the form's Helv resource. SetDAFont
    // also rewrites the field's /DA, so later builds find that font directly.
    if (fontRef == nullptr || DAFontName() == "ZaDb") {
        fontRef = form_->FindFontResource("Helv");
        SetDAFont(kHelvetica);
    }
    if (fontRef != nullptr) {
        // Uses the /DA font name as it stands now, which after the fallback is the name SetDAFont
        // just wrote.
        TPDFFont font(*pool_, DAFontName());
        font.LoadFromDictionary(fontRef);
        if (FlagApplies(kFlagPassword)) {
            // A password is never written into the page: one mark per character.
            text.assign(text.size(), u'*');
        }
        // Runs after the password masking, so only the characters actually drawn are checked and
        // reported.
        text = DrawableText(font, text, unencodable_);
        DrawFieldText(painter, font, text, w, h, inset, kind);
    }
    // Stored even when no font resource was found, so the field still shows its border and
    // background.
    StoreAppearance(*target, painter.GetContent());
}

void TPDFField::DrawFieldText(TPDFPainter& painter, TPDFFont& font, std::u16string_view text, double w,
                              double h, double inset, int kind) {
    // A /DA size of 0 (or none) asks for automatic size. It starts at the box height less four
    // insets, so h 20 with inset 1 gives 16; a non-positive result gives 1.
    double size = DAFontSize();
    const bool autoSize = size == 0;
    if (autoSize) {
        size = h - 4 * inset;
        if (!(size > 0)) {
            size = 1;
        }
    }
    painter.SetFont(&font, size);
    const std::string space = DAColourSpace();
    if (space == "DeviceRGB") {
        painter.SetTextColor(DAColourComponent(1), DAColourComponent(2), DAColourComponent(3));
    } else if (space == "DeviceGray") {
        painter.SetTextColorOperator(FloatToPDFText(DAColourComponent(1), 3) + " g");
    } else if (space == "DeviceCMYK") {
        painter.SetTextColorCMYK(DAColourComponent(1), DAColourComponent(2), DAColourComponent(3),
                                 DAColourComponent(4));
    } else if (space.rfind("Separation: ", 0) == 0) {
        painter.SetTextSeparation(space.substr(13), DAColourComponent(1));
    }
    // Left-aligned text starts two insets in. Centre and right alignment move the anchor to the
    // middle, or to two insets from the right edge.
    double x = 2 * inset;
    // Truncated like any integer operand; a /Q past the 32-bit range gives its nearest limit.
    const std::int32_t quadding =
        RoundToInt32(std::trunc(NumberOf(OwnOrInherited("Q"), kind == kChoice ? 2 : 0)));
    // Quadding only applies to text and choice fields, so push-button captions stay left. A
    // missing /Q defaults to right for choice fields and to left otherwise.
    if (kind == kText || kind == kChoice) {
        if (quadding == 1) {
            x = w / 2;
            painter.SetAlignment(TPDFPainter::kAlignCentre);
        } else if (quadding == 2) {
            x = w - 2 * inset;
            painter.SetAlignment(TPDFPainter::kAlignRight);
        }
    }
    // This is the width DrawBorderAndBackground stored during this build, not a fresh /BS read.
    const double lw = lineWidth_;
    const bool multiline = FlagApplies(kFlagMultiline);
    // Multiline text with a fixed size is wrapped on CR, starting one line below the top edge.
    // When the box is too short for that, the first line is placed near the bottom instead.
    if (multiline && !autoSize) {
        double top = h - (1.5 * inset + 0.5 * lw) - painter.LineHeight();
        if (1.5 * inset + 0.5 * lw > top) {
            top = 3 * inset + lw;
        }
        painter.DrawWrappedText(text, u"\r", inset + lw, top, w - 4 * inset + 0.5 * lw);
        return;
    }
    // Multiline text with automatic size starts at 12 points and is fitted to the box by
    // FitTextInBox. The top edge is shifted by the font's box bottom scaled to that size.
    if (multiline) {
        painter.SetFont(&font, kMultilineAutoSize);
        const double top = h - (2 * inset - font.BoxBottom() / 1000.0 * kMultilineAutoSize);
        painter.FitTextInBox(text, 1, inset + lw, top, w - 4 * inset + 0.5 * lw, h - 4 * inset, u"\r");
        return;
    }
    // A single line with automatic size is measured at its starting size, then limited by both
    // width and height.
    if (autoSize) {
        const double tw = painter.MeasureText(text);
        if (tw > 0) {
            // Example: w 100, h 20, inset 1, size 16 and text 120 wide give fit 96 / 120 * 16 =
            // 12.8 and cap 18 * 0.74 = 13.32, so the size becomes 12.8. The same text only 40 wide
            // gives fit 38.4, and the size becomes the cap, 13.32.
            const double fit = (w - 4 * inset) / tw * size;
            const double cap = (h - 2 * inset) * kAutoHeightShare;
            if (cap < fit) {
                size = cap;
            } else if (size > fit) {
                size = fit;
            }
            // This floor applies only to measured text; empty or zero-width text keeps its
            // starting size.
            size = std::max(size, kMinimumAutoSize);
            painter.SetFont(&font, size);
        }
    }
    const bool comb = FlagApplies(kFlagComb) && !FlagApplies(kFlagPassword) &&
                      !FlagApplies(kFlagFileSelect) && MaxLen() >= 1;
    // Comb text is spread over /MaxLen equal cells across the whole box, ignoring alignment.
    if (comb) {
        painter.DrawCombText(text, MaxLen(), 0, h, w, h);
        return;
    }
    // Centres the line vertically: half the free height, corrected by the font's descent.
    const double y = (h - painter.LineHeight()) / 2 - painter.FontDescent();
    painter.DrawText(text, x, y);
}

void TPDFField::StoreAppearance(TPDFStream& target, std::string content) {
    // Adds q unless one appears in the first three characters, and Q unless one appears in the
    // last three; only those characters are looked at.
    if (content.substr(0, 3).find('q') == std::string::npos) {
        content.insert(0, "q ");
    }
    if (content.substr(content.size() >= 3 ? content.size() - 3 : 0).find('Q') == std::string::npos) {
        content += " Q";
    }
    // The drawing is wrapped as marked content tagged /Tx.
    const std::string body = "/Tx BMC " + content + " EMC";
    TPDFDictionary* sd = target.GetDictionary();
    if (sd == nullptr) {
        sd = pool_->NewDictionary();
        target.SetDictionary(sd);
    }
    // The box is the unrotated field size, even when the content was drawn rotated; an identity
    // /Matrix goes with it.
    Replace(*sd, "BBox",
            pool_->NewArrayOf({pool_->NewNumeric(0), pool_->NewNumeric(0), pool_->NewNumeric(width_),
                               pool_->NewNumeric(height_)}));
    Replace(*sd, "Matrix", pool_->NewIntegerArray({1, 0, 0, 1, 0, 0}));
    Replace(*sd, "Subtype", pool_->NewName("Form"));
    // A new reference to the form's /DR is made on each call. Without /DR the stream keeps
    // whatever /Resources it had.
    if (TPDFObject* resources = form_->SharedResources()) {
        Replace(*sd, "Resources", resources);
    }
    Replace(*sd, "Type", pool_->NewName("XObject"));
    Replace(*sd, "FormType", pool_->NewNumeric(1));
    // Every key above is replaced, so a reused /N stream gets these values whatever it held
    // before.
    target.SetData(body, true);
}

TPDFIndRef* TPDFField::NormalAppearance(bool regenerate) {
    const int kind = Kind();
    // Only text, push-button and choice fields are rebuilt; a signature's existing /N is returned
    // as it is.
    if (regenerate && (kind == kText || kind == kPushButton || kind == kChoice)) {
        BuildFieldAppearance(true);
    }
    if (dictionary_ == nullptr ||
        (kind != kText && kind != kPushButton && kind != kChoice && kind != kSignature)) {
        return nullptr;
    }
    TPDFDictionary* ap = As<TPDFDictionary>(Resolve(dictionary_->GetValue("AP", false)));
    // A direct /N stream or dictionary gives nil; only an indirect reference is returned.
    return ap != nullptr ? As<TPDFIndRef>(ap->GetValue("N", false)) : nullptr;
}

TPDFIndRef* TPDFField::StateAppearance() {
    const int kind = Kind();
    if (dictionary_ == nullptr || (kind != kCheckBox && kind != kRadioGroup)) {
        return nullptr;
    }
    // Rebuilds first. When /N is a dictionary of states, the rebuild redraws them through
    // AppearanceTarget.
    BuildFieldAppearance(true);
    // /AS names the current state; a missing /AS, or a state entry that is not an indirect
    // reference, gives nil.
    const TPDFName* as = As<TPDFName>(Resolve(dictionary_->GetValue("AS", false)));
    TPDFDictionary* ap = As<TPDFDictionary>(Resolve(dictionary_->GetValue("AP", false)));
    TPDFDictionary* normal = ap != nullptr ? As<TPDFDictionary>(Resolve(ap->GetValue("N", false))) : nullptr;
    return as != nullptr && normal != nullptr ? As<TPDFIndRef>(normal->GetValue(as->GetValue(), false))
                                              : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Check-box and radio states

void TPDFField::BuildStateAppearances(int style, int alignment) {
    if (dictionary_ == nullptr) {
        return;
    }
    TPDFDictionary* ap = As<TPDFDictionary>(Resolve(dictionary_->GetValue("AP", false)));
    if (ap == nullptr) {
        ap = pool_->NewDictionary();
        Replace(*dictionary_, "AP", ap);
    }
    // /R and /D are removed so only the rebuilt normal states remain.
    ap->DeleteKey("R");
    ap->DeleteKey("D");
    TPDFDictionary* normal = As<TPDFDictionary>(Resolve(ap->GetValue("N", false)));
    if (normal == nullptr) {
        normal = pool_->NewDictionary();
        Replace(*ap, "N", normal);
    }
    const auto newState = [&](std::string_view name) {
        TPDFStream* stream = pool_->NewStream(std::string_view(), false);
        TPDFIndRef* ref = form_ != nullptr ? form_->RegisterIndirect(stream) : nullptr;
        Replace(*normal, name, ref != nullptr ? static_cast<TPDFObject*>(ref) : stream);
        return stream;
    };
    // Compares the three ASCII letters with bit 0x20 set, so Off, OFF and off all count as the off
    // state.
    const auto isOff = [](const std::string& key) {
        return key.size() == 3 && (key[0] | 0x20) == 'o' && (key[1] | 0x20) == 'f' && (key[2] | 0x20) == 'f';
    };
    TPDFStream* off = nullptr;
    TPDFStream* on = nullptr;
    // With two states, the one named off becomes off and the other becomes on, so the existing
    // on-state name is kept: << /Off s1 /Choice1 s2 >> gives off s1 and on s2. Two off-named keys
    // leave on nil, which leads to a fresh pair below.
    if (normal->Count() == 2) {
        for (int i = 0; i < 2; ++i) {
            const auto entry = normal->GetEntry(i);
            TPDFStream* stream = As<TPDFStream>(Resolve(entry.value));
            (isOff(entry.key->GetValue()) ? off : on) = stream;
        }
    } else if (normal->Count() == 1) {
        // With one state, its missing partner is added as Yes or Off.
        const auto entry = normal->GetEntry(0);
        if (isOff(entry.key->GetValue())) {
            off = As<TPDFStream>(Resolve(entry.value));
            on = off != nullptr ? newState("Yes") : nullptr;
        } else {
            on = As<TPDFStream>(Resolve(entry.value));
            off = on != nullptr ? newState("Off") : nullptr;
        }
    }
    // Non-stream entries, or any other number of entries, lead to a fresh Yes/Off pair after all
    // old entries are dropped.
    if (on == nullptr || off == nullptr) {
        normal->DeleteAll();
        on = newState("Yes");
        off = newState("Off");
    }
    BuildStateStreams(style, alignment, height_, width_, off, on);
}

void TPDFField::BuildStateStreams(int style, int alignment, double height, double width, TPDFStream* off,
                                  TPDFStream* on) {
    // The state boxes use whole points, so a width of 14.6 gives 15.
    const std::int32_t wholeW = RoundToInt32(width);
    const std::int32_t wholeH = RoundToInt32(height);
    for (TPDFStream* stream : {off, on}) {
        TPDFDictionary* sd = stream->GetDictionary();
        if (sd == nullptr) {
            sd = pool_->NewDictionary();
            stream->SetDictionary(sd);
        }
        Replace(*sd, "Type", pool_->NewName("XObject"));
        Replace(*sd, "Subtype", pool_->NewName("Form"));
        Replace(*sd, "BBox", pool_->NewIntegerArray({0, 0, wholeW, wholeH}));
    }
    // Only the on stream gets /Resources. Its font dictionary starts empty and gains /ZaDb below
    // when an indirect font is found.
    TPDFDictionary* fonts = pool_->NewDictionary();
    TPDFDictionary* resources = pool_->NewDictionary();
    resources->SetValue("Font", fonts);
    Replace(*on->GetDictionary(), "Resources", resources);
    // A style outside 0..7, such as kStyleBorder (8), is drawn as kStyleStar, and that style's
    // character is written to /MK /CA.
    style = std::clamp(style, kStyleCross, kStyleStar);
    SetMKEntry("CA", pool_->NewString(std::string(kStyleCharacters[static_cast<std::size_t>(style)]),
                                      TPDFString::kLiteral));

    // l is the side of the largest square that fits. xc puts it at the left (alignment 0), the
    // right (2) or the centre (any other value). Width 30, height 10 and alignment 0 give l 10, xc
    // 5, yc 5.
    const double l = std::min(width, height);
    const double xc = alignment == 0 ? l / 2 : alignment == 2 ? width - l / 2 : width / 2;
    const double yc = height / 2;
    TPDFPainter painter;
    if (style == kStyleFramedTick || style == kStyleFramedDot) {
        DrawFramedState(painter, style, xc, yc, off, on);
        return;
    }
    // The border routine sets the line width through the same variable it gets as its inset,
    // so a beveled or inset border leaves three times the width for the symbol.
    double inset = lineWidth_;
    // Example: a beveled border of width 1 leaves lineWidth_ at 3, so a cross below is stroked 3
    // wide.
    DrawBorderAndBackground(painter, inset, style, 0, height, width);
    lineWidth_ = inset;
    // The off state is border and background only; the painter keeps this content, and the on
    // state adds its symbol after it.
    off->SetData(Wrapped(painter), true);
    // The circle style's on state is a black dot of radius l / 4 at the centre point.
    if (style == kStyleCircle) {
        painter.SetFillColor(0, 0, 0);
        painter.DrawCircle(true, false, xc, yc, l / 4);
        on->SetData(Wrapped(painter), true);
        return;
    }
    // A zero width, as from /BS /W 0, is drawn as 1 so the symbol shows.
    const double lw = lineWidth_ == 0 ? 1 : lineWidth_;
    painter.SetLineWidth(lw);
    painter.SetLineCap(2);
    painter.SetStrokeColor(0, 0, 0);
    if (style == kStyleCross) {
        // The diagonals stop l / 10 plus the line width from each corner, so l 20 and width 1 give
        // b 3. They span the whole rectangle, not the square at xc.
        const double b = l / 10 + lw;
        painter.DrawLine(b, b, width - b, height - b);
        painter.DrawLine(b, height - b, width - b, b);
    } else {
        // Symbol styles draw a ZapfDingbats character, so the field's own /DA is switched to ZaDb
        // before the resource lookup. When that finds nothing, the form's ZaDb entry is asked for
        // again and SetDAFont rewrites /DA.
        SetZapfDingbatsDA();
        TPDFObject* font = DAFontReference();
        if (font == nullptr && form_ != nullptr) {
            font = form_->FindFontResource("ZaDb");
            SetDAFont(kZapfDingbats);
        }
        // Only an indirect font gets an entry, as a new reference; a direct or missing one leaves
        // /Font empty.
        if (TPDFIndRef* ref = As<TPDFIndRef>(font)) {
            fonts->SetValue("ZaDb", pool_->NewIndRef(ref->RefNumber(), ref->RefGeneration()));
        }
        TPDFFont zapf("ZaDb");
        zapf.ApplyStandardFont("ZapfDingbats", kZapfDingbats + 1);
        // Check marks use 0.78 l and the other symbols 0.85 l. The baseline sits 0.32 l or 0.3 l
        // below the centre, and the left edge 0.32 l left of it.
        const double size = (style == kStyleCheck ? 0.78 : 0.85) * l;
        const double dy = style == kStyleCheck ? 0.32 : 0.3;
        painter.SetFont(&zapf, size);
        painter.SetAlignment(TPDFPainter::kAlignLeft);
        // The /CA bytes are drawn as character codes, not as text to be encoded.
        painter.DrawTextBytes(kStyleCharacters[static_cast<std::size_t>(style)], xc - 0.32 * l, yc - dy * l);
    }
    on->SetData(Wrapped(painter), true);
}

void TPDFField::DrawFramedState(TPDFPainter& painter, int style, double xc, double yc, TPDFStream* off,
                                TPDFStream* on) {
    // Framed styles scale with the line width, not with the box: width 1 gives a 9.25-point square
    // or a circle of radius 4.625, and a zero width counts as 1.
    const double p = lineWidth_ == 0 ? 1 : lineWidth_;
    painter.SetLineWidth(0.75 * p);
    painter.SetStrokeColor(28.0 / 255, 81.0 / 255, 128.0 / 255);
    painter.SetFillColor(239.0 / 255, 239.0 / 255, 236.0 / 255);
    if (style == kStyleFramedTick) {
        const double side = 9.25 * p;
        painter.DrawRectangle(true, true, xc - side / 2, yc + side / 2, side, side);
    } else {
        painter.DrawCircle(true, true, xc, yc, 4.625 * p);
    }
    // The off state is the frame alone; the fill is then changed and the tick or dot drawn over
    // the frame for the on state.
    off->SetData(Wrapped(painter), true);
    painter.SetFillColor(33.0 / 255, 161.0 / 255, 33.0 / 255);
    if (style == kStyleFramedTick) {
        FillPolygon(painter, {{xc - 0.9 * p, yc - 0.43 * p},
                              {xc + 2.65 * p, yc + 2.65 * p},
                              {xc + 2.65 * p, yc + 0.4 * p},
                              {xc - 0.8 * p, yc - 2.65 * p},
                              {xc - 2.65 * p, yc - 1.1 * p},
                              {xc - 2.65 * p, yc + 1.1 * p}});
    } else {
        painter.DrawCircle(true, false, xc, yc, 2 * p);
    }
    on->SetData(Wrapped(painter), true);
}

// ---------------------------------------------------------------------------------------------
// TPDFForm

TPDFObject* TPDFForm::SharedResources() {
    // Without /AcroForm, or when /DR is not a dictionary, there is nothing to share.
    if (acroForm_ == nullptr) {
        return nullptr;
    }
    TPDFObject* entry = acroForm_->GetValue("DR", false);
    TPDFDictionary* dr = As<TPDFDictionary>(Resolve(entry));
    if (dr == nullptr) {
        return nullptr;
    }
    // Set on every call, replacing any /ProcSet the dictionary had.
    Replace(*dr, "ProcSet", pool_->NewArrayOf({pool_->NewName("PDF"), pool_->NewName("Text")}));
    TPDFIndRef* ref = As<TPDFIndRef>(entry);
    if (ref == nullptr) {
        // The appearance and the form share one dictionary: it becomes an indirect object that
        // both refer to, so no object sits in two containers.
        ref = RegisterIndirect(dr);
        if (ref == nullptr) {
            return nullptr;
        }
        // The key is removed and then set to the reference, so /DR is held only as the indirect
        // object.
        acroForm_->RemoveKey("DR");
        acroForm_->SetValue("DR", ref);
    }
    // Each call returns a new reference object to the same number, for the caller to place in
    // exactly one container.
    return pool_->NewIndRef(ref->RefNumber(), ref->RefGeneration());
}

void TPDFForm::DrawValueAppearances(std::u16string_view name) {
    // Collects the fields whose full name matches exactly; a name that matches nothing draws
    // nothing.
    std::unordered_set<const TPDFField*> named;
    for (const auto& field : fields_) {
        if (field->FullName() == name) {
            named.insert(field.get());
        }
    }
    // A field of the form whose /NeedAppearances is false was redrawn when its value changed.
    const bool drawnOnChange = GetNeedAppearances() == "false";
    // Draws text and choice fields that are named or lie under a named field. When
    // /NeedAppearances is exactly "false", the named fields themselves are skipped, while the
    // fields under them are still drawn.
    for (const auto& field : fields_) {
        const int kind = field->Kind();
        if ((kind == TPDFField::kText || kind == TPDFField::kChoice) && IsOrIsUnder(*field, named) &&
            !(drawnOnChange && named.count(field.get()) != 0)) {
            field->BuildFieldAppearance(true);
        }
    }
}

// Reports what the latest build of each field recorded; a field never built, or built without a
// font resource, contributes nothing.
std::vector<std::pair<std::u16string, std::u16string>> TPDFForm::UnencodableLetters() const {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const auto& field : fields_) {
        if (!field->UnencodableLetters().empty()) {
            out.emplace_back(field->FullName(), field->UnencodableLetters());
        }
    }
    return out;
}

}  // namespace pdf
