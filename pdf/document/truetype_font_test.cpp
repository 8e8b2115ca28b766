// TrueType fonts made from installed fonts: the names, encodings, descriptors and widths written
// for a description, the embedded program, a substituted family, and the document's fonts made
// by name and for text boxes. Tests skip when DejaVu or Liberation fonts are not installed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "pdf/document/codepages.h"
#include "pdf/document/document.h"
#include "pdf/document/font.h"
#include "pdf/document/glyph_names.h"
#include "pdf/file/filters/stream_filters.h"
#include "pdf/file/objects/objects.h"
#include "platform/fonts/installed_fonts.h"

namespace pdf {
namespace {

// The family counts as installed only when the match is that family itself, since
// MatchInstalledFont can return another family.
bool Installed(const std::string& family) {
    const auto font = platform::MatchInstalledFont({family, false, false, {}});
    return font.has_value() && platform::HasFamilyIgnoringCase(*font, family);
}

// GTEST_SKIP returns from the enclosing test, so the macro belongs at the top of a test body.
#define SKIP_WITHOUT(family)                                                                   \
    if (!Installed(family)) {                                                                  \
        GTEST_SKIP() << (family) << " is not installed (fonts-dejavu-core, fonts-liberation)"; \
    }

// Removes blanks as AddTrueTypeFont does when it forms the font name: "DejaVu Sans" becomes
// "DejaVuSans".
std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') {
            out += c;
        }
    }
    return out;
}

