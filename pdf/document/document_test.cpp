#include "pdf/document/document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "pdf/file/base/wide_file.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

// A small file made for one case; objects are written in the order given.
using Fixture = testsupport::PdfFixture;

// Catalog 1, pages root 2, one page 3.
Fixture OnePage() {
    Fixture f;
    f.objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}};
    return f;
}

// An object stream body holding `members` (number, text) in order.
std::string ObjectStreamBody(const std::vector<std::pair<std::int32_t, std::string>>& members,
                             const std::string& extra = "") {
    std::string header;
    std::string data;
    for (const auto& [n, text] : members) {
        header += std::to_string(n) + " " + std::to_string(data.size()) + " ";
        data += text + "\n";
    }
    return "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
           std::to_string(header.size()) + " /Length " + std::to_string(header.size() + data.size()) + extra +
           " >>\nstream\n" + header + data + "\nendstream";
}

char TagOf(TPDFDocument& document, std::int32_t number) {
    TPDFIndObj* object = document.FindObject(number);
    TPDFObject* parsed = object != nullptr ? object->GetObject() : nullptr;
    return parsed != nullptr ? parsed->Tag() : TPDFObject::kTagNone;
}

std::vector<std::int32_t> PageNumbers(TPDFDocument& document) {
    std::vector<std::int32_t> numbers;
    for (const TPDFIndRef* ref : document.PageReferences()) {
        numbers.push_back(ref->RefNumber());
    }
    return numbers;
}

TEST(DocumentLoadTest, HeaderVariants) {
    const struct {
        std::string head;
        TPDFLoadResult result;
        std::string version;
    } cases[] = {
        {"%PDF-1.7\n", TPDFDocument::kLoaded, "1.7"},
        {"%!PS-Adobe-3.0 PDF-1.2\n", TPDFDocument::kLoaded, "1.2"},
        {"%PDF-x.y\n", TPDFDocument::kNotPdf, ""},
        {"%PDX-1.4\n", TPDFDocument::kNotPdf, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        Fixture f = OnePage();
        f.head = c.head;
        TPDFDocument document;
        EXPECT_EQ(document.LoadFromBytes(f.Classic(), u""), c.result);
        EXPECT_EQ(document.Version(), c.version);
    }
}

// Junk in front of the header is cut once; offsets then count from the header.
TEST(DocumentLoadTest, JunkBeforeHeaderIsCut) {
    for (const std::string& junk :
         {std::string("From: clerk@example.org\r\nSubject: labels\r\n\r\n"), std::string(3000, 'x') + "\n"}) {
        SCOPED_TRACE(junk.size());
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(junk + OnePage().Classic(), u""), TPDFDocument::kLoaded);
        if (junk.size() > 1024) {
            // No header in the first 1024 bytes: the junk is cut and the file read again.
            EXPECT_EQ(document.FileText().compare(0, 5, "%PDF-"), 0);
        }
        EXPECT_EQ(document.PageCount(), 1);
        EXPECT_EQ(PageNumbers(document), std::vector<std::int32_t>{3});
    }
}

// However much junk stands before the header (the table read with its offsets counting from the
// header, objects found near their recorded offsets, or the scan of the file), the objects are
// read whole: the page, and the array in front of the table, which has no bytes to spare.
TEST(DocumentLoadTest, JunkOfAnyLengthKeepsEveryObjectWhole) {
    Fixture f = OnePage();
    f.head = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    f.objects.push_back({4, "[0 0 612 792]"});
    const std::string file = f.Classic();
    for (std::size_t junk = 1; junk <= 40; ++junk) {
        SCOPED_TRACE(junk);
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(std::string(junk - 1, 'J') + "\n" + file, u""),
                  TPDFDocument::kLoaded);
        TPDFIndObj* page = document.FindObject(3);
        TPDFIndObj* array = document.FindObject(4);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(page->GetText(),
                  "3 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [ 0 0 612 792 ]\n>>\nendobj\n");
        EXPECT_EQ(array->GetText(), "4 0 obj\n[ 0 0 612 792 ]\nendobj\n");
    }
}

