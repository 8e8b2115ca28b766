// The API object against peer tools: flattened forms render like the filled forms did, keep
// every value at its field's rectangle, pass qpdf's check and have no widgets left; merged files
// pass qpdf's check, add up pages, sizes and page texts, and keep every field of unflattened forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/document/fennic.h"
#include "pdf/document/fennic_test_support.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using fennic_test::TestFile;
using fennic_test::Wide;
using testsupport::ShellQuote;

namespace fs = std::filesystem;

// Rendering resolution of the picture comparison, and how far apart two pictures may be: the
// share of pixels whose grey levels differ by more than kGreyTolerance.
constexpr int kDpi = 50;
// A pixel counts as different only when its two grey levels, each 0 to 255, are more than 64
// apart: 200 against 130 differs by 70 and counts, 200 against 140 differs by 60 and does not.
constexpr int kGreyTolerance = 64;
// At most 0.4% of a page's pixels may differ: on a page of 100000 pixels that is up to 400.
constexpr double kMaxDifferentShare = 0.004;
// How far (points) a value's word may stick out of its field's rectangle.
constexpr double kBoxSlack = 3;

// Both flattening tests walk this list, and the rectangle test expects each form to have at least
// one text field with a non-empty value.
const std::vector<std::string> kForms = {"sample-form.pdf", "form-filled-by-acrobat.pdf",
                                         "fields-two-pages.pdf", "appearances-1-rotated.pdf"};

// Every command here is one shell string, so paths are quoted to survive spaces and shell
// characters.
std::string Q(const fs::path& path) {
    return ShellQuote(path.string());
}

// Grey pictures of every page, one string of pixels each.
std::vector<std::string> Render(const fs::path& pdf, const fs::path& folder, const std::string& name) {
    // pdftoppm writes one file per page, named after this prefix with a dash and the page number,
    // as a PGM because of -gray.
    const fs::path prefix = folder / name;
    testsupport::RunCommand("pdftoppm -gray -r " + std::to_string(kDpi) + " " + Q(pdf) + " " + Q(prefix));
    std::vector<fs::path> files;
    // The folder also holds the other call's pictures and the PDFs, so only files starting with
    // this call's name and a dash, ending in .pgm, are taken.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(name + "-", 0) == 0 && entry.path().extension() == ".pgm") {
            files.push_back(entry.path());
        }
    }
    // Sorting by file name puts the pages in order, since pdftoppm pads the page numbers to one
    // width.
    std::sort(files.begin(), files.end());
    std::vector<std::string> pages;
    for (const fs::path& file : files) {
        const std::string bytes = testsupport::ReadFileBytes(file);
        // "P5\n<w> <h>\n255\n" then the pixels.
        std::size_t at = 0;
        // Each pass moves `at` just past the next newline, so after the magic line, the size line
        // and the maximum-value line it points at the first pixel byte.
        for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) {
            at = bytes.find('\n', at) + 1;
        }
        // With 8-bit grey this is width times height bytes, one per pixel, so two pages compare
        // byte for byte.
        pages.push_back(bytes.substr(at));
    }
    return pages;
}

// Pictures of different sizes, or an empty one, count as wholly different (1), which fails any
// limit below 1.
double DifferentShare(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) {
        return 1;
    }
    std::size_t different = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bytes are read as unsigned before subtracting, so levels above 127 do not turn negative;
        // the subtraction is done in int, so std::abs sees the signed difference.
        if (std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])) > kGreyTolerance) {
            ++different;
        }
    }
    return static_cast<double>(different) / static_cast<double>(a.size());
}

// One text field's value, its widget's 1-based page and its /Rect in PDF coordinates, whose y
// grows upward from the page bottom.
struct TextField {
    std::string value;
    int page = 0;
    double left = 0, bottom = 0, right = 0, top = 0;
};

