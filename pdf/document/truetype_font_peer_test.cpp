// A page written with TrueType fonts made from installed fonts, read by poppler: pdffonts lists
// each font with its type and embedding, pdftotext returns the Polish, Russian and Italian text,
// and pdftoppm renders it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "platform/fonts/installed_fonts.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::ShellQuote;

// Runs a shell command; the test reads its output and exitCode.
testsupport::ToolResult RunTool(const std::string& command) {
    return testsupport::RunCommand(command);
}

// True only when the matched font is itself the family named, not one the system offers in its
// place.
bool Installed(const std::string& family) {
    const auto font = platform::MatchInstalledFont({family, false, false, {}});
    return font.has_value() && platform::HasFamilyIgnoringCase(*font, family);
}

// One drawn line: the font description, whether to embed it, and what pdffonts and pdftotext
// should report for it.
struct Line {
    const char16_t* description;
    bool embed;
    const char* pdffontsName;  // as pdffonts lists it
    std::u16string text;
    const char* utf8;  // the text as pdftotext gives it
};

TEST(TrueTypeFontPeerTest, PopplerListsReadsAndRendersTheFonts) {
    if (!HavePeerTool("pdffonts") || !HavePeerTool("pdftotext") || !HavePeerTool("pdftoppm")) {
        GTEST_SKIP() << "poppler-utils (pdffonts, pdftotext, pdftoppm) are not installed";
    }
    if (!Installed("DejaVu Sans") || !Installed("Liberation Serif")) {
        GTEST_SKIP()
            << "DejaVu Sans or Liberation Serif is not installed (fonts-dejavu-core, fonts-liberation)";
    }
    const std::vector<Line> lines = {
        {u"DejaVu Sans {1250}", true, "DejaVuSans", u"\u0141\u00f3d\u017a \u017b\u00f3\u0142w", "Łódź Żółw"},
        {u"Liberation Serif {1251} [Bold]", true, "LiberationSerif,Bold",
         u"\u041f\u0440\u0438\u0432\u0435\u0442", "Привет"},
        {u"Liberation Serif {1252} [Italic]", false, "LiberationSerif,Italic",
         u"Perch\u00e9 citt\u00e0 \u20ac", "Perché città €"},
        {u"DejaVu Sans [BoldItalic]", false, "DejaVuSans,BoldItalic", u"Forl\u00ec", "Forlì"},
        {u"Liberation Serif {1250}", false, "LiberationSerif", u"Gda\u0144sk", "Gdańsk"},
        {u"DejaVu Sans {1251} [Bold]", true, "DejaVuSans,Bold", u"\u041c\u043e\u0441\u043a\u0432\u0430",
         "Москва"},
    };
    TPDFDocument document;
    document.NewDocument();
    TPDFPageTree& tree = document.PageTree();
    double y = 700;
    for (const Line& line : lines) {
        // A second argument of 1 embeds the font program; each font joins the page resources
        // before the painter uses it.
        TPDFFont* font = document.AddFontByName(line.description, line.embed ? 1 : 0);
        ASSERT_NE(font, nullptr);
        tree.AddFontResource(*font);
        tree.Painter().SetFont(font, 16);
        tree.Painter().DrawText(line.text, 72, y);
        // The six lines go down by 40 points from 700 to 500.
        y -= 40;
    }
    // Flushing writes the painted content into the page before it is saved.
    tree.FlushContent();
    testsupport::ScopedTempDir folder;
    const std::filesystem::path file = folder.path() / "fonts.pdf";
    ASSERT_EQ(document.SaveToFile(file.u16string()), 1);

    const std::string fonts = RunTool("pdffonts " + ShellQuote(file.string())).output;
    const std::string text = RunTool("pdftotext -layout " + ShellQuote(file.string()) + " -").output;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.pdffontsName);
        // name, type "TrueType", encoding, then emb, sub, uni columns.
        const std::size_t at = fonts.find("\n" + std::string(line.pdffontsName) + " ");
        ASSERT_NE(at, std::string::npos) << fonts;
        const std::string row = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
        EXPECT_NE(row.find(" TrueType "), std::string::npos) << row;
        // The emb and sub columns: yes and no for an embedded font, no and no otherwise, with
        // pdffonts' padding between them.
        EXPECT_NE(row.find(line.embed ? " yes no " : " no  no "), std::string::npos) << row;
        EXPECT_NE(text.find(line.utf8), std::string::npos) << text;
    }
    // -singlefile writes page.ppm with no page number; -r 20 keeps the rendering small.
    const auto render = RunTool("pdftoppm -r 20 -singlefile " + ShellQuote(file.string()) + " " +
                                ShellQuote((folder.path() / "page").string()));
    EXPECT_EQ(render.exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "page.ppm"));
}

}  // namespace
}  // namespace pdf