// The bytes of the hand-made damaged file `name`.
std::string HostileFile(const std::string& name) {
    return testsupport::ReadFileBytes(testsupport::TestDataPath("hostile/" + name));
}

// A file whose only cross-reference data is a stream, and whose page tree lies in an object
// stream, is read through its objects when startxref or a /Prev leads into the blanks before
// that stream, or when no %%EOF follows it.
TEST(DocumentLoadTest, CrossReferenceStreamBehindPaddingOrWithoutEof) {
    const struct {
        const char* name;
        std::string file;
        const char* mediaBox;
    } cases[] = {
        {"startxref into padding", HostileFile("startxref-into-padding-30.pdf"), "[ 0 0 200 200 ]"},
        {"no %%EOF", HostileFile("no-eof-xrefstream.pdf"), "[ 0 0 200 200 ]"},
        // An update that replaces the page, whose /Prev leads into the padding.
        {"/Prev into padding", HostileFile("prev-into-padding.pdf"), "[ 0 0 300 300 ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFDocument document;
        EXPECT_EQ(document.LoadFromBytes(c.file, u""), TPDFDocument::kLoaded);
        EXPECT_EQ(PageNumbers(document), std::vector<std::int32_t>{4});
        TPDFDictionary* page = document.PageTree().PageDictionary(1);
        const TPDFObject* box = page != nullptr ? page->GetValue("MediaBox", true) : nullptr;
        EXPECT_EQ(box != nullptr ? box->SaveToString() : "<none>", c.mediaBox);
        EXPECT_EQ(TagOf(document, 2), TPDFObject::kTagDictionary);
    }
}

// A table numbered from 2 whose first entry points at "1 0 obj", with /Size one above the entry
// count, is shifted down by one.
TEST(DocumentLoadTest, NumberingOneTooHighIsShifted) {
    Fixture f = OnePage();
    std::string body = f.Body();
    const auto xref = body.size();
    body += "xref\n0 1\n0000000000 65535 f \n2 3\n";
    for (std::int32_t n = 1; n <= 3; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(f.offsets[n]));
        body += line;
    }
    body += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(body, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(PageNumbers(document), std::vector<std::int32_t>{3});
    EXPECT_EQ(document.FindObject(4), nullptr);
}

// The header is looked for from 7 bytes before to 4 bytes after the recorded offset; beyond
// that the object is taken from where the scan of object headers finds its own header.
TEST(DocumentLoadTest, RecordedOffsetWindow) {
    const struct {
        const char* name;
        std::string padding;  // written before "3 0 obj"
        std::int64_t shift;   // recorded offset minus the header's first digit
        char tag;
    } cases[] = {
        {"exact", "", 0, TPDFObject::kTagDictionary},
        {"7 after", "", 7, TPDFObject::kTagDictionary},
        {"8 after, found by the scan", "", 8, TPDFObject::kTagDictionary},
        {"blanks before", "          ", -10, TPDFObject::kTagDictionary},
        {"digits between, found by the scan", "12345678 ", -9, TPDFObject::kTagDictionary},
        {"a header spelt wrong, found nowhere", "", 0, TPDFObject::kTagNull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = OnePage();
        std::string text = f.head;
        std::map<std::int32_t, std::int64_t> recorded;
        for (const auto& o : f.objects) {
            if (o.number == 3) {
                text += c.padding;
            }
            recorded[o.number] = static_cast<std::int64_t>(text.size());
            const bool misspelt = o.number == 3 && c.tag == TPDFObject::kTagNull;
            text += std::to_string(o.number) + (misspelt ? " 0 ojb\n" : " 0 obj\n") + o.body + "\nendobj\n";
        }
        recorded[3] += c.shift;
        const auto xref = text.size();
        text += "xref\n0 4\n0000000000 65535 f \n";
        for (std::int32_t n = 1; n <= 3; ++n) {
            char line[32];
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(recorded[n]));
            text += line;
        }
        text += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(text, u""), TPDFDocument::kLoaded);
        EXPECT_EQ(TagOf(document, 3), c.tag);
    }
}

