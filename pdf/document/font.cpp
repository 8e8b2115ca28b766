/*
 * Turns PDF font dictionaries into what text drawing and measuring need: a Unicode-to-code map
 * (code_map_), a width table (widths_ running from first_char_ to last_char_, or indexed by CID),
 * ascent, descent, a bounding box and a font kind. LoadFromDictionary resolves the object, steps
 * into a composite font's first descendant, builds the code map from /Encoding or /ToUnicode, then
 * takes metrics from the built-in standard rows or from /FontDescriptor, and widths from /Widths
 * or /W. MakeStandardFont needs the pool constructor; it writes a new dictionary and fills the
 * same fields through ApplyStandardFont. CharWidth reads widths back and EncodeText uses
 * code_map_, so both depend on one of these loaders having run. The collection's destructor
 * deletes the files recorded in installed_files_.
 */
#include "pdf/document/font.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <optional>

#include "pdf/document/glyph_names.h"
#include "pdf/document/std_font_metrics.h"
#include "pdf/file/base/numbers.h"
#include "pdf/file/objects/objects.h"

namespace pdf {

// Rows are addressed by a 1-based standard index, so Symbol is 13 and ZapfDingbats 14, the numbers
// the width builders test for. Each alias list is a run of names, each ended by "*", searched by
// StandardIndexOf. Because the last matching row wins, a name that appears in two rows resolves to
// the later row.
const std::array<TStandardFontMetrics, kStandardFontCount> kStandardFonts = {{
    {"Courier", -28, -250, 628, 805, 629, -157, "Courier*CourierNew*CourierNewPS*"},
    {"Courier-Bold", -113, -250, 749, 801, 626, -142,
     "Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,Bold*"
     "CourierNewPS,BoldMT,Bold*CourierNewPS-Bold*"},
    {"Courier-BoldOblique", -56, -250, 868, 801, 626, -142,
     "Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*"
     "CourierNewPS-BoldItalic*"},
    {"Courier-Oblique", -28, -250, 742, 805, 629, -157,
     "Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-Italic*"
     "CourierNewPS,ItalicMT,Italic*"},
    {"Helvetica", -166, -225, 1000, 931, 718, -207,
     "Helvetica*Arial*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*"},
    {"Helvetica-Bold", -170, -228, 1003, 962, 718, -207,
     "Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-Bold*HelveticaNeue,Bold*"},
    {"Helvetica-BoldOblique", -174, -228, 1114, 962, 718, -207,
     "Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*"
     "Arial,BoldItalic*"},
    {"Helvetica-Oblique", -170, -225, 1116, 931, 718, -207,
     "Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*"},
    {"Times-Roman", -168, -218, 1000, 898, 683, -217, "Times-Roman*TimesNewRoman*TimesNewRomanPS*"},
    {"Times-Bold", -168, -218, 1000, 935, 676, -205,
     "Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*"
     "TimesNewRomanPS,Bold*"},
    {"Times-Italic", -169, -217, 1010, 883, 683, -205,
     "Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*"},
    {"Times-BoldItalic", -200, -218, 996, 921, 699, -205,
     "Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*"
     "TimesNewRomanPS-BoldItalic*"},
    {"Symbol", -180, -293, 1090, 1010, 699, -205, "Symbol*"},
    {"ZapfDingbats", -180, -293, 1090, 1010, 699, -205, "ZapfDingbats*"},
}};

// ---- width lookup ----

void TFennicWidthLookup::Add(std::uint16_t code, std::int32_t width) {
    // The parallel vectors stay paired by position; sorting waits until the next Width call.
    codes_.push_back(code);
    // Adding the same code twice keeps both entries; see Width for which one is used.
    widths_.push_back(width);
    // Any Add after a lookup forces one more sort, so adding everything before the first lookup
    // avoids repeated sorts.
    sorted_ = false;
}

// Non-const because the first lookup after an Add sorts both vectors in place. After a stable
// sort, lower_bound lands on the earliest entry added for a code. For example, Add(65, 500) then
// Add(65, 600) makes Width(65) return 500.
std::int32_t TFennicWidthLookup::Width(std::uint16_t code) {
    if (!sorted_) {
        // A permutation of indices is sorted rather than the codes themselves, so each width moves
        // together with its code.
        std::vector<std::size_t> order(codes_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return codes_[a] < codes_[b]; });
        std::vector<std::uint16_t> codes;
        std::vector<std::int32_t> widths;
        codes.reserve(order.size());
        widths.reserve(order.size());
        for (const std::size_t i : order) {
            codes.push_back(codes_[i]);
            widths.push_back(widths_[i]);
        }
        codes_ = std::move(codes);
        widths_ = std::move(widths);
        sorted_ = true;
    }
    // An unknown code returns 0, the same as a code whose stored width is zero.
    const auto it = std::lower_bound(codes_.begin(), codes_.end(), code);
    if (it == codes_.end() || *it != code) {
        return 0;
    }
    return widths_[static_cast<std::size_t>(it - codes_.begin())];
}

