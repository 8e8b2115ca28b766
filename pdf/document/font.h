#pragma once
// A font resource as the painter sees it: the code map that turns UTF-16 text into the
// codes the font expects, and the widths and metrics that measure and place text.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdf/document/cmap.h"

namespace pdf {

class TPDFStructure;
class TPDFObject;
class TPDFDictionary;
class TPDFArray;
class TPDFIndRef;

using TWidthsArray = std::vector<std::int32_t>;

// Font kinds.
enum : std::uint8_t {
    kFontKindUnknown = 0,
    kFontKindStandard = 1,
    kFontKindTrueType = 2,
    kFontKindEmbeddedTrueType = 3,
    kFontKindType1 = 5,
    kFontKindType3 = 7,
    kFontKindCIDType0 = 8,
    kFontKindCIDType2 = 9,
    kFontKindWide = 10,
};

// Code -> width pairs, sorted on the first query and then searched by halving.
class TFennicWidthLookup {
  public:
    void Add(std::uint16_t code, std::int32_t width);
    // The width of code, 0 when absent. Sorts the entries first when needed.
    [[nodiscard]] std::int32_t Width(std::uint16_t code);
    [[nodiscard]] std::size_t Count() const { return codes_.size(); }

  private:
    std::vector<std::uint16_t> codes_;
    std::vector<std::int32_t> widths_;
    bool sorted_ = true;
};

// One item of a /Differences array: a code that sets the current position, or a glyph name.
using TDifferenceItem = std::variant<std::int64_t, std::string>;
using TDifferences = std::vector<TDifferenceItem>;

// The items of a /Differences array (references resolved; other items skipped).
TDifferences DifferencesFromArray(const TPDFArray* differences);
// "Registry-Ordering-Supplement" of a CIDSystemInfo dictionary (missing parts empty).
std::string RegistryText(const TPDFDictionary* system_info);

// WinAnsi's second code of the hyphen, the soft hyphen's code in Windows-1252.
inline constexpr std::size_t kWinAnsiSoftHyphen = 173;

// Width array for codes 24..255 of standard font index 1..14 from the given code column
// (WinAnsi looks code 160 up as the space and code 173 as the hyphen). Other indices give zeros.
void BuildStandardWidths(int column, TWidthsArray& widths, int index);
// Width array for codes 32..254 of Symbol (13) or ZapfDingbats (14).
void BuildSymbolicWidths(TWidthsArray& widths, int index);

class TPDFFont {
  public:
    // A font without pool can be filled by ApplyStandardFont and the encoding builders only.
    explicit TPDFFont(std::string resource_name = {});
    TPDFFont(TPDFStructure& pool, std::string resource_name);
    TPDFFont(const TPDFFont&) = delete;
    TPDFFont& operator=(const TPDFFont&) = delete;
    ~TPDFFont() = default;

    // A new dictionary for standard font index 1..14, registered as an indirect object through
    // the pool, with the built-in metrics and code map.
    void MakeStandardFont(std::string_view name, int index);
    // Widths, metrics and code map of standard font index 1..14 (no dictionary is written).
    void ApplyStandardFont(std::string_view name, int index);
    // Reads an existing font dictionary (or a reference to one). Missing or mistyped entries
    // are skipped.
    void LoadFromDictionary(TPDFObject* object);
    // Sets /Name of the font dictionary (the resource name the painter writes stays).
    void SetResourceName(std::string name);
    // Replaces the code map from a base encoding and optional differences.
    void BuildSimpleEncoding(std::string_view base_encoding, const TDifferences* differences);
    // Replaces the code map with codes 0..255 mapped to themselves.
    void BuildIdentityEncoding();
    // A TrueType font resource from the installed font that `description` names: the name,
    // optionally a code page in braces ("Times New Roman {1250}") and a style suffix (" [Bold]",
    // " [Italic]", " [BoldItalic]"); its font program embedded when `embed`. False when no
    // TrueType font is installed or there is no pool (truetype_font.cpp).
    bool AddTrueTypeFont(std::string_view description, bool embed);
    // The installed family the font was made from, and whether the system put it in place of
    // the family the description named; an embedded substitute is named after itself.
    [[nodiscard]] const std::string& SystemFamily() const { return system_family_; }
    [[nodiscard]] bool Substituted() const { return substituted_; }

    // The Unicode value of the glyph a one-byte code names in the font's Latin encoding (with
    // its differences); 0 when the code names none or the encoding is not such a one.
    [[nodiscard]] std::uint16_t CodeUnicode(std::uint8_t code) const { return code_unicode_[code]; }

