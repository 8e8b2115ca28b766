#include "pdf/document/font.h"

#include <algorithm>
#include <numeric>

#include "pdf/document/glyph_names.h"
#include "pdf/document/std_font_metrics.h"

namespace pdf {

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
    codes_.push_back(code);
    widths_.push_back(width);
    sorted_ = false;
}

std::int32_t TFennicWidthLookup::Width(std::uint16_t code) {
    if (!sorted_) {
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
    const auto it = std::lower_bound(codes_.begin(), codes_.end(), code);
    if (it == codes_.end() || *it != code) return 0;
    return widths_[static_cast<std::size_t>(it - codes_.begin())];
}

// ---- standard widths ----

namespace {

constexpr std::int32_t kStandardFirst = 24;
constexpr std::int32_t kStandardLast = 255;
constexpr std::int32_t kSymbolicFirst = 32;
constexpr std::int32_t kSymbolicLast = 254;

const TStandardFontMetrics* StandardRow(int index) {
    if (index < 1 || index > kStandardFontCount) return nullptr;
    return &kStandardFonts[static_cast<std::size_t>(index - 1)];
}

}  // namespace

void BuildStandardWidths(int column, TWidthsArray& widths, int index) {
    widths.assign(kStandardLast - kStandardFirst + 1, 0);
    const auto encoding = static_cast<TLatinEncoding>(column);
    if (index >= 1 && index <= kLatinFontCount) {
        for (std::int32_t code = kStandardFirst; code <= kStandardLast; ++code) {
            const std::int32_t wanted =
                (encoding == TLatinEncoding::WinAnsi && code == 160) ? 32 : code;
            for (const TLatinGlyph& g : kLatinGlyphs) {
                if (LatinCode(g, encoding) == wanted) {
                    widths[static_cast<std::size_t>(code - kStandardFirst)] =
                        g.widths[static_cast<std::size_t>(index - 1)];
                }
            }
        }
    } else if (index == 13 || index == 14) {
        const auto& source = index == 13 ? kSymbolWidths : kZapfDingbatsWidths;
        for (std::int32_t code = kSymbolicFirst; code <= kSymbolicLast; ++code) {
            widths[static_cast<std::size_t>(code - kStandardFirst)] =
                source[static_cast<std::size_t>(code - kSymbolicFirst)];
        }
    }
}

void BuildSymbolicWidths(TWidthsArray& widths, int index) {
    widths.assign(kSymbolicWidthCount, 0);
    if (index != 13 && index != 14) return;
    const auto& source = index == 13 ? kSymbolWidths : kZapfDingbatsWidths;
    std::copy(source.begin(), source.end(), widths.begin());
}

// ---- font ----

TPDFFont::TPDFFont(std::string resource_name)
    : resource_name_(std::move(resource_name)),
      code_map_(std::make_unique<TOstrelPDFLibraryCMap>()),
      width_lookup_(std::make_unique<TFennicWidthLookup>()) {}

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

void TPDFFont::BuildSimpleEncoding(std::string_view base_encoding, const TDifferences* differences) {
    code_map_ = std::make_unique<TOstrelPDFLibraryCMap>();
    std::array<std::uint16_t, 256> unicode{};
    int low = 256;
    int high = 0;
    const TLatinEncoding column = base_encoding == "MacRomanEncoding" ? TLatinEncoding::MacRoman
                                                                      : TLatinEncoding::WinAnsi;
    for (const TLatinGlyph& g : kLatinGlyphs) {
        const int code = LatinCode(g, column);
        if (code < 0) continue;
        unicode[static_cast<std::size_t>(code)] = g.unicode;
        low = std::min(low, code);
        high = std::max(high, code);
    }
    if (differences != nullptr) {
        std::int64_t current = 0;
        for (const TDifferenceItem& item : *differences) {
            if (const auto* code = std::get_if<std::int64_t>(&item)) {
                current = *code;
                continue;
            }
            // Names outside 0..255 have no place in a one-byte font.
            if (current >= 0 && current <= 255) {
                const auto c = static_cast<int>(current);
                unicode[static_cast<std::size_t>(c)] =
                    GlyphNameToUnicode(std::get<std::string>(item));
                low = std::min(low, c);
                high = std::max(high, c);
            }
            if (current < 256) ++current;
        }
    }
    code_map_->AddCodespaceRange(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high), 1);
    for (std::size_t code = 0; code < unicode.size(); ++code) {
        if (unicode[code] != 0) {
            code_map_->AddMapping(2, unicode[code], std::string(1, static_cast<char>(code)));
        }
    }
}