// Records every object the pool makes indirect, so a test can follow /FontDescriptor and
// /FontFile2 references back to their objects.
class TrueTypeFontTest : public ::testing::Test {
  protected:
    TrueTypeFontTest() {
        // Filters go in first so font programs can be compressed on writing and decoded in the
        // tests.
        InstallStreamFilters();
        // Number n is the n-th recorded object, counting from 1, which Resolve reverses by
        // subtracting 1; the generation is always 0.
        pool.OnMakeIndirect = [this](TPDFObject*, std::int32_t& number, TPDFObject* object,
                                     std::int32_t& generation) {
            objects.push_back(object);
            number = static_cast<std::int32_t>(objects.size());
            generation = 0;
        };
    }
    TPDFObject* Resolve(TPDFObject* value) {
        if (value != nullptr && value->Tag() == TPDFObject::kTagIndRef) {
            // at throws for a number this pool did not record.
            return objects.at(static_cast<std::size_t>(static_cast<TPDFIndRef*>(value)->RefNumber() - 1));
        }
        return value;
    }
    // The object's text on one line.
    std::string Text(TPDFObject* value) {
        // A missing entry reads as "(none)", so absence can be compared as text.
        if (value == nullptr) {
            return "(none)";
        }
        std::string text;
        // Newlines become single blanks and trailing blanks go, so a dictionary written over many
        // lines compares as one line.
        for (const char c : Resolve(value)->SaveToString()) {
            if (c != '\n') {
                text += c;
            } else if (!text.empty() && text.back() != ' ') {
                text += ' ';
            }
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text;
    }
    TPDFDictionary* Descriptor(TPDFFont& font) {
        // Follows the font dictionary's /FontDescriptor reference through the recorded objects.
        return static_cast<TPDFDictionary*>(Resolve(font.Dictionary()->GetValue("FontDescriptor", false)));
    }

    TPDFStructure pool;
    std::vector<TPDFObject*> objects;
};

TEST(CodePageTablesTest, DifferencesOverWinAnsi) {
    // Each text lists only where a code page departs from WinAnsi; among those checked, 874's
    // first change is at 161 and every other one starts at 128.
    EXPECT_EQ(CodePageDifferences(1252),
              "[ 128 /Euro 142 /Zcaron 149 /bullet 153 /trademark 158 /zcaron 160 /space ]");
    EXPECT_EQ(CodePageDifferences(1254),
              "[ 128 /Euro 149 /bullet 153 /trademark 160 /space 208 /Gbreve 221 /Idotaccent /Scedilla 240 "
              "/gbreve 253 /dotlessi /scedilla ]");
    for (const int page : {437, 850, 852, 874, 1250, 1251, 1253, 1255, 1256, 1257, 1258}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(CodePageDifferences(page).substr(0, 6), page == 874 ? "[ 161 " : "[ 128 ");
    }
    // No text: AddTrueTypeFont then writes an /Encoding dictionary with no /Differences and no
    // /ToUnicode.
    EXPECT_EQ(CodePageDifferences(932), "");
    EXPECT_EQ(CodePageDifferences(1200), "");
    // Every glyph name of every text is one the glyph list knows, so the code maps are complete.
    for (std::size_t i = 0; i < kCodePageTableCount; ++i) {
        const TCodePageTable& table = kCodePageTables[i];
        TPDFStructure scratch;
        TPDFObject* parsed = scratch.ParseObject(table.Differences);
        // A table whose text is not an array has no names to check.
        if (parsed->Tag() != TPDFObject::kTagArray) {
            continue;
        }
        for (const TDifferenceItem& item : DifferencesFromArray(static_cast<TPDFArray*>(parsed))) {
            // Only names are checked; the numbers in the array are codes.
            if (const auto* name = std::get_if<std::string>(&item)) {
                EXPECT_NE(GlyphNameToUnicode(*name), 0) << table.CodePage << " /" << *name;
            }
        }
    }
    EXPECT_EQ(CharSetOfCodePage(1250), 238);
    EXPECT_EQ(CharSetOfCodePage(850), 255);
    EXPECT_EQ(CharSetOfCodePage(1361), 130);
    // 65001 gives kDefaultCharSet rather than a value of its own.
    EXPECT_EQ(CharSetOfCodePage(65001), kDefaultCharSet);
}

TEST_F(TrueTypeFontTest, DescriptionsGiveNamesAndEncodings) {
    SKIP_WITHOUT("DejaVu Sans");
    SKIP_WITHOUT("Liberation Serif");
    // Flags 32 is the non-symbolic bit; 33 adds the fixed-pitch bit 1 for the monospaced family.
    struct Case {
        const char* description;
        const char* baseFont;
        const char* encoding;  // the /Encoding entry as text
        bool toUnicode;
        int flags;
    };
    const std::string differences1250(CodePageDifferences(1250));
    // "{abc}" is no number, yet the braces still give a code page, 0: an encoding dictionary with
    // no /Differences.
    const Case cases[] = {
        {"DejaVu Sans", "/DejaVuSans", "/WinAnsiEncoding", false, 32},
        {"DejaVu Sans [Bold]", "/DejaVuSans,Bold", "/WinAnsiEncoding", false, 32},
        {"Liberation Serif [BoldItalic]", "/LiberationSerif,BoldItalic", "/WinAnsiEncoding", false, 32},
        {"DejaVu Sans Mono", "/DejaVuSansMono", "/WinAnsiEncoding", false, 33},
        {"Liberation Serif {1252} [Italic]", "/LiberationSerif,Italic",
         "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 128 /Euro 142 /Zcaron 149 /bullet "
         "153 "
         "/trademark 158 /zcaron 160 /space ] >>",
         true, 32},
        // Japanese characters may select another family: only the encoding is checked there.
        {"DejaVu Sans {932}", "/DejaVuSans", "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>", false,
         32},
        {"DejaVu Sans {abc}", "/DejaVuSans", "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>", false,
         32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        TPDFFont font(pool, "F1");
        ASSERT_TRUE(font.AddTrueTypeFont(c.description, false));
        // continue skips the name, substitution and descriptor checks for the 932 case.
        if (std::string_view(c.description).find("932") != std::string_view::npos) {
            EXPECT_EQ(Text(font.Dictionary()->GetValue("Encoding", false)), c.encoding);
            continue;
        }
        // Each family here is installed, so none is substituted.
        EXPECT_FALSE(font.Substituted());
        EXPECT_EQ(font.Kind(), kFontKindTrueType);
        EXPECT_EQ(Text(font.Dictionary()->GetValue("BaseFont", false)), c.baseFont);
        EXPECT_EQ(Text(font.Dictionary()->GetValue("Subtype", false)), "/TrueType");
        EXPECT_EQ(Text(font.Dictionary()->GetValue("Encoding", false)), c.encoding);
        // Only the {1252} case parses a /Differences array, and that array is what produces
        // /ToUnicode.
        EXPECT_EQ(font.Dictionary()->GetValue("ToUnicode", false) != nullptr, c.toUnicode);
        TPDFDictionary* descriptor = Descriptor(font);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(Text(descriptor->GetValue("FontName", false)), c.baseFont);
        EXPECT_EQ(Text(descriptor->GetValue("Flags", false)), std::to_string(c.flags));
        EXPECT_EQ(Text(descriptor->GetValue("MissingWidth", false)), "750");
        // Not embedded, so the descriptor has no font program.
        EXPECT_EQ(descriptor->GetValue("FontFile2", false), nullptr);
        // Every one-byte TrueType font lists widths for codes 32 to 255.
        EXPECT_EQ(Text(font.Dictionary()->GetValue("FirstChar", false)), "32");
        EXPECT_EQ(Text(font.Dictionary()->GetValue("LastChar", false)), "255");
    }
}

TEST_F(TrueTypeFontTest, WidthsAndCodesFollowTheCodePage) {
    SKIP_WITHOUT("DejaVu Sans");
    struct Case {
        const char* description;
        std::u16string text;
        std::string bytes;
        int codePage;
    };
    // The bytes each text encodes to, e.g. in 1250 Ł is 0xA3 and ź is 0x9F.
    const Case cases[] = {
        {"DejaVu Sans {1250}", u"\u0141\u00f3d\u017a",
         "\xA3\xF3"
         "d\x9F",
         1250},
        {"DejaVu Sans {1251}", u"\u0416\u0443\u043a", "\xC6\xF3\xEA", 1251},
        {"DejaVu Sans", u"Perch\u00e9 \u20ac", "Perch\xE9 \x80", 1252},
        // WinAnsi's own code of a letter the code page has elsewhere, and the soft hyphen.
        {"DejaVu Sans {1257}", u"\u0160\u0161", "\x8A\x9A", 1257},
        {"DejaVu Sans", u"a\u00ADb",
         "a\xAD"
         "b",
         1252},
    };
    // The same face AddTrueTypeFont opens for DejaVu Sans, used here to read the expected
    // advances.
    const auto installed = platform::MatchInstalledFont({"DejaVu Sans", false, false, {}});
    const auto face = platform::FontFace::Open(installed->File, installed->Index);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        TPDFFont font(pool, "F1");
        ASSERT_TRUE(font.AddTrueTypeFont(c.description, false));
        EXPECT_EQ(font.EncodeText(c.text), c.bytes);
        const TCodePageTable* table = FindCodePage(c.codePage);
        auto* widths = static_cast<TPDFArray*>(font.Dictionary()->GetValue("Widths", false));
        // 255 - 32 + 1 = 224 entries, one for each code from FirstChar.
        ASSERT_EQ(widths->Count(), 224);
        // The width written for the code a letter is drawn with is the letter's own.
        for (const char16_t letter : c.text) {
            // Item code - 32 holds the width for that code: ź at 0x9F = 159 in 1250 is item 127.
            const auto code = static_cast<unsigned char>(font.EncodeText(std::u16string(1, letter)).at(0));
            EXPECT_EQ(Text(widths->GetItem(code - 32)), std::to_string(face->Advance(letter))) << code;
        }
        // Every code the table maps must carry the advance of its Unicode character, and CharWidth
        // looked up by that character must agree; a description without braces is measured with
        // 1252, the table these cases give.
        for (int code = 32; code <= 255; ++code) {
            const char16_t unicode = table->Unicode[static_cast<std::size_t>(code)];
            if (unicode != 0) {
                ASSERT_EQ(Text(widths->GetItem(code - 32)), std::to_string(face->Advance(unicode))) << code;
                EXPECT_EQ(font.CharWidth(unicode), face->Advance(unicode)) << code;
            }
        }
    }
}

TEST_F(TrueTypeFontTest, EmbeddedProgramIsTheFontFile) {
    SKIP_WITHOUT("Liberation Serif");
    // The bold Liberation Serif file, which "[Bold]" should embed; its bytes are the expected
    // program.
    const auto installed = platform::MatchInstalledFont({"Liberation Serif", true, false, {}});
    std::ifstream in(installed->File, std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "stored");
        TPDFFont font(pool, "F1");
        // Set before AddTrueTypeFont, which reads it when it writes the font file stream.
        font.SetCompress(compress);
        ASSERT_TRUE(font.AddTrueTypeFont("Liberation Serif [Bold]", true));
        EXPECT_EQ(font.Kind(), kFontKindEmbeddedTrueType);
        auto* file = static_cast<TPDFStream*>(Resolve(Descriptor(font)->GetValue("FontFile2", false)));
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->Tag(), TPDFObject::kTagStream);
        // Length1 is the length of the program before any filter.
        EXPECT_EQ(Text(file->GetDictionary()->GetValue("Length1", false)), std::to_string(program.size()));
        EXPECT_EQ(Text(file->GetDictionary()->GetValue("Filter", false)),
                  compress ? "/FlateDecode" : "(none)");
        std::string decoded;
        ASSERT_TRUE(file->GetDecodedData(decoded));
        // EXPECT_TRUE with == keeps a failure from printing both font programs.
        EXPECT_TRUE(decoded == program);
    }
}