// Text fields with a value, their pages and rectangles, as qpdf reports them.
std::vector<TextField> TextFields(const fs::path& pdf) {
    // jq binds the objects map to $o, keeps text fields whose value is a non-empty string, and
    // prints value, page and the widget object's /Rect joined by spaces, as tab-separated columns.
    const std::string filter =
        R"(.objects as $o | .acroform.fields[] | select(.fieldtype == "/Tx" and (.value|type) == "string" and )"
        R"(.value != "") | [.value, (.pageposfrom1|tostring), ($o[.annotation.object]["/Rect"]|map(tostring)|join(" "))])"
        R"( | @tsv)";
    // JSON version 1 is asked for because the filter reads its layout: the acroform field list and
    // the objects map keyed by reference.
    const auto tool = testsupport::RunCommand("qpdf --json=1 --json-key=acroform --json-key=objects " +
                                              Q(pdf) + " | jq -r " + ShellQuote(filter));
    std::vector<TextField> fields;
    std::istringstream lines(tool.output);
    std::string line;
    while (std::getline(lines, line)) {
        TextField f;
        // Lines without both tabs are skipped; @tsv escapes tabs inside a value, so the first tab
        // always ends the value.
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) {
            continue;
        }
        f.value = line.substr(0, tab1);
        f.page = std::atoi(line.substr(tab1 + 1, tab2 - tab1 - 1).c_str());
        std::istringstream rect(line.substr(tab2 + 1));
        // The four numbers come in /Rect order: left, bottom, right, top.
        rect >> f.left >> f.bottom >> f.right >> f.top;
        fields.push_back(f);
    }
    return fields;
}

// A word's box as pdftotext -bbox gives it, with y measured downward from the page top, and its
// 1-based page.
struct Word {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

// `pageHeight` is overwritten at each page, so it ends holding the last page's height.
std::vector<Word> Words(const fs::path& pdf, double& pageHeight) {
    const auto tool = testsupport::RunCommand("pdftotext -bbox " + Q(pdf) + " -");
    std::vector<Word> words;
    int page = 0;
    std::istringstream lines(tool.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Each page tag starts the next page, counting from 1 like qpdf's pageposfrom1, and gives
        // the height used to turn y around.
        if (line.find("<page ") != std::string::npos) {
            ++page;
            const std::size_t h = line.find("height=\"");
            // The 8 skips the characters `height="` to reach the number.
            pageHeight = std::atof(line.c_str() + h + 8);
            continue;
        }
        const std::size_t w = line.find("<word ");
        if (w == std::string::npos) {
            continue;
        }
        Word word;
        word.page = page;
        // Reads the number after `name="`, skipping the name and its two characters `="`.
        const auto attr = [&](const char* name) {
            const std::size_t at = line.find(std::string(name) + "=\"");
            return std::atof(line.c_str() + at + std::string(name).size() + 2);
        };
        word.xMin = attr("xMin");
        word.yMin = attr("yMin");
        word.xMax = attr("xMax");
        word.yMax = attr("yMax");
        // The word's text lies between the end of the opening tag and the closing tag.
        const std::size_t open = line.find('>', w);
        const std::size_t close = line.find("</word>", open);
        word.text = line.substr(open + 1, close - open - 1);
        words.push_back(word);
    }
    return words;
}

// Every peer test needs all five tools and skips when any one is missing.
bool HavePeers() {
    return testsupport::HavePeerTool("qpdf") && testsupport::HavePeerTool("jq") &&
           testsupport::HavePeerTool("pdftoppm") && testsupport::HavePeerTool("pdftotext") &&
           testsupport::HavePeerTool("pdfinfo");
}

fs::path Flatten(const std::string& name, const fs::path& folder) {
    // Each call flattens into a new API object, so no state carries over between forms.
    TFennic api;
    EXPECT_EQ(api.OpenDocumentFile(Wide(TestFile(name)), u""), 1);
    // The appearances the filled file has: the pictures before and after compare those.
    for (int i = api.CountFormFields(); i >= 1; --i) {
        api.FlattenFieldWithOptions(i, 0);
    }
    const fs::path out = folder / ("flat-" + name);
    // The flattened copy is written beside the other files as flat-<name>, so it never replaces
    // the shipped test file.
    EXPECT_EQ(api.WriteDocumentFile(Wide(out)), 1);
    return out;
}

TEST(FennicPeerTest, FlattenedFormsLookLikeTheFilledForms) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext or pdfinfo is not installed";
    }
    for (const std::string& name : kForms) {
        SCOPED_TRACE(name);
        testsupport::ScopedTempDir dir;
        const fs::path flat = Flatten(name, dir.path());
        // qpdf --check exits 0 only when it finds neither errors nor warnings.
        EXPECT_EQ(testsupport::RunCommand("qpdf --check " + Q(flat) + " >/dev/null").exitCode, 0);
        const std::vector<std::string> before = Render(TestFile(name), dir.path(), "before");
        const std::vector<std::string> after = Render(flat, dir.path(), "after");
        // Equal page counts come first, as DifferentShare only compares page by page; the
        // non-empty check makes sure at least one page was compared.
        ASSERT_EQ(before.size(), after.size());
        ASSERT_FALSE(before.empty());
        for (std::size_t page = 0; page < before.size(); ++page) {
            EXPECT_LE(DifferentShare(before[page], after[page]), kMaxDifferentShare) << "page " << page + 1;
        }
        // No field and no widget is left.
        const auto fields = testsupport::RunCommand("qpdf --json --json-key=acroform " + Q(flat) +
                                                    " | jq '.acroform.fields|length'");
        // jq prints the count followed by a newline, hence the expected "0\n".
        EXPECT_EQ(fields.output, "0\n");
        // Widgets are counted among all objects, not only the fields, so an annotation left on a
        // page without its field still fails.
        const auto widgets = testsupport::RunCommand(
            "qpdf --json=1 --json-key=objects " + Q(flat) +
            " | jq '[.objects[] | objects | select(.\"/Subtype\" == \"/Widget\")] | length'");
        EXPECT_EQ(widgets.output, "0\n");
    }
}

