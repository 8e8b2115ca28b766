// fontconfig chooses the installed font; FreeType reads its metrics and advance widths.
// Only fonts with TrueType outlines are chosen: their programs are what a PDF TrueType font
// embeds.
#include "platform/fonts/installed_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// A symbol font's characters sit at 0xF000 + code in its (3,0) character map.
constexpr char32_t kSymbolBase = 0xF000;

// Deleters for fontconfig objects, so each pattern, font set and character set is destroyed on
// every return path.
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// n picks the n-th value of a multi-valued object such as the family list; a missing object or
// index reads as empty.
std::string StringOf(FcPattern* pattern, const char* object, int n = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(value);
}

int IntegerOf(FcPattern* pattern, const char* object, int fallback) {
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// Builds the request pattern from the family, regular or bold weight, roman or italic slant,
// scalable outlines only and the wanted characters.
Pattern QueryPattern(const InstalledFontQuery& query) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(query.Family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, query.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, query.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!query.Characters.empty()) {
        // The pattern keeps its own copy of the set, so the local set can be destroyed at the end
        // of this block.
        std::unique_ptr<FcCharSet, CharSetDeleter> characters(FcCharSetCreate());
        for (const char32_t c : query.Characters) {
            FcCharSetAddChar(characters.get(), c);
        }
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, characters.get());
    }
    // Configuration substitutions are applied first and default values second, the order
    // fontconfig expects before matching.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

InstalledFont FontOf(FcPattern* match) {
    InstalledFont font;
    font.File = StringOf(match, FC_FILE);
    font.Index = IntegerOf(match, FC_INDEX, 0) & 0xFFFF;  // the high bits select a named instance
    // Reads family names until the first index with no value.
    for (int n = 0;; ++n) {
        std::string family = StringOf(match, FC_FAMILY, n);
        if (family.empty()) {
            break;
        }
        font.Families.push_back(std::move(family));
    }
    font.Family = font.Families.empty() ? std::string() : font.Families.front();
    // Any weight from demibold up counts as bold, so a semibold match reads as bold.
    font.Bold = IntegerOf(match, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_DEMIBOLD;
    // Any slant other than roman, oblique included, counts as italic.
    font.Italic = IntegerOf(match, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    return font;
}

// Rounds to the nearest integer, with halves going away from zero.
std::int32_t Scaled(double value, double scale) {
    return static_cast<std::int32_t>(std::lround(value * scale));
}

}  // namespace

std::optional<InstalledFont> MatchInstalledFont(const InstalledFontQuery& query) {
    if (FcInit() != FcTrue) {
        return std::nullopt;
    }
    Pattern pattern = QueryPattern(query);
    FcResult result = FcResultNoMatch;
    // With trimming off, the sorted set lists every installed font with the best match first. The
    // loop can therefore pass over other formats and still reach a TrueType one.
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (sorted == nullptr) {
        return std::nullopt;
    }
    for (int i = 0; i < sorted->nfont; ++i) {
        if (StringOf(sorted->fonts[i], FC_FONTFORMAT) != "TrueType") {
            continue;
        }
        // FcFontRenderPrepare merges the request into the candidate, giving the pattern whose
        // file, index, families, weight and slant FontOf reads.
        Pattern match(FcFontRenderPrepare(nullptr, pattern.get(), sorted->fonts[i]));
        if (match != nullptr && !StringOf(match.get(), FC_FILE).empty()) {
            return FontOf(match.get());
        }
    }
    return std::nullopt;
}

bool HasFamilyIgnoringCase(const InstalledFont& font, std::string_view family) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            // Only ASCII letters are folded; other bytes, including UTF-8 sequences, are compared
            // as they are.
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    };
    const std::string wanted = lower(family);
    for (const std::string& name : font.Families) {
        if (lower(name) == wanted) {
            return true;
        }
    }
    return false;
}

