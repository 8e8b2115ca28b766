// The painter's output in a real page, read back by other PDF programs: it renders without
// complaint, and the text positions they find agree with our own measurements.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "pdf/document/font.h"
#include "pdf/document/painter.h"
#include "pdf/file/objects/objects.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::ReadFileBytes;
using testsupport::RunTool;

// Each font becomes an indirect object in the fixture's pool, and the fixture writes those objects
// after four fixed bodies so that the numbers handed out by the pool and the positions in the file
// agree.
class PainterPeerTest : public ::testing::Test {
  protected:
    PainterPeerTest() {
        // Objects are numbered in the order the pool makes them indirect. For example, the first
        // push makes objects.size() equal to 1, so it gets 1 + 5 - 1 = 5, the first number after
        // catalog, pages, page and content.
        pool.OnMakeIndirect = [this](TPDFObject*, std::int32_t& number, TPDFObject* object,
                                     std::int32_t& generation) {
            objects.push_back(object);
            number = static_cast<std::int32_t>(objects.size()) + kFirstFontObject - 1;
            generation = 0;
        };
    }
    // The fonts are held by unique_ptr, so the returned reference stays valid when the vector
    // grows and later AddFont calls do not move earlier fonts.
    TPDFFont& AddFont(const std::string& resource, std::string_view base, int index) {
        fonts.push_back(std::make_unique<TPDFFont>(pool, resource));
        fonts.back()->MakeStandardFont(base, index);
        return *fonts.back();
    }

    // A one-page file: catalog, pages, page, content and the fonts made so far.
    std::filesystem::path WritePdf(const std::string& content) {
        // Body i is written as object i + 1, so the order below fixes the numbers: catalog 1,
        // pages 2, page 3, content 4, then the pool's objects from 5. The "2 0 R", "3 0 R" and "4
        // 0 R" references rely on this order.
        std::vector<std::string> bodies;
        std::string font_resources;
        // Every font made so far goes into the page's font resources under its resource name, so
        // any font the content selects can be resolved.
        for (const auto& f : fonts) {
            font_resources += "/" + f->ResourceName() + " " + f->Reference()->SaveToString() + " ";
        }
        bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
        bodies.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        bodies.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            "/Resources << /Font << " +
            font_resources + ">> >> >>");
        // /Length counts only the content bytes; the newline before endstream is the end-of-line
        // marker and not part of the stream data.
        bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                         "\nendstream");
        // These are appended in hook order, so the object numbered 5 + k sits at bodies index 4 +
        // k.
        for (TPDFObject* object : objects) {
            bodies.push_back(object->SaveToString());
        }
        testsupport::PdfFixture file;
        file.head = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            file.objects.push_back({static_cast<std::int32_t>(i + 1), bodies[i]});
        }
        // Each call writes the same file name, so a second WritePdf in one test replaces the first
        // page.
        const auto path = dir / "page.pdf";
        testsupport::WriteFileBytes(path, file.Classic());
        return path;
    }

    // Object numbers 1 to 4 are taken by the fixed bodies that WritePdf writes first.
    static constexpr std::int32_t kFirstFontObject = 5;
    const testsupport::ScopedTempDir dir{"selvanto-painter"};
    TPDFStructure pool;
    // These are kept in the order the pool made them indirect; the order decides their object
    // numbers.
    std::vector<TPDFObject*> objects;
    std::vector<std::unique_ptr<TPDFFont>> fonts;
};