// The words of page `page` inside the rectangle, in reading order.
std::vector<std::string> WordsInside(const std::vector<Word>& words, double height, const TextField& field) {
    // A word is inside when, on the field's page, its box turned to bottom-up y lies within the
    // rectangle widened by kBoxSlack on every side: on a page 792 high, yMin 100 and yMax 112
    // become 680 to 692, which must fall between bottom - 3 and top + 3.
    std::vector<std::string> inside;
    for (const Word& w : words) {
        if (w.page == field.page && w.xMin >= field.left - kBoxSlack && w.xMax <= field.right + kBoxSlack &&
            height - w.yMax >= field.bottom - kBoxSlack && height - w.yMin <= field.top + kBoxSlack) {
            inside.push_back(w.text);
        }
    }
    return inside;
}

// What the filled form shows inside each text field's rectangle (its appearance, which may be
// older than the value) the flattened form shows at the same place.
TEST(FennicPeerTest, FlattenedValuesStandAtTheirFieldsRectangles) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext or pdfinfo is not installed";
    }
    for (const std::string& name : kForms) {
        SCOPED_TRACE(name);
        testsupport::ScopedTempDir dir;
        // The fields are read from the filled file: the flattened one has none left.
        const std::vector<TextField> fields = TextFields(TestFile(name));
        EXPECT_FALSE(fields.empty());
        const fs::path flat = Flatten(name, dir.path());
        double height = 0;
        // Both calls write the same height, which holds as the flattened file keeps the page
        // sizes.
        const std::vector<Word> before = Words(TestFile(name), height);
        const std::vector<Word> after = Words(flat, height);
        std::size_t shown = 0;
        for (const TextField& field : fields) {
            SCOPED_TRACE(field.value);
            const std::vector<std::string> expected = WordsInside(before, height, field);
            // The words must be the same and in the same order, not merely present.
            EXPECT_EQ(WordsInside(after, height, field), expected);
            shown += expected.size();
        }
        // At least one word must have been compared, so a form whose fields show nothing cannot
        // pass unnoticed.
        EXPECT_GT(shown, 0u);
    }
}