TEST(DocumentLoadTest, StreamDataIsLocated) {
    const struct {
        const char* name;
        std::string dictionary;
        std::string after;  // what follows the dictionary
        bool isStream;
        std::string data;
    } cases[] = {
        {"exact length", "<< /Length 5 >>", "\nstream\nhello\nendstream", true, "hello"},
        {"CR LF", "<< /Length 5 >>", "\nstream\r\nhello\r\nendstream", true, "hello"},
        {"length too large", "<< /Length 500 >>", "\nstream\nhello\nendstream", true, "hello"},
        {"length too small", "<< /Length 2 >>", "\nstream\nhello\nendstream", true, "hello"},
        {"negative length", "<< /Length -3 >>", "\nstream\nhello\nendstream", true, "hello"},
        {"huge real length", "<< /Length 99999999999999999999999 >>", "\nstream\nhello\nendstream", true,
         "hello"},
        {"reference to nowhere", "<< /Length 99 0 R >>", "\nstream\nhello\nendstream", true, "hello"},
        {"indirect length", "<< /Length 5 0 R >>", "\nstream\nhel\nlo\nendstream", true, "hel\nlo"},
        {"data holding endstream", "<< /Length 18 >>", "\nstream\nab endstream cd\nxy\nendstream", true,
         "ab endstream cd\nxy"},
        {"no end of line", "<< /Length 5 >>", "\nstream hello\nendstream", false, ""},
        {"neither length nor endstream", "<< /Foo 1 >>", "\nstream\nhello and more text\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = OnePage();
        f.objects.push_back({4, c.dictionary + c.after});
        f.objects.push_back({5, "6"});
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(f.Classic(), u""), TPDFDocument::kLoaded);
        TPDFObject* object = document.FindObject(4)->GetObject();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->Tag() == TPDFObject::kTagStream, c.isStream);
        if (c.isStream) {
            auto* stream = static_cast<TPDFStream*>(object);
            EXPECT_EQ(stream->GetRawData(), c.data);
            EXPECT_EQ(stream->GetDictionary()->GetInteger("Length", -1),
                      static_cast<std::int32_t>(c.data.size()));
            EXPECT_TRUE(object->IsIndirect());
            EXPECT_EQ(object->ObjectNumber(), 4);
        }
    }
}

// Two entries at one offset: the smaller number first, both up to the next different offset.
TEST(DocumentLoadTest, SharedOffsetsOrderBySmallerNumber) {
    Fixture f = OnePage();
    f.objects.push_back({4, "(four)"});
    f.Body();
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(f.Classic({{4, f.offsets[3]}}), u""), TPDFDocument::kLoaded);
    const auto& list = document.Objects();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2]->Number, 3);
    EXPECT_EQ(list[3]->Number, 4);
    EXPECT_EQ(list[2]->Length, list[3]->Length);
    EXPECT_EQ(TagOf(document, 3), TPDFObject::kTagDictionary);
    // Its header is not there: the object comes from where the scan found its own header.
    EXPECT_EQ(document.FindObject(4)->GetObject()->SaveToString(), "(four)");
}

