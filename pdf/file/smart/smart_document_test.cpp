/*
 * Tests MergeTwoSmartFiles, which joins two PDF byte strings into one file written to a memory
 * stream, and the page-tree queries of TSmartPDFDocument. Most merge tests build small classic
 * files with ClassicPdf or OnePage, merge them through Merge, then reopen the output with
 * TSmartPDFReader and check objects by number through the Merged helpers. The expected numbers
 * follow one pattern: the second file's objects move up by the first file's highest object number,
 * counting the /AcroForm the merge adds to the first file when it has none. Other cases feed
 * damaged inputs and expect the merge to end with a small output, return a refusal code, or throw
 * EPDFError. Some cases read files from the test data and skip when those files are absent.
 */
#include "pdf/file/smart/smart_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "pdf/file/smart/smart_reader.h"
#include "pdf/file/smart/test_fixtures.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::ClassicPdf;
using testsupport::PdfObject;

// A one-page file: catalog 1, pages root 2, page 3, content 4, and `more` objects from 5 on.
std::string OnePage(const std::string& catalogExtra, const std::string& rootExtra,
                    const std::string& pageExtra, std::vector<PdfObject> more = {}) {
    // Objects 1 to 4 are fixed, and each extra string is spliced inside its dictionary, so callers
    // add keys without restating the tree; the content stream is empty with /Length 0.
    std::vector<PdfObject> objects{
        {1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"},
        {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 " + rootExtra + " >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + pageExtra + " >>"},
        {4, "<< /Length 0 >>\nstream\n\nendstream"},
    };
    // Extra objects follow object 4 in the order given, so callers number them from 5 to avoid the
    // fixed ones.
    objects.insert(objects.end(), more.begin(), more.end());
    return ClassicPdf(objects, "/Root 1 0 R");
}

// Holds the merged bytes next to the reader opened on them, so a test can check raw text in file
// and parsed objects through reader.
struct Merged {
    std::string file;
    std::unique_ptr<TSmartPDFReader> reader;
    // Returns the object numbered n as a dictionary; Text treats a null result as a missing
    // object.
    TPDFDictionary* Dict(std::int32_t n) { return As<TPDFDictionary>(reader->GetObject(n, nullptr)); }
    // Gives the serialized value of one key, or "(none)" when the object or the key is missing, so
    // tests compare plain strings.
    std::string Text(std::int32_t n, std::string_view key) {
        TPDFDictionary* d = Dict(n);
        TPDFObject* v = d == nullptr ? nullptr : d->GetValue(key);
        return v == nullptr ? "(none)" : v->SaveToString();
    }
};

// Uses EXPECT rather than ASSERT, so a failed merge still returns a Merged whose reader then fails
// the status check in the caller.
Merged Merge(const std::string& a, const std::string& b) {
    test::MemoryStream out;
    EXPECT_EQ(MergeTwoSmartFiles(a, b, out), TSmartMergeResult::kMerged);
    Merged m;
    m.file = out.Data();
    m.reader = std::make_unique<TSmartPDFReader>(m.file);
    EXPECT_EQ(m.reader->Status(), kSmartReady);
    return m;
}

// The first file keeps 1 to 4 and gains /AcroForm 5; the second file's 1 to 4 become 6 to 9.
TEST(MergeTwoSmartFiles, TwoOnePageFiles) {
    Merged m = Merge(OnePage("", "", ""), OnePage("", "", ""));
    // The first file's new /AcroForm is 5, so the second file moves by 5.
    EXPECT_EQ(m.Text(1, "AcroForm"), "5 0 R");
    // The second file's pages root 2, now 7, becomes a kid of the first root after its own page 3.
    EXPECT_EQ(m.Text(2, "Kids"), "[ 3 0 R 7 0 R ]");
    // Each file has one page, so the merged root counts 1 + 1 = 2.
    EXPECT_EQ(m.Text(2, "Count"), "2");
    // The moved root 7 is re-parented under the first root, so its pages keep 7 as their /Parent.
    EXPECT_EQ(m.Text(7, "Parent"), "2 0 R");
    EXPECT_EQ(m.Text(8, "Parent"), "7 0 R");
    // Page 8's content, once 4, also moved by 5, to 9.
    EXPECT_EQ(m.Text(8, "Contents"), "9 0 R");
    // A first file with no form gets an empty one, so the second file's fields would have a place
    // to join.
    EXPECT_EQ(m.Text(5, "Fields"), "[ ]");
    EXPECT_EQ(m.Text(5, "NeedAppearances"), "false");
    TPDFDictionary* trailer = m.reader->FirstTrailer();
    // /Size is the highest object number 9 plus one for object 0.
    EXPECT_EQ(trailer->GetInteger("Size", 0), 10);
}

// The second file's moved page 8 gets /MediaBox, /CropBox and /Rotate written on itself, taken
// from its old root when that root had them.
TEST(MergeTwoSmartFiles, SecondFilePagesGetTheirOwnBoxes) {
    Merged inherited = Merge(OnePage("", "", ""), OnePage("", "/MediaBox [ 0 0 100 200 ] /Rotate 90", ""));
    // The root's box becomes both the media box and the crop box.
    EXPECT_EQ(inherited.Text(8, "MediaBox"), "[ 0 0 100 200 ]");
    EXPECT_EQ(inherited.Text(8, "CropBox"), "[ 0 0 100 200 ]");
    EXPECT_EQ(inherited.Text(8, "Rotate"), "90");
    Merged none = Merge(OnePage("", "", ""), OnePage("", "", ""));
    // With no value on the page or any ancestor, the written defaults are a 612 by 792 box and
    // rotation 0.
    EXPECT_EQ(none.Text(8, "MediaBox"), "[ 0 0 612 792 ]");
    EXPECT_EQ(none.Text(8, "Rotate"), "0");
    EXPECT_EQ(none.Text(3, "MediaBox"), "(none)");  // the first file's pages stay as they were
}

// The first file already holds objects 1 to 6, so the offset is 6 and the second file's field 5
// becomes 11.
TEST(MergeTwoSmartFiles, FormFieldsAreAppended) {
    const std::string a =
        OnePage("/AcroForm 5 0 R", "", "", {{5, "<< /Fields [ 6 0 R ] >>"}, {6, "<< /T (a) >>"}});
    // The second form is a direct dictionary inside the catalog, not a separate object.
    const std::string b = OnePage("/AcroForm << /Fields [ 5 0 R ] /CO [ 5 0 R ] /NeedAppearances true >>", "",
                                  "", {{5, "<< /T (b) >>"}});
    Merged m = Merge(a, b);
    // The first file's form gains /CO and /DR in memory only; /Fields is written with the addition.
    EXPECT_EQ(m.Text(5, "Fields"), "[ 6 0 R 11 0 R ]");
    // The moved /CO entry follows the same renumbering as /Fields.
    EXPECT_EQ(m.Text(5, "CO"), "[ 11 0 R ]");
    // The second file's /NeedAppearances true reaches the merged form.
    EXPECT_EQ(m.Text(5, "NeedAppearances"), "true");
    EXPECT_EQ(m.Text(11, "T"), "(b)");
}

// In the first case the merge adds /AcroForm 5 to the first file, so the second outline root 5
// becomes 10 and is set as the first catalog's /Outlines.
TEST(MergeTwoSmartFiles, Outlines) {
    const std::vector<PdfObject> outlineB{{5, "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>"},
                                          {6, "<< /Title (b1) /Parent 5 0 R /Dest [ 3 0 R /Fit ] >>"}};
    Merged onlySecond = Merge(OnePage("", "", ""), OnePage("/Outlines 5 0 R", "", "", outlineB));
    EXPECT_EQ(onlySecond.Text(1, "Outlines"), "10 0 R");

    // Object 7 gives the first file a form of its own, so no object is added and the offset is 7.
    const std::vector<PdfObject> outlineA{{5, "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>"},
                                          {6, "<< /Title (a1) /Parent 5 0 R >>"},
                                          {7, "<< /Fields [ ] >>"}};
    Merged both = Merge(OnePage("/Outlines 5 0 R /AcroForm 7 0 R", "", "", outlineA),
                        OnePage("/Outlines 5 0 R", "", "", outlineB));
    // The second file's item 6, now 13, is chained after the first file's last item 6 through
    // /Next and /Prev.
    EXPECT_EQ(both.Text(6, "Next"), "13 0 R");
    EXPECT_EQ(both.Text(13, "Prev"), "6 0 R");
    // The joined item is re-parented to the first outline root and the root's /Count grows from 1
    // to 2.
    EXPECT_EQ(both.Text(13, "Parent"), "5 0 R");
    EXPECT_EQ(both.Text(5, "Count"), "2");
    EXPECT_EQ(both.Text(5, "Last"), "13 0 R");
}

// Hostile trees: every walk must end, and the output stays small.
TEST(MergeTwoSmartFiles, HostileTreesEndCleanly) {
    // Each case names the second file; the first file, built in the loop, always has an outline
    // item whose /Next is itself.
    struct Case {
        std::string name;
        std::string second;
    };
    // The first case loops kids 2 to 5 to 2 and 5 to itself under huge counts; the second loops
    // /Parent 2 to 5 to 2; the third links items 6 and 7 to each other and gives the root a
    // negative count.
    const Case cases[] = {
        {"kids lead back to the root",
         ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [ 5 0 R 3 0 R ] /Count 2000000000 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                     {4, "<< /Length 0 >>\nstream\n\nendstream"},
                     {5, "<< /Type /Pages /Kids [ 2 0 R 5 0 R ] /Count 1999999999 >>"}},
                    "/Root 1 0 R")},
        {"parent chain loops", ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                           {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Parent 5 0 R >>"},
                                           {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                                           {4, "<< /Length 0 >>\nstream\n\nendstream"},
                                           {5, "<< /Type /Pages /Parent 2 0 R >>"}},
                                          "/Root 1 0 R")},
        {"outline chain loops", OnePage("/Outlines 5 0 R", "/Count -7", "",
                                        {{5, "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>"},
                                         {6, "<< /Parent 5 0 R /Next 7 0 R >>"},
                                         {7, "<< /Parent 5 0 R /Next 6 0 R >>"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = OnePage("/Outlines 5 0 R", "", "",
                                          {{5, "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>"},
                                           {6, "<< /Parent 5 0 R /Next 6 0 R >>"}});
        test::MemoryStream out;
        EXPECT_EQ(MergeTwoSmartFiles(first, c.second, out), TSmartMergeResult::kMerged);
        // A bound of 10000 bytes shows that no loop was followed again and again into the output.
        EXPECT_LT(out.Data().size(), 10000u);
        TSmartPDFReader reader(out.Data());
        EXPECT_EQ(reader.Status(), kSmartReady);
    }
}

// An object numbered near the format's limit costs one table subsection, not millions of nulls;
// a number beyond the limit is not taken at all.
TEST(MergeTwoSmartFiles, FarNumbersWriteNoRunOfNulls) {
    // The page's /Annots refers to object 5000000, which this test then adds through an update
    // section.
    std::string second = OnePage("", "", "/Annots [ 5000000 0 R ]");
    // Plus one skips the leading newline, so xref is the offset of the keyword itself.
    const std::size_t xref = second.find("\nxref\n") + 1;
    std::string tail = "5000000 0 obj\n<< /Subtype /Text >>\nendobj\n";
    // The new object goes where the old table began, so its offset equals that old position.
    const std::size_t far = xref;
    second.insert(xref, tail);
    // Inserting the object moves the old table later by the object's length; /Prev must name that
    // new position.
    const std::size_t newXRef = xref + tail.size();
    char lines[200];
    // The update table has two one-entry subsections, 5000000 and 2000000000, both pointing at the
    // new object, with /Prev back to the original table.
    std::snprintf(lines, sizeof lines,
                  "xref\n5000000 1\n%010zu 00000 n \n2000000000 1\n%010zu 00000 n \ntrailer\n<< /Size "
                  "5000001 /Root 1 0 R "
                  "/Prev %zu >>\n",
                  far, far, newXRef);
    // The startxref value is taken before the append, so it points at the start of the update
    // table just added.
    second.insert(second.size(),
                  std::string(lines) + "startxref\n" + std::to_string(second.size()) + "\n%%EOF\n");
    TSmartPDFReader check(second);
    ASSERT_EQ(check.Status(), kSmartReady);
    // The 2000000000 entry is not taken, so the highest number stays 5000000.
    EXPECT_EQ(check.MaxObjectNumber(), 5000000);
    test::MemoryStream out;
    EXPECT_EQ(MergeTwoSmartFiles(OnePage("", "", ""), second, out), TSmartMergeResult::kMerged);
    EXPECT_LT(out.Data().size(), 10000u);
    TSmartPDFReader merged(out.Data());
    ASSERT_EQ(merged.Status(), kSmartReady);
    // The second file moves by 5, so the far object is found at 5000005.
    TPDFObject* annot = merged.GetObject(5000000 + 5, nullptr);
    ASSERT_NE(annot, nullptr);
    EXPECT_EQ(annot->SaveToString(), "<<\n/Subtype /Text\n>>\n");
}

// A free entry is written as a null object under its own generation, and the table says the same.
TEST(MergeTwoSmartFiles, FreeEntriesKeepTheirGeneration) {
    std::string second = OnePage("", "", "", {{6, "(six)"}});
    // The first free line with generation 0 is the one changed; the expectations below show it is
    // the line for the gap at object 5.
    const std::size_t free = second.find("0000000000 00000 f \n");
    ASSERT_NE(free, std::string::npos);
    // Each table line is 20 bytes, so the replacement keeps the table's layout.
    second.replace(free, 20, "0000000000 00300 f \n");
    Merged m = Merge(OnePage("", "", ""), second);
    // Object 5 of the second file becomes 10.
    EXPECT_NE(m.file.find("\n10 300 obj\nnull\nendobj\n"), std::string::npos);
    EXPECT_EQ(m.reader->GetGeneration(10), 300);
    // Object 6 moves by 5 to 11 and keeps its contents.
    EXPECT_EQ(m.reader->GetObject(11, nullptr)->SaveToString(), "(six)");
}

TEST(MergeTwoSmartFiles, RefusesEncryptedAndUnreadableInputs) {
    test::MemoryStream out;
    const std::string plain = OnePage("", "", "");
    const std::string encrypted = ClassicPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [ ] /Count 0 >>"}},
        "/Root 1 0 R /Encrypt << /Filter /Standard /V 2 /R 3 /Length 128 /O <00> /U <00> /P -4 >>");
    // Refusals return a code instead of throwing, and the next check shows neither wrote any
    // output.
    EXPECT_EQ(MergeTwoSmartFiles(plain, encrypted, out), TSmartMergeResult::kEncrypted);
    EXPECT_EQ(MergeTwoSmartFiles("not a pdf", plain, out), TSmartMergeResult::kUnreadable);
    EXPECT_TRUE(out.Data().empty());
    // A catalog without /Pages is not a refusal code but an EPDFError.
    EXPECT_THROW(MergeTwoSmartFiles(plain, ClassicPdf({{1, "<< /Type /Catalog >>"}}, "/Root 1 0 R"), out),
                 EPDFError);
}

// A table line that calls the /Encrypt object free while the file holds its header hides the
// encryption: the scan of object headers finds it, and the merge refuses the file. With no such
// header the /Encrypt leads nowhere and the file merges as plain.
TEST(MergeTwoSmartFiles, EncryptObjectWhoseLineReadsFree) {
    // Object 5 holds the encryption dictionary, and the trailer names it along with an /ID.
    const std::string encrypt = "<< /Filter /Standard /V 2 /R 3 /Length 128 /O <00> /U <00> /P -4 >>";
    const std::string trailer = "/Root 1 0 R /Encrypt 5 0 R /ID [ <00> <00> ]";
    const std::vector<PdfObject> pages{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                       {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                                       {3, "<< /Type /Page /Parent 2 0 R >>"}};
    // Only the first case has object 5; the second has 6 instead, leaving 5 absent.
    std::vector<PdfObject> withHeader = pages;
    withHeader.push_back({5, encrypt});
    std::vector<PdfObject> withoutHeader = pages;
    withoutHeader.push_back({6, "(six)"});
    struct Case {
        const char* name;
        std::string file;
        bool encrypted;
    };
    Case cases[] = {
        {"the object's header is in the file", ClassicPdf(withHeader, trailer), true},
        {"no header of the object", ClassicPdf(withoutHeader, trailer), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is the start of the first table line, the one for object 0, just after the
        // subsection header line.
        const std::size_t table = c.file.find('\n', c.file.find("\nxref\n0 ") + 6) + 1;
        // Lines are 20 bytes, so 20 * 5 reaches object 5's line; its 10 offset digits, a space, 5
        // generation digits and a space put the type letter at byte 17.
        c.file[table + 20 * 5 + 17] = 'f';
        TSmartPDFReader reader(c.file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        // When the header exists, the scan's entry replaces the free line; when it does not, the
        // entry stays free.
        EXPECT_EQ(reader.GetEntry(5) != nullptr && reader.GetEntry(5)->Kind == XRefEntryKind::Free,
                  !c.encrypted)
            << "the scan replaced the table only when the header is there";
        EXPECT_EQ(reader.IsEncrypted(), c.encrypted);
        test::MemoryStream out;
        // Only the file that still holds the encryption object is refused.
        EXPECT_EQ(MergeTwoSmartFiles(OnePage("", "", ""), c.file, out) == TSmartMergeResult::kEncrypted,
                  c.encrypted);
    }
}

// Pages come in depth-first order: node 5's kids 6 and 7, then page 3.
TEST(TSmartPDFDocument, PageSearch) {
    // Root 2 with a nested node 5 holding pages 6 and 7, then page 3.
    const std::string file = ClassicPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [ 5 0 R 3 0 R ] /Count 3 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
         {4, "<< /Length 0 >>\nstream\n\nendstream"},
         {5, "<< /Type /Pages /Parent 2 0 R /Kids [ 6 0 R 7 0 R ] /Count 2 /MediaBox [ 0 0 5 5 ] >>"},
         {6, "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>"},
         {7, "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>"}},
        "/Root 1 0 R");
    TSmartPDFReader reader(file);
    TSmartPDFDocument doc(reader);
    EXPECT_EQ(doc.PageCount(), 3);
    const std::int32_t expected[] = {6, 7, 3};
    TPDFIndRef* previous = nullptr;
    // NextPageRef receives the page number and the previous result, starting from null, and must
    // agree with FindPageRef at each step.
    for (int i = 1; i <= 3; ++i) {
        TPDFIndRef* found = doc.FindPageRef(i);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->RefNumber(), expected[i - 1]) << i;
        TPDFIndRef* next = doc.NextPageRef(i, previous);
        ASSERT_NE(next, nullptr) << i;
        EXPECT_EQ(next->RefNumber(), expected[i - 1]) << i;
        previous = next;
    }
    // A number past /Count gives null.
    EXPECT_EQ(doc.FindPageRef(4), nullptr);
    // One walk finds the same pages in the same order.
    std::vector<std::int32_t> walked;
    for (TPDFIndRef* ref : doc.PageRefs()) {
        walked.push_back(ref->RefNumber());
    }
    EXPECT_EQ(walked, (std::vector<std::int32_t>{6, 7, 3}));
    auto* page6 = static_cast<TPDFDictionary*>(doc.GetObject(6, nullptr));
    // Page 6 has no box of its own, so the value comes from its parent node 5.
    EXPECT_EQ(doc.GetInheritedValue(page6, "MediaBox")->SaveToString(), "[ 0 0 5 5 ]");
    // A key that no ancestor holds gives null; /CropBox is not filled from /MediaBox.
    EXPECT_EQ(doc.GetInheritedValue(page6, "CropBox"), nullptr);
}

// The catalog's /Pages names a page directly, so the document must wrap it in a new tree node.
TEST(TSmartPDFDocument, PageAsPagesRootIsWrapped) {
    const std::string file = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                         {2, "<< /Type /Page /Contents 3 0 R >>"},
                                         {3, "<< /Length 0 >>\nstream\n\nendstream"}},
                                        "/Root 1 0 R");
    TSmartPDFReader reader(file);
    TSmartPDFDocument doc(reader);
    TPDFIndRef* page = doc.FindPageRef(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->RefNumber(), 2);
    // The new node takes the next free number, one past the highest object 3.
    EXPECT_EQ(doc.PagesRef()->RefNumber(), 4);
    EXPECT_EQ(doc.Catalog()->GetValue("Pages")->SaveToString(), "4 0 R");
    // The wrapper holds only /Type, /Kids with the page, and /Count 1.
    EXPECT_EQ(doc.GetObject(4, nullptr)->SaveToString(), "<<\n/Type /Pages\n/Kids [ 2 0 R ]\n/Count 1\n>>\n");
}