// Text fields filled with accented Italian values (their appearances built at once), saved, then
// flattened: the flattened pages look like the filled ones and every value stands in its field.
TEST(FennicPeerTest, ItalianValuesSurviveTheFlattening) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext or pdfinfo is not installed";
    }
    // The five values are handed out in turn and reused once the text fields outnumber them.
    static const std::vector<std::u16string> kValues = {u"Forl\u00EC", u"Citt\u00E0 d\u2019Italia",
                                                        u"Perch\u00E9", u"Per\u00F2 s\u00EC",
                                                        u"Caff\u00E8 \u20AC"};
    testsupport::ScopedTempDir dir;
    const fs::path filled = dir.path() / "filled.pdf";
    const fs::path flat = dir.path() / "flat.pdf";
    {
        TFennic api;
        ASSERT_EQ(api.OpenDocumentFile(Wide(TestFile("sample-form.pdf")), u""), 1);
        // `n` counts text fields only, so the first text field gets the first value whatever kinds
        // of field come before it.
        for (int i = 1, n = 0; i <= api.CountFormFields(); ++i) {
            TFennicFieldAccess field = api.FieldByIndex(i);
            if (field->Kind() == TPDFField::kText) {
                api.SetFieldValueByName(field->FullName(),
                                        kValues[static_cast<std::size_t>(n++) % kValues.size()]);
            }
        }
        // The filled file is saved before flattening: it is the reference for both the pictures
        // and the field rectangles.
        ASSERT_EQ(api.WriteDocumentFile(Wide(filled)), 1);
        for (int i = api.CountFormFields(); i >= 1; --i) {
            api.FlattenFieldToPage(i);
        }
        ASSERT_EQ(api.WriteDocumentFile(Wide(flat)), 1);
    }
    EXPECT_EQ(testsupport::RunCommand("qpdf --check " + Q(flat) + " >/dev/null").exitCode, 0);
    const std::vector<std::string> before = Render(filled, dir.path(), "before");
    const std::vector<std::string> after = Render(flat, dir.path(), "after");
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t page = 0; page < before.size(); ++page) {
        EXPECT_LE(DifferentShare(before[page], after[page]), kMaxDifferentShare) << "page " << page + 1;
    }
    // Fields and rectangles come from the filled file, as the flattened one has no fields.
    const std::vector<TextField> fields = TextFields(filled);
    ASSERT_FALSE(fields.empty());
    double height = 0;
    const std::vector<Word> words = Words(flat, height);
    for (const TextField& field : fields) {
        // A value is split at spaces and each piece must appear as a whole word in the field's
        // rectangle: "Città d’Italia" is looked for as "Città" and "d’Italia".
        std::istringstream parts(field.value);
        std::string part;
        while (parts >> part) {
            const bool found = std::any_of(words.begin(), words.end(), [&](const Word& w) {
                return w.page == field.page && w.text == part && w.xMin >= field.left - kBoxSlack &&
                       w.xMax <= field.right + kBoxSlack && height - w.yMax >= field.bottom - kBoxSlack &&
                       height - w.yMin <= field.top + kBoxSlack;
            });
            EXPECT_TRUE(found) << field.value << ": " << part;
        }
    }
}

// Splits at newlines; a final line without a newline is kept, and no empty line is added after the
// last newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The page count and sizes of a file, as pdfinfo reports them.
std::vector<std::string> PageSizes(const fs::path& pdf) {
    // The range up to page 100000 makes pdfinfo print a size line for every page; grep drops the
    // other page lines, and sed cuts "Page N " so "Page    1 size: 612 x 792 pts" becomes "size:
    // 612 x 792 pts", comparable wherever the page lands in a merge.
    return Lines(testsupport::RunCommand("pdfinfo -f 1 -l 100000 " + Q(pdf) +
                                         " | grep '^Page .* size:' | sed 's/^Page *[0-9]* //'")
                     .output);
}

std::string PageText(const fs::path& pdf, std::size_t page) {
    const std::string n = std::to_string(page);
    // One page's text, ending with the form feed pdftotext puts after each page.
    return testsupport::RunCommand("pdftotext -f " + n + " -l " + n + " " + Q(pdf) + " -").output;
}