// A table whose in-use entries all lie at offset 0, or that cannot be read, gives way to a
// scan of the object headers.
TEST(DocumentLoadTest, UnusableTablesFallBackToTheScan) {
    Fixture f = OnePage();
    for (std::int32_t n = 4; n <= 6; ++n) {
        f.objects.push_back({n, "(filler)"});
    }
    f.Body();
    std::map<std::int32_t, std::int64_t> zero;
    for (std::int32_t n = 1; n <= 6; ++n) {
        zero[n] = 0;
    }
    std::string broken = f.Classic();
    const std::size_t at = broken.find("startxref\n") + 10;
    broken.replace(at, broken.find('\n', at) - at, "99999");
    for (const std::string& text : {f.Classic(zero), broken}) {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(text, u""), TPDFDocument::kLoaded);
        EXPECT_EQ(PageNumbers(document), std::vector<std::int32_t>{3});
        EXPECT_EQ(TagOf(document, 6), TPDFObject::kTagString);
    }
    // However few its lines: the scan then finds the member of an object stream (5) that the
    // table does not list.
    Fixture small = OnePage();
    small.objects.push_back({4, ObjectStreamBody({{5, "(five)"}})});
    small.Body();
    for (const std::string& text :
         {small.Classic({{1, 0}, {2, 0}, {3, 0}, {4, 0}}),
          small.Classic({{1, 1000000}, {2, 1000000}, {3, 1000000}, {4, 1000000}})}) {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(text, u""), TPDFDocument::kLoaded);
        EXPECT_EQ(PageNumbers(document), std::vector<std::int32_t>{3});
        EXPECT_EQ(TagOf(document, 5), TPDFObject::kTagString);
    }
    // A table whose entries lead to no pages root is rebuilt from the scan as well.
    std::map<std::int32_t, std::int64_t> wrong;
    wrong[2] = f.offsets[5];
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(f.Classic(wrong), u""), TPDFDocument::kLoaded);
    EXPECT_EQ(PageNumbers(document), std::vector<std::int32_t>{3});
}

// With the table destroyed, the scan takes the newest trailer that has /Root, read whole: a
// linearized file's last trailer has none, and a nested dictionary does not cut the trailer.
TEST(DocumentLoadTest, ScanTakesTheNewestTrailerWithRoot) {
    struct Case {
        const char* name;
        std::string firstTrailer;
        std::string lastTrailer;
    };
    const Case cases[] = {
        {"linearized", "<< /Size 4 /Root 1 0 R >>", "<< /Size 4 >>"},
        {"nested dictionary first", "<< /Size 4 >>", "<< /Size 4 /Info << /Title (t) >> /Root 1 0 R >>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = OnePage();
        f.head = "%PDF-1.4\ntrailer\n" + c.firstTrailer + "\n";
        const std::string file = f.Body() + "xref\n0 4\n" + std::string(80, '\0') + "\ntrailer\n" +
                                 c.lastTrailer + "\nstartxref\n0\n%%EOF\n";
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(file, u""), TPDFDocument::kLoaded);
        EXPECT_EQ(PageNumbers(document), std::vector<std::int32_t>{3});
    }
}