// ---- standard widths ----

namespace {

// Standard width tables are indexed by code minus 24, so they hold 232 entries for codes 24..255.
constexpr std::int32_t kStandardFirst = 24;
constexpr std::int32_t kStandardLast = 255;
// The Symbol and ZapfDingbats source tables begin at code 32, so entry k holds code 32 + k.
constexpr std::int32_t kSymbolicFirst = 32;
constexpr std::int32_t kSymbolicLast = 254;

// Maps a 1-based standard index to its row, and returns nullptr for 0 or anything past the table.
const TStandardFontMetrics* StandardRow(int index) {
    if (index < 1 || index > kStandardFontCount) {
        return nullptr;
    }
    return &kStandardFonts[static_cast<std::size_t>(index - 1)];
}

// The Latin column a simple font's base encoding name selects: WinAnsi for any name it does not
// know, as a one-byte font needs some encoding.
TLatinEncoding LatinColumnOf(std::string_view base_encoding) {
    if (base_encoding == "MacRomanEncoding") {
        return TLatinEncoding::MacRoman;
    }
    if (base_encoding == "StandardEncoding") {
        return TLatinEncoding::Standard;
    }
    return TLatinEncoding::WinAnsi;
}

}  // namespace

// Always resets widths to 232 zeros. For a Latin index, each glyph's width goes to the code it has
// in the chosen column. Index 13 or 14 copies codes 32..254 from the symbolic table. Any other
// index leaves the table all zeros. For example, 'A' (65) lands in slot 41.
void BuildStandardWidths(int column, TWidthsArray& widths, int index) {
    widths.assign(kStandardLast - kStandardFirst + 1, 0);
    const auto encoding = static_cast<TLatinEncoding>(column);
    if (index >= 1 && index <= kLatinFontCount) {
        // One pass over the glyphs: each gives its width to the code the column names (the
        // later of two glyphs with one code wins).
        const auto at = [](std::int32_t code) { return static_cast<std::size_t>(code - kStandardFirst); };
        for (const TLatinGlyph& g : kLatinGlyphs) {
            const std::int32_t code = LatinCode(g, encoding);
            if (code >= kStandardFirst && code <= kStandardLast) {
                // The widths row is 0-based, which is why the font index is reduced by one.
                widths[at(code)] = g.widths[static_cast<std::size_t>(index - 1)];
            }
        }
        // WinAnsi draws its no-break space as the space and its soft hyphen as the hyphen.
        if (encoding == TLatinEncoding::WinAnsi) {
            // Slot 136 is code 160; it takes the space's width after the glyph pass, so no glyph
            // can overwrite it.
            widths[at(160)] = widths[at(' ')];
            widths[at(static_cast<std::int32_t>(kWinAnsiSoftHyphen))] = widths[at('-')];
        }
    } else if (index == 13 || index == 14) {
        const auto& source = index == 13 ? kSymbolWidths : kZapfDingbatsWidths;
        for (std::int32_t code = kSymbolicFirst; code <= kSymbolicLast; ++code) {
            widths[static_cast<std::size_t>(code - kStandardFirst)] =
                source[static_cast<std::size_t>(code - kSymbolicFirst)];
        }
    }
}

// Unlike BuildStandardWidths, this table starts at code 32 with no offset to 24, which matches
// first_char_ = 32 in ApplyStandardFont. Any other index leaves it all zeros.
void BuildSymbolicWidths(TWidthsArray& widths, int index) {
    widths.assign(kSymbolicWidthCount, 0);
    if (index != 13 && index != 14) {
        return;
    }
    const auto& source = index == 13 ? kSymbolWidths : kZapfDingbatsWidths;
    std::copy(source.begin(), source.end(), widths.begin());
}

// ---- font ----

TPDFFont::TPDFFont(std::string resource_name)
    : resource_name_(std::move(resource_name)),
      code_map_(std::make_unique<TOstrelPDFLibraryCMap>()),
      width_lookup_(std::make_unique<TFennicWidthLookup>()) {}

// Only this constructor sets pool_, which MakeStandardFont and SetResourceName both require.
TPDFFont::TPDFFont(TPDFStructure& pool, std::string resource_name) : TPDFFont(std::move(resource_name)) {
    pool_ = &pool;
}

// Throws EPDFError when there is no pool. Symbol and ZapfDingbats get no /Encoding entry, and the
// Latin fonts get WinAnsi to match the widths and code map that ApplyStandardFont builds.
// reference_ is replaced only when MakeIndirect reports success.
void TPDFFont::MakeStandardFont(std::string_view name, int index) {
    if (pool_ == nullptr) {
        throw EPDFError("a standard font needs a pool");
    }
    TPDFDictionary* dict = pool_->NewDictionary();
    dict->SetValue("Type", pool_->NewName("Font"));
    dict->SetValue("Subtype", pool_->NewName("Type1"));
    dict->SetValue("BaseFont", pool_->NewName(std::string(name)));
    if (name != "Symbol" && name != "ZapfDingbats") {
        dict->SetValue("Encoding", pool_->NewName("WinAnsiEncoding"));
    }
    dictionary_ = dict;
    ApplyStandardFont(name, index);
    std::int32_t number = 0;
    std::int32_t generation = 0;
    if (pool_->MakeIndirect(dict, number, dict, generation)) {
        reference_ = pool_->NewIndRef(number, generation);
    }
}