// Exercises text in every standard font, shapes, paths, styled, justified, fitted, comb and HTML
// text, and a rotated block on one page. Two renderers must then exit with 0 and report nothing.
TEST_F(PainterPeerTest, EveryOperationRendersCleanly) {
    SKIP_WITHOUT_PEER_TOOL("pdftoppm");
    SKIP_WITHOUT_PEER_TOOL("mutool");
    // Entry i - 1 names the standard font made with index i in the loop below.
    static const char* kNames[] = {
        "Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
        "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
        "Times-Roman", "Times-Bold",     "Times-Italic",          "Times-BoldItalic",
        "Symbol",      "ZapfDingbats"};
    TPDFPainter painter;
    for (int i = 1; i <= 14; ++i) {
        TPDFFont& font = AddFont("F" + std::to_string(i), kNames[i - 1], i);
        painter.SetFont(&font, 11);
        // Symbol and ZapfDingbats get text their own encodings can show. The other fonts get
        // accented Latin, a euro sign, parentheses and a backslash, which must be escaped in a PDF
        // string. Lines are spaced 16 pt apart, from y = 744 down to 536.
        painter.DrawText(i == 13   ? u"\u03B1\u03B2\u03B3 \u2211"
                         : i == 14 ? u"4 5 6 l n"
                                   : u"Perch\u00E9 \u20AC 1.234,50 (a) \\",
                         40, 760 - i * 16.0);
    }
    // fonts[4] is the fifth font made, index 5, Helvetica.
    TPDFFont& helv = *fonts[4];
    painter.SetFont(&helv, 10);
    painter.SetStrokeColor(0.8, 0, 0);
    painter.SetFillColorCMYK(0, 0.2, 0.4, 0);
    painter.SetLineWidth(2);
    painter.DrawRectangle(true, true, 300, 760, 120, 40);
    painter.DrawCircle(true, true, 480, 740, 20);
    painter.SetDash(3, 2);
    painter.DrawRoundedRectangle(false, true, 300, 700, 200, 50, 8);
    painter.SetDash(0, 0);
    painter.MoveTo(300, 600);
    painter.LineTo(350, 640);
    painter.LineTo(400, 600);
    painter.ClosePath();
    painter.EndPath(true, true);
    painter.DrawLine(300, 590, 500, 590);
    painter.SetUnderlineStyle(2);
    painter.SetHighlightStyle(2);
    painter.SetTextColor(0, 0, 0.6);
    painter.DrawText(u"Sottolineato ed evidenziato", 300, 560);
    painter.SetUnderlineStyle(0);
    painter.SetHighlightStyle(0);
    painter.SetRenderMode(2);
    painter.DrawText(u"Contorno", 300, 530);
    painter.SetRenderMode(0);
    painter.SetAlignment(TPDFPainter::kAlignJustify);
    painter.SetLeading(2);
    painter.DrawTextBlock(
        u"Lista civica per il rinnovo del consiglio comunale, candidati in ordine di "
        u"presentazione.\r\nSeconda riga.",
        1, 40, 500, 200, 120, u"\r\n");
    painter.SetAlignment(TPDFPainter::kAlignLeft);
    painter.FitTextInBox(u"Testo adattato al riquadro", 4, 300, 500, 150, 30, u"\r\n");
    painter.DrawCombText(u"12345", 8, 300, 450, 160, 20);
    // The four text box slots get Helvetica, Helvetica-Bold (fonts[5]), Helvetica-Oblique
    // (fonts[7]) and Helvetica-BoldOblique (fonts[6]), which covers the plain, <b>, <i> and <b><i>
    // runs below.
    painter.SetTextBoxFont(0, &helv);
    painter.SetTextBoxFont(1, fonts[5].get());
    painter.SetTextBoxFont(2, fonts[7].get());
    painter.SetTextBoxFont(3, fonts[6].get());
    painter.AddTextBoxStyle("nome", "color:#B00000; font-size:12");
    painter.DrawHTMLText(
        u"<p>Candidato <b>sindaco</b>: <span class=\"nome\">Rossi Mario</span></p>"
        u"<p><i>nato a</i> Milano &amp; <u>residente</u> a <b><i>Pavia</i></b></p>",
        300, 420, 200);
    // q and Q save and restore the graphics state in the reader, so the rotation and the spacing
    // set between them do not reach later content.
    painter.WriteOperator("q", '\n');
    painter.Rotate(100, 300, 30);
    painter.SetHorizontalScaling(80);
    painter.SetCharSpacing(0.5);
    painter.SetWordSpacing(1);
    painter.SetTextRise(2);
    painter.DrawText(u"Ruotato e spaziato", 0, 0);
    painter.WriteOperator("Q", '\n');

    const auto pdf = WritePdf(painter.GetContent());
    const testsupport::ToolResult raster =
        RunTool("pdftoppm", {"-r", "40", "-png", pdf.string(), (dir / "p").string()});
    EXPECT_EQ(raster.exitCode, 0);
    EXPECT_EQ(raster.errors, "");
    const testsupport::ToolResult drawn =
        RunTool("mutool", {"draw", "-q", "-r", "40", "-o", (dir / "m.png").string(), pdf.string()});
    EXPECT_EQ(drawn.exitCode, 0);
    std::string err = drawn.errors;
    // This mutool build says once per run that it lacks colour management; nothing else may appear.
    const std::string icc = "warning: ICC support is not available\n";
    // The search restarts from the start after each erase, so every copy of the warning is removed
    // before the rest must be empty.
    for (auto at = err.find(icc); at != std::string::npos; at = err.find(icc)) {
        err.erase(at, icc.size());
    }
    EXPECT_EQ(err, "");
}

// One word from pdftotext with its horizontal extent in page units; the vertical bounds are not
// read.
struct Word {
    std::string text;
    double x_min, x_max;
};

// The words of pdftotext's -bbox output: <word xMin=".." yMin=".." xMax=".." yMax="..">text</word>.
std::vector<Word> ReadBboxWords(const std::string& html) {
    std::vector<Word> words;
    // A missing attribute gives 0. std::stod parses the number that follows the opening quote and
    // stops at the closing quote.
    auto attribute = [](std::string_view tag, std::string_view name) {
        const auto at = tag.find(std::string(name) + "=\"");
        if (at == std::string_view::npos) {
            return 0.0;
        }
        return std::stod(std::string(tag.substr(at + name.size() + 2)));
    };
    // Scanning stops at the first entry without a '>' or a '</word>' after it. The word text is
    // taken raw, so entities stay encoded; every expected word here is plain letters.
    for (auto at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const auto close = html.find('>', at);
        const auto end = html.find("</word>", at);
        if (close == std::string::npos || end == std::string::npos || end < close) {
            break;
        }
        const std::string_view tag(html.data() + at, close - at);
        words.push_back(
            {html.substr(close + 1, end - close - 1), attribute(tag, "xMin"), attribute(tag, "xMax")});
    }
    return words;
}