// A free entry in a newer section does not hide the older entry of the same number.
TEST(DocumentLoadTest, NewerFreeEntriesKeepOlderObjects) {
    Fixture f = OnePage();
    std::string text = f.Classic();
    const std::size_t firstXRef = text.find("xref\n0 4");
    const auto xref = text.size();
    text += "4 0 obj\n(new)\nendobj\n";
    const auto second = text.size();
    text += "xref\n0 1\n0000000000 65535 f \n3 2\n0000000000 00001 f \n" +
            std::string(10 - std::to_string(xref).size(), '0') + std::to_string(xref) +
            " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(firstXRef) +
            " >>\nstartxref\n" + std::to_string(second) + "\n%%EOF\n";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(text, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(TagOf(document, 3), TPDFObject::kTagDictionary);
    EXPECT_EQ(TagOf(document, 4), TPDFObject::kTagString);
    EXPECT_EQ(document.Trailer()->IndexOfKey("Prev"), -1);
}

// A catalog whose /Pages is a page: the last pages node of the file is the root.
TEST(DocumentLoadTest, PagesPointingAtAPageFindsTheLastPagesNode) {
    Fixture f = OnePage();
    f.objects[0].body = "<< /Type /Catalog /Pages 3 0 R >>";
    f.objects.push_back({4, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"});
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(f.Classic(), u""), TPDFDocument::kLoaded);
    EXPECT_EQ(document.PagesRoot()->ObjectNumber(), 4);
}

TEST(DocumentLoadTest, MissingPagesRootIsNotPdf) {
    Fixture f = OnePage();
    f.objects[0].body = "<< /Type /Catalog >>";
    TPDFDocument document;
    EXPECT_EQ(document.LoadFromBytes(f.Classic(), u""), TPDFDocument::kNotPdf);
    EXPECT_TRUE(document.Objects().empty());
    EXPECT_EQ(document.FileText(), "");
}

TEST(DocumentLoadTest, LinearizationDictionaryIsEmptied) {
    Fixture f = OnePage();
    f.objects.insert(f.objects.begin(), {9, "<< /Linearized 1 /L 1234 /N 1 >>"});
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(f.Classic(), u""), TPDFDocument::kLoaded);
    auto* linearized = static_cast<TPDFDictionary*>(document.FindObject(9)->GetObject());
    EXPECT_EQ(linearized->Count(), 0);
}

TEST(DocumentLoadTest, ObjectStreams) {
    Fixture f;
    f.objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {5, ObjectStreamBody({{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                       {3, "<< /Type /Page /Parent 2 0 R >>"},
                                       {4, "<< /Type /Page /Parent 2 0 R >>"}})}};
    // Object 4's entry names the wrong index; the stream's own header still places it.
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(f.XRefStream({{2, {5, 0}}, {3, {5, 1}}, {4, {5, 0}}}, 6), u""),
              TPDFDocument::kLoaded);
    EXPECT_EQ(PageNumbers(document), (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(TagOf(document, 4), TPDFObject::kTagDictionary);
    EXPECT_TRUE(document.FindObject(3)->Compressed);
    EXPECT_EQ(document.GetObjectText(*document.FindObject(3)), "3 0 obj\r<< /Type /Page /Parent 2 0 R >>");
    // The trailer is the cross-reference stream's dictionary without its stream keys.
    EXPECT_EQ(document.Trailer()->IndexOfKey("W"), -1);
    EXPECT_NE(document.Trailer()->IndexOfKey("Root"), -1);
}

// Object streams that hold themselves, hold each other, take their /Length from inside
// themselves, or chain their lengths through each other end with null objects, not recursion.
TEST(DocumentLoadTest, HostileObjectStreamsEnd) {
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R >>";
    const struct {
        const char* name;
        std::vector<testsupport::PdfObject> objects;
        std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> compressed;
        std::int32_t size;
    } cases[] = {
        {"holds itself", {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, pages}, {3, page}}, {{5, {5, 0}}}, 6},
        {"hold each other",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, pages}, {3, page}},
         {{5, {6, 0}}, {6, {5, 0}}},
         7},
        {"length inside itself",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {5,
           "<< /Type /ObjStm /N 2 /First 9 /Length 7 0 R >>\nstream\n2 0 7 50 " + pages + "\n12\nendstream"},
          {3, page}},
         {{2, {5, 0}}, {7, {5, 1}}},
         8},
        {"huge counts",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {5,
           "<< /Type /ObjStm /N 2147483647 /First 99999999999999999999999 /Length 30 >>\nstream\n2 0 2 "
           "-99999999999999999999 " +
               pages + "\nendstream"},
          {3, page}},
         {{4, {5, 0}}, {2, {5, 1}}},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.objects = c.objects;
        TPDFDocument document;
        const TPDFLoadResult result = document.LoadFromBytes(f.XRefStream(c.compressed, c.size), u"");
        ASSERT_NE(result, TPDFDocument::kPasswordFailed);
        for (std::int32_t n = 0; n <= c.size; ++n) {
            if (TPDFIndObj* object = document.FindObject(n)) {
                object->GetObject();
            }
        }
        if (result == TPDFDocument::kLoaded) {
            document.PageReferences();
        }
    }
}