// Writes /Name into the font dictionary only; resource_name_ is left unchanged. It does nothing
// for a font with no dictionary or no pool.
void TPDFFont::SetResourceName(std::string name) {
    if (dictionary_ != nullptr && pool_ != nullptr) {
        dictionary_->SetValue("Name", pool_->NewName(std::move(name)));
    }
}

namespace {

// Follows at most eight references. A chain that still ends on a reference after that returns
// nullptr, so a loop of references stops instead of spinning.
TPDFObject* Resolved(TPDFObject* object, int hops = 0) {
    // A reference to a reference is followed a few times, never round a cycle.
    while (As<TPDFIndRef>(object) != nullptr && hops++ < 8) {
        object = As<TPDFIndRef>(object)->Resolve();
    }
    return As<TPDFIndRef>(object) != nullptr ? nullptr : object;
}

template <class T>
T* ResolvedAs(TPDFObject* object) {
    return As<T>(Resolved(object));
}

// These entry helpers return nullptr, or nullopt, for a missing dictionary, a missing key, or a
// value of another type once resolved. Callers treat all of those cases as absent.
TPDFDictionary* DictEntry(const TPDFDictionary* dict, std::string_view key) {
    return dict == nullptr ? nullptr : ResolvedAs<TPDFDictionary>(dict->GetValue(key));
}
TPDFArray* ArrayEntry(const TPDFDictionary* dict, std::string_view key) {
    return dict == nullptr ? nullptr : ResolvedAs<TPDFArray>(dict->GetValue(key));
}
const TPDFNumeric* NumberOf(TPDFObject* object) {
    return ResolvedAs<TPDFNumeric>(object);
}
const TPDFNumeric* NumberEntry(const TPDFDictionary* dict, std::string_view key) {
    return dict == nullptr ? nullptr : NumberOf(dict->GetValue(key));
}
std::optional<std::string> NameEntry(const TPDFDictionary* dict, std::string_view key) {
    const auto* name = dict == nullptr ? nullptr : ResolvedAs<TPDFName>(dict->GetValue(key));
    if (name == nullptr) {
        return std::nullopt;
    }
    return name->GetValue();
}

// Four numbers, or nothing.
std::optional<std::array<std::int32_t, 4>> BoxEntry(const TPDFDictionary* dict, std::string_view key) {
    const TPDFArray* box = ArrayEntry(dict, key);
    if (box == nullptr || box->Count() != 4) {
        return std::nullopt;
    }
    std::array<std::int32_t, 4> values{};
    for (int i = 0; i < 4; ++i) {
        const TPDFNumeric* n = NumberOf(box->GetItem(i));
        if (n == nullptr) {
            return std::nullopt;
        }
        values[static_cast<std::size_t>(i)] = n->GetInteger();
    }
    return values;
}

// Whether an alias list names `name` as one of its entries (each entry ends with "*").
bool AliasListHas(std::string_view list, std::string_view name) {
    if (name.empty()) {
        return false;
    }
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = list.find('*', start);
        if (end == std::string_view::npos) {
            break;
        }
        if (list.substr(start, end - start) == name) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The base font name as the alias lists spell it: without a trailing "MT" and its first "MT-".
std::string NormalisedFontName(std::string name) {
    if (name.size() >= 2 && name.ends_with("MT")) {
        name.resize(name.size() - 2);
    }
    if (const auto at = name.find("MT-"); at != std::string::npos) {
        name.erase(at, 3);
    }
    return name;
}

// The standard index whose aliases hold name (the last match counts), or 0.
int StandardIndexOf(std::string_view name) {
    int found = 0;
    for (int i = 1; i <= kStandardFontCount; ++i) {
        if (AliasListHas(kStandardFonts[static_cast<std::size_t>(i - 1)].aliases, name)) {
            found = i;
        }
    }
    return found;
}

// Widths of a CID font beyond this CID are not kept: CIDs stop at 65535.
constexpr std::int64_t kMaxCID = 65535;
// A simple font's /Widths never needs more entries than two-byte codes can address.
constexpr std::int64_t kMaxSimpleWidths = 65536;

}  // namespace

// Keeps order and drops anything that is neither a number nor a name after resolving. Numbers are
// rounded to int64 so BuildLatinEncoding can tell a code from a glyph name by the variant's type.
TDifferences DifferencesFromArray(const TPDFArray* differences) {
    TDifferences items;
    if (differences == nullptr) {
        return items;
    }
    for (int i = 0; i < differences->Count(); ++i) {
        TPDFObject* item = Resolved(differences->GetItem(i));
        if (item == nullptr) {
            continue;
        }
        if (const auto* number = As<TPDFNumeric>(item)) {
            items.emplace_back(RoundToInt64(number->GetValue()));
        } else if (const auto* name = As<TPDFName>(item)) {
            items.emplace_back(name->GetValue());
        }
    }
    return items;
}

// Joins the parts as Registry-Ordering-Supplement, and a missing part is left empty. With no
// dictionary the result is "--", and with no /Supplement it ends in "-". Registry and Ordering may
// be strings or names.
std::string RegistryText(const TPDFDictionary* system_info) {
    auto text = [&](std::string_view key) -> std::string {
        if (system_info == nullptr) {
            return {};
        }
        TPDFObject* value = Resolved(system_info->GetValue(key));
        if (const auto* string = As<TPDFString>(value)) {
            return string->GetValue();
        }
        if (const auto* name = As<TPDFName>(value)) {
            return name->GetValue();
        }
        return {};
    };
    std::string supplement;
    if (const TPDFNumeric* n = NumberEntry(system_info, "Supplement")) {
        supplement = std::to_string(n->GetInteger());
    }
    return text("Registry") + "-" + text("Ordering") + "-" + supplement;
}

// Only kind_, reference_ and registry_ are reset here. Fields such as first_char_, ascent_, the
// box and widths_ are overwritten only when the dictionary supplies them, so a font object reused
// across loads can keep earlier values.
void TPDFFont::LoadFromDictionary(TPDFObject* object) {
    kind_ = kFontKindUnknown;
    reference_ = object;
    registry_.clear();
    // A reference that does not resolve to a dictionary leaves the font with unknown kind, and
    // dictionary_ is not touched.
    TPDFDictionary* dict = ResolvedAs<TPDFDictionary>(object);
    if (dict == nullptr) {
        return;
    }
    dictionary_ = dict;
    std::string subtype = NameEntry(dict, "Subtype").value_or("");
    const bool composite = subtype == "Type0" || subtype == "CIDFontType0" || subtype == "CIDFontType2";
    TPDFDictionary* parent = nullptr;

    if (composite) {
        if (TPDFDictionary* info = DictEntry(dict, "CIDSystemInfo")) {
            registry_ = RegistryText(info);
        }
        // /ToUnicode is parsed only for composite fonts and replaces the code map only if its data
        // decodes.
        if (auto* stream = ResolvedAs<TPDFStream>(dict->GetValue("ToUnicode"))) {
            std::string data;
            if (stream->GetDecodedData(data)) {
                TOstrelPDFLibraryCMapParser parser;
                code_map_ = std::make_unique<TOstrelPDFLibraryCMap>(parser.Parse(data));
            }
        }
        // Only the first descendant is used. One that resolves back to the Type0 dictionary itself
        // is ignored, so a composite font can never become its own descendant.
        if (TPDFArray* descendants = ArrayEntry(dict, "DescendantFonts");
            descendants != nullptr && descendants->Count() > 0) {
            if (auto* descendant = ResolvedAs<TPDFDictionary>(descendants->GetItem(0));
                descendant != nullptr && descendant != dict) {
                // The Type0 dictionary is kept as parent so its /Encoding can still be found
                // below.
                parent = dict;
                dict = descendant;
                dictionary_ = dict;
                // The descendant's subtype replaces "Type0", which lets the kind chain below pick
                // CIDFontType0 or CIDFontType2.
                if (auto sub = NameEntry(dict, "Subtype")) {
                    subtype = *sub;
                }
                // CIDSystemInfo from the descendant is used only when the Type0 dictionary gave no
                // registry text.
                if (registry_.empty()) {
                    if (TPDFDictionary* info = DictEntry(dict, "CIDSystemInfo")) {
                        registry_ = RegistryText(info);
                    }
                }
            }
        }
    }

    // Encoding.
    TPDFObject* encoding = Resolved(dict->GetValue("Encoding"));
    // The descendant's /Encoding takes priority, and the Type0's is used only when the descendant
    // has none.
    if (encoding == nullptr && parent != nullptr) {
        encoding = Resolved(parent->GetValue("Encoding"));
    }
    if (const auto* encodingName = As<TPDFName>(encoding)) {
        const std::string& name = encodingName->GetValue();
        if (name == "WinAnsiEncoding") {
            BuildSimpleEncoding(name, nullptr);
        } else if (name == "UniJIS-UCS2-H") {
            // Sets identity on whatever map is current, which may be the map parsed from
            // /ToUnicode.
            code_map_->SetIdentity();
        } else if (!composite) {
            // A one-byte font keeps one-byte codes whatever its base encoding is called;
            // without a map its text would come out as two-byte codes.
            BuildSimpleEncoding(name, nullptr);
        }
    } else if (const auto* enc = As<TPDFDictionary>(encoding)) {
        // With /Differences the Latin map is rebuilt even for composite fonts. Without it, a
        // composite font keeps its current map.
        const std::string base = NameEntry(enc, "BaseEncoding").value_or("");
        if (const TPDFArray* differences = ArrayEntry(enc, "Differences")) {
            const TDifferences items = DifferencesFromArray(differences);
            BuildSimpleEncoding(base, &items);
        } else if (!composite) {
            BuildSimpleEncoding(base, nullptr);
        }
    } else if (encoding == nullptr) {
        // Only a missing /Encoding gives the identity map. An encoding of any other type, such as
        // a stream, leaves the current map as it is.
        BuildIdentityEncoding();
    }

    if (auto base = NameEntry(dict, "BaseFont")) {
        base_font_ = *base;
    }
    if (auto box = BoxEntry(dict, "FontBBox")) {
        box_left_ = (*box)[0];
        box_bottom_ = (*box)[1];
        box_right_ = (*box)[2];
        box_top_ = (*box)[3];
    }
    // Setting the kind here means the subtype chain below is skipped, and CharWidth then uses the
    // wide-font blocks.
    if (base_font_ == "HeiseiKakuGo-W5") {
        kind_ = kFontKindWide;
    }
    if (const TPDFNumeric* n = NumberEntry(dict, "FirstChar")) {
        first_char_ = n->GetInteger();
    }
    if (const TPDFNumeric* n = NumberEntry(dict, "LastChar")) {
        last_char_ = n->GetInteger();
    }

    // Saved because the standard-font branch overwrites first_char_ with 24, while /Widths still
    // starts at the dictionary's own /FirstChar.
    const std::int32_t own_first = first_char_;
    TPDFDictionary* descriptor = DictEntry(dict, "FontDescriptor");
    const std::string normalised = NormalisedFontName(base_font_);
    bool recognised = false;
    // The built-in metrics apply only to a Type1 font with no /FontDescriptor key at all. Even an
    // entry that fails to resolve blocks this branch.
    if (descriptor == nullptr && dict->GetValue("FontDescriptor") == nullptr && subtype == "Type1") {
        if (const int index = StandardIndexOf(normalised); index > 0) {
            const TStandardFontMetrics& row = kStandardFonts[static_cast<std::size_t>(index - 1)];
            first_char_ = kStandardFirst;
            last_char_ = kStandardLast;
            // Without /Encoding a Latin standard font keeps its built-in one, the standard
            // encoding: codes and widths follow it, or accented letters would name other glyphs.
            const bool builtIn = encoding == nullptr && index <= kLatinFontCount;
            if (builtIn) {
                BuildLatinEncoding(static_cast<int>(TLatinEncoding::Standard), nullptr);
            }
            // Widths follow the standard encoding where the codes do; WinAnsi's otherwise.
            const auto* encodingName = As<TPDFName>(encoding);
            // Only a /StandardEncoding name, or no encoding at all, selects the standard column.
            // Differences dictionaries and every other name fall back to WinAnsi widths.
            const bool standard =
                builtIn || (encodingName != nullptr &&
                            LatinColumnOf(encodingName->GetValue()) == TLatinEncoding::Standard);
            const TLatinEncoding column = standard ? TLatinEncoding::Standard : TLatinEncoding::WinAnsi;
            BuildStandardWidths(static_cast<int>(column), widths_, index);
            ascent_ = row.ascent;
            descent_ = row.descent;
            box_left_ = row.left;
            box_bottom_ = row.bottom;
            box_right_ = row.right;
            box_top_ = row.top;
            kind_ = kFontKindStandard;
            recognised = true;
        }
    }
    // A Type0 font whose descendant was not used keeps subtype "Type0" and so stays unknown.
    if (kind_ == kFontKindUnknown) {
        if (subtype == "Type1") {
            kind_ = kFontKindType1;
        } else if (subtype == "TrueType") {
            kind_ = kFontKindTrueType;
        } else if (subtype == "Type3") {
            kind_ = kFontKindType3;
        } else if (subtype == "CIDFontType0") {
            kind_ = kFontKindCIDType0;
        } else if (subtype == "CIDFontType2") {
            kind_ = kFontKindCIDType2;
        }
    }

    // Descriptor values override the standard row. A zero ascent or descent is read as missing and
    // is taken from the standard row when the normalised name matches one.
    if (descriptor != nullptr) {
        if (const TPDFNumeric* n = NumberEntry(descriptor, "Ascent")) {
            ascent_ = n->GetInteger();
        }
        if (const TPDFNumeric* n = NumberEntry(descriptor, "Descent")) {
            descent_ = n->GetInteger();
        }
        if (ascent_ == 0 || descent_ == 0) {
            if (const int index = StandardIndexOf(normalised); index > 0) {
                const TStandardFontMetrics& row = kStandardFonts[static_cast<std::size_t>(index - 1)];
                if (ascent_ == 0) {
                    ascent_ = row.ascent;
                }
                if (descent_ == 0) {
                    descent_ = row.descent;
                }
            }
        }
        // The descriptor's box is applied last, so it wins over both the font dictionary's
        // /FontBBox and the standard row.
        if (auto box = BoxEntry(descriptor, "FontBBox")) {
            box_left_ = (*box)[0];
            box_bottom_ = (*box)[1];
            box_right_ = (*box)[2];
            box_top_ = (*box)[3];
        }
    }

    // This runs only for a recognised standard font that has a /FirstChar. Otherwise a present
    // /Widths replaces the table below.
    const TPDFArray* widths = ArrayEntry(dict, "Widths");
    if (widths != nullptr && recognised && NumberEntry(dict, "FirstChar") != nullptr) {
        // A standard font's table runs from code 24 while its own /Widths start at its
        // /FirstChar: each width goes to its code and the built-in widths stay for the rest,
        // instead of the table being emptied and the widths shifted onto other codes.
        for (int i = 0; i < widths->Count(); ++i) {
            // For example, FirstChar 32 with /Widths [250 333] writes slots 8 and 9 (codes 32 and
            // 33). Codes below 24 are skipped, and the loop stops after code 255.
            const std::int64_t code = static_cast<std::int64_t>(own_first) + i;
            if (code > last_char_) {
                break;
            }
            const TPDFNumeric* w = NumberOf(widths->GetItem(i));
            if (w != nullptr && code >= first_char_) {
                widths_[static_cast<std::size_t>(code - first_char_)] = w->GetInteger();
            }
        }
    } else if (widths != nullptr) {
        // The length comes from FirstChar..LastChar, clamped to 0..65536. FirstChar 32 and
        // LastChar 126 give 95 slots. Extra /Widths items are ignored, and missing or non-numeric
        // ones stay 0. LastChar below FirstChar gives an empty table.
        const std::int64_t length = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(last_char_) - first_char_ + 1, 0, kMaxSimpleWidths);
        widths_.assign(static_cast<std::size_t>(length), 0);
        const std::int64_t n = std::min<std::int64_t>(widths->Count(), length);
        for (std::int64_t i = 0; i < n; ++i) {
            if (const TPDFNumeric* w = NumberOf(widths->GetItem(static_cast<int>(i)))) {
                widths_[static_cast<std::size_t>(i)] = w->GetInteger();
            }
        }
    }