// Full names and values of every field, sorted.
std::vector<std::string> FieldNamesAndValues(const fs::path& pdf) {
    // Sorting makes the comparison blind to field order, while duplicates are kept, so a file
    // merged twice must show its fields twice.
    const auto tool =
        testsupport::RunCommand("qpdf --json --json-key=acroform " + Q(pdf) +
                                " | jq -r '.acroform.fields[] | [.fullname, (.value|tostring)] | @tsv'");
    std::vector<std::string> fields = Lines(tool.output);
    std::sort(fields.begin(), fields.end());
    return fields;
}

// The names in the form's /DR and in its /Font, through the catalog's /AcroForm.
std::string ResourceNames(const fs::path& pdf) {
    // r(x) follows a reference: a string that keys the objects map is replaced by that object,
    // anything else stays. The output is a JSON pair: the /DR keys and the keys of its /Font, each
    // empty when missing.
    const std::string program =
        R"(.objects as $o | def r(x): if (x|type) == "string" and $o[x] != null then $o[x] else x end; )"
        R"(r(r($o[$o.trailer["/Root"]]["/AcroForm"])["/DR"]) as $dr | [($dr // {} | keys), (r($dr["/Font"]) // {} | keys)])";
    return testsupport::RunCommand("qpdf --json=1 --json-key=objects " + Q(pdf) + " | jq -c " +
                                   ShellQuote(program))
        .output;
}

// A two-page file whose field V (value "VALORE") has its widget in page `widgetPage`'s
// /Annots; `pageEntries` go into both page dictionaries, `widgetEntries` into the widget,
// `nodeEntries` into the /Pages node, and object 8 is the array `contentArray`.
std::string TwoPageForm(int widgetPage, const std::string& pageEntries, const std::string& widgetEntries,
                        const std::string& nodeEntries = "", const std::string& contentArray = "[9 0 R]") {
    // The /Annots entry goes only into the page chosen by `widgetPage`.
    const std::string annots = " /Annots [5 0 R]";
    // Object 8 is shared by both pages whenever `pageEntries` names it as /Contents, object 10 is
    // a shared resources dictionary, and object 11 is a page that no /Kids lists.
    return testsupport::ClassicPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 " + nodeEntries + " >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] " + pageEntries +
                (widgetPage == 1 ? annots : "") + " >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] " + pageEntries +
                (widgetPage == 2 ? annots : "") + " >>"},
        {5, "<< /FT /Tx /T (V) /V (VALORE) /Subtype /Widget /Rect [50 100 250 140] " + widgetEntries +
                " /AP << /N 6 0 R >> >>"},
        {6, fennic_test::StreamObject(
                "/Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /Helv 7 0 R >> >>",
                "BT /Helv 12 Tf 2 10 Td (VALORE) Tj ET")},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {8, contentArray},
        {9, fennic_test::StreamObject("", "BT /Helv 12 Tf 50 250 Td (PAGINA) Tj ET")},
        {10, "<< /Font << /Helv 7 0 R >> >>"},
        {11, "<< /Type /Page /MediaBox [0 0 300 300] >>"},
    });
}

