// Appearances checked by peers: a form filled with Italian values and saved is clean for qpdf,
// and pdftotext finds every value inside its own field (poppler draws the appearance streams
// because the form does not ask viewers to make their own).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "pdf/document/document.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// One widget per case. rect is [left bottom right top] in page space, and words is what pdftotext
// must report inside it, joined by single spaces and keeping pdftotext's HTML escapes such as
// &apos;.
struct FieldCase {
    const char* name;
    const char* entries;  // type, flags and appearance entries of the widget
    double rect[4];
    const char16_t* value;
    const char* words;  // the words pdftotext must find inside the rectangle, UTF-8
};

const FieldCase kFields[] = {
    {"Sinistra", "/FT /Tx /DA (/Helv 10 Tf 0 g)", {20, 250, 200, 270}, u"Forl\u00EC", "Forlì"},
    {"Centro", "/FT /Tx /Q 1 /DA (0 0 1 rg /Helv 10 Tf)", {20, 220, 200, 240}, u"Citt\u00E0", "Città"},
    {"Destra", "/FT /Tx /Q 2 /DA (/Helv 10 Tf 0 g)", {20, 190, 200, 210}, u"Perch\u00E9", "Perché"},
    {"Pettine",
     "/FT /Tx /Ff 16777216 /MaxLen 6 /DA (/Helv 10 Tf 0 g) /MK << /BC [0] >>",
     {20, 160, 140, 180},
     u"ROMA",
     "R O M A"},
    {"Righe",
     "/FT /Tx /Ff 4096 /DA (/Helv 9 Tf 0 g)",
     {20, 100, 200, 150},
     u"Lista civica\rper l'Italia",
     "Lista civica per l&apos;Italia"},
    {"Auto",
     "/FT /Tx /DA (/Helv 0 Tf 0 g)",
     {20, 70, 200, 90},
     u"Giustizia e Libert\u00E0",
     "Giustizia e Libertà"},
    {"Scelta",
     "/FT /Ch /Ff 131072 /Opt [(S\\354) (No)] /DA (/Helv 10 Tf 0 g)",
     {20, 40, 200, 60},
     u"S\u00EC",
     "Sì"},
};

// Each field dictionary is also its own widget. The same reference list fills the page's /Annots
// and the form's /Fields, numbered from 10 up, so they never collide with objects 1 to 4.
std::string MakeForm() {
    std::map<int, std::string> objects;
    std::string fields;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const FieldCase& f = kFields[i];
        const int number = 10 + static_cast<int>(i);
        fields += std::to_string(number) + " 0 R ";
        // %g keeps whole numbers short, so the rectangle is written as [20 250 200 270].
        char rect[96];
        std::snprintf(rect, sizeof rect, "[%g %g %g %g]", f.rect[0], f.rect[1], f.rect[2], f.rect[3]);
        objects[number] = std::string("<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /T (") + f.name +
                          ") /Rect " + rect + " " + f.entries + " >>";
    }
    objects[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>";
    objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + fields + "] >>";
    // /DR has an empty /Font dictionary, so the file itself never defines the /Helv named in each
    // /DA.
    objects[4] = "<< /Fields [" + fields + "] /NeedAppearances false /DR << /Font << >> >> >>";
    return testsupport::ClassicPdf(testsupport::PdfObjects(objects), "/Root 1 0 R", "%PDF-1.7\n");
}

struct Word {
    std::string text;
    double x0, y0, x1, y1;  // page space, origin at the bottom left
};

// pdftotext -bbox measures y down from the top of the page. Subtracting from the page height turns
// it into PDF space. For example, yMin 30 and yMax 40 on a 300-high page give y0 260 and y1 270.
// There is no page tracking, since the form has one page.
std::vector<Word> WordsOf(const std::string& bboxHtml, double pageHeight) {
    std::vector<Word> words;
    const std::regex pattern(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (std::sregex_iterator it(bboxHtml.begin(), bboxHtml.end(), pattern), end; it != end; ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5], std::stod(m[1]), pageHeight - std::stod(m[4]), std::stod(m[3]),
                         pageHeight - std::stod(m[2])});
    }
    return words;
}

TEST(FieldAppearancePeer, FilledValuesAreFoundInsideTheirFields) {
    if (!HavePeerTool("pdftotext") || !HavePeerTool("qpdf")) {
        GTEST_SKIP() << "pdftotext or qpdf is not installed; the filled form cannot be checked";
    }
    const testsupport::ScopedTempDir dir("selvanto-appearance");
    const std::string path = (dir.path() / "filled.pdf").string();
    {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(MakeForm(), u""), TPDFDocument::kLoaded);
        ASSERT_TRUE(document.EnsureForm());
        for (const FieldCase& f : kFields) {
            const std::string name = f.name;
            ASSERT_TRUE(document.Form()->SetValueByName(std::u16string(name.begin(), name.end()), f.value));
        }
        EXPECT_TRUE(document.Form()->UnencodableLetters().empty());
        ASSERT_EQ(document.SaveToFile(std::u16string(path.begin(), path.end())), 1);
    }
    const auto check = RunCommand("qpdf --check " + ShellQuote(path));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto text = RunCommand("pdftotext -bbox " + ShellQuote(path) + " -");
    ASSERT_EQ(text.exitCode, 0);
    // 300 is the MediaBox height written by MakeForm.
    const std::vector<Word> words = WordsOf(text.output, 300);
    for (const FieldCase& f : kFields) {
        SCOPED_TRACE(f.name);
        std::string found;
        for (const Word& w : words) {
            const double cx = (w.x0 + w.x1) / 2;
            const double cy = (w.y0 + w.y1) / 2;
            // A word belongs to a field when its centre lies strictly inside the field's
            // rectangle, so a word that spills over an edge still counts.
            if (cx > f.rect[0] && cx < f.rect[2] && cy > f.rect[1] && cy < f.rect[3]) {
                found += (found.empty() ? "" : " ") + w.text;
            }
        }
        // The match must be exact, so a stray extra word or a missing one inside the rectangle
        // fails the case.
        EXPECT_EQ(found, f.words) << text.output;
    }
}

}  // namespace
}  // namespace pdf
