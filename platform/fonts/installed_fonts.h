#pragma once
// Our stand-in for the system's font services: finds the installed font for a family, a style
// and a set of characters (fontconfig), reads its metrics and advance widths in 1/1000 em and
// its font program (FreeType and the file itself). It builds no PDF objects and keeps no cache.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct InstalledFontQuery {
    std::string Family;
    bool Bold = false;
    bool Italic = false;
    // Characters the font should hold; fonts that hold them are preferred.
    std::vector<char32_t> Characters;
};

struct InstalledFont {
    std::string File;
    int Index = 0;                      // the face inside a font collection
    std::string Family;                 // the family's first name
    std::vector<std::string> Families;  // every name of the family (localised ones included)
    bool Bold = false;
    bool Italic = false;
};

// The installed TrueType-outline font fontconfig selects for the query, or none when no
// TrueType font is installed at all. fontconfig may substitute another family for the name:
// compare with HasFamilyIgnoringCase.
std::optional<InstalledFont> MatchInstalledFont(const InstalledFontQuery& query);
// The font's family has the name (ASCII case ignored).
bool HasFamilyIgnoringCase(const InstalledFont& font, std::string_view family);

// Metrics of a face in 1/1000 em.
struct FontFaceMetrics {
    std::int32_t Ascent = 0;      // hhea ascender
    std::int32_t Descent = 0;     // hhea descender (negative below the baseline)
    std::int32_t TextAscent = 0;  // OS/2 usWinAscent, the ascender without OS/2
    std::int32_t BoxLeft = 0;
    std::int32_t BoxBottom = 0;
    std::int32_t BoxRight = 0;
    std::int32_t BoxTop = 0;
    double ItalicAngle = 0;  // degrees, negative leaning right
    bool FixedPitch = false;
    bool Symbolic = false;  // only a symbol character map (3,0)
    std::int32_t MaxWidth = 0;
    std::int32_t AverageWidth = 0;
};

class FontFace {
  public:
    // Nil when the file cannot be read as a font.
    static std::unique_ptr<FontFace> Open(const std::string& file, int index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontFaceMetrics& Metrics() const { return metrics_; }
    // Advance width in 1/1000 em of the glyph the character maps to (of the glyph for
    // 0xF000 + code in a symbol font); the missing glyph's advance when there is none.
    std::int32_t Advance(char32_t character) const;
    bool HasGlyph(char32_t character) const;

  private:
    FontFace() = default;
    unsigned GlyphOf(char32_t character) const;
    struct Handles;
    std::unique_ptr<Handles> handles_;
    FontFaceMetrics metrics_;
    double scale_ = 1;
};

// The font program of the face: the whole file for a single font, the face's tables as a
// standalone font for one inside a collection. Empty when the file cannot be read.
std::string ReadFontProgram(const std::string& file, int index);
// The face `index` of a TrueType collection as a standalone font; empty when `collection` is
// not a well-formed collection or has no such face.
std::string ExtractFromCollection(std::string_view collection, int index);

}  // namespace platform