// A two-page file merged with a three-page file whose pages sit in a nested node: the merged
// root counts five pages, and a walk of the merged tree finds all five and no more.
TEST(MergeTwoSmartFiles, CountAddsThePagesOfBothFiles) {
    const std::string twoPages = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                             {2, "<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 >>"},
                                             {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                                             {4, "<< /Length 0 >>\nstream\n\nendstream"},
                                             {5, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"}},
                                            "/Root 1 0 R");
    const std::string threePages =
        ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /Kids [ 5 0 R 3 0 R ] /Count 3 >>"},
                    {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                    {4, "<< /Length 0 >>\nstream\n\nendstream"},
                    {5, "<< /Type /Pages /Parent 2 0 R /Kids [ 6 0 R 7 0 R ] /Count 2 >>"},
                    {6, "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>"},
                    {7, "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>"}},
                   "/Root 1 0 R");
    // Both orders are merged, so either file's tree may be the one kept as the root.
    for (const bool twoFirst : {true, false}) {
        SCOPED_TRACE(twoFirst ? "two then three" : "three then two");
        Merged m = twoFirst ? Merge(twoPages, threePages) : Merge(threePages, twoPages);
        // The root counts 2 + 3 = 5 in either order, including the three pages under the nested
        // node.
        EXPECT_EQ(m.Text(2, "Count"), "5");
        TSmartPDFDocument merged(*m.reader);
        EXPECT_EQ(merged.PageCount(), 5);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_NE(merged.FindPageRef(i), nullptr) << i;
        }
        // The walk ends at five pages, with no sixth.
        EXPECT_EQ(merged.FindPageRef(6), nullptr);
    }
}