    // For CID fonts, /W replaces any widths. The table is indexed by the CID itself, while
    // first_char_ and last_char_ record the lowest and highest CID the ranges named.
    if (kind_ == kFontKindCIDType0 || kind_ == kFontKindCIDType2) {
        const TPDFArray* w = ArrayEntry(dict, "W");
        // With fewer than two items, /W cannot hold a complete entry, so the earlier widths stay.
        if (w != nullptr && w->Count() > 1) {
            first_char_ = -1;
            last_char_ = -1;
            widths_.clear();
            // CIDs outside 0..65535 are dropped. The table grows on demand, and gaps stay 0.
            auto set = [&](std::int64_t cid, std::int32_t width) {
                if (cid < 0 || cid > kMaxCID) {
                    return;
                }
                if (static_cast<std::size_t>(cid) >= widths_.size()) {
                    widths_.resize(static_cast<std::size_t>(cid) + 1, 0);
                }
                widths_[static_cast<std::size_t>(cid)] = width;
            };
            // Both ends are clamped before first_char_ and last_char_ are updated, so those fields
            // stay within 0..65535.
            auto extend = [&](std::int64_t start, std::int64_t end) {
                start = std::clamp<std::int64_t>(start, 0, kMaxCID);
                end = std::clamp<std::int64_t>(end, 0, kMaxCID);
                if (first_char_ < 0 || start < first_char_) {
                    first_char_ = static_cast<std::int32_t>(start);
                }
                if (end > last_char_) {
                    last_char_ = static_cast<std::int32_t>(end);
                }
            };
            // There are two entry forms: "c [w1 w2 ...]" and "cfirst clast w". For example, [1
            // [500 600] 10 20 1000] gives CIDs 1 and 2 widths 500 and 600, gives 10..20 width
            // 1000, and sets first_char_ 1, last_char_ 20 and 21 slots. Parsing stops at the first
            // malformed entry, and the entries before it are kept.
            int i = 0;
            while (i < w->Count()) {
                const TPDFNumeric* first = NumberOf(w->GetItem(i));
                if (first == nullptr || i + 1 >= w->Count()) {
                    break;
                }
                const std::int64_t start = RoundToInt64(first->GetValue());
                TPDFObject* next = Resolved(w->GetItem(i + 1));
                if (const auto* list = As<TPDFArray>(next)) {
                    for (int k = 0; k < list->Count(); ++k) {
                        const TPDFNumeric* width = NumberOf(list->GetItem(k));
                        set(start + k, width != nullptr ? width->GetInteger() : 0);
                    }
                    // An empty list still records its start CID as a one-CID range.
                    extend(start, start + std::max(list->Count() - 1, 0));
                    i += 2;
                } else if (const auto* last = As<TPDFNumeric>(next); last != nullptr && i + 2 < w->Count()) {
                    const TPDFNumeric* width = NumberOf(w->GetItem(i + 2));
                    if (width == nullptr) {
                        break;
                    }
                    const std::int64_t end = RoundToInt64(last->GetValue());
                    // A range past the last CID stops there, so a hostile range costs no more
                    // than the CIDs that exist.
                    for (std::int64_t cid = std::max<std::int64_t>(start, 0); cid <= std::min(end, kMaxCID);
                         ++cid) {
                        set(cid, width->GetInteger());
                    }
                    extend(start, end);
                    i += 3;
                } else {
                    break;
                }
            }
        }
    }
}

