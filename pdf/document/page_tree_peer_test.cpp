// Drawing appended to a page through the page tree, read back by pdftoppm: the page renders
// without complaint, with its earlier content and the new drawing both in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/file/filters/flate.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// The document as its own save writes it.
std::string WriteWhole(TPDFDocument& document) {
    const testsupport::ScopedTempDir dir("selvanto-pagetree");
    const std::filesystem::path file = dir / "saved.pdf";
    EXPECT_EQ(document.SaveToFile(file.u16string()), 1);
    return ReadFileBytes(file);
}

struct Rendered {
    std::string errors;
    int width = 0;
    int height = 0;
    std::string pixels;  // RGB

    // Colour at a point given in page units from the lower-left corner of a page of that size.
    std::string At(double x, double y, double pageWidth, double pageHeight) const {
        const int px = static_cast<int>(x / pageWidth * width);
        const int py = static_cast<int>((pageHeight - y) / pageHeight * height);
        const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + px) * 3;
        if (i + 3 > pixels.size()) {
            return "outside";
        }
        char text[16];
        std::snprintf(text, sizeof text, "%02x%02x%02x", static_cast<unsigned char>(pixels[i]),
                      static_cast<unsigned char>(pixels[i + 1]), static_cast<unsigned char>(pixels[i + 2]));
        return text;
    }
};

Rendered Render(const std::string& pdf, const std::string& name) {
    const testsupport::ScopedTempDir dir("selvanto-pagetree");
    const std::string file = (dir / (name + ".pdf")).string();
    const std::string image = (dir / name).string();
    testsupport::WriteFileBytes(file, pdf);
    Rendered r;
    r.errors = RunCommand("sh -c " + ShellQuote("pdftoppm -r 36 -f 1 -l 1 -singlefile " + ShellQuote(file) +
                                                " " + ShellQuote(image) + " 2>&1"))
                   .output;
    const std::string ppm = ReadFileBytes(image + ".ppm");
    // "P6\n<w> <h>\n255\n" then the pixels.
    int maxValue = 0;
    int consumed = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxValue, &consumed) == 3) {
        r.pixels = ppm.substr(static_cast<std::size_t>(consumed) + 1);
    }
    return r;
}

TEST(PageTreePeerTest, AppendedDrawingRendersBesideTheOldContent) {
    if (!HavePeerTool("pdftoppm")) {
        GTEST_SKIP() << "pdftoppm is not installed; the page cannot be rendered";
    }
    const std::string old = FlateCompressString("0 0 1 rg 100 100 200 200 re f\n");
    std::string file = "%PDF-1.4\n";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 400] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
        "<< /Length " + std::to_string(old.size()) + " /Filter /FlateDecode >>\nstream\n" + old +
            "\nendstream",
    };
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    file += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";  // no table: the load scans the objects

    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(file, u""), TPDFDocument::kLoaded);
    TPDFPageTree& tree = document.PageTree();
    EXPECT_EQ(tree.PageWidth(), 400);
    tree.Painter().SetFillColor(1, 0, 0);
    tree.Painter().DrawRectangle(true, false, 250, 350, 100, 100);  // left, top, width, height
    ASSERT_EQ(tree.ContentStreams().size(), 2u);
    EXPECT_EQ(tree.ContentStreams().back()->GetDictionary()->GetValue("LC")->SaveToString(), "/Vrol");

    // Selecting again (as the save does) keeps the drawing and adds to it.
    tree.SelectPage(1);
    tree.Painter().SetFillColor(0, 1, 0);
    tree.Painter().DrawRectangle(true, false, 20, 380, 30, 30);
    ASSERT_EQ(tree.ContentStreams().size(), 2u);

    const Rendered r = Render(WriteWhole(document), "appended");
    EXPECT_EQ(r.errors, "");
    ASSERT_GT(r.width, 0);
    EXPECT_EQ(r.At(150, 150, 400, 400), "0000ff");  // the old content
    EXPECT_EQ(r.At(300, 300, 400, 400), "ff0000");  // drawn first
    EXPECT_EQ(r.At(35, 365, 400, 400), "00ff00");   // drawn after reselecting
    EXPECT_EQ(r.At(50, 250, 400, 400), "ffffff");
}

// Real files: a rectangle over the whole of page 1, drawn through the page tree, covers the page
// in pdftoppm's rendering, and the page still renders without complaint. Taken over the first
// corpus files that render cleanly as they are.
TEST(PageTreePeerTest, CorpusPagesTakeAppendedDrawing) {
    if (!HavePeerTool("pdftoppm")) {
        GTEST_SKIP() << "pdftoppm is not installed; the pages cannot be rendered";
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::PdfCorpusPath())) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    int checked = 0;
    std::string failures;
    for (const auto& path : files) {
        if (checked == 25) {
            break;
        }
        const std::string bytes = ReadFileBytes(path.string());
        TPDFDocument document;
        if (document.LoadFromBytes(bytes, u"") != TPDFDocument::kLoaded || document.PageCount() < 1 ||
            !Render(bytes, "original").errors.empty()) {
            continue;
        }
        TPDFPageTree& tree = document.PageTree();
        if (tree.SelectedPageDictionary() == nullptr) {
            failures += " " + path.filename().string() + "(no page 1)";
            continue;
        }
        tree.Painter().SetFillColor(1, 0, 0);
        tree.Painter().DrawRectangle(true, false, -20000, 20000, 40000, 40000);
        const Rendered r = Render(WriteWhole(document), "drawn");
        if (!r.errors.empty() || r.width == 0 ||
            r.At(r.width / 2.0, r.height / 2.0, r.width, r.height) != "ff0000") {
            failures += " " + path.filename().string() + "(" + r.errors + ")";
        }
        ++checked;
    }
    EXPECT_EQ(checked, 25);
    EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace pdf