TEST_F(TrueTypeFontTest, ASubstitutedFamilyIsReportedAndEmbeddedUnderItsOwnName) {
    TPDFFont described(pool, "F1");
    // Any installed font can stand in; false here means no face could be opened.
    if (!described.AddTrueTypeFont("No Such Family Anywhere [Bold]", false)) {
        GTEST_SKIP() << "no TrueType font is installed";
    }
    EXPECT_TRUE(described.Substituted());
    EXPECT_FALSE(described.SystemFamily().empty());
    const std::string own = WithoutBlanks(described.SystemFamily());
    // A substitute is named after the family actually used, blanks removed, with the description's
    // style suffix.
    EXPECT_EQ(Text(described.Dictionary()->GetValue("BaseFont", false)), "/" + own + ",Bold");

    TPDFFont embedded(pool, "F2");
    ASSERT_TRUE(embedded.AddTrueTypeFont("No Such Family Anywhere [Bold]", true));
    EXPECT_EQ(Text(embedded.Dictionary()->GetValue("BaseFont", false)), "/" + own + ",Bold");
    // BaseFont() gives the name without the name object's slash.
    EXPECT_EQ(embedded.BaseFont(), own + ",Bold");

    // Arial is named Arial only when it is Arial that is installed; a family the system serves
    // in its place (metric-compatible or not) is named after itself, embedded or not.
    TPDFFont arial(pool, "F3");
    ASSERT_TRUE(arial.AddTrueTypeFont("Arial [Bold]", false));
    // Either outcome passes, as long as the name matches the family used.
    const std::string arialName = arial.Substituted() ? WithoutBlanks(arial.SystemFamily()) : "Arial";
    EXPECT_EQ(Text(arial.Dictionary()->GetValue("BaseFont", false)), "/" + arialName + ",Bold");
    EXPECT_EQ(Text(Descriptor(arial)->GetValue("FontName", false)), "/" + arialName + ",Bold");

    TPDFFont times(pool, "F4");
    ASSERT_TRUE(times.AddTrueTypeFont("Times New Roman {1250}", false));
    const std::string timesName = times.Substituted() ? WithoutBlanks(times.SystemFamily()) : "TimesNewRoman";
    EXPECT_EQ(Text(times.Dictionary()->GetValue("BaseFont", false)), "/" + timesName);
    // A {1250} description writes that page's Differences text as the array and, since it parses
    // to an array, a ToUnicode stream too.
    EXPECT_EQ(Text(static_cast<TPDFDictionary*>(times.Dictionary()->GetValue("Encoding", false))
                       ->GetValue("Differences", false)),
              CodePageDifferences(1250));
    EXPECT_NE(times.Dictionary()->GetValue("ToUnicode", false), nullptr);
}