// The symbolic width table and map are chosen by name, while ascent, descent and box come from
// StandardRow(index). The two only agree when callers pass 13 for Symbol and 14 for ZapfDingbats.
// The symbolic map accepts one-byte codes 32..254 only.
void TPDFFont::ApplyStandardFont(std::string_view name, int index) {
    base_font_ = std::string(name);
    if (name == "Symbol" || name == "ZapfDingbats") {
        first_char_ = kSymbolicFirst;
        last_char_ = kSymbolicLast;
        BuildSymbolicWidths(widths_, name == "Symbol" ? 13 : 14);
        code_map_ = std::make_unique<TOstrelPDFLibraryCMap>();
        code_map_->AddCodespaceRange(kSymbolicFirst, kSymbolicLast, 1);
        if (name == "Symbol") {
            for (const TSymbolGlyph& g : kSymbolGlyphs) {
                // Each Unicode value from the Symbol glyph table maps to its one-byte code.
                code_map_->AddMapping(2, g.unicode, std::string(1, static_cast<char>(g.code)));
            }
        } else {
            // ZapfDingbats text is written with the codes themselves ("4" is the check mark).
            for (std::uint32_t code = kSymbolicFirst; code <= kSymbolicLast; ++code) {
                code_map_->AddMapping(2, code, std::string(1, static_cast<char>(code)));
            }
        }
    } else {
        first_char_ = kStandardFirst;
        last_char_ = kStandardLast;
        // The widths and the code map both use the WinAnsi column, which matches the /Encoding
        // that MakeStandardFont writes.
        BuildStandardWidths(static_cast<int>(TLatinEncoding::WinAnsi), widths_, index);
        BuildSimpleEncoding("WinAnsiEncoding", nullptr);
    }
    if (const TStandardFontMetrics* row = StandardRow(index)) {
        ascent_ = row->ascent;
        descent_ = row->descent;
        box_left_ = row->left;
        box_bottom_ = row->bottom;
        box_right_ = row->right;
        box_top_ = row->top;
    }
    kind_ = kFontKindStandard;
}