// Every page of a merged file names a /Parent whose /Kids lists it.
void ExpectEveryPageUnderItsParent(Merged& m, int pages) {
    TSmartPDFDocument merged(*m.reader);
    ASSERT_EQ(merged.PageCount(), pages);
    for (int i = 1; i <= pages; ++i) {
        SCOPED_TRACE(i);
        TPDFIndRef* page = merged.FindPageRef(i);
        ASSERT_NE(page, nullptr);
        TPDFDictionary* dict = m.Dict(page->RefNumber());
        ASSERT_NE(dict, nullptr);
        auto* parent = dynamic_cast<TPDFIndRef*>(dict->GetValue("Parent"));
        ASSERT_NE(parent, nullptr);
        TPDFDictionary* node = m.Dict(parent->RefNumber());
        ASSERT_NE(node, nullptr);
        auto* kids = dynamic_cast<TPDFArray*>(node->GetValue("Kids"));
        ASSERT_NE(kids, nullptr);
        // An index of at least zero means the page reference was found in the parent's kids.
        EXPECT_GE(kids->IndexOfValue(page), 0);
    }
}

TEST(MergeTwoSmartFiles, PagesRootThatIsAPageIsWrappedBeforeItJoins) {
    const std::string pageRoot = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                             {2, "<< /Type /Page /Contents 3 0 R >>"},
                                             {3, "<< /Length 0 >>\nstream\n\nendstream"}},
                                            "/Root 1 0 R");
    // In both orders the single page must end up under a tree node after the merge.
    for (const bool pageFirst : {false, true}) {
        SCOPED_TRACE(pageFirst ? "page root first" : "page root second");
        Merged m = pageFirst ? Merge(pageRoot, OnePage("", "", "")) : Merge(OnePage("", "", ""), pageRoot);
        ExpectEveryPageUnderItsParent(m, 2);
    }
}