TEST(DocumentFontsTest, FontsByNameAndTextBoxFonts) {
    TPDFDocument document;
    document.NewDocument();
    if (!Installed("DejaVu Sans")) {
        GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    }
    // Fonts made after this take the document's setting, so Compress() reads false.
    document.Compression = false;
    TPDFFont* font = document.AddFontByName(u"DejaVu Sans {1250}", 1);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(document.HasFont(font));
    // Resource names are generated: a fixed 7-character prefix and 15 characters in all.
    EXPECT_EQ(font->ResourceName().substr(0, 7), "FennicF");
    EXPECT_EQ(font->ResourceName().size(), 15u);
    EXPECT_EQ(font->Kind(), kFontKindEmbeddedTrueType);
    EXPECT_FALSE(font->Compress());
    EXPECT_EQ(document.FontCount(), 1);

    // The first call adds four Helvetica styles, raising the count from 1 to 5, gives them to the
    // painter's text-box settings and lists each in the page's /Font resources.
    const auto& boxFonts = document.UseTextBoxFonts();
    EXPECT_EQ(document.FontCount(), 5);
    const char* names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
    auto* resources =
        static_cast<TPDFDictionary*>(document.PageTree().PageResources()->GetValue("Font", true));
    ASSERT_NE(resources, nullptr);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_NE(boxFonts[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(boxFonts[static_cast<std::size_t>(i)]->BaseFont(), names[i]);
        EXPECT_EQ(document.PageTree().Painter().TextBoxSettings().fonts[static_cast<std::size_t>(i)],
                  boxFonts[static_cast<std::size_t>(i)]);
        EXPECT_NE(resources->GetValue(boxFonts[static_cast<std::size_t>(i)]->ResourceName(), false), nullptr);
    }
    // Made once: a second drawing uses the same four fonts.
    EXPECT_EQ(document.UseTextBoxFonts(), boxFonts);
    EXPECT_EQ(document.FontCount(), 5);
}

}  // namespace
}  // namespace pdf