// Any name other than MacRoman or Standard builds WinAnsi, including an empty one.
void TPDFFont::BuildSimpleEncoding(std::string_view base_encoding, const TDifferences* differences) {
    BuildLatinEncoding(static_cast<int>(LatinColumnOf(base_encoding)), differences);
}

// Builds a code-to-Unicode table for 256 codes, applies /Differences over it, stores it in
// code_unicode_ and registers the reverse mappings. The one-byte codespace runs from the lowest to
// the highest code that was filled.
void TPDFFont::BuildLatinEncoding(int latinColumn, const TDifferences* differences) {
    const auto column = static_cast<TLatinEncoding>(latinColumn);
    code_map_ = std::make_unique<TOstrelPDFLibraryCMap>();
    std::array<std::uint16_t, 256> unicode{};
    int low = 256;
    int high = 0;
    for (const TLatinGlyph& g : kLatinGlyphs) {
        const int code = LatinCode(g, column);
        if (code < 0) {
            continue;
        }
        unicode[static_cast<std::size_t>(code)] = g.unicode;
        low = std::min(low, code);
        high = std::max(high, code);
    }
    if (column == TLatinEncoding::WinAnsi) {
        // The hyphen's second WinAnsi code, the one the soft hyphen has in the code page.
        unicode[kWinAnsiSoftHyphen] = 0x00AD;
    }
    if (differences != nullptr) {
        // Names that come before any number start at code 0. For [65 /A /B 200 /x], the names go
        // to codes 65, 66 and 200.
        std::int64_t current = 0;
        for (const TDifferenceItem& item : *differences) {
            if (const auto* code = std::get_if<std::int64_t>(&item)) {
                current = *code;
                continue;
            }
            // Names outside 0..255 have no place in a one-byte font.
            if (current >= 0 && current <= 255) {
                const auto c = static_cast<int>(current);
                unicode[static_cast<std::size_t>(c)] = GlyphNameToUnicode(std::get<std::string>(item));
                low = std::min(low, c);
                high = std::max(high, c);
            }
            // current stops at 256, so a long run of names cannot overflow, and every name past
            // 255 is dropped.
            if (current < 256) {
                ++current;
            }
        }
    }
    code_unicode_ = unicode;
    code_map_->AddCodespaceRange(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high), 1);
    for (std::size_t code = 0; code < unicode.size(); ++code) {
        // Codes left at 0 get no mapping, so their characters cannot be encoded.
        if (unicode[code] != 0) {
            code_map_->AddMapping(2, unicode[code], std::string(1, static_cast<char>(code)));
        }
    }
}