// Flattened files read back by a peer: the value shows on the page that lists its widget and on
// no other page.
TEST(FennicPeerTest, FlattenedValuesShowOnTheirOwnPageOnly) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext or pdfinfo is not installed";
    }
    struct Case {
        const char* name;
        std::string file;
        int page;
    };
    // The first two cases make both pages draw the same content array, so a value added to it
    // would show on both; the last two point the widget's /P away from the page whose /Annots
    // lists it, where the value must still go.
    const std::vector<Case> cases = {
        {"pages sharing a content array and resources",
         TwoPageForm(1, "/Contents 8 0 R /Resources 10 0 R", "/P 3 0 R"), 1},
        {"pages sharing a content array that holds a null, resources inherited from the node",
         TwoPageForm(1, "/Contents 8 0 R", "/P 3 0 R", "/Resources 10 0 R", "[9 0 R null]"), 1},
        {"widget whose page is outside the tree", TwoPageForm(2, "", "/P 11 0 R"), 2},
        {"widget whose page does not exist", TwoPageForm(2, "", "/P 99 0 R"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedTempDir dir;
        testsupport::WriteFileBytes(dir.path() / "in.pdf", c.file);
        TFennic api;
        ASSERT_EQ(api.OpenDocumentFile(Wide(dir.path() / "in.pdf"), u""), 1);
        // The form has one field, so index 1 is field V.
        ASSERT_EQ(api.FlattenFieldWithOptions(1, 0), 1);
        ASSERT_EQ(api.WriteDocumentFile(Wide(dir.path() / "out.pdf")), 1);
        // Clean, or with none but the input's own complaints (an array of streams holding a null).
        const auto check = testsupport::RunCommand("qpdf --check " + Q(dir.path() / "out.pdf") + " 2>&1");
        // The input is checked too: the output may fail only where the input fails, and every
        // error or warning line of the output must appear word for word in the input's report.
        const auto input = testsupport::RunCommand("qpdf --check " + Q(dir.path() / "in.pdf") + " 2>&1");
        EXPECT_TRUE(check.exitCode == 0 || input.exitCode != 0) << check.output;
        for (const std::string& line : Lines(check.output)) {
            if (line.rfind("ERROR", 0) == 0 || line.rfind("WARNING", 0) == 0) {
                EXPECT_NE(input.output.find(line), std::string::npos) << line;
            }
        }
        for (int page = 1; page <= 2; ++page) {
            const std::string n = std::to_string(page);
            const auto text = testsupport::RunCommand("pdftotext -f " + n + " -l " + n + " " +
                                                      Q(dir.path() / "out.pdf") + " - 2>&1");
            // "VALORE" must be found on the expected page and on no other; "PAGINA" from the
            // shared content does not affect this.
            EXPECT_EQ(text.output.find("VALORE") != std::string::npos, page == c.page) << page << text.output;
        }
    }
}

// The label print's file made from a shipped template, which has an Info dictionary and no
// metadata packet: the packet peers read in it says what the template's Info says (as qpdf
// reads it), and holds no empty date.
TEST(FennicPeerTest, TheLabelPrintFileCarriesTheTemplatesInfoInItsPacket) {
    if (!HavePeers() || !testsupport::HavePeerTool("xmllint")) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext, pdfinfo or xmllint is not installed";
    }
    // The template is repository data; the test skips when it is not there.
    const fs::path model = testsupport::RepositoryPath("app/modelli/COM_2016_1.pdf");
    SKIP_WITHOUT_TEST_DATA(model);
    // In qpdf's JSON version 2, qpdf[1] maps "obj:" plus a reference to each object, the trailer's
    // /Info is such a reference, and text strings carry a "u:" prefix, which sub removes.
    const std::vector<std::string> info =
        Lines(testsupport::RunCommand(
                  "qpdf --json=2 --json-key=qpdf " + Q(model) +
                  " | jq -r '.qpdf[1] as $o | $o[\"obj:\" + $o.trailer.value[\"/Info\"]].value "
                  "| .[\"/Creator\"], .[\"/Producer\"], .[\"/CreationDate\"] | sub(\"^u:\"; \"\")'")
                  .output);
    // Exactly three lines are expected: Creator, Producer, CreationDate, each present in the
    // template's Info.
    ASSERT_EQ(info.size(), 3U);
    std::smatch date;
    // Only a UTC date is accepted: D:YYYYMMDDHHmmSSZ, optionally followed by an apostrophe, is
    // rebuilt as YYYY-MM-DDTHH:mm:SSZ, the form an XMP date takes.
    ASSERT_TRUE(std::regex_match(info[2], date, std::regex(R"(D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)Z'?)")))
        << info[2];
    const std::string createDate = date[1].str() + "-" + date[2].str() + "-" + date[3].str() + "T" +
                                   date[4].str() + ":" + date[5].str() + ":" + date[6].str() + "Z";
    testsupport::ScopedTempDir dir;
    TFennic api;
    // The template is opened, flattened and written twice, as tmp1.pdf and tmp2.pdf, and both are
    // listed for the merge.
    for (int page = 1; page <= 2; ++page) {
        ASSERT_EQ(api.OpenDocumentFile(Wide(model), u""), 1);
        for (int i = api.CountFormFields(); i >= 1; --i) {
            api.FlattenFieldToPage(i);
        }
        const fs::path written = dir.path() / ("tmp" + std::to_string(page) + ".pdf");
        ASSERT_EQ(api.WriteDocumentFile(Wide(written)), 1);
        api.FileListAppend(u"FilesToMerge", Wide(written));
    }
    const fs::path output = dir.path() / "file_completo.pdf";
    // MergeListedFiles returns how many files went in: 2.
    ASSERT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(output)), 2);
    // pdfinfo -meta prints the XMP packet of the merged file.
    const std::string packet = testsupport::RunCommand("pdfinfo -meta " + Q(output)).output;
    for (const std::string& element : {"<xmp:CreatorTool>" + info[0] + "</xmp:CreatorTool>",
                                       "<pdf:Producer>" + info[1] + "</pdf:Producer>",
                                       "<xmp:CreateDate>" + createDate + "</xmp:CreateDate>"}) {
        EXPECT_NE(packet.find(element), std::string::npos) << element << "\n" << packet;
    }
    // Rejects date elements left empty, either self-closing ("Date />") or opened and closed at
    // once ("Date></").
    EXPECT_FALSE(std::regex_search(packet, std::regex("Date */>|Date></"))) << packet;
    testsupport::WriteFileBytes(dir.path() / "packet.xml", packet);
    // --nonet keeps xmllint from fetching anything, so it only checks the packet is well-formed
    // XML.
    const auto lint =
        testsupport::RunCommand("xmllint --noout --nonet " + Q(dir.path() / "packet.xml") + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

TEST(FennicPeerTest, MergedFilesAddUpAndKeepTheirFields) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext or pdfinfo is not installed";
    }
    // The first list holds sample-form.pdf twice, so the merge must keep both copies' pages and
    // fields.
    const std::vector<std::vector<std::string>> lists = {
        {"sample-form.pdf", "11-pages.pdf", "form-filled-by-acrobat.pdf", "sample-form.pdf"},
        {"outlines-split-01-10.pdf", "fields-two-pages.pdf", "outlines-split-11-20.pdf"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.front());
        testsupport::ScopedTempDir dir;
        TFennic api;
        std::vector<std::string> sizes;
        std::vector<std::string> fields;
        // Each output page in order, paired with its source file and page number there.
        std::vector<std::pair<fs::path, std::size_t>> pages;
        for (const std::string& name : list) {
            api.FileListAppend(u"FilesToMerge", Wide(TestFile(name)));
            const std::vector<std::string> own = PageSizes(TestFile(name));
            sizes.insert(sizes.end(), own.begin(), own.end());
            for (std::size_t p = 1; p <= own.size(); ++p) {
                pages.emplace_back(TestFile(name), p);
            }
            const std::vector<std::string> ownFields = FieldNamesAndValues(TestFile(name));
            fields.insert(fields.end(), ownFields.begin(), ownFields.end());
        }
        std::sort(fields.begin(), fields.end());
        const fs::path out = dir.path() / "file_completo.pdf";
        // The merge reports one per listed file.
        ASSERT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(out)), static_cast<int>(list.size()));
        const auto check = testsupport::RunCommand("qpdf --check " + Q(out) + " 2>&1");
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        EXPECT_EQ(PageSizes(out), sizes);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(PageText(out, i + 1), PageText(pages[i].first, pages[i].second)) << "page " << i + 1;
        }
        // The merged fields must equal all inputs' fields put together, duplicates included, in
        // sorted order.
        EXPECT_EQ(FieldNamesAndValues(out), fields);
        // The first input's /DR stays with the merged form.
        EXPECT_EQ(ResourceNames(out), ResourceNames(TestFile(list.front())));
    }
}