void TPDFFont::BuildIdentityEncoding() {
    code_map_ = std::make_unique<TOstrelPDFLibraryCMap>();
    for (std::uint32_t code = 0; code < 256; ++code) {
        code_map_->AddMapping(2, code, std::string(1, static_cast<char>(code)));
    }
}

std::string TPDFFont::EncodeText(std::u16string_view text) const {
    std::string out;
    out.reserve(text.size());
    std::string bytes;
    for (const char16_t unit : text) {
        if (code_map_->Lookup(2, unit, bytes)) out += bytes;
    }
    return out;
}

std::int32_t TPDFFont::CharWidth(std::uint32_t code) const {
    if (code == 0xA0) code = 0x20;
    if (width_lookup_->Count() > 0) return width_lookup_->Width(static_cast<std::uint16_t>(code));
    auto at = [this](std::int64_t index) -> std::int32_t {
        if (index < 0 || index >= static_cast<std::int64_t>(widths_.size())) return 0;
        return widths_[static_cast<std::size_t>(index)];
    };
    if (kind_ == kFontKindCIDType2) return at(code);
    if (kind_ == kFontKindWide) {
        const auto high = static_cast<unsigned char>((code >> 8) & 0xFF);
        const std::size_t low = code & 0xFF;
        constexpr std::size_t kBlock = 513;
        for (std::size_t b = 0; b + kBlock <= wide_font_data_.size(); b += kBlock) {
            if (static_cast<unsigned char>(wide_font_data_[b]) != high) continue;
            const auto hi = static_cast<unsigned char>(wide_font_data_[b + 1 + 2 * low]);
            const auto lo = static_cast<unsigned char>(wide_font_data_[b + 2 + 2 * low]);
            const std::int32_t width = (hi << 8) | lo;
            return width == 0 ? 1000 : width;
        }
        return 1000;
    }
    const std::uint32_t c = code_map_->GetValue(0, code);
    if (static_cast<std::int64_t>(c) < first_char_ || static_cast<std::int64_t>(c) > last_char_) return 0;
    return at(static_cast<std::int64_t>(c) - first_char_);
}

std::string TPDFFont::WriteToUnicodeCMap(const TDifferences& differences) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hex = [](std::uint32_t value, int digits) {
        std::string s(static_cast<std::size_t>(digits), '0');
        for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<std::size_t>(i)] = kHex[value & 15];
        return s;
    };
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
            entries += "<" + hex(static_cast<std::uint32_t>(current), 2) + "> <" +
                       hex(GlyphNameToUnicode(std::get<std::string>(item)), 4) + ">\r\n";
        }
        if (current < 256) ++current;
    }
    std::string out;
    for (const char* line : {"/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
                             "/CIDSystemInfo", "<< /Registry (Adobe)", "/Ordering ()", "/Supplement 0",
                             ">> def", "/CMapName /Adobe--000 def", "/CMapType 2 def",
                             "1 begincodespacerange", "<00> <FF>", "endcodespacerange"}) {
        out += line;
        out += "\r\n";
    }
    out += std::to_string(names) + " beginbfchar\r\n";
    out += entries + "\r\n";
    for (const char* line : {"endbfchar", "endcmap", "CMapName currentdict /CMap defineresource pop",
                             "end", "end"}) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace pdf
