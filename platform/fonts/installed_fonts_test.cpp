// The installed fonts fontconfig finds, their metrics as FreeType reads them, and faces taken out
// of a font collection. Tests that need a family skip when it is not installed.
#include "platform/fonts/installed_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testsupport/scoped_temp_dir.h"

namespace platform {
namespace {

// Returns the match only when it carries the asked family, so a substituted family reads as not
// installed and the caller skips.
std::optional<InstalledFont> Installed(const std::string& family, bool bold = false, bool italic = false) {
    std::optional<InstalledFont> font = MatchInstalledFont({family, bold, italic, {}});
    return font.has_value() && HasFamilyIgnoringCase(*font, family) ? font : std::nullopt;
}

// Reads the whole file as bytes; a missing file gives empty text.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InstalledFontsTest, FindsFamilyAndStyle) {
    struct Case {
        const char* family;
        bool bold;
        bool italic;
        const char* file;
    };
    // The lower-case name checks that family matching ignores case, and the italic request for the
    // sans family is answered by its oblique face.
    const Case cases[] = {
        {"DejaVu Sans", false, false, "DejaVuSans.ttf"},
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf"},
        {"dejavu sans", false, true, "DejaVuSans-Oblique.ttf"},
        {"Liberation Serif", false, false, "LiberationSerif-Regular.ttf"},
        {"Liberation Serif", true, true, "LiberationSerif-BoldItalic.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const std::optional<InstalledFont> font = Installed(c.family, c.bold, c.italic);
        if (!font.has_value()) {
            // GTEST_SKIP returns from the test body, so the remaining cases do not run either.
            GTEST_SKIP() << c.family << " is not installed (fonts-dejavu-core, fonts-liberation)";
        }
        EXPECT_EQ(std::filesystem::path(font->File).filename(), c.file);
        EXPECT_EQ(font->Bold, c.bold);
        EXPECT_EQ(font->Italic, c.italic);
    }
}

TEST(InstalledFontsTest, AnUnknownNameIsSubstitutedVisibly) {
    const std::optional<InstalledFont> font =
        MatchInstalledFont({"No Such Family Anywhere", false, false, {}});
    if (!font.has_value()) {
        GTEST_SKIP() << "no TrueType font is installed";
    }
    EXPECT_FALSE(font->File.empty());
    // fontconfig still returns some font for an unknown name; only the family check shows the
    // substitution.
    EXPECT_FALSE(HasFamilyIgnoringCase(*font, "No Such Family Anywhere"));
    EXPECT_TRUE(HasFamilyIgnoringCase(*font, font->Family));
}

TEST(InstalledFontsTest, MetricsAndAdvancesInThousandthsOfAnEm) {
    const std::optional<InstalledFont> font = Installed("DejaVu Sans");
    if (!font.has_value()) {
        GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    }
    const std::unique_ptr<FontFace> face = FontFace::Open(font->File, font->Index);
    ASSERT_NE(face, nullptr);
    // DejaVu Sans has 2048 units per em: 'A' advances 1401 units, the space 651.
    EXPECT_EQ(face->Advance(U'A'), 684);
    EXPECT_EQ(face->Advance(U' '), 318);
    EXPECT_TRUE(face->HasGlyph(0x0416));  // Cyrillic Zhe
    // A Private Use Area code point, which the test expects this font not to map.
    EXPECT_FALSE(face->HasGlyph(0xE000));
    const FontFaceMetrics& m = face->Metrics();
    EXPECT_EQ(m.Ascent, 928);
    EXPECT_EQ(m.Descent, -236);
    EXPECT_FALSE(m.FixedPitch);
    EXPECT_FALSE(m.Symbolic);
    EXPECT_EQ(m.ItalicAngle, 0);
    // The box and the average width are checked only by sign and ordering, not by exact values.
    EXPECT_LT(m.BoxLeft, 0);
    EXPECT_GT(m.BoxTop, m.Ascent);
    EXPECT_GT(m.AverageWidth, 0);

    const std::optional<InstalledFont> oblique = Installed("DejaVu Sans", false, true);
    ASSERT_TRUE(oblique.has_value());
    EXPECT_LT(FontFace::Open(oblique->File, oblique->Index)->Metrics().ItalicAngle, -5);
    // FreeType cannot open a missing file, so Open gives null.
    EXPECT_EQ(FontFace::Open("/nonexistent/font.ttf", 0), nullptr);
}

// A collection of the given fonts: header, each font's table directory, then every table.
std::string MakeCollection(const std::vector<std::string>& fonts) {
    const auto read32 = [](const std::string& d, std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3]));
    };
    const auto put32 = [](std::string& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            d[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        }
    };
    // The header holds the tag, version bytes 00 01 00 00, a face count and one offset slot per
    // face, all zero until filled: 12 + 4 * 2 = 20 bytes for two fonts.
    std::string out =
        std::string("ttcf") + std::string("\0\1\0\0", 4) + std::string(4 + 4 * fonts.size(), '\0');
    put32(out, 8, static_cast<std::uint32_t>(fonts.size()));
    std::vector<std::size_t> directories;
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        // numTables is the 16-bit big-endian value at bytes 4 and 5 of each font.
        const std::size_t tables =
            (static_cast<unsigned char>(fonts[f][4]) << 8) | static_cast<unsigned char>(fonts[f][5]);
        put32(out, 12 + 4 * f, static_cast<std::uint32_t>(out.size()));
        directories.push_back(out.size());
        // Only each font's directory is copied here; table data follows in the second pass, and
        // directories[f] records where to patch the offsets.
        out += fonts[f].substr(0, 12 + 16 * tables);
    }
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        const std::size_t tables =
            (static_cast<unsigned char>(fonts[f][4]) << 8) | static_cast<unsigned char>(fonts[f][5]);
        for (std::size_t t = 0; t < tables; ++t) {
            const std::size_t record = 12 + 16 * t;
            const std::uint32_t offset = read32(fonts[f], record + 8);
            const std::uint32_t length = read32(fonts[f], record + 12);
            // Each record's offset, at byte 8 of the record, is patched to the table's new place;
            // its tag, checksum and length stay as in the font.
            put32(out, directories[f] + record + 8, static_cast<std::uint32_t>(out.size()));
            out += fonts[f].substr(offset, length);
            // Tables start on 4-byte boundaries, the same layout ExtractFromCollection produces.
            out.append((4 - out.size() % 4) % 4, '\0');
        }
    }
    return out;
}