// A file whose update replaced its page's content stream, read through the scan of object
// headers (the update's /Prev is a name): both merges keep its page a page that shows the new
// text, in a file qpdf finds clean.
TEST(FennicPeerTest, AnUpdatedPageStaysAPageInTheMerges) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext or pdfinfo is not installed";
    }
    testsupport::ScopedTempDir dir;
    const fs::path updated = dir / "updated.pdf";
    ASSERT_TRUE(
        testsupport::WriteFileBytes(updated, testsupport::PageContentUpdate("Soup", "Salad", "/Older")));
    const fs::path other = TestFile("11-pages.pdf");
    // The page numbers expected below rest on this file having 11 pages.
    const std::size_t otherPages = PageSizes(other).size();
    ASSERT_EQ(otherPages, 11u);
    TFennic api;
    api.FileListAppend(u"FilesToMerge", Wide(updated));
    api.FileListAppend(u"FilesToMerge", Wide(other));
    // The list is updated, other, updated: the first copy's page is page 1, the other file takes
    // pages 2 to 12, and the second copy's page is 11 + 2 = 13.
    api.FileListAppend(u"FilesToMerge", Wide(updated));
    struct Case {
        const char* name;
        fs::path out;
        int result;
        std::vector<std::size_t> saladPages;
    };
    const Case cases[] = {
        {"two files", dir / "two.pdf", 1, {1}},
        {"listed files", dir / "listed.pdf", 3, {1, otherPages + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case expecting 1 runs the two-file merge of updated and other; the other runs the
        // listed merge of all three files.
        const int result = c.result == 1 ? api.MergeTwoFiles(Wide(updated), Wide(other), Wide(c.out))
                                         : api.MergeListedFiles(u"FilesToMerge", Wide(c.out));
        ASSERT_EQ(result, c.result);
        const auto check = testsupport::RunCommand("qpdf --check " + Q(c.out) + " 2>&1");
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        // The updated file adds one page per copy, so the two-file merge has 12 pages and the
        // listed one 13.
        EXPECT_EQ(PageSizes(c.out).size(), otherPages + c.saladPages.size());
        for (const std::size_t page : c.saladPages) {
            // pdftotext prints the word, an empty line and the page's form feed; "Soup" from
            // before the update must not show.
            EXPECT_EQ(PageText(c.out, page), "Salad\n\n\f") << "page " << page;
        }
    }
}

// Outputs of several MiB go out in many automatic writes of the write buffer: every offset of
// their tables still finds its object.
TEST(FennicPeerTest, MergesOverAMebibyteAreClean) {
    if (!HavePeers()) {
        GTEST_SKIP() << "qpdf, jq, pdftoppm, pdftotext or pdfinfo is not installed";
    }
    const fs::path large = TestFile("image-streams.pdf");
    const fs::path small = TestFile("11-pages.pdf");
    SKIP_WITHOUT_TEST_DATA(large);
    // Pages of the two-file merge; the listed merge adds the small file's pages once more.
    const std::size_t pages = PageSizes(large).size() + PageSizes(small).size();
    testsupport::ScopedTempDir dir;
    TFennic api;
    api.FileListAppend(u"FilesToMerge", Wide(small));
    api.FileListAppend(u"FilesToMerge", Wide(large));
    api.FileListAppend(u"FilesToMerge", Wide(small));
    const fs::path two = dir / "two.pdf";
    const fs::path listed = dir / "listed.pdf";
    // The large file goes first in the two-file merge and second in the listed one.
    ASSERT_EQ(api.MergeTwoFiles(Wide(large), Wide(small), Wide(two)), 1);
    ASSERT_EQ(api.MergeListedFiles(u"FilesToMerge", Wide(listed)), 3);
    for (const auto& [out, count] :
         {std::pair{two, pages}, std::pair{listed, pages + PageSizes(small).size()}}) {
        SCOPED_TRACE(out.filename().string());
        // Over 1 MiB means the output passed through the write buffer many times, the case these
        // checks are for.
        EXPECT_GT(fs::file_size(out), 1u << 20);
        const auto check = testsupport::RunCommand("qpdf --check " + Q(out) + " 2>&1");
        EXPECT_EQ(check.exitCode, 0) << check.output;
        // A table offset that finds no object would show as an error or a warning.
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        EXPECT_EQ(PageSizes(out).size(), count);
    }
}

}  // namespace
}  // namespace pdf