// The left and right edges predicted from MeasureText must match those pdftotext reports within
// 0.5 pt, for each alignment and for a justified line.
TEST_F(PainterPeerTest, MeasuredTextMatchesPdftotextPositions) {
    SKIP_WITHOUT_PEER_TOOL("pdftotext");
    struct Placed {
        std::string word;
        double x_min, x_max;
    };
    std::vector<Placed> expected;
    TPDFPainter painter;
    struct Line {
        int font;
        double size;
        std::uint8_t alignment;
        double x;
        std::u16string text;
        std::string ascii;
    } lines[] = {
        {5, 12, TPDFPainter::kAlignLeft, 40, u"Elezioni", "Elezioni"},
        {6, 14, TPDFPainter::kAlignRight, 560, u"Comunali", "Comunali"},
        {9, 11, TPDFPainter::kAlignCentre, 306, u"Candidato", "Candidato"},
        {10, 16, TPDFPainter::kAlignLeft, 40, u"WAVY", "WAVY"},
        {1, 10, TPDFPainter::kAlignRight, 400, u"Sindaco", "Sindaco"},
        {12, 9, TPDFPainter::kAlignLeft, 120, u"Abbiategrasso", "Abbiategrasso"},
        {8, 13, TPDFPainter::kAlignCentre, 200, u"Lista", "Lista"},
    };
    static const char* kNames[] = {
        "Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
        "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
        "Times-Roman", "Times-Bold",     "Times-Italic",          "Times-BoldItalic"};
    std::map<int, TPDFFont*> by_index;
    double y = 740;
    // Each line is placed 30 pt below the one before, starting at 740. A font index is made only
    // once; later lines reuse it through by_index.
    for (const Line& line : lines) {
        if (!by_index.count(line.font)) {
            by_index[line.font] = &AddFont("F" + std::to_string(line.font), kNames[line.font - 1], line.font);
        }
        painter.SetFont(by_index[line.font], line.size);
        painter.SetAlignment(line.alignment);
        const double w = painter.MeasureText(line.text);
        // Right-aligned text ends at x and centred text straddles it. For example, "Candidato" at
        // 306 with width w spans 306 - w/2 to 306 + w/2.
        const double left = line.alignment == TPDFPainter::kAlignRight    ? line.x - w
                            : line.alignment == TPDFPainter::kAlignCentre ? line.x - w / 2
                                                                          : line.x;
        painter.DrawText(line.text, line.x, y);
        expected.push_back({line.ascii, left, left + w});
        y -= 30;
    }
    // A justified line: the word spacing moves every word after the first.
    painter.SetAlignment(TPDFPainter::kAlignJustify);
    TPDFFont* helv = by_index[5];
    painter.SetFont(helv, 12);
    painter.DrawWrappedText(u"uno due tre quattro cinque sei sette", u"\r\n", 40, 400, 150);
    TPDFTextLines wrapped;
    TPDFTextBlockFlags flags;
    // The same text and width are wrapped again with the same font to learn which words form the
    // drawn first line and how many gaps it has.
    painter.WrapText(u"uno due tre quattro cinque sei sette", wrapped, flags, u"\r\n", 150);
    ASSERT_GE(wrapped.size(), 2U);
    const std::u16string& first = wrapped[0].text;
    // The space left on the line is shared among word_count - 1 gaps, as in Tw = (40 - 30) / 1 for
    // two words in a 40 pt box.
    const double tw = (150 - painter.MeasureText(first)) / (wrapped[0].word_count - 1);
    double x = 40;
    std::size_t start = 0;
    // The loop runs while start <= size so the last word, which has no blank after it, is included
    // with end set to the line's length.
    while (start <= first.size()) {
        std::size_t end = first.find(u' ', start);
        if (end == std::u16string::npos) {
            end = first.size();
        }
        const std::u16string word = first.substr(start, end - start);
        const double w = painter.MeasureText(word);
        expected.push_back({std::string(word.begin(), word.end()), x, x + w});
        // Each following word starts after this word, one blank and the extra word spacing, which
        // the reader adds to every blank.
        x += w + painter.MeasureText(u" ") + tw;
        start = end + 1;
    }

    const auto pdf = WritePdf(painter.GetContent());
    const testsupport::ToolResult listed =
        RunTool("pdftotext", {"-bbox", pdf.string(), (dir / "words.html").string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    const std::vector<Word> words = ReadBboxWords(ReadFileBytes(dir / "words.html"));
    // All expected words are distinct, so the first word with matching text is the one that was
    // placed.
    for (const Placed& p : expected) {
        const auto it =
            std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == p.word; });
        ASSERT_NE(it, words.end()) << p.word;
        EXPECT_NEAR(it->x_min, p.x_min, 0.5) << p.word;
        EXPECT_NEAR(it->x_max, p.x_max, 0.5) << p.word;
    }
}

}  // namespace
}  // namespace pdf