// Every code 0..255 maps to its own single byte. code_unicode_ is cleared, and no codespace range
// is added.
void TPDFFont::BuildIdentityEncoding() {
    code_unicode_ = {};
    code_map_ = std::make_unique<TOstrelPDFLibraryCMap>();
    for (std::uint32_t code = 0; code < 256; ++code) {
        code_map_->AddMapping(2, code, std::string(1, static_cast<char>(code)));
    }
}

// Each UTF-16 unit is looked up on its own, so a surrogate pair is looked up as two units. Units
// without a mapping are dropped without any error.
std::string TPDFFont::EncodeText(std::u16string_view text) const {
    std::string out;
    out.reserve(text.size());
    std::string bytes;
    for (const char16_t unit : text) {
        if (code_map_->Lookup(2, unit, bytes)) {
            out += bytes;
        }
    }
    return out;
}

// Code 0xA0 is measured as the space for every font kind. A non-empty width_lookup_ takes
// precedence over widths_. An index outside widths_ gives 0.
std::int32_t TPDFFont::CharWidth(std::uint32_t code) const {
    if (code == 0xA0) {
        code = 0x20;
    }
    if (width_lookup_->Count() > 0) {
        return width_lookup_->Width(static_cast<std::uint16_t>(code));
    }
    auto at = [this](std::int64_t index) -> std::int32_t {
        if (index < 0 || index >= static_cast<std::int64_t>(widths_.size())) {
            return 0;
        }
        return widths_[static_cast<std::size_t>(index)];
    };
    // CIDType2 widths were stored by CID, so the code indexes the table directly.
    if (kind_ == kFontKindCIDType2) {
        return at(code);
    }
    // The high byte picks a block and the low byte the width inside it. A zero entry, or a high
    // byte no block covers, measures as 1000.
    if (kind_ == kFontKindWide) {
        const auto high = (code >> 8) & 0xFF;
        for (const TWideFontBlock& block : kWideFontBlocks) {
            if (block.high != high) {
                continue;
            }
            const std::int32_t width = block.widths[code & 0xFF];
            return width == 0 ? 1000 : width;
        }
        return 1000;
    }
    // The value from the code map is offset by first_char_. With first_char_ 32, a value of 65
    // reads slot 33, and values outside first_char_..last_char_ measure 0.
    const std::uint32_t c = code_map_->GetValue(0, code);
    if (static_cast<std::int64_t>(c) < first_char_ || static_cast<std::int64_t>(c) > last_char_) {
        return 0;
    }
    return at(static_cast<std::int64_t>(c) - first_char_);
}