    // The byte codes of text through the code map.
    [[nodiscard]] std::string EncodeText(std::u16string_view text) const;
    // Width of a UTF-16 unit (or CID) in 1/1000 em.
    [[nodiscard]] std::int32_t CharWidth(std::uint32_t code) const;
    // ToUnicode CMap text for the codes named by differences.
    [[nodiscard]] std::string WriteToUnicodeCMap(const TDifferences& differences) const;
    [[nodiscard]] std::string WriteToUnicodeCMap(const TPDFArray* differences) const {
        return WriteToUnicodeCMap(DifferencesFromArray(differences));
    }

    [[nodiscard]] const std::string& ResourceName() const { return resource_name_; }
    void SetResourceNameField(std::string name) { resource_name_ = std::move(name); }
    [[nodiscard]] const std::string& BaseFont() const { return base_font_; }
    [[nodiscard]] std::uint8_t Kind() const { return kind_; }
    [[nodiscard]] std::int32_t FirstChar() const { return first_char_; }
    [[nodiscard]] std::int32_t LastChar() const { return last_char_; }
    [[nodiscard]] const TWidthsArray& Widths() const { return widths_; }
    [[nodiscard]] std::int32_t Ascent() const { return ascent_; }
    [[nodiscard]] std::int32_t Descent() const { return descent_; }
    [[nodiscard]] std::int32_t BoxLeft() const { return box_left_; }
    [[nodiscard]] std::int32_t BoxTop() const { return box_top_; }
    [[nodiscard]] std::int32_t BoxRight() const { return box_right_; }
    [[nodiscard]] std::int32_t BoxBottom() const { return box_bottom_; }
    [[nodiscard]] const std::string& Registry() const { return registry_; }
    [[nodiscard]] const TOstrelPDFLibraryCMap& CodeMap() const { return *code_map_; }
    [[nodiscard]] TFennicWidthLookup& WidthLookup() { return *width_lookup_; }
    [[nodiscard]] TPDFObject* Reference() const { return reference_; }
    [[nodiscard]] TPDFDictionary* Dictionary() const { return dictionary_; }
    [[nodiscard]] bool Compress() const { return compress_; }
    void SetCompress(bool compress) { compress_ = compress; }

  private:
    // The code map of a column of the Latin glyph table (a TLatinEncoding) with optional
    // differences.
    void BuildLatinEncoding(int latinColumn, const TDifferences* differences);

    TPDFStructure* pool_ = nullptr;
    bool compress_ = false;
    std::string resource_name_;
    std::string base_font_;
    TPDFObject* reference_ = nullptr;
    std::uint8_t kind_ = kFontKindUnknown;
    TWidthsArray widths_;
    std::int32_t first_char_ = 0;
    std::int32_t last_char_ = 0;
    std::int32_t ascent_ = 0;
    std::int32_t descent_ = 0;
    std::int32_t box_left_ = 0;
    std::int32_t box_top_ = 0;
    std::int32_t box_right_ = 0;
    std::int32_t box_bottom_ = 0;
    TPDFDictionary* dictionary_ = nullptr;
    std::unique_ptr<TOstrelPDFLibraryCMap> code_map_;
    // Mutable: the first query sorts it.
    std::unique_ptr<TFennicWidthLookup> width_lookup_;
    std::string registry_;
    std::array<std::uint16_t, 256> code_unicode_{};
    std::string system_family_;
    bool substituted_ = false;
};

}  // namespace pdf

namespace pdf {

// Fonts, CMaps and temporarily installed font files collected for a page tree or a merge.
// Nothing in this system adds entries yet; the collection frees what it holds and deletes the
// font files it installed.
class TPDFFontCollection {
  public:
    TPDFFontCollection() = default;
    TPDFFontCollection(const TPDFFontCollection&) = delete;
    TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;
    ~TPDFFontCollection();

    struct TPDFFontCollectionData {
        std::unique_ptr<TPDFFont> font;
    };

    std::vector<TPDFFontCollectionData>& Fonts() { return fonts_; }
    std::vector<std::unique_ptr<TOstrelPDFLibraryCMap>>& CMaps() { return cmaps_; }
    // UTF-8 paths of font files installed for the life of the collection.
    std::vector<std::string>& InstalledFiles() { return installed_files_; }
    bool install = false;
    bool text_funnel = false;

  private:
    std::vector<TPDFFontCollectionData> fonts_;
    std::vector<std::unique_ptr<TOstrelPDFLibraryCMap>> cmaps_;
    std::vector<std::string> installed_files_;
};

}  // namespace pdf