// A chain of object streams, each taking its /Length from the next, is read as far as the load
// depth allows without exhausting the stack; asking again from the far end completes it.
TEST(DocumentLoadTest, LongLengthChainsAreBounded) {
    Fixture f = OnePage();
    constexpr std::int32_t kChain = 200;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> compressed;
    for (std::int32_t k = 0; k < kChain; ++k) {
        const std::int32_t stream = 10 + 2 * k;
        const std::int32_t length = stream + 3;  // lies in the next stream
        const std::string value = "99";
        std::string header = std::to_string(length - 2) + " 0 ";
        std::string data = header + value + "\n";
        f.objects.push_back({stream, "<< /Type /ObjStm /N 1 /First " + std::to_string(header.size()) +
                                         " /Length " + std::to_string(length) + " 0 R >>\nstream\n" + data +
                                         "\nendstream"});
        if (k > 0) {
            compressed[stream + 1] = {stream, 0};
        }
    }
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(f.XRefStream(compressed, 10 + 2 * kChain + 2), u""),
              TPDFDocument::kLoaded);
    EXPECT_EQ(TagOf(document, 10), TPDFObject::kTagStream);
}

TEST(DocumentLoadTest, HostilePageTreesEnd) {
    const struct {
        const char* name;
        std::vector<testsupport::PdfObject> nodes;  // objects besides the catalog 1 and page 3
        std::vector<std::int32_t> pages;
    } cases[] = {
        {"kid is its own parent", {{2, "<< /Type /Pages /Kids [3 0 R 2 0 R 3 0 R] /Count 2 >>"}}, {3, 3}},
        {"cycle through a child",
         {{2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
          {4, "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R] /Count 1 >>"}},
         {3}},
        {"kids not references",
         {{2, "<< /Type /Pages /Kids [3 0 R << /Type /Page >> 7 99 0 R] /Count 4 >>"}},
         {3}},
        {"kids not an array", {{2, "<< /Type /Pages /Kids 3 0 R /Count 1 >>"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {3, "<< /Type /Page /Parent 2 0 R >>"}};
        f.objects.insert(f.objects.end(), c.nodes.begin(), c.nodes.end());
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(f.Classic(), u""), TPDFDocument::kLoaded);
        EXPECT_EQ(PageNumbers(document), c.pages);
    }
}

// A tree nested far deeper than any real file ends at the depth bound instead of the stack.
TEST(DocumentLoadTest, DeepPageTreeIsBounded) {
    Fixture f;
    f.objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    constexpr std::int32_t kDepth = 20000;
    for (std::int32_t n = 2; n < kDepth; ++n) {
        f.objects.push_back({n, "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>"});
    }
    f.objects.push_back({kDepth, "<< /Type /Page >>"});
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(f.Classic(), u""), TPDFDocument::kLoaded);
    EXPECT_TRUE(document.PageReferences().empty());
    EXPECT_EQ(document.PageCount(), 1);
}

// Object numbers near the 32-bit limit allocate nothing in proportion to them, and a new object
// takes the lowest free number instead of wrapping around past the largest one.
TEST(DocumentLoadTest, HugeObjectNumbers) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    Fixture f = OnePage();
    f.objects.push_back({kMax, "(last)"});
    std::string body = f.Body();
    const auto xref = body.size();
    char line[32];
    body += "xref\n0 4\n0000000000 65535 f \n";
    for (std::int32_t n = 1; n <= 3; ++n) {
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(f.offsets[n]));
        body += line;
    }
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(f.offsets[kMax]));
    body += std::to_string(kMax) + " 1\n" + line;
    body += "trailer\n<< /Size 99999999999999999999999 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(body, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(TagOf(document, kMax), TPDFObject::kTagString);
    EXPECT_EQ(document.AddIndirectObject(document.Pool().NewNull(), true)->Number, 4);
    EXPECT_EQ(document.AddIndirectObject(document.Pool().NewNull(), true)->Number, 5);
    EXPECT_EQ(TagOf(document, kMax), TPDFObject::kTagString);
}