// An /Encrypt that refers to no object is dropped: the second file's renumbered objects would
// otherwise fill that number and the merged file would read as encrypted by a non-dictionary.
TEST(MergeTwoSmartFiles, TrailerEncryptThatLeadsNowhereIsDropped) {
    // The trailer's /Encrypt names object 5, which the file does not have.
    const std::string dangling = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                             {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                                             {3, "<< /Type /Page /Parent 2 0 R >>"}},
                                            "/Root 1 0 R /Encrypt 5 0 R");
    for (const bool danglingFirst : {true, false}) {
        SCOPED_TRACE(danglingFirst ? "first" : "second");
        Merged m =
            danglingFirst ? Merge(dangling, OnePage("", "", "")) : Merge(OnePage("", "", ""), dangling);
        // The dangling key is gone from the merged trailer and the result is not read as
        // encrypted.
        EXPECT_EQ(m.reader->FirstTrailer()->GetValue("Encrypt"), nullptr);
        EXPECT_FALSE(m.reader->IsEncrypted());
        // The merge still completes with both files' pages.
        EXPECT_EQ(m.Text(2, "Count"), "2");
    }
}

// A free entry whose generation no table line holds (99999) does not stop the merge.
TEST(MergeTwoSmartFiles, FreeEntryWithAnOverlongGenerationIsLeftOut) {
    std::string second = OnePage("", "", "", {{6, "(six)"}});
    const std::size_t free = second.find("0000000000 00000 f \n");
    ASSERT_NE(free, std::string::npos);
    // A generation of 99999 is changed into the free line the test expects at object 5.
    second.replace(free, 20, "0000000000 99999 f \n");
    Merged m = Merge(OnePage("", "", ""), second);
    // The overlong generation appears nowhere in the output.
    EXPECT_EQ(m.file.find(" 99999 "), std::string::npos);
    // Object 6 still moves by 5 to 11.
    EXPECT_EQ(m.reader->GetObject(11, nullptr)->SaveToString(), "(six)");
    EXPECT_EQ(m.Text(2, "Count"), "2");
}