TEST(InstalledFontsTest, AFaceOfACollectionBecomesAStandaloneFont) {
    const std::optional<InstalledFont> sans = Installed("DejaVu Sans");
    const std::optional<InstalledFont> serif = Installed("Liberation Serif");
    if (!sans.has_value() || !serif.has_value()) {
        GTEST_SKIP() << "DejaVu Sans or Liberation Serif is not installed";
    }
    const std::string collection = MakeCollection({ReadFile(sans->File), ReadFile(serif->File)});
    testsupport::ScopedTempDir folder;
    const std::filesystem::path ttc = folder.path() / "pair.ttc";
    std::ofstream(ttc, std::ios::binary) << collection;

    // Face 1 is the serif font, the second one passed to MakeCollection.
    const std::string extracted = ReadFontProgram(ttc.string(), 1);
    ASSERT_FALSE(extracted.empty());
    // The copied directory header keeps the TrueType sfnt version 00 01 00 00.
    EXPECT_EQ(extracted.substr(0, 4), std::string("\0\1\0\0", 4));
    const std::filesystem::path single = folder.path() / "serif.ttf";
    std::ofstream(single, std::ios::binary) << extracted;
    const std::unique_ptr<FontFace> fromCollection = FontFace::Open(single.string(), 0);
    const std::unique_ptr<FontFace> original = FontFace::Open(serif->File, 0);
    ASSERT_NE(fromCollection, nullptr);
    // Equal advances for Latin letters, a space, L with stroke and Cyrillic Zhe show that
    // character lookup and widths survive the extraction.
    for (const char32_t c : {U'A', U'g', U' ', char32_t{0x0141}, char32_t{0x0416}}) {
        EXPECT_EQ(fromCollection->Advance(c), original->Advance(c));
    }
    // A standalone font reads whole; broken collections give nothing.
    EXPECT_EQ(ReadFontProgram(sans->File, 0), ReadFile(sans->File));
    // Index 2 is past the two faces, and -1 is rejected before any read.
    EXPECT_EQ(ExtractFromCollection(collection, 2), "");
    EXPECT_EQ(ExtractFromCollection(collection, -1), "");
    // In 200 bytes face 1's directory lies past the cut, so its offset check fails.
    EXPECT_EQ(ExtractFromCollection(collection.substr(0, 200), 1), "");
    // Four bytes are shorter than the 12-byte header.
    EXPECT_EQ(ExtractFromCollection("ttcf", 0), "");
    // A plain font does not start with ttcf.
    EXPECT_EQ(ExtractFromCollection(ReadFile(sans->File), 0), "");
}

}  // namespace
}  // namespace platform
