/*
 * Builds small PDF files in memory from numbered object texts, loads each into a TPDFDocument and
 * checks what its page tree makes of them. The checks cover page lookup through flat, nested,
 * lying and cyclic trees, repair of missing kids, preparing a page's content for appending,
 * resource inheritance, page size and annotations. Tree writes the catalog and root node, BuildPdf
 * wraps the objects in a classic file, and Loaded loads it and gives short access to pages and
 * objects. Squeeze turns serialised objects into compact text so that expectations fit on one
 * line. Loading already selects page 1, which several tests rely on without calling SelectPage.
 */
#include "pdf/document/page_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/file/filters/flate.h"
#include "testsupport/pdf_builder.h"

namespace pdf {
namespace {

// A file of the given objects (number -> text between "obj" and "endobj") with a classic table
// and /Root 1 0 R.
std::string BuildPdf(const std::map<std::int32_t, std::string>& objects) {
    return testsupport::ClassicPdf(testsupport::PdfObjects(objects));
}

// Writes a stream object whose /Length is the byte count of data, with extra placed inside the
// dictionary; Stream("", "q Q") yields a dictionary with /Length 3 followed by those three bytes
// between stream and endstream.
std::string Stream(std::string_view extra, std::string_view data) {
    return "<< /Length " + std::to_string(data.size()) + " " + std::string(extra) + " >>\nstream\n" +
           std::string(data) + "\nendstream";
}

// Catalog 1, root 2 with the given kids and count, and the further objects.
std::map<std::int32_t, std::string> Tree(const std::string& kids, const std::string& count,
                                         std::map<std::int32_t, std::string> more) {
    // Objects 1 and 2 in more are overwritten, so cases put their own objects from 3 on; count is
    // raw text so tests can give negative or oversized values.
    more[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    more[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + count + " >>";
    return more;
}

// Serialised text without the serialiser's layout blanks and line breaks.
std::string Squeeze(const TPDFObject* object) {
    // A missing object prints as a marker instead of being dereferenced, so a failed expectation
    // shows "(none)".
    if (object == nullptr) {
        return "(none)";
    }
    std::string in = object->SaveToString();
    std::string out;
    // Line breaks count as blanks, and a blank is dropped at the start, after one of "[<> /" or
    // before one of "[(]<>/\n "; thus "<< /Type /Page >>" becomes "<</Type/Page>>" while blanks
    // between numbers and inside "2 0 R" stay.
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i] == '\n' ? ' ' : in[i];
        if (c == ' ') {
            const char next = i + 1 < in.size() ? in[i + 1] : ' ';
            if (out.empty() || std::string_view("[<> /").find(out.back()) != std::string_view::npos ||
                std::string_view("[(]<>/\n ").find(next) != std::string_view::npos) {
                continue;
            }
        }
        out += c;
    }
    return out;
}

struct Loaded {
    TPDFDocument document;
    // Loads the built bytes with an empty password; EXPECT rather than ASSERT lets the test go on
    // and report later failures too.
    explicit Loaded(const std::map<std::int32_t, std::string>& objects) {
        EXPECT_EQ(document.LoadFromBytes(BuildPdf(objects), u""), TPDFDocument::kLoaded);
    }
    TPDFPageTree& tree() { return document.PageTree(); }
    // Gives 0 when the tree yields no dictionary for the page, the same marker that Case::pages
    // uses.
    std::int32_t Number(std::int32_t page) {
        TPDFDictionary* d = tree().PageDictionary(page);
        return d != nullptr ? d->ObjectNumber() : 0;
    }
    // Dereferences the result of FindObject without a check, so it is only used for objects
    // present in the file.
    std::string Text(std::int32_t number) { return Squeeze(document.FindObject(number)->GetObject()); }
};

// A plain page whose parent is the root node 2 that Tree writes.
const char* const kPage = "<< /Type /Page /Parent 2 0 R >>";

// Page n found through flat and nested trees, and trees that lie about their counts or
// point back into themselves.
TEST(PageTreeTest, PageLookup) {
    struct Case {
        const char* name;
        std::map<std::int32_t, std::string> objects;
        std::int32_t count;
        std::vector<std::int32_t> pages;  // object number of page 1..count, 0 for none
    };
    std::string deep;  // 300 nested /Pages nodes above one page
    std::map<std::int32_t, std::string> deepObjects;
    // Chains nodes 10 to 309, each holding only the next, above the page 310; the "too deep" case
    // expects page 1 to stay unresolved, so lookup gives up somewhere below this depth.
    for (std::int32_t n = 10; n < 310; ++n) {
        deepObjects[n] = "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>";
    }
    deepObjects[310] = kPage;
    // In "count larger than the pages" the root claims 5 pages but only one exists, so pages 2 to
    // 5 give 0. In "node whose kids hold the root", node 3 claims one page but leads back to the
    // root, so slot 1 gives 0 and the real page 4 becomes page 2. A bare integer kid and an /Annot
    // kid are passed over.
    const std::vector<Case> cases = {
        {"flat", Tree("3 0 R 4 0 R 5 0 R", "3", {{3, kPage}, {4, kPage}, {5, kPage}}), 3, {3, 4, 5}},
        {"nested by count",
         Tree("3 0 R 6 0 R", "4",
              {{3, "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>"},
               {4, kPage},
               {5, kPage},
               {6, "<< /Kids [7 0 R 8 0 R] /Count 2 >>"},  // a node without /Type
               {7, kPage},
               {8, "<< /Parent 6 0 R /Contents 9 0 R >>"},  // a page without /Type
               {9, Stream("", "")}}),
         4,
         {4, 5, 7, 8}},
        {"count larger than the pages", Tree("3 0 R", "5", {{3, kPage}}), 5, {3, 0, 0, 0, 0}},
        {"negative count", Tree("3 0 R", "-4", {{3, kPage}}), 0, {}},
        {"non-page kids passed over",
         Tree("3 0 R 4 0 R 5", "1", {{3, "<< /Type /Annot >>"}, {4, kPage}}),
         1,
         {4}},
        {"node whose kids hold itself",
         Tree("3 0 R", "2", {{3, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"}, {4, kPage}}),
         2,
         {4, 0}},
        {"node whose kids hold the root",
         Tree("3 0 R 4 0 R", "2", {{3, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}, {4, kPage}}),
         2,
         {0, 4}},
        {"too deep", Tree("10 0 R", "1", deepObjects), 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l(c.objects);
        // ASSERT stops the case before collecting pages against a wrong count.
        ASSERT_EQ(l.tree().PageCount(), c.count);
        std::vector<std::int32_t> found;
        for (std::int32_t n = 1; n <= c.count; ++n) {
            found.push_back(l.Number(n));
        }
        EXPECT_EQ(found, c.pages);
        // Page numbers start at 1, so 0 and one past the count must give no dictionary.
        EXPECT_EQ(l.tree().PageDictionary(0), nullptr);
        EXPECT_EQ(l.tree().PageDictionary(c.count + 1), nullptr);
    }
}

// A /Count far beyond the file sizes no allocation, and lookups still end.
TEST(PageTreeTest, HugeCountIsNotAnAllocationSize) {
    // 3000000000 does not fit in 32 bits; PageCount reports the largest int32 instead, and only
    // page 1 actually exists.
    Loaded l(Tree("3 0 R", "3000000000", {{3, kPage}}));
    EXPECT_EQ(l.tree().PageCount(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(l.Number(1), 3);
    EXPECT_EQ(l.tree().PageDictionary(std::numeric_limits<std::int32_t>::max()), nullptr);
    // No such page exists, so the selection stays on page 1, chosen at load.
    l.tree().SelectPage(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(l.tree().SelectedPage(), 1);
}

// A kid that leads nowhere becomes a blank Letter page in its slot, and page numbers stay the
// same from one lookup to the next.
TEST(PageTreeTest, DanglingKidIsRepairedWithABlankPage) {
    // Kid 9 0 R names no object, so slot 2 is filled with a new indirect blank page of 612 by 792
    // while page 3 still maps to object 4.
    Loaded l(Tree("3 0 R 9 0 R 4 0 R", "3", {{3, kPage}, {4, kPage}}));
    EXPECT_EQ(l.Number(3), 4);
    TPDFDictionary* blank = l.tree().PageDictionary(2);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->IsIndirect());
    EXPECT_EQ(
        Squeeze(blank),
        "<</Type/Page/Parent 2 0 R/Resources<<>>/MediaBox[0 0 612 792]/CropBox[0 0 612 792]/Rotate 0>>");
    const TPDFIndRef* ref = l.tree().PageRef(2);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->RefNumber(), blank->ObjectNumber());
    // Two rounds show the repair is made once: later lookups return the same blank dictionary
    // rather than creating another.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(l.Number(1), 3);
        EXPECT_EQ(l.tree().PageDictionary(2), blank);
        EXPECT_EQ(l.Number(3), 4);
    }
    // The document's list holds three pages, the blank one included.
    EXPECT_EQ(l.document.PageReferences().size(), 3u);
}

TEST(PageTreeTest, PageRefAndPageNumberOfRef) {
    Loaded flat(Tree("3 0 R 4 0 R", "2", {{3, kPage}, {4, kPage}}));
    TPDFStructure& pool = flat.document.Pool();
    EXPECT_EQ(flat.tree().PageRef(2)->RefNumber(), 4);
    // Both object number and generation must match: 4 0 R is page 2, while 4 1 R matches no page
    // and gives 0.
    EXPECT_EQ(flat.tree().PageNumberOfRef(*pool.NewIndRef(4, 0)), 2);
    EXPECT_EQ(flat.tree().PageNumberOfRef(*pool.NewIndRef(4, 1)), 0);

    // Nested: the root's kids are not the pages, so the document's walk answers.
    Loaded nested(
        Tree("3 0 R", "2", {{3, "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>"}, {4, kPage}, {5, kPage}}));
    EXPECT_EQ(nested.tree().PageNumberOfRef(*nested.document.Pool().NewIndRef(5, 0)), 2);
    // Looking up another page leaves the selected page's lookup alone.
    nested.tree().SelectPage(2);
    // PageRef(1) looks up page 1 without moving the selection from page 2.
    EXPECT_EQ(nested.tree().PageRef(1)->RefNumber(), 4);
    EXPECT_EQ(nested.tree().SelectedPageRef()->RefNumber(), 5);
}

// Selection prepares the page's content so that drawing is appended in the engine's own tagged
// stream, and never rewrites a stream that is not ours.
TEST(PageTreeTest, ContentIsPreparedForAppending) {
    // big is exactly the limit, so "at the limit" is reused while "over the limit", one byte
    // longer, gets a new stream; flate is the compressed form of a small drawing used in the
    // compressed cases.
    const std::string big(TPDFPageTree::kMaxTaggedStreamBytes, ' ');
    const std::string flate = FlateCompressString("0 0 1 rg 0 0 10 10 re f\n");
    struct Case {
        const char* name;
        std::string page;    // page 3's dictionary
        std::string stream;  // object 4
        int streams;         // after selection
        bool reusesLast;     // the last stream is object 4
        std::string before;  // what the painter holds before drawing
    };
    // streams counts the page's content streams after selection, and before is the decoded text of
    // a reused tagged stream plus the blank that TPDFPainter::LoadContent appends, or empty when a
    // new stream is started. A stream tagged /LC /Vrol that is within the limit and decodable is
    // reused; an undecodable or otherwise tagged stream is kept and a new one follows it.
    const std::vector<Case> cases = {
        {"no contents", "<< /Type /Page >>", Stream("", ""), 1, false, ""},
        {"single stream", "<< /Type /Page /Contents 4 0 R >>", Stream("", "q Q"), 2, false, ""},
        {"tagged stream", "<< /Type /Page /Contents [4 0 R] >>", Stream("/LC /Vrol", "1 w"), 1, true, "1 w "},
        {"tagged stream at the limit", "<< /Type /Page /Contents 4 0 R >>", Stream("/LC /Vrol", big), 1, true,
         big},
        {"tagged stream over the limit", "<< /Type /Page /Contents 4 0 R >>", Stream("/LC /Vrol", big + "x"),
         2, false, ""},
        {"other tag", "<< /Type /Page /Contents 4 0 R >>", Stream("/LC /Other", "1 w"), 2, false, ""},
        {"compressed tagged stream", "<< /Type /Page /Contents 4 0 R >>",
         Stream("/LC /Vrol /Filter /FlateDecode", flate), 1, true, "0 0 1 rg 0 0 10 10 re f\n "},
        {"undecodable tagged stream", "<< /Type /Page /Contents 4 0 R >>",
         Stream("/LC /Vrol /Filter /FlateDecode /DecodeParms << /Predictor 12 /BitsPerComponent 3 >>", flate),
         2, false, ""},
        {"contents a number", "<< /Type /Page /Contents 7 >>", Stream("", ""), 1, false, ""},
        {"non-stream item", "<< /Type /Page /Contents [5 0 R 4 0 R] >>", Stream("", ""), 3, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 5 is the integer 42, the non-stream item named in the last case.
        Loaded l(Tree("3 0 R", "1", {{3, c.page}, {4, c.stream}, {5, "42"}}));
        TPDFPageTree& tree = l.tree();
        ASSERT_TRUE(tree.ContentLoaded());
        const auto& streams = tree.ContentStreams();
        ASSERT_EQ(static_cast<int>(streams.size()), c.streams);
        TPDFStream* last = streams.back();
        EXPECT_EQ(last->ObjectNumber() == 4, c.reusesLast);
        EXPECT_EQ(last->GetDictionary()->GetTypeName(), "");
        EXPECT_EQ(Squeeze(last->GetDictionary()->GetValue("LC")), "/Vrol");
        // GetContent adds a final line break when the content has none, so an empty painter gives
        // just "\n".
        EXPECT_TRUE(tree.Painter().GetContent() == c.before + "\n");
        // Kept so that the check below can show drawing leaves the first, older stream untouched.
        const std::string earlier = streams.size() > 1 ? streams.front()->GetRawData() : std::string();

        tree.Painter().DrawLine(1, 2, 3, 4);
        // The stream's raw data already holds the line right after DrawLine, with no separate save
        // call.
        const std::string drawn = last->GetRawData();
        EXPECT_TRUE(drawn.compare(0, c.before.size(), c.before) == 0);
        EXPECT_NE(drawn.find("1 2 m 3 4 l S"), std::string::npos) << drawn.substr(c.before.size());
        // Stored uncompressed, whatever it was in the file.
        EXPECT_EQ(last->GetDictionary()->GetValue("Filter"), nullptr);
        EXPECT_EQ(last->GetDictionary()->GetInteger("Length", -1), static_cast<std::int32_t>(drawn.size()));
        if (streams.size() > 1) {
            EXPECT_EQ(streams.front()->GetRawData(), earlier);
        }
        // Selecting the page again continues in the same stream, unless it has grown too long.
        tree.SelectPage(1);
        // Only the at-the-limit case becomes full here, since the drawing pushes it past the
        // limit; selecting again must then start a new stream instead of reusing last.
        const bool full = drawn.size() > TPDFPageTree::kMaxTaggedStreamBytes;
        EXPECT_EQ(static_cast<int>(tree.ContentStreams().size()), c.streams + (full ? 1 : 0));
        EXPECT_EQ(tree.ContentStreams().back() == last, !full);
        if (!full) {
            // drawn ends with the line break after S, but reloading adds a blank and GetContent a
            // further break, so only the text before that last byte is compared.
            EXPECT_TRUE(
                tree.Painter().GetContent().compare(0, drawn.size() - 1, drawn, 0, drawn.size() - 1) == 0);
        }
    }
}

TEST(PageTreeTest, SingleStreamBecomesAnArray) {
    Loaded l(Tree("3 0 R", "1", {{3, "<< /Type /Page /Contents 4 0 R >>"}, {4, Stream("", "q Q")}}));
    // The new tagged stream comes after the original one, so /Contents becomes an array of both
    // references in that order.
    const std::int32_t tagged = l.tree().ContentStreams().back()->ObjectNumber();
    EXPECT_EQ(Squeeze(l.tree().SelectedPageDictionary()->GetValue("Contents")),
              "[4 0 R " + std::to_string(tagged) + " 0 R]");
}

TEST(PageTreeTest, OutOfRangeSelectionKeepsThePage) {
    Loaded l(Tree("3 0 R 4 0 R", "2", {{3, kPage}, {4, kPage}}));
    l.tree().SelectPage(2);
    // 0, one past the count and negative numbers are all refused, leaving page 2 and its
    // dictionary 4 selected.
    for (const std::int32_t n : {0, 3, -1}) {
        l.tree().SelectPage(n);
        EXPECT_EQ(l.tree().SelectedPage(), 2);
        EXPECT_EQ(l.tree().SelectedPageDictionary()->ObjectNumber(), 4);
    }
    // A document without pages selects nothing and draws nowhere.
    TPDFDocument empty;
    empty.PageTree().SelectPage(1);
    EXPECT_EQ(empty.PageTree().SelectedPageDictionary(), nullptr);
    empty.PageTree().Painter().DrawLine(0, 0, 1, 1);
    EXPECT_TRUE(empty.PageTree().ContentStreams().empty());
}

// Resources: the page's own, else the nearest ancestor's (not a fresh empty dictionary that would
// hide what the existing content uses), else a new one in the page.
TEST(PageTreeTest, ResourcesAndTheirInheritance) {
    struct Case {
        const char* name;
        std::string page;
        std::string parent;   // object 5, the page's parent node
        std::int32_t holder;  // object whose /Resources receives the entry (0: the page's own new one)
    };
    // In "parent cycle" node 5 names page 3 as its parent, so the search for an ancestor's
    // resources ends without one. In "not a dictionary" the page's /Resources 12 is unusable and
    // is replaced by a new dictionary in the page.
    const std::vector<Case> cases = {
        {"own", "<< /Type /Page /Parent 5 0 R /Resources << /Font << >> >> >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>", 3},
        {"parent's", "<< /Type /Page /Parent 5 0 R >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 /Resources << /ProcSet [/PDF] >> >>", 5},
        {"grandparent's", "<< /Type /Page /Parent 5 0 R >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>", 2},
        {"parent cycle", "<< /Type /Page /Parent 5 0 R >>",
         "<< /Type /Pages /Parent 3 0 R /Kids [3 0 R] /Count 1 >>", 0},
        {"not a dictionary", "<< /Type /Page /Parent 5 0 R /Resources 12 >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 6 is the XObject that AddXObjectResource refers to in every case.
        auto objects = Tree("5 0 R", "1", {{3, c.page}, {5, c.parent}, {6, "<< /Type /XObject >>"}});
        // Only this case gives the root node 2 a /Resources dictionary, since Tree writes it
        // without one.
        if (std::string(c.name) == "grandparent's") {
            objects[2] = "<< /Type /Pages /Kids [5 0 R] /Count 1 /Resources << /Font << /F1 7 0 R >> >> >>";
        }
        Loaded l(objects);
        TPDFPageTree& tree = l.tree();
        ASSERT_NE(tree.SelectedPageDictionary(), nullptr);
        tree.AddXObjectResource("Fx", *l.document.Pool().NewIndRef(6, 0));
        // A holder of 0 is checked in the page itself, object 3.
        const std::int32_t holder = c.holder != 0 ? c.holder : 3;
        TPDFDictionary* owner = static_cast<TPDFDictionary*>(l.document.FindObject(holder)->GetObject());
        TPDFDictionary* resources = static_cast<TPDFDictionary*>(owner->GetValue("Resources", true));
        ASSERT_NE(resources, nullptr);
        ASSERT_EQ(resources->Tag(), TPDFObject::kTagDictionary);
        EXPECT_EQ(Squeeze(resources->GetValue("XObject")), "<</Fx 6 0 R>>");
        // When an ancestor's dictionary is used the page must not gain /Resources, and when a new
        // one is made (holder 0) it must; "own" is skipped because its page already has one.
        if (c.holder != 3) {
            // Nothing was put in the page when an ancestor lends its dictionary.
            EXPECT_EQ(tree.SelectedPageDictionary()->IndexOfKey("Resources") >= 0, c.holder == 0);
        }
    }
}

TEST(PageTreeTest, ResourceEntriesAreReplacedOnlyWhenTheyDiffer) {
    // Entries A, B and C start as 6 0 R, 7 0 R and the integer 8, and /Font is the integer 9.
    Loaded l(Tree("3 0 R", "1",
                  {{3, "<< /Type /Page /Resources << /XObject << /A 6 0 R /B 7 0 R /C 8 >> /Font 9 >> >>"}}));
    TPDFStructure& pool = l.document.Pool();
    TPDFPageTree& tree = l.tree();
    TPDFDictionary* xobjects = static_cast<TPDFDictionary*>(tree.PageResources()->GetValue("XObject"));
    TPDFObject* a = xobjects->GetValue("A");
    tree.AddXObjectResource("A", *pool.NewIndRef(6, 0));
    tree.AddXObjectResource("B", *pool.NewIndRef(10, 0));
    tree.AddXObjectResource("C", *pool.NewIndRef(11, 0));
    tree.AddXObjectResource("D", *pool.NewIndRef(12, 0));
    // Adding an equal reference under A keeps the very same object; B takes the new reference, C
    // keeps its integer and D is added.
    EXPECT_EQ(xobjects->GetValue("A"), a);
    EXPECT_EQ(Squeeze(xobjects), "<</A 6 0 R/B 10 0 R/C 8/D 12 0 R>>");

    TPDFFont font(pool, "Helv");
    font.MakeStandardFont("Helvetica", 8);
    tree.AddFontResource(font);
    // The integer /Font 9 gives way to a dictionary holding the font under its resource name.
    EXPECT_EQ(Squeeze(tree.PageResources()->GetValue("Font")), "<</Helv " + Squeeze(font.Reference()) + ">>");
}

TEST(PageTreeTest, PageSize) {
    Loaded l(Tree("3 0 R 4 0 R 5 0 R", "3",
                  {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 -290 520] >>"},
                   {4, "<< /Type /Page /Parent 6 0 R >>"},
                   {6, "<< /Type /Pages /MediaBox [0 0 200 100] >>"},
                   {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 /A 1] >>"}}));
    TPDFPageTree& tree = l.tree();
    // The box [10 20 -290 520] is read with its corners in either order: width |-290 - 10| = 300
    // and height 520 - 20 = 500.
    EXPECT_EQ(tree.PageWidth(), 300);
    EXPECT_EQ(tree.PageHeight(), 500);
    // Page 2's parent 6 is not among the root's kids, yet its /MediaBox of 200 by 100 is inherited
    // through /Parent.
    tree.SelectPage(2);
    EXPECT_EQ(tree.PageWidth(), 200);
    EXPECT_EQ(tree.PageHeight(), 100);
    tree.SelectPage(3);  // no usable box anywhere: Letter, written into the page
    EXPECT_EQ(tree.PageWidth(), 612);
    EXPECT_EQ(Squeeze(tree.SelectedPageDictionary()->GetValue("MediaBox")), "[0 0 612 792]");
    // Changing the height rewrites both the MediaBox and the CropBox of the page, keeping the
    // width 612.
    tree.SetPageHeight(400.5);
    EXPECT_EQ(tree.PageHeight(), 400.5);
    EXPECT_EQ(Squeeze(tree.SelectedPageDictionary()->GetValue("MediaBox")), "[0 0 612 400.5]");
    EXPECT_EQ(Squeeze(tree.SelectedPageDictionary()->GetValue("CropBox")), "[0 0 612 400.5]");
}

TEST(PageTreeTest, WidgetAnnotations) {
    Loaded l(Tree("3 0 R 4 0 R", "2",
                  {{3, "<< /Type /Page /Annots [20 0 R 11 0 R 12 0 R 10 0 R] >>"},
                   {4, "<< /Type /Page /Annots 5 >>"},
                   {10, "<< /FT /Btn /Kids [11 0 R 12 0 R 13 0 R] >>"}}));
    TPDFStructure& pool = l.document.Pool();
    TPDFPageTree& tree = l.tree();
    auto* radio = static_cast<TPDFDictionary*>(l.document.FindObject(10)->GetObject());
    // Removing the radio field 10 from page 3 also removes its kids 11 and 12 from /Annots,
    // leaving only 20; kid 13 was never on the page.
    tree.RemoveWidgetFromPage(*pool.NewIndRef(10, 0), radio, pool.NewIndRef(3, 0));
    EXPECT_EQ(l.Text(3), "<</Type/Page/Annots[20 0 R]>>");

    tree.SelectPage(2);
    // Page 4's /Annots is the integer 5, so a new array is made; adding 30 twice leaves a single
    // entry.
    tree.AddWidgetAnnotation(*pool.NewIndRef(30, 0));
    tree.AddWidgetAnnotation(*pool.NewIndRef(30, 0));
    tree.AddWidgetAnnotation(*pool.NewIndRef(31, 0));
    TPDFArray* annots = tree.Annots().Array();
    ASSERT_NE(annots, nullptr);
    EXPECT_EQ(Squeeze(annots), "[30 0 R 31 0 R]");
    // The new array is stored in the page dictionary itself.
    EXPECT_EQ(tree.SelectedPageDictionary()->GetValue("Annots"), annots);
    tree.RemoveWidgetFromSelectedPage(*pool.NewIndRef(30, 0), nullptr);
    EXPECT_EQ(Squeeze(annots), "[31 0 R]");
    tree.SelectPage(1);
    EXPECT_EQ(Squeeze(tree.Annots().Array()), "[20 0 R]");
}

TEST(PageTreeTest, LinkAnnotations) {
    Loaded l(Tree("3 0 R 4 0 R", "2", {{3, kPage}, {4, kPage}}));
    TPDFPageTree& tree = l.tree();
    // Links go to the selected page 1. The rectangle is given as left, top, width and height, so
    // 10, 100, 50, 20 becomes Rect [10 100 60 80], and parentheses in the URI are escaped in the
    // literal.
    tree.AddURILink("https://example.org/a(b)", 2, 10, 100, 50, 20);
    tree.AddURILink("u", 3, 0, 0, 1, 1);
    // The first number is the target page: page 2 is object 4, and the destination puts its top at
    // 700; page 9 does not exist.
    tree.AddGoToLink(2, 1, 10, 100, 50, 20, 700);
    tree.AddGoToLink(9, 1, 10, 100, 50, 20, 700);  // no such page: nothing added
    TPDFArray* annots = tree.Annots().Array();
    ASSERT_NE(annots, nullptr);
    ASSERT_EQ(annots->Count(), 3);
    auto text = [&](int i) { return Squeeze(static_cast<TPDFIndRef*>(annots->GetItem(i))->Resolve()); };
    EXPECT_EQ(text(0),
              "<</Type/Annot/Subtype/Link/Rect[10 100 60 80]/Border[0 0 0]"
              "/A<</Type/Action/S/URI/URI(https://example.org/a\\(b\\))>>>>");
    EXPECT_NE(text(1).find("/Border[0 0 1]"), std::string::npos);
    EXPECT_NE(text(2).find("/A<</Type/Action/S/GoTo/D[4 0 R/XYZ 0 700 0]>>"), std::string::npos);
}

}  // namespace
}  // namespace pdf