// Walks the Differences the same way BuildLatinEncoding does: numbers set the current code, and
// names after 255 are skipped. Each remaining name becomes one bfchar line, even one that has no
// Unicode value. The count written before beginbfchar is the number of those lines, and every line
// ends in CRLF.
std::string TPDFFont::WriteToUnicodeCMap(const TDifferences& differences) const {
    std::string entries;
    std::size_t names = 0;
    std::int64_t current = 0;
    for (const TDifferenceItem& item : differences) {
        if (const auto* code = std::get_if<std::int64_t>(&item)) {
            current = *code;
            continue;
        }
        if (current >= 0 && current <= 255) {
            ++names;
            entries += "<" + IntToHexText(current, 2) + "> <" +
                       IntToHexText(std::int64_t{GlyphNameToUnicode(std::get<std::string>(item))}, 4) +
                       ">\r\n";
        }
        if (current < 256) {
            ++current;
        }
    }
    std::string out;
    for (const char* line :
         {"/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap", "/CIDSystemInfo",
          "<< /Registry (Adobe)", "/Ordering ()", "/Supplement 0", ">> def", "/CMapName /Adobe--000 def",
          "/CMapType 2 def", "1 begincodespacerange", "<00> <FF>", "endcodespacerange"}) {
        out += line;
        out += "\r\n";
    }
    // The count is written ahead of the entries it describes, which is why the entries are
    // collected in a first pass.
    out += std::to_string(names) + " beginbfchar\r\n";
    out += entries + "\r\n";
    for (const char* line :
         {"endbfchar", "endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"}) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// The fonts and maps are cleared before the installed files are removed. Each path's bytes are
// read as UTF-8, and a failed removal is ignored through the error code.
TPDFFontCollection::~TPDFFontCollection() {
    cmaps_.clear();
    fonts_.clear();
    for (const std::string& path : installed_files_) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
    }
}

}  // namespace pdf
