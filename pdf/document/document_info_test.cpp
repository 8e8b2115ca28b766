// A blank document, Info entries, the form found under a misspelt key and the document's fonts.
#include <gtest/gtest.h>

#include <string>

#include "pdf/document/document.h"
#include "testsupport/peer_tool.h"
#include "testsupport/string_stream.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

// The offset 14 is the length of "/Type /Catalog", so " /Pages 9 0 R" lands right after it. Every
// catalog passed in must therefore contain that text. Object 9 is the empty pages root, and extra
// objects go between the catalog and it.
std::string Minimal(const std::string& catalog, const std::string& extra, const std::string& trailer) {
    // Every catalog gets an empty pages root: the load refuses a file without one.
    std::string withPages = catalog;
    withPages.insert(withPages.find("/Type /Catalog") + 14, " /Pages 9 0 R");
    std::string out = "%PDF-1.4\n1 0 obj\n" + withPages + "\nendobj\n" + extra;
    out += "9 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    out += "trailer\n<< /Root 1 0 R " + trailer + " >>\n%%EOF\n";
    return out;
}

using testsupport::StringStream;

TEST(DocumentInfoTest, NewDocumentSavesAsOneLetterPage) {
    TPDFDocument document;
    ASSERT_EQ(document.NewDocument(), 1);
    EXPECT_EQ(document.Version(), "1.4");
    EXPECT_EQ(document.PageCount(), 1);
    EXPECT_EQ(document.PageTree().SelectedPage(), 1);
    const std::string trailer = document.Trailer()->SaveToString();
    // The trailer keys come in the order Size, Root, Info, ID, and the numbers 3 and 4 follow the
    // registration order in NewDocument.
    EXPECT_LT(trailer.find("/Size"), trailer.find("/Root 3 0 R"));
    EXPECT_LT(trailer.find("/Root 3 0 R"), trailer.find("/Info 4 0 R"));
    EXPECT_LT(trailer.find("/Info 4 0 R"), trailer.find("/ID"));
    const std::size_t open = trailer.find('<', trailer.find("/ID"));
    const std::size_t close = trailer.find('>', open);
    ASSERT_NE(close, std::string::npos);
    // Counts the characters between the angle brackets: 32 hex digits for the 16 MD5 bytes.
    EXPECT_EQ(close - open - 1, 32U);
    const std::string first = trailer.substr(open, close - open + 1);
    // Searching after the first string finds a copy only if the second identifier has the same
    // text.
    EXPECT_NE(trailer.find(first, close), std::string::npos) << "both identifiers are equal";

    StringStream out;
    ASSERT_TRUE(document.WriteWholeDocument(out));
    TPDFDocument reloaded;
    ASSERT_EQ(reloaded.LoadFromBytes(out.data, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(reloaded.PageCount(), 1);

    // The external checks come after the round trip, so the in-process checks still run when the
    // tools are missing.
    if (!testsupport::HavePeerTool("pdfinfo") || !testsupport::HavePeerTool("qpdf")) {
        GTEST_SKIP() << "pdfinfo or qpdf is not installed; the blank document cannot be checked";
    }
    const std::string path = testing::TempDir() + "selvanto-new-document.pdf";
    ASSERT_EQ(document.SaveToFile(std::u16string(path.begin(), path.end())), 1);
    EXPECT_EQ(testsupport::RunCommand("qpdf --check " + testsupport::ShellQuote(path)).exitCode, 0);
    EXPECT_NE(
        testsupport::RunCommand("pdfinfo " + testsupport::ShellQuote(path)).output.find("612 x 792 pts"),
        std::string::npos);
    std::remove(path.c_str());
}

TEST(DocumentInfoTest, InfoEntries) {
    // An existing hexadecimal /Title keeps its object and its form; other kinds are replaced.
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(Minimal("<< /Type /Catalog >>",
                                             "2 0 obj\n<< /Title <41> /Author 7 /Subject 3 0 R >>\nendobj\n"
                                             "3 0 obj\n<< /Length 2 >>\nstream\nab\nendstream\nendobj\n",
                                             "/Info 2 0 R"),
                                     u""),
              TPDFDocument::kLoaded);
    TPDFDictionary* info = document.InfoDictionary();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ObjectNumber(), 2);
    // The pointer is taken before the change so the test can check that the same object is kept.
    auto* title = static_cast<TPDFString*>(info->GetValue("Title", true));
    document.SetInfoValue("Title", u"Elezioni");
    EXPECT_EQ(info->GetValue("Title", true), title);
    EXPECT_EQ(title->GetValue(), "Elezioni");
    EXPECT_EQ(title->GetMode(), TPDFString::kHexadecimal);

    document.SetInfoValue("Author", u"Comune di Città");
    // The à fits the single-byte PDF text encoding and is saved as byte E0. The Author value was a
    // number, so it is replaced by a literal string.
    EXPECT_EQ(info->GetValue("Author", true)->SaveToString(), "(Comune di Citt\xE0)");
    document.SetInfoValue("Keywords", u"\u0416");
    // Ж (U+0416) does not fit the single-byte encoding, so it becomes UTF-16BE bytes 04 16 after
    // the FE FF mark.
    EXPECT_EQ(static_cast<TPDFString*>(info->GetValue("Keywords", true))->GetValue(),
              std::string("\xFE\xFF\x04\x16", 4));
    document.SetInfoString("Subject", "s");
    // The stream under /Subject is replaced by a direct literal string.
    EXPECT_EQ(info->GetValue("Subject", false)->SaveToString(), "(s)");
    document.SetInfoValue("dc:subject", u"only in the packet");
    EXPECT_EQ(info->GetValue("dc:subject", false), nullptr);

    // Without /Info a new indirect dictionary is made and set.
    TPDFDocument bare;
    // The empty trailer text leaves the file without /Info.
    ASSERT_EQ(bare.LoadFromBytes(Minimal("<< /Type /Catalog >>", "", ""), u""), TPDFDocument::kLoaded);
    TPDFDictionary* made = bare.InfoDictionary();
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->ObjectNumber(), 0);
    EXPECT_EQ(bare.InfoDictionary(), made);
}