struct FontFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool symbol = false;
    // The face is released before the library that owns it.
    ~Handles() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::string& file, int index) {
    // If any check below fails, the unique_ptr frees the FontFace and Handles releases whatever
    // was opened.
    std::unique_ptr<FontFace> result(new FontFace());
    result->handles_ = std::make_unique<Handles>();
    Handles& h = *result->handles_;
    // A zero units_per_EM would divide by zero in the scale below, and formats other than sfnt are
    // refused as well.
    if (FT_Init_FreeType(&h.library) != 0 || FT_New_Face(h.library, file.c_str(), index, &h.face) != 0 ||
        h.face->units_per_EM == 0 || !FT_IS_SFNT(h.face)) {
        return nullptr;
    }
    FT_Face face = h.face;
    // The face is symbolic only when it has no Unicode map but does have a Microsoft symbol map.
    // When the Unicode map exists it stays selected and the second call is skipped.
    h.symbol = FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 &&
               FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
    // Converts font units to 1/1000 em: with 2048 units per em, 1401 units become 1401 * 1000 /
    // 2048 ≈ 684.
    result->scale_ = 1000.0 / face->units_per_EM;
    const double s = result->scale_;
    FontFaceMetrics& m = result->metrics_;
    m.Ascent = Scaled(face->ascender, s);
    m.Descent = Scaled(face->descender, s);
    m.BoxLeft = Scaled(static_cast<double>(face->bbox.xMin), s);
    m.BoxBottom = Scaled(static_cast<double>(face->bbox.yMin), s);
    m.BoxRight = Scaled(static_cast<double>(face->bbox.xMax), s);
    m.BoxTop = Scaled(static_cast<double>(face->bbox.yMax), s);
    m.FixedPitch = FT_IS_FIXED_WIDTH(face) != 0;
    m.Symbolic = h.symbol;
    m.MaxWidth = Scaled(face->max_advance_width, s);
    m.TextAscent = m.Ascent;
    // Without a usable OS/2 table, TextAscent keeps the hhea ascender and AverageWidth stays 0.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->version != 0xFFFF) {
        m.TextAscent = Scaled(os2->usWinAscent, s);
        m.AverageWidth = Scaled(os2->xAvgCharWidth, s);
    }
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
        // italicAngle is 16.16 fixed point, so -720896 reads as -11 degrees.
        m.ItalicAngle = static_cast<double>(post->italicAngle) / 65536.0;
    }
    return result;
}

unsigned FontFace::GlyphOf(char32_t character) const {
    FT_Face face = handles_->face;
    if (handles_->symbol) {
        // Only the low byte is kept: 'A' (0x41) is looked up at 0xF041, then as itself if that has
        // no glyph.
        const FT_UInt glyph = FT_Get_Char_Index(face, kSymbolBase + (character & 0xFF));
        return glyph != 0 ? glyph : FT_Get_Char_Index(face, character);
    }
    return FT_Get_Char_Index(face, character);
}

bool FontFace::HasGlyph(char32_t character) const {
    return GlyphOf(character) != 0;
}

std::int32_t FontFace::Advance(char32_t character) const {
    FT_Face face = handles_->face;
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE gives the advance in font units, which are scaled here. Glyph 0, the
    // missing glyph, still has an advance, and a failed lookup gives 0.
    if (FT_Get_Advance(face, GlyphOf(character), FT_LOAD_NO_SCALE, &advance) != 0) {
        return 0;
    }
    return Scaled(static_cast<double>(advance), scale_);
}

std::string ReadFontProgram(const std::string& file, int index) {
    // An unreadable file gives empty bytes. A file shorter than four bytes, or one not starting
    // with ttcf, is returned whole.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 4 && bytes.compare(0, 4, "ttcf") == 0) {
        return ExtractFromCollection(bytes, index);
    }
    return bytes;
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// The macro is set under GCC's address sanitizer macro or Clang's feature test, whichever the
// compiler provides.
#define SELVANTO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SELVANTO_LEAK_CHECKED 1
#endif
#endif
#ifdef SELVANTO_LEAK_CHECKED
// fontconfig keeps a few blocks of its configuration unreachable for the life of the process;
// they are the library's, not ours, so the leak checker of sanitizer builds leaves them out.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