// A /Pages that names no page-tree node is refused like a missing one, before a number can be
// moved out of range or /Count raised.
TEST(MergeTwoSmartFiles, PagesThatIsNoNodeIsRefused) {
    // The cases are a number at the largest 32-bit value, a string object 3, and a dictionary 4
    // that is not a tree node.
    for (const std::string pages : {"2147483647 0 R", "3 0 R", "4 0 R"}) {
        SCOPED_TRACE(pages);
        const std::string second = ClassicPdf({{1, "<< /Type /Catalog /Pages " + pages + " >>"},
                                               {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                                               {3, "(not a node)"},
                                               {4, "<< /Type /Font >>"}},
                                              "/Root 1 0 R");
        // Each bad /Pages throws whichever side of the merge it is on.
        for (const bool secondFirst : {false, true}) {
            test::MemoryStream out;
            EXPECT_THROW(secondFirst ? MergeTwoSmartFiles(second, OnePage("", "", ""), out)
                                     : MergeTwoSmartFiles(OnePage("", "", ""), second, out),
                         EPDFError);
        }
    }
}

// References far beyond the file keep their number instead of wrapping round to a negative one.
TEST(MergeTwoSmartFiles, FarReferencesDoNotWrap) {
    // Adding the offset of 5 to 2147483647 would exceed 32 bits, so the reference is written
    // unchanged.
    Merged m = Merge(OnePage("", "", ""), OnePage("", "", "/Annots [ 2147483647 0 R ]"));
    EXPECT_EQ(m.Text(8, "Annots"), "[ 2147483647 0 R ]");
    EXPECT_EQ(m.file.find("-2147"), std::string::npos);
}

// One garbled byte in a catalog loses none of the keys after it: the merge still finds /Pages.
TEST(MergeTwoSmartFiles, GarbledCatalogKeepsItsPages) {
    // The stray closing parenthesis sits before /Pages in the catalog.
    const std::string garbled = ClassicPdf({{1, "<< /Type /Catalog ) /Pages 2 0 R >>"},
                                            {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                                            {3, "<< /Type /Page /Parent 2 0 R >>"}},
                                           "/Root 1 0 R");
    Merged m = Merge(OnePage("", "", ""), garbled);
    EXPECT_EQ(m.Text(2, "Count"), "2");
    ExpectEveryPageUnderItsParent(m, 2);
}

// A hand-made damaged file of the test data.
std::string HostileFile(const std::string& name) {
    return testsupport::ReadFileBytes(testsupport::TestDataPath("hostile/" + name));
}

// Every "n g R" of the merged file names an object written with generation g.
void ExpectReferencesFindTheirGeneration(Merged& m) {
    // The pattern also matches inside strings and streams, so only numbers that are table entries
    // are checked.
    static const std::regex reference(R"((\d+) (\d+) R\b)");
    const std::vector<std::int32_t> numbers = m.reader->EntryNumbers();
    for (std::sregex_iterator it(m.file.begin(), m.file.end(), reference), end; it != end; ++it) {
        const std::int32_t number = std::stoi((*it)[1]);
        // Numbers with no entry are skipped, since there is no generation to compare.
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
            EXPECT_EQ(m.reader->GetGeneration(number), std::stoi((*it)[2])) << it->str();
        }
    }
}

// Files read through the scan whose updates are generation 1 (after a /Prev loop; with a trailer
// that still names generation 0), and a catalog of generation 65536, merge into a file whose
// references find their objects.
TEST(MergeTwoSmartFiles, ReferencesFindTheirObjectsWhateverTheGenerations) {
    // GTEST_SKIP returns from the whole test, so one missing file skips every remaining file as
    // well.
    for (const std::string name : {"upd-loop-g1.pdf", "bad-prev-two-generations.pdf", "root-gen65536.pdf"}) {
        const std::string updated = HostileFile(name);
        if (updated.empty()) {
            GTEST_SKIP() << testsupport::MissingTestDataMessage(testsupport::TestDataPath("hostile/" + name));
        }
        for (const bool updatedFirst : {true, false}) {
            SCOPED_TRACE(name + (updatedFirst ? " first" : " second"));
            Merged m =
                updatedFirst ? Merge(updated, OnePage("", "", "")) : Merge(OnePage("", "", ""), updated);
            ExpectReferencesFindTheirGeneration(m);
            // In either order the merged trailer names the catalog as 1 0 R, whatever generation
            // the damaged file used.
            EXPECT_EQ(m.reader->FirstTrailer()->GetValue("Root")->SaveToString(), "1 0 R");
            ExpectEveryPageUnderItsParent(m, 2);
        }
    }
}

// A /Length shorter than the data before "endstream": the data is written whole, and /Length
// says how long it is.
TEST(MergeTwoSmartFiles, StreamLengthIsTheLengthOfTheDataWritten) {
    const std::string shortLength = HostileFile("stream-short-length.pdf");
    if (shortLength.empty()) {
        GTEST_SKIP() << testsupport::MissingTestDataMessage(testsupport::TestDataPath("hostile"));
    }
    struct Case {
        bool damagedFirst;
        std::int32_t content;
    };
    // The content stream is object 4 when the damaged file is first and unmoved, and 9 after the
    // second file moves by 5.
    for (const Case c : {Case{true, 4}, Case{false, 9}}) {
        SCOPED_TRACE(c.damagedFirst ? "first" : "second");
        Merged m = c.damagedFirst ? Merge(shortLength, OnePage("", "", ""))
                                  : Merge(OnePage("", "", ""), shortLength);
        auto* stream = As<TPDFStream>(m.reader->GetObject(c.content, nullptr));
        ASSERT_NE(stream, nullptr);
        // The bytes up to "endstream" are kept whole even though the stated /Length is shorter.
        EXPECT_EQ(stream->GetRawData(), "0 0 m 100 100 l S\n");
        const TPDFObject* length = stream->GetDictionary()->GetValue("Length");
        ASSERT_NE(length, nullptr);
        // The written /Length is 18, the byte count of the data, newline included.
        EXPECT_EQ(length->SaveToString(), "18");
    }
}

// Form-field references that would leave the object numbers when moved refuse the merge, as
// page references do, instead of wrapping round to a negative number.
TEST(MergeTwoSmartFiles, FieldReferencesThatCannotMoveAreRefused) {
    const std::string farField = HostileFile("huge-field-ref.pdf");
    if (farField.empty()) {
        GTEST_SKIP() << testsupport::MissingTestDataMessage(testsupport::TestDataPath("hostile"));
    }
    // The /Fields case uses the test-data file; the /CO case is built inline with an otherwise
    // empty field list.
    for (const std::string& fields :
         {std::string("/Fields [ 2147483647 0 R ]"), std::string("/CO [ 2147483647 0 R ]")}) {
        SCOPED_TRACE(fields);
        test::MemoryStream out;
        // rfind with position 0 is a starts-with check selecting the /Fields case.
        const std::string second = fields.rfind("/Fields", 0) == 0
                                       ? farField
                                       : OnePage("/AcroForm << /Fields [ ] " + fields + " >>", "", "");
        EXPECT_THROW(MergeTwoSmartFiles(OnePage("", "", ""), second, out), EPDFError);
        // Even when the merge throws, the output holds no wrapped negative number.
        EXPECT_EQ(out.Data().find("-2147"), std::string::npos);
    }
    // First, nothing moves: the reference stays as it is.
    Merged m = Merge(farField, OnePage("", "", ""));
    EXPECT_EQ(m.file.find("-2147"), std::string::npos);
    EXPECT_NE(m.file.find("[ 2147483647 0 R ]"), std::string::npos);
}

}  // namespace
}  // namespace pdf