TEST(DocumentInfoTest, FormIsFoundOnce) {
    struct Case {
        const char* name;
        std::string catalog;
        bool hasForm;
    };
    const Case cases[] = {
        {"regular", "<< /Type /Catalog /AcroForm << /Fields [] >> >>", true},
        {"misspelt", "<< /Type /Catalog /Acroform << /Fields [] >> >>", true},
        {"misspelt beside a useless entry", "<< /Type /Catalog /AcroForm 5 /Acroform << /Fields [] >> >>",
         true},
        {"none", "<< /Type /Catalog >>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(Minimal(c.catalog, "", ""), u""), TPDFDocument::kLoaded);
        // Each case asks twice to check that the cached answer matches the first one.
        EXPECT_EQ(document.EnsureForm(), c.hasForm);
        EXPECT_EQ(document.EnsureForm(), c.hasForm);
        const std::string catalog = document.RootDictionary()->SaveToString();
        // The misspelt key never survives, whether or not a form was found.
        EXPECT_EQ(catalog.find("Acroform"), std::string::npos);
        if (c.hasForm) {
            ASSERT_NE(document.Form(), nullptr);
            // find equals rfind only when /AcroForm appears exactly once. In the third case the
            // number 5 is deleted before the rename.
            EXPECT_EQ(catalog.find("/AcroForm"), catalog.rfind("/AcroForm"));
        }
    }

    // Without a catalog an empty one is made and there is no form.
    TPDFDocument empty;
    EXPECT_FALSE(empty.EnsureForm());
    EXPECT_NE(empty.Trailer()->GetValue("Root", false), nullptr);
}

TEST(DocumentInfoTest, DocumentFonts) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(Minimal("<< /Type /Catalog /AcroForm << /Fields [] >> >>", "", ""), u""),
              TPDFDocument::kLoaded);
    ASSERT_TRUE(document.EnsureForm());

    TPDFIndRef* helv = document.FormStandardFont(4);
    ASSERT_NE(helv, nullptr);
    // The first font in the list is the Helvetica made for the form, named Helv.
    EXPECT_EQ(document.Font(0)->ResourceName(), "Helv");
    EXPECT_NE(document.Form()->FindFontResource("Helv"), nullptr);
    // 99 falls back to Helvetica and adds a second Helv font.
    ASSERT_NE(document.FormStandardFont(99), nullptr);
    EXPECT_EQ(document.Font(1)->ResourceName(), "Helv");

    TPDFFont* courier = document.AddStandardFont(0);
    ASSERT_NE(courier, nullptr);
    EXPECT_EQ(courier->ResourceName().rfind("FennicF", 0), 0U);
    // 15 is 7 characters of "FennicF" plus the 8 unique ones.
    EXPECT_EQ(courier->ResourceName().size(), 15U);
    EXPECT_NE(courier->Dictionary()->SaveToString().find("/Courier"), std::string::npos);
    // 14 is one past the last index of the 14-entry table.
    EXPECT_EQ(document.AddStandardFont(14), nullptr);
    EXPECT_EQ(document.AddStandardFont(-1), nullptr);

    // Two Helv fonts and Courier; the refused indexes added nothing.
    EXPECT_EQ(document.FontCount(), 3);
    EXPECT_TRUE(document.HasFont(courier));
    EXPECT_EQ(document.Font(3), nullptr);
    EXPECT_EQ(document.Font(-1), nullptr);
    TPDFFont stranger;
    EXPECT_FALSE(document.HasFont(&stranger));
}

}  // namespace
}  // namespace pdf
