/*
 * Tests for the built-in standard-font tables and for the font object that reads them. The Latin
 * glyph table is checked for sort order and for chosen code and width rows, and is compared with
 * URW AFM files when those are installed. Further tests cover a Latin font's widths, box metrics
 * and encoding, the Symbol and ZapfDingbats fonts, and simple encodings built from a base name
 * plus a Differences array. The ToUnicode CMap writer, the width lookup and the font collection's
 * removal of installed files are tested too. CharWidth, EncodeText and CodeMap read what
 * ApplyStandardFont or BuildSimpleEncoding built, so each test calls one of those first.
 */
#include "pdf/document/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "pdf/document/std_font_metrics.h"
#include "testsupport/scoped_temp_dir.h"

namespace pdf {
namespace {

TEST(StandardFontTables, LatinTableIsSortedAndHoldsTheTellingRows) {
    // The names must rise strictly in byte order. A repeated name fails here just as a misplaced
    // one does.
    for (std::size_t i = 1; i < kLatinGlyphs.size(); ++i) {
        EXPECT_LT(std::string_view(kLatinGlyphs[i - 1].name), std::string_view(kLatinGlyphs[i].name));
    }
    // Linear search by name. It throws rather than return a reference to nothing, so a missing row
    // ends the test with an exception.
    auto row = [](std::string_view name) -> const TLatinGlyph& {
        for (const auto& g : kLatinGlyphs) {
            if (name == g.name) {
                return g;
            }
        }
        throw std::runtime_error("missing glyph");
    };
    // Each case gives a glyph's code in four encodings and its Unicode value. -1 means the
    // encoding has no code for it: Euro has none in the standard and Mac tables but 128 in WinAnsi
    // and 160 in PDFDoc.
    struct Case {
        const char* name;
        int standard, mac, win, pdfdoc;
        std::uint16_t unicode;
    } cases[] = {
        {"A", 65, 65, 65, 65, 0x41},
        {"AE", 225, 174, 198, 198, 0xC6},
        {"Euro", -1, -1, 128, 160, 0x20AC},
        {"Lslash", 232, -1, -1, 149, 0x141},
        {"quotesingle", 169, 39, 39, 39, 0x27},
        {"quoteright", 39, 213, 146, 144, 0x2019},
        {"currency", 168, 219, 164, 164, 0xA4},
        {"minus", -1, -1, -1, 138, 0x2212},
    };
    for (const auto& c : cases) {
        const TLatinGlyph& g = row(c.name);
        EXPECT_EQ(g.standard_code, c.standard) << c.name;
        EXPECT_EQ(g.mac_roman_code, c.mac) << c.name;
        EXPECT_EQ(g.win_ansi_code, c.win) << c.name;
        EXPECT_EQ(g.pdf_doc_code, c.pdfdoc) << c.name;
        EXPECT_EQ(g.unicode, c.unicode) << c.name;
    }
    // The A row holds twelve widths, one per Latin standard font, and all twelve are compared at
    // once.
    const std::array<std::uint16_t, 12> a{600, 600, 600, 600, 667, 722, 722, 667, 722, 722, 611, 667};
    EXPECT_EQ(row("A").widths, a);
    EXPECT_EQ(row("Euro").widths[4], 556);
    EXPECT_EQ(row("Euro").widths[8], 500);
    // The symbolic width tables start at code 32, so code c sits at index c - 32; index 0 is code
    // 32 and 65 - 32 is code 65.
    EXPECT_EQ(kSymbolWidths[0], 250);
    EXPECT_EQ(kSymbolWidths[65 - 32], 722);
    EXPECT_EQ(kSymbolWidths[160 - 32], 750);
    // A width of 0 marks a code with no glyph, which matches the AFM comparison below for codes
    // the AFM file lacks.
    EXPECT_EQ(kSymbolWidths[240 - 32], 0);
    EXPECT_EQ(kZapfDingbatsWidths[0], 278);
    EXPECT_EQ(kZapfDingbatsWidths[1], 974);
    EXPECT_EQ(kZapfDingbatsWidths[254 - 32], 918);
}

// Advance widths of one AFM file by glyph name and by code.
struct Afm {
    // Width for each glyph name on a "C" line, whether or not the glyph has a code.
    std::map<std::string, int> by_name;
    // Width by code, only for lines whose code is zero or more.
    std::map<int, int> by_code;
};

// Parses only character metric lines, those starting "C ", and takes the token after C, WX and N
// as code, width and name. A file that cannot be opened gives empty maps, because getline fails at
// once.
Afm ReadAfm(const std::filesystem::path& path) {
    Afm afm;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can only match at the start, so this is a prefix test.
        if (line.rfind("C ", 0) != 0) {
            continue;
        }
        std::istringstream fields(line);
        std::string tok;
        // A line with C -1, or with no C token, keeps -1 here and is stored by name only.
        int code = -1;
        int width = 0;
        std::string name;
        while (fields >> tok) {
            if (tok == "C") {
                fields >> code;
            } else if (tok == "WX") {
                fields >> width;
            } else if (tok == "N") {
                fields >> name;
            }
        }
        // emplace keeps the first width seen for a repeated name or code.
        afm.by_name.emplace(name, width);
        if (code >= 0) {
            afm.by_code.emplace(code, width);
        }
    }
    return afm;
}

TEST(StandardFontPeer, WidthsEqualTheAfmFiles) {
    // The AFM files come from a fixed system directory, and the whole test is skipped when one
    // sample file is missing.
    const std::filesystem::path dir = "/usr/share/fonts/type1/urw-base35";
    if (!std::filesystem::exists(dir / "NimbusSans-Regular.afm")) {
        GTEST_SKIP() << "fonts-urw-base35 AFM files are not installed";
    }
    const char* files[] = {"NimbusMonoPS-Regular",  "NimbusMonoPS-Bold",  "NimbusMonoPS-BoldItalic",
                           "NimbusMonoPS-Italic",   "NimbusSans-Regular", "NimbusSans-Bold",
                           "NimbusSans-BoldItalic", "NimbusSans-Italic",  "NimbusRoman-Regular",
                           "NimbusRoman-Bold",      "NimbusRoman-Italic", "NimbusRoman-BoldItalic"};
    // index is 1-based to match ApplyStandardFont's second argument, while files and
    // kStandardFonts are 0-based, hence index - 1. The order of files must follow kStandardFonts.
    for (int index = 1; index <= 12; ++index) {
        const Afm afm = ReadAfm(dir / (std::string(files[index - 1]) + ".afm"));
        TPDFFont font("F");
        font.ApplyStandardFont(kStandardFonts[static_cast<std::size_t>(index - 1)].name, index);
        for (const TLatinGlyph& g : kLatinGlyphs) {
            if (g.win_ansi_code < 0) {
                continue;  // not reachable through the WinAnsi code map
            }
            // ASSERT ends the test at the first glyph the AFM lacks, before at() below would throw
            // on the missing key.
            ASSERT_TRUE(afm.by_name.count(g.name)) << files[index - 1] << " " << g.name;
            EXPECT_EQ(font.CharWidth(g.unicode), afm.by_name.at(g.name)) << files[index - 1] << " " << g.name;
        }
    }
    struct Symbolic {
        const char* file;
        // A reference member binds straight to the static table, so each row checks the shipped
        // array itself.
        const std::array<std::uint16_t, kSymbolicWidthCount>& widths;
    } symbolic[] = {{"StandardSymbolsPS", kSymbolWidths}, {"D050000L", kZapfDingbatsWidths}};
    for (const auto& s : symbolic) {
        const Afm afm = ReadAfm(dir / (std::string(s.file) + ".afm"));
        // Codes 32 through 254 are each checked. A code missing from the AFM must have width 0 in
        // the table.
        for (int code = 32; code <= 254; ++code) {
            // URW adds a glyph at 128 of the Symbol font that the standard metrics lack.
            const bool extra = std::string_view(s.file) == "StandardSymbolsPS" && code == 128;
            // Example: for the Symbol file at code 128 the expected width is 0 even though the AFM
            // lists a glyph there.
            const int expected = (afm.by_code.count(code) && !extra) ? afm.by_code.at(code) : 0;
            EXPECT_EQ(s.widths[static_cast<std::size_t>(code - 32)], expected) << s.file << " " << code;
        }
    }
}

TEST(StandardFont, HelveticaWidthsMetricsAndCodeMap) {
    TPDFFont font("Helv");
    font.ApplyStandardFont("Helvetica", 5);
    EXPECT_EQ(font.Kind(), kFontKindStandard);
    // The code range runs from 24 to 255, and the Widths array is indexed from FirstChar.
    EXPECT_EQ(font.FirstChar(), 24);
    EXPECT_EQ(font.LastChar(), 255);
    EXPECT_EQ(font.CharWidth(u'A'), 667);
    EXPECT_EQ(font.CharWidth(0xA0), 278);
    EXPECT_EQ(font.CharWidth(0xAD), 333);  // the soft hyphen is drawn as the hyphen
    EXPECT_EQ(font.CharWidth(0x20AC), 556);
    EXPECT_EQ(font.CharWidth(0x4E2D), 0);  // not in the font
    EXPECT_EQ(font.Ascent(), 718);
    EXPECT_EQ(font.Descent(), -207);
    EXPECT_EQ(font.BoxLeft(), -166);
    EXPECT_EQ(font.BoxBottom(), -225);
    EXPECT_EQ(font.BoxRight(), 1000);
    EXPECT_EQ(font.BoxTop(), 931);
    // Trace: A stays 0x41, the euro sign becomes 0x80 and è 0xE8. U+4E2D, which has no code,
    // becomes a space, and the soft hyphen stays 0xAD. The explicit length keeps all five bytes in
    // the expected string.
    EXPECT_EQ(font.EncodeText(u"A\u20AC\u00E8\u4E2D\u00AD"), std::string("A\x80\xE8 \xAD", 5));
}

// Every Latin standard font gives the no-break space the width of the space: CharWidth maps the
// character to the space, and the WinAnsi width table holds the space's width at code 160 too.
TEST(StandardFont, NoBreakSpaceHasTheWidthOfTheSpace) {
    for (int index = 1; index <= kLatinFontCount; ++index) {
        const std::string_view name = kStandardFonts[static_cast<std::size_t>(index - 1)].name;
        SCOPED_TRACE(name);
        TPDFFont font("F");
        font.ApplyStandardFont(name, index);
        // Widths starts at FirstChar, so code c is at c - FirstChar. at() throws if the code lies
        // outside the range.
        const auto width = [&font](int code) {
            return font.Widths().at(static_cast<std::size_t>(code - font.FirstChar()));
        };
        EXPECT_EQ(width(160), width(' '));
        EXPECT_EQ(font.CharWidth(0xA0), font.CharWidth(u' '));
    }
}

TEST(StandardFont, SymbolAndZapfDingbats) {
    TPDFFont zapf("ZaDb");
    zapf.ApplyStandardFont("ZapfDingbats", 14);
    EXPECT_EQ(zapf.CharWidth(u'4'), 846);
    // The digit 4 encodes to its own byte 0x34, and its width comes from the ZapfDingbats table.
    EXPECT_EQ(zapf.EncodeText(u"4"), "\x34");
    EXPECT_EQ(zapf.FirstChar(), 32);
    EXPECT_EQ(zapf.LastChar(), 254);

    TPDFFont symbol("Symb");
    symbol.ApplyStandardFont("Symbol", 13);
    EXPECT_EQ(symbol.EncodeText(u"\u03B1"), "\x61");
    // Each Unicode character maps to the one byte of its Symbol glyph: U+2126 to 0x57, U+2206 to
    // 0x44, U+00B5 to 0x6D and U+F8E6 to 0xBD.
    EXPECT_EQ(symbol.EncodeText(u"\u2126\u2206\u00B5\uF8E6"), "\x57\x44\x6D\xBD");
    // Alpha encodes to 0x61 (97), so its width is the table entry at 97 - 32.
    EXPECT_EQ(symbol.CharWidth(0x3B1), kSymbolWidths[97 - 32]);
    EXPECT_EQ(symbol.BoxTop(), 1010);
}

TEST(SimpleEncoding, DifferencesBaseEncodingsAndIdentity) {
    TPDFFont font("F");
    // A number starts a run and each following name takes the next code: Euro gets 128 and bullet
    // 129.
    TDifferences diffs{std::int64_t{128}, std::string("Euro"), std::string("bullet")};
    font.BuildSimpleEncoding("WinAnsiEncoding", &diffs);
    EXPECT_EQ(font.CodeMap().GetValue(2, 0x20AC), 128U);
    EXPECT_EQ(font.CodeMap().GetValue(2, 0x2022), 129U);  // the lower of 129 and 149

    font.BuildSimpleEncoding("MacRomanEncoding", nullptr);
    // With MacRoman, Ä encodes to 0x80 and the dagger to 0xA0.
    EXPECT_EQ(font.EncodeText(u"\u00C4\u2020"), "\x80\xA0");
    // The standard encoding has AE at 225 and no A with dieresis at all.
    font.BuildSimpleEncoding("StandardEncoding", nullptr);
    EXPECT_EQ(font.EncodeText(u"\u00C6"), "\xE1");
    EXPECT_NE(font.EncodeText(u"\u00C4"), "\xC4");

    // Codes outside one byte, unknown and numeric glyph names stay harmless.
    TDifferences odd{std::int64_t{-5}, std::string("A"),      std::int64_t{255},
                     std::string("B"), std::string("C"),      std::int64_t{1LL << 40},
                     std::string("D"), std::int64_t{65},      std::string("C99999999999999999999999999"),
                     std::int64_t{66}, std::string("_notdef")};
    // Trace: A at -5 is dropped; B lands at 255; C would follow at 256 and is dropped, so C keeps
    // its WinAnsi code 67; D at 2^40 is dropped. Codes 65 and 66 go to the overlong numeric name
    // and to _notdef, and B still reads 255.
    font.BuildSimpleEncoding("WinAnsiEncoding", &odd);
    EXPECT_EQ(font.CodeMap().GetValue(2, u'B'), 255U);
    EXPECT_EQ(font.CodeMap().GetValue(2, u'C'), 67U);  // code 256 does not exist

    font.BuildIdentityEncoding();
    // With the identity encoding a stays a and ÿ stays 0xFF. U+0100 needs more than one byte and
    // becomes a space.
    EXPECT_EQ(font.EncodeText(u"a\u00FF\u0100"), "a\xFF ");
}

TEST(ToUnicodeWriter, WritesOneBfcharLinePerName) {
    TPDFFont font("F");
    // Code 32 starts the run, so space gets 0x20 and exclam 0x21.
    const std::string text =
        font.WriteToUnicodeCMap({std::int64_t{32}, std::string("space"), std::string("exclam")});
    // Each bfchar line pairs a two-digit source code with a four-digit UTF-16 destination, and the
    // count in front matches the two names.
    EXPECT_NE(text.find("2 beginbfchar\r\n<20> <0020>\r\n<21> <0021>\r\n\r\nendbfchar\r\n"),
              std::string::npos);
    EXPECT_EQ(text.rfind("/CIDInit /ProcSet findresource begin\r\n", 0), 0U);
    EXPECT_NE(text.find("1 begincodespacerange\r\n<00> <FF>\r\nendcodespacerange\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n"));
    // It reads back through our own parser.
    TOstrelPDFLibraryCMapParser parser;
    const auto map = parser.Parse(text);
    // The parser returns each bfchar entry as one BFRanges item, so two lines give two items, and
    // the second maps to '!'.
    ASSERT_EQ(map.BFRanges().size(), 2U);
    EXPECT_EQ(map.BFRanges()[1].destination[0], u'!');
}

TEST(WidthLookup, SortsOnceAndAnswersByCode) {
    TFennicWidthLookup lookup;
    // An empty lookup answers 0 for any code.
    EXPECT_EQ(lookup.Width(5), 0);
    // Entries are added out of code order, and each lookup must still find its own width exactly.
    lookup.Add(300, 3);
    lookup.Add(20, 1);
    lookup.Add(100, 2);
    EXPECT_EQ(lookup.Width(20), 1);
    EXPECT_EQ(lookup.Width(100), 2);
    EXPECT_EQ(lookup.Width(300), 3);
    EXPECT_EQ(lookup.Width(21), 0);
    // Adding after a query still takes effect: code 21 read 0 before and reads 9 now.
    lookup.Add(21, 9);
    EXPECT_EQ(lookup.Width(21), 9);

    TPDFFont font("F");
    font.ApplyStandardFont("Helvetica", 5);
    font.WidthLookup().Add(u'A', 1234);
    EXPECT_EQ(font.CharWidth(u'A'), 1234);  // the lookup answers first when it has entries
}

TEST(FontCollection, DeletesTheFontFilesItInstalled) {
    const testsupport::ScopedTempDir dir("selvanto-font");
    const auto path = dir / "collection_font.ttf";
    // The file gets one byte of content so that it really exists on disk before the scope closes.
    std::ofstream(path) << "x";
    {
        TPDFFontCollection collection;
        EXPECT_FALSE(collection.install);
        EXPECT_FALSE(collection.text_funnel);
        collection.Fonts().push_back({std::make_unique<TPDFFont>("F")});
        collection.CMaps().push_back(std::make_unique<TOstrelPDFLibraryCMap>());
        collection.InstalledFiles().push_back(path.string());
    }
    // The collection left its scope, so its destructor removed each path listed in InstalledFiles.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace pdf