TEST(DocumentLoadTest, NewObjectsAndEvents) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(OnePage().Classic(), u""), TPDFDocument::kLoaded);
    TPDFStructure& pool = document.Pool();
    // The pool's make-indirect event numbers a new object past the highest one.
    TPDFDictionary* added = pool.NewDictionary();
    std::int32_t number = 0;
    std::int32_t generation = -1;
    ASSERT_TRUE(pool.MakeIndirect(nullptr, number, added, generation));
    EXPECT_EQ(number, 4);
    EXPECT_EQ(generation, 0);
    EXPECT_EQ(document.Trailer()->GetInteger("Size", 0), 5);
    // The resolve event finds it through the number index; the generation is not compared.
    EXPECT_EQ(pool.NewIndRef(4, 7)->Resolve(), added);
    EXPECT_EQ(pool.NewIndRef(40, 0)->Resolve(), nullptr);
    EXPECT_EQ(document.AddObjectRef(pool.NewNull())->RefNumber(), 5);
    EXPECT_EQ(document.PageNumberOfRef(*pool.NewIndRef(3, 0)), 1);
    EXPECT_EQ(document.PageNumberOfRef(*pool.NewIndRef(3, 1)), 0);

    // An empty document makes its catalog on first request.
    TPDFDocument empty;
    TPDFDictionary* root = empty.RootDictionary();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(empty.RootDictionary(), root);
    EXPECT_EQ(empty.FindObject(1)->Object, root);
    EXPECT_EQ(empty.PageCount(), 0);
}

// The decryption seam: without a decryptor an encrypted file is a password failure; a decryptor
// that accepts the password sees every object parsed from the file once.
TEST(DocumentLoadTest, DecryptorSeam) {
    class Accepting : public TPDFDecryptor {
      public:
        std::u16string password;
        int decrypted = 0;
        bool Open(TPDFDocument& /*document*/, std::u16string_view p) override {
            password = std::u16string(p);
            return true;
        }
        void DecryptObject(TPDFIndObj& object) override {
            ++decrypted;
            object.Plain = true;
        }
    };
    Fixture f = OnePage();
    f.trailer += " /Encrypt << /Filter /Standard /V 1 /R 2 >>";
    const std::string text = f.Classic();
    TPDFDocument refused;
    EXPECT_EQ(refused.LoadFromBytes(text, u"secret"), TPDFDocument::kPasswordFailed);

    TPDFDocument document;
    auto decryptor = std::make_unique<Accepting>();
    Accepting* seen = decryptor.get();
    document.SetDecryptor(std::move(decryptor));
    ASSERT_EQ(document.LoadFromBytes(text, u"secret"), TPDFDocument::kLoaded);
    EXPECT_EQ(seen->password, u"secret");
    const int afterLoad = seen->decrypted;
    document.FindObject(3)->GetObject();
    document.FindObject(3)->GetObject();
    EXPECT_EQ(seen->decrypted, afterLoad + 1);
}

// A member of an object stream is read from its offset up to its own end, also when the next
// member follows without white space; an offset beyond the stream's data gives a null object.
TEST(DocumentLoadTest, ObjectStreamMembersAreReadFromTheirOffsets) {
    const struct {
        const char* file;
        std::int32_t number;
        std::string text;
    } cases[] = {
        {"pdf/no-space-compressed-object.pdf", 7, "12345678"},
        {"pdf/no-space-compressed-object.pdf", 8, "5678"},
        {"hostile/objstm-huge-offset.pdf", 5, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.number));
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(testsupport::ReadFileBytes(testsupport::TestDataPath(c.file)), u""),
                  TPDFDocument::kLoaded);
        TPDFIndObj* object = document.FindObject(c.number);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->GetObject(), nullptr);
        EXPECT_EQ(object->GetObject()->SaveToString(), c.text);
    }
}

TEST(DocumentLoadTest, LoadFromFileStream) {
    const std::string path = testsupport::PdfCorpusPath("11-pages.pdf").string();
    SKIP_WITHOUT_TEST_DATA(path);
    auto stream = OpenWideFileStream(std::u16string(path.begin(), path.end()), 0);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromStream(*stream, u""), TPDFDocument::kLoaded);
    EXPECT_EQ(document.PageCount(), 11);
    EXPECT_EQ(document.PageReferences().size(), 11u);
}

}  // namespace
}  // namespace pdf
