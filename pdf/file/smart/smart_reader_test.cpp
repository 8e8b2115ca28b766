#include "pdf/file/smart/smart_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/file/smart/smart_info.h"
#include "pdf/file/smart/test_fixtures.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::ClassicPdf;
using testsupport::XRefStreamPdf;

std::string TextOf(TPDFObject* object) {
    return object == nullptr ? "(nil)" : object->SaveToString();
}

TEST(TSmartPDFReader, HeaderVersions) {
    struct Case {
        std::string head;
        std::uint8_t status;
        std::string version;
    };
    const std::string body = ClassicPdf({{1, "<< /Type /Catalog >>"}}, "/Root 1 0 R").substr(9);
    const Case cases[] = {
        {"%PDF-1.4\n", kSmartReady, "1.4"},
        {"%PDF-2.0\r", kSmartReady, "2.0"},
        {"%PDF-x.y\n", kSmartReady, ""},
        {"%PDF-1.4.1\n", kSmartNoHeader, ""},
        {"%!PS-Adobe-3.0 PDF-1.3\n", kSmartReady, "1.3"},
        {"%PFD-1.4\n", kSmartNoHeader, ""},
    };
    for (const Case& c : cases) {
        const std::string file = c.head + body;
        TSmartPDFReader reader(file);
        EXPECT_EQ(reader.Status(), c.status) << c.head;
        EXPECT_EQ(reader.Version(), c.version) << c.head;
    }
}

TEST(TSmartPDFReader, JunkBeforeTheHeaderIsReadShifted) {
    // The junk goes in front without moving the offsets.
    const std::string file = "0123456789" + ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                        {2, "<< /Type /Pages /Count 0 /Kids [ ] >>"}});
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_EQ(reader.HeaderShift(), 10);
    EXPECT_EQ(TextOf(reader.GetObject(2, nullptr)), "<<\n/Type /Pages\n/Count 0\n/Kids [ ]\n>>\n");
    EXPECT_NE(reader.GetTrailerDict("Root"), nullptr);
}

TEST(TSmartPDFReader, TableNumberedOneTooHighIsRepaired) {
    // "1 3" with the free-list head first: every object stands one number too high.
    std::string file = "%PDF-1.4\n";
    const std::size_t o1 = file.size();
    file += "1 0 obj\n(one)\nendobj\n";
    const std::size_t o2 = file.size();
    file += "2 0 obj\n(two)\nendobj\n";
    const std::size_t xref = file.size();
    char lines[128];
    std::snprintf(lines, sizeof lines, "xref\n1 3\n0000000000 65535 f \n%010zu 00000 n \n%010zu 00000 n \n",
                  o1, o2);
    file += lines;
    file += "trailer\n<< /Size 4 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_EQ(TextOf(reader.GetObject(1, nullptr)), "(one)");
    EXPECT_EQ(TextOf(reader.GetObject(2, nullptr)), "(two)");
    // The cross-reference reader already moves the entries down; nothing stands above them.
    EXPECT_LE(reader.MaxObjectNumber(), 3);
}

TEST(TSmartPDFReader, NewestSectionWinsAndEveryOffsetBoundsItsNeighbour) {
    std::string file = ClassicPdf({{1, "(old one)"}, {2, "(old two)"}}, "");
    const std::size_t firstXRef = file.find("xref");
    const std::size_t update = file.size();
    file += "1 0 obj\n(new one)\nendobj\n";
    const std::size_t xref = file.size();
    char lines[160];
    std::snprintf(lines, sizeof lines, "xref\n1 1\n%010zu 00000 n \ntrailer\n<< /Size 3 /Prev %zu >>\n",
                  update, firstXRef);
    file += lines;
    file += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_EQ(reader.Trailers().size(), 2u);
    EXPECT_EQ(TextOf(reader.GetObject(1, nullptr)), "(new one)");
    EXPECT_EQ(TextOf(reader.GetObject(2, nullptr)), "(old two)");
}

// Whether a file is encrypted and which /Encrypt it reports come from the same trailer: the
// newest one that has the key, even when an update's trailer left it out.
TEST(TSmartPDFReader, EncryptionComesFromTheNewestTrailerWithIt) {
    const std::string encrypt = "<< /Filter /Standard /V 2 /R 3 /Length 128 /O <00> /U <00> /P -4 >>";
    for (const bool updateHasIt : {false, true}) {
        SCOPED_TRACE(updateHasIt ? "update repeats /Encrypt" : "update leaves /Encrypt out");
        std::string file = ClassicPdf({{1, "(old one)"}}, "/Encrypt " + encrypt);
        const std::size_t firstXRef = file.find("xref");
        const std::size_t update = file.size();
        file += "1 0 obj\n(new one)\nendobj\n";
        const std::size_t xref = file.size();
        file += "xref\n1 1\n" + std::string(10 - std::to_string(update).size(), '0') +
                std::to_string(update) + " 00000 n \ntrailer\n<< /Size 2 /Prev " + std::to_string(firstXRef) +
                (updateHasIt ? " /Encrypt " + encrypt : std::string()) + " >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
        TSmartPDFReader reader(file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        EXPECT_TRUE(reader.IsEncrypted());
        TSmartPDFInfo info(reader, false, u"");
        EXPECT_NE(info.GetSecurityInfo(0), "0");
    }
}

// Stream data by /Length when it is right, by "endstream" when it is not; never with "endstream".
// Only an encryption dictionary encrypts: an /Encrypt that leads to no object, or to something
// else, leaves the file plain for the reader and its summary alike.
TEST(TSmartPDFReader, EncryptThatLeadsToNoDictionaryEncryptsNothing) {
    for (const char* encrypt : {"/Encrypt 9 0 R", "/Encrypt 2 0 R", "/Encrypt 8"}) {
        SCOPED_TRACE(encrypt);
        const std::string file = ClassicPdf({{1, "<< /Type /Catalog >>"}, {2, "(not a dictionary)"}},
                                            std::string("/Root 1 0 R ") + encrypt);
        TSmartPDFReader reader(file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        EXPECT_FALSE(reader.IsEncrypted());
        TSmartPDFInfo info(reader, false, u"");
        EXPECT_EQ(info.GetSecurityInfo(0), "0");
    }
    const std::string hostile =
        testsupport::ReadFileBytes(testsupport::TestDataPath("hostile/dangling-encrypt-ref.pdf"));
    TSmartPDFReader reader(hostile);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_FALSE(reader.IsEncrypted());
}

// Encrypted files that qpdf opens with the empty password open here too, and their page content
// decrypts: an /Encrypt object that the damaged table gives no entry (the scan of the object
// headers finds it), and AES-256 whose crypt filters are reached through a reference.
TEST(TSmartPDFInfo, DamagedOrIndirectEncryptionOpensWithTheEmptyPassword) {
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"encrypt-entry-misaligned.pdf", "(Original page 1) Tj"},
        {"aes256-cf-indirect.pdf", "(Indirect filter) Tj"},
        {"aes256-stdcf-indirect.pdf", "(Indirect filter) Tj"},
        // Junk before the header and a zeroed table: the scan finds the /Encrypt object.
        {"zx-junk-encrypt-cut.pdf", "(Original page 1) Tj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file =
            testsupport::ReadFileBytes(testsupport::TestDataPath(std::string("hostile/") + c.file));
        ASSERT_FALSE(file.empty()) << testsupport::MissingTestDataMessage(
            testsupport::TestDataPath("hostile"));
        TSmartPDFReader reader(file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        EXPECT_TRUE(reader.IsEncrypted());
        TSmartPDFInfo info(reader, true, u"");
        EXPECT_TRUE(info.CheckPassword(u""));
        EXPECT_EQ(info.PageCount(), 1);
        // The page's content stream is object 4 in each file.
        auto* content = As<TPDFStream>(reader.GetObject(4, nullptr));
        ASSERT_NE(content, nullptr);
        std::string key;
        info.GetObjectKey(4, 0, key);
        info.Crypt().DecryptObject(key, content);
        std::string data;
        content->GetDecodedData(data);
        EXPECT_NE(data.find(c.text), std::string::npos) << data;
    }
}

TEST(TSmartPDFReader, StreamDataEnds) {
    const std::string data110(110, 'd');
    struct Case {
        std::string name;
        std::string body;
        std::string extra;  // more objects' bodies, numbered from 2
        std::string data;   // expected; "(dict)" for no stream
    };
    const Case cases[] = {
        {"exact", "<< /Length 5 >>\nstream\nhello\nendstream", "", "hello"},
        {"exact CRLF", "<< /Length 5 >>\nstream\r\nhello\r\nendstream", "", "hello"},
        {"short length keeps the end of line", "<< /Length 100 >>\nstream\n" + data110 + "\nendstream", "",
         data110 + "\n"},
        {"long length inside the text", "<< /Length 9 >>\nstream\nhello\nendstream", "", "hello"},
        {"length past the object", "<< /Length 5000 >>\nstream\nhello\r\nendstream", "", "hello"},
        {"no length", "<< /Filter /FlateDecode >>\nstream\nhello\nendstream", "", "hello"},
        {"length by reference", "<< /Length 2 0 R >>\nstream\nhello\nendstream", "5", "hello"},
        {"length refers to its own stream", "<< /Length 1 0 R >>\nstream\nhello\nendstream", "", "hello"},
        {"two length references in a loop", "<< /Length 2 0 R >>\nstream\nhello\nendstream",
         "<< /Length 1 0 R >>\nstream\nxy\nendstream", "hello"},
        {"no end of line after stream", "<< /Length 5 >>\nstream hello\nendstream", "", "hello"},
        {"nothing but the data after stream", "<< /Length 5 >>\nstreamhello\nendstream", "", "hello"},
        {"blanks before endstream", "<< /Length 5 >>\nstream\nhello  \r\n endstream", "", "hello"},
        {"no endstream", "<< /Length 5000 >>\nstream\nhello", "", "(dict)"},
    };
    for (const Case& c : cases) {
        std::vector<testsupport::PdfObject> objects{{1, c.body}};
        if (!c.extra.empty()) {
            objects.push_back({2, c.extra});
        }
        const std::string file = ClassicPdf(objects, "");
        TSmartPDFReader reader(file);
        TPDFObject* object = reader.GetObject(1, nullptr);
        ASSERT_NE(object, nullptr) << c.name;
        if (c.data == "(dict)") {
            EXPECT_EQ(object->Tag(), TPDFObject::kTagDictionary) << c.name;
        } else {
            ASSERT_EQ(object->Tag(), TPDFObject::kTagStream) << c.name;
            EXPECT_EQ(static_cast<TPDFStream*>(object)->GetRawData(), c.data) << c.name;
        }
    }
}

TEST(TSmartPDFReader, ObjectStreams) {
    const std::string objstm = "3 0 4 8 (three) (four)";
    const std::string file =
        XRefStreamPdf({{1, "<< /Type /Catalog >>"},
                       {2, "<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(objstm.size()) +
                               " >>\nstream\n" + objstm + "\nendstream"}},
                      {{3, {2, 0}}, {4, {2, 1}}, {5, {2, 7}}, {6, {2, 1}}}, 9, "/Root 1 0 R");
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_EQ(TextOf(reader.GetObject(3, nullptr)), "(three)");
    EXPECT_EQ(TextOf(reader.GetObject(4, nullptr)), "(four)");
    EXPECT_EQ(reader.GetObject(5, nullptr), nullptr);  // not in the stream's header
    EXPECT_EQ(reader.GetObject(6, nullptr), nullptr);  // the header names another number
    EXPECT_EQ(reader.GetGeneration(3), 0);
}

// An entry whose index disagrees with the stream's header finds its object by number; an offset
// outside the stream's data makes only that object unreadable.
TEST(TSmartPDFReader, ObjectStreamHeaderDecides) {
    const std::string objstm = "3 0 4 8 5 9.3E18 (three) (four)";
    const std::string first = std::to_string(objstm.find('('));
    const std::string file =
        XRefStreamPdf({{1, "<< /Type /Catalog >>"},
                       {2, "<< /Type /ObjStm /N 3 /First " + first + " /Length " +
                               std::to_string(objstm.size()) + " >>\nstream\n" + objstm + "\nendstream"}},
                      {{3, {2, 1}}, {4, {2, 0}}, {5, {2, 2}}}, 9, "/Root 1 0 R");
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_EQ(TextOf(reader.GetObject(3, nullptr)), "(three)");
    EXPECT_EQ(TextOf(reader.GetObject(4, nullptr)), "(four)");
    EXPECT_EQ(reader.GetObject(5, nullptr), nullptr);
}

// A member is read from its offset to wherever its parse ends: the next member may follow
// without white space, or even start inside it.
TEST(TSmartPDFReader, ObjectStreamMembersAreReadFromTheirOffsets) {
    const std::string objstm = "3 0 4 4 12345678";
    const std::string file =
        XRefStreamPdf({{1, "<< /Type /Catalog >>"},
                       {2, "<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(objstm.size()) +
                               " >>\nstream\n" + objstm + "\nendstream"}},
                      {{3, {2, 0}}, {4, {2, 1}}}, 9, "/Root 1 0 R");
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_EQ(TextOf(reader.GetObject(3, nullptr)), "12345678");
    EXPECT_EQ(TextOf(reader.GetObject(4, nullptr)), "5678");

    const std::string corpus =
        testsupport::ReadFileBytes(testsupport::PdfCorpusPath("no-space-compressed-object.pdf"));
    TSmartPDFReader real(corpus);
    ASSERT_EQ(real.Status(), kSmartReady);
    EXPECT_EQ(TextOf(real.GetObject(7, nullptr)), "12345678");
    EXPECT_EQ(TextOf(real.GetObject(8, nullptr)), "5678");
}

TEST(TSmartPDFReader, ObjectStreamCyclesEndCleanly) {
    // Object 2 claims to live in itself; 3 and 4 in each other.
    const std::string file =
        XRefStreamPdf({{1, "<< /Type /Catalog >>"}}, {{2, {2, 0}}, {3, {4, 0}}, {4, {3, 0}}, {5, {3, 1}}}, 9,
                      "/Root 1 0 R");
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    for (std::int32_t n : {2, 3, 4, 5}) {
        EXPECT_EQ(reader.GetObject(n, nullptr), nullptr) << n;
    }
}

TEST(TSmartPDFReader, NumbersBeyondTheFormatLimitAreNotTaken) {
    std::string file = ClassicPdf({{1, "(one)"}}, "");
    const std::size_t firstXRef = file.find("xref");
    const std::size_t xref = file.size();
    file +=
        "xref\n2000000000 1\n0000000009 00000 n \n8388608 1\n0000000009 00000 n \ntrailer\n<< /Size "
        "2000000001 /Prev " +
        std::to_string(firstXRef) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    TSmartPDFReader reader(file);
    EXPECT_EQ(reader.MaxObjectNumber(), 1);
    EXPECT_EQ(reader.GetObject(2000000000, nullptr), nullptr);
    EXPECT_EQ(reader.GetGeneration(2000000000), 0);
    EXPECT_EQ(TextOf(reader.GetObject(1, nullptr)), "(one)");
}

TEST(TSmartPDFReader, CacheDropsTheOldestAfterAHundred) {
    std::vector<testsupport::PdfObject> objects;
    for (int i = 1; i <= 101; ++i) {
        objects.push_back({i, "(" + std::to_string(i) + ")"});
    }
    const std::string file = ClassicPdf(objects, "");
    TSmartPDFReader reader(file);
    TPDFObject* first = reader.GetObject(1, nullptr);
    EXPECT_EQ(reader.GetObject(1, nullptr), first);
    for (int i = 2; i <= 101; ++i) {
        reader.GetObject(i, nullptr);
    }
    TPDFObject* again = reader.GetObject(1, nullptr);
    EXPECT_NE(again, first);
    EXPECT_EQ(TextOf(again), "(1)");
    TPDFStructure pool;
    TPDFObject* fresh = reader.GetObject(101, &pool);
    EXPECT_EQ(&fresh->Owner(), &pool);
}

// A pages root asked for between every two pages stays in the cache: it is not parsed again into
// the reader's pool, which grows with every parse until the reader goes.
TEST(TSmartPDFReader, CacheKeepsWhatIsAskedForAgainAndAgain) {
    std::vector<testsupport::PdfObject> objects;
    for (int i = 1; i <= 301; ++i) {
        objects.push_back({i, "(" + std::to_string(i) + ")"});
    }
    const std::string file = ClassicPdf(objects, "");
    TSmartPDFReader reader(file);
    TPDFObject* root = reader.GetObject(1, nullptr);
    const std::size_t pooled = reader.Pool().Count();
    for (int i = 2; i <= 301; ++i) {
        reader.GetObject(i, nullptr);
        ASSERT_EQ(reader.GetObject(1, nullptr), root) << i;
    }
    EXPECT_LE(reader.Pool().Count(), pooled + 300);
}

TEST(TSmartPDFReader, PrepareTrailer) {
    struct Case {
        std::string entries;
        bool keepsFirstID;
    };
    const Case cases[] = {
        {"/Root 1 0 R /ID [ <0102> <0304> ] /DecodeParms << >> /XRefStm 40 /Type /XRef /W [ 1 2 1 ]", true},
        {"/Root 1 0 R /XRefStm 40", false},
    };
    for (const Case& c : cases) {
        const std::string file = ClassicPdf({{1, "<< /Type /Catalog >>"}, {3, "(x)"}}, c.entries);
        TSmartPDFReader reader(file);
        int fired = 0;
        reader.OnFileIDChanged = [&fired] { ++fired; };
        reader.PrepareTrailer();
        TPDFDictionary* t = reader.FirstTrailer();
        ASSERT_NE(t, nullptr) << c.entries;
        for (const char* gone : {"DecodeParms", "XRefStm", "Type", "W"}) {
            EXPECT_EQ(t->GetValue(gone), nullptr) << gone;
        }
        EXPECT_EQ(t->GetInteger("Size", 0), 4);
        auto* ids = static_cast<TPDFArray*>(t->GetValue("ID"));
        ASSERT_NE(ids, nullptr);
        const auto* a = static_cast<TPDFString*>(ids->GetItem(0));
        const auto* b = static_cast<TPDFString*>(ids->GetItem(1));
        EXPECT_EQ(b->GetValue().size(), 16u);
        EXPECT_EQ(b->GetMode(), TPDFString::kHexadecimal);
        if (c.keepsFirstID) {
            EXPECT_EQ(a->GetValue(), "\x01\x02");
            EXPECT_EQ(fired, 0);
        } else {
            EXPECT_EQ(a->GetValue(), b->GetValue());
            EXPECT_EQ(fired, 1);
        }
    }
}

// An offset that leads to another object's header is not believed: the object comes from where
// its own header stands (two swapped offsets read as themselves, not as each other).
TEST(TSmartPDFReader, OffsetToAnotherHeaderIsLookedUpByTheScan) {
    std::string file = ClassicPdf({{1, "<< /Type /Catalog >>"}, {2, "(two)"}, {3, "(three)"}}, "/Root 1 0 R");
    const std::size_t two = file.find("2 0 obj");
    const std::size_t three = file.find("3 0 obj");
    char swapped[64];
    std::snprintf(swapped, sizeof swapped, "%010zu 00000 n \n%010zu 00000 n \n", three, two);
    char straight[64];
    std::snprintf(straight, sizeof straight, "%010zu 00000 n \n%010zu 00000 n \n", two, three);
    file.replace(file.find(straight), std::strlen(straight), swapped);
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    EXPECT_EQ(TextOf(reader.GetObject(2, nullptr)), "(two)");
    EXPECT_EQ(TextOf(reader.GetObject(3, nullptr)), "(three)");
}

// A table that cannot be read, or whose in-use entries lead to no object, gives way to the scan
// of object headers, as in the document load; objects inside object streams are then found by
// their numbers in the streams' headers.
TEST(TSmartPDFReader, UnusableTablesFallBackToTheScan) {
    const std::string objstm = "4 0 (four)";
    testsupport::PdfFixture fixture;
    fixture.objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, "<< /Type /Pages /Kids [ ] /Count 0 >>"},
                       {3, "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(objstm.size()) +
                               " >>\nstream\n" + objstm + "\nendstream"}};
    const std::string clean = fixture.Classic();
    const std::string zeroed = fixture.Classic({{1, 0}, {2, 0}, {3, 0}});
    std::string noLines = zeroed;
    noLines.replace(noLines.find("xref\n0 4\n"), 9, "xref\n0 0\n");
    const std::int64_t pastTheEnd = 1000000;
    const std::string outside = fixture.Classic({{1, pastTheEnd}, {2, pastTheEnd}, {3, pastTheEnd}});
    const std::size_t startxref = clean.rfind("startxref\n");
    const std::size_t xref = clean.find("\nxref\n") + 1;
    std::string selfPrev = clean;
    selfPrev.insert(selfPrev.rfind(">>\nstartxref"), "/Prev " + std::to_string(xref) + " ");
    std::string prevArray = clean;
    prevArray.insert(prevArray.rfind(">>\nstartxref"), "/Prev [ 542 ] ");
    // The table lists 1 to 3 only: object 4 is found only when the table is given up for the scan.
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"no startxref", clean.substr(0, startxref)},
        {"startxref that reaches no table", clean.substr(0, startxref) + "startxref\n5\n%%EOF\n"},
        {"/Prev loop", selfPrev},
        {"/Prev that is an array", prevArray},
        {"every line zeroed", zeroed},
        {"subsection header 0 0 over zeroed lines", noLines},
        {"every offset past the end", outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSmartPDFReader reader(c.file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        ASSERT_NE(reader.GetTrailerDict("Root"), nullptr);
        EXPECT_EQ(TextOf(reader.GetObject(2, nullptr)), "<<\n/Type /Pages\n/Kids [ ]\n/Count 0\n>>\n");
        EXPECT_EQ(TextOf(reader.GetObject(4, nullptr)), "(four)");
    }
}

TEST(TSmartPDFReader, UnreadableFiles) {
    for (const std::string& file : {std::string(), std::string("%PDF-1.4\nno table"),
                                    std::string("%PDF-1.4\nstartxref\n999999\n%%EOF\n")}) {
        TSmartPDFReader reader(file);
        EXPECT_NE(reader.Status(), kSmartReady);
        EXPECT_EQ(reader.GetObject(1, nullptr), nullptr);
        EXPECT_EQ(reader.GetTrailerDict("Root"), nullptr);
        reader.PrepareTrailer();
    }
}

TEST(TSmartPDFInfo, SummaryOfPagesFormAndEncryption) {
    struct Case {
        std::string trailer;
        std::u16string password;
        std::string query0;
        std::int32_t pages;
        std::int32_t fields;
    };
    const Case cases[] = {
        {"/Root 1 0 R", u"", "0", 3, 2},
        {"/Root 1 0 R", u"any", "0", 3, 2},
        // Encrypted and the password does not open it: the details stay unread.
        {"/Root 1 0 R /Encrypt << /Filter /Standard /V 2 /R 3 /Length 128 /O <00> /U <00> /P -4 >>", u"", "1",
         0, 0},
        {"/Root 1 0 R /Encrypt << /Filter /Standard /V 0 >>", u"", "9", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string file =
            ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 4 0 R 5 0 R ] >> >>"},
                        {2, "<< /Type /Pages /Kids [ ] /Count 3 0 R >>"},
                        {3, "3"}},
                       c.trailer);
        TSmartPDFReader reader(file);
        TSmartPDFInfo info(reader, true, c.password);
        EXPECT_EQ(info.GetSecurityInfo(0), c.query0) << c.trailer;
        EXPECT_EQ(info.PageCount(), c.pages) << c.trailer;
        EXPECT_EQ(info.FormFieldCount(), c.fields) << c.trailer;
        EXPECT_EQ(info.Version(), "1.4");
    }
}

// A one-page file with an update that adds object 4; the update's trailer has `prev` as /Prev,
// where "{}" stands for the offset of the older section.
std::string UpdatedFile(const std::string& prev) {
    std::string file = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                   {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                                   {3, "<< /Type /Page /Parent 2 0 R >>"}},
                                  "/Root 1 0 R");
    const std::string older = std::to_string(file.find("xref\n"));
    std::string prevText = prev;
    const std::size_t slot = prevText.find("{}");
    if (slot != std::string::npos) {
        prevText.replace(slot, 2, older);
    }
    const std::size_t object = file.size();
    file += "4 0 obj\n(update)\nendobj\n";
    const std::size_t xref = file.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object);
    file += std::string("xref\n4 1\n") + entry + "trailer\n<< /Size 5 /Root 1 0 R /Prev " + prevText +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// A /Prev that is no number breaks the chain of sections as a loop does: the scan of the object
// headers finds the objects that only the older section lists.
TEST(TSmartPDFReader, PrevThatIsNoNumberFallsBackToTheScan) {
    for (const std::string prev : {"{}", "[ {} ]", "({})", "/Older", "{} 0 R"}) {
        SCOPED_TRACE(prev);
        const std::string file = UpdatedFile(prev);
        TSmartPDFReader reader(file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        const TPDFDictionary* catalog = reader.GetCatalogEntries().catalog;
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(TextOf(catalog->GetValue("Pages")), "2 0 R");
        EXPECT_EQ(TextOf(reader.GetObject(4, nullptr)), "(update)");
    }
}

// The scan gives each object the generation of its own header, as the table does, so the
// references made with that generation still name it: after a /Prev loop, and where a /Prev that
// is no number sends a file whose catalog is generation 65536 (more than a written table line
// holds) to the scan.
TEST(TSmartPDFReader, ScannedObjectsKeepTheGenerationOfTheirHeader) {
    const auto loop = testsupport::TestDataPath("hostile/upd-loop-g1.pdf");
    const auto high = testsupport::TestDataPath("hostile/root-gen65536.pdf");
    SKIP_WITHOUT_TEST_DATA(loop);
    SKIP_WITHOUT_TEST_DATA(high);
    const std::string highFile = testsupport::ReadFileBytes(high);
    std::string highScanned = highFile;
    highScanned.insert(highScanned.rfind(">>\nstartxref"), "/Prev /Older ");
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::int32_t> generations;  // of objects 1 (the catalog), 2 and 3
        const char* mediaBox;
    } cases[] = {
        {"/Prev loop, generation 1", testsupport::ReadFileBytes(loop), {1, 1, 1}, "[ 0 0 300 300 ]"},
        {"generation 65536 through the table", highFile, {65536, 0, 0}, "[ 0 0 200 200 ]"},
        {"generation 65536 through the scan", highScanned, {65536, 0, 0}, "[ 0 0 200 200 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSmartPDFReader reader(c.file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        for (const std::int32_t number : {1, 2, 3}) {
            EXPECT_EQ(reader.GetGeneration(number), c.generations[static_cast<std::size_t>(number - 1)])
                << number;
        }
        const auto* page = As<TPDFDictionary>(reader.GetObject(3, nullptr));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TextOf(page->GetValue("MediaBox")), c.mediaBox);
    }
}

// An update replaces the page's content stream (object 4), whose older body stays between the
// page and the font. The page ends where that body begins, whether the older section lists it
// (read through the table), leaves it out (a free entry), or the scan of object headers found it
// (a /Prev that is no number); and a "stream" beyond the page's "endobj" is not the page's.
TEST(TSmartPDFReader, AnOlderBodyBehindAnObjectIsNotPartOfIt) {
    const std::string updated = testsupport::PageContentUpdate("Soup", "Salad", "{}");
    std::string unlisted = updated;
    char listed[32];
    std::snprintf(listed, sizeof listed, "%010zu 00000 n \n", updated.find("4 0 obj"));
    unlisted.replace(unlisted.find(listed), std::strlen(listed), "0000000000 00000 f \n");
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"older section lists the body", updated},
        {"older section frees the number", unlisted},
        {"/Prev that is a name", testsupport::PageContentUpdate("Soup", "Salad", "/Older")},
        {"/Prev that is an array", testsupport::PageContentUpdate("Soup", "Salad", "[ {} ]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSmartPDFReader reader(c.file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        EXPECT_EQ(TextOf(reader.GetObject(3, nullptr)),
                  "<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [ 0 0 200 100 ]\n/Contents 4 0 R\n"
                  "/Resources <<\n/Font <<\n/F1 5 0 R\n>>\n>>\n>>\n");
        const auto* content = As<TPDFStream>(reader.GetObject(4, nullptr));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->GetRawData(), "BT /F1 24 Tf 20 40 Td (Salad) Tj ET");
        const auto* font = As<TPDFDictionary>(reader.GetObject(5, nullptr));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetTypeName(), "Font");
    }
}

// Through the scan, a stream whose /Length leads nowhere runs to its own "endstream", not to
// that of the older body behind it that an update replaced.
TEST(TSmartPDFReader, AStreamEndsBeforeAnOlderBodyBehindIt) {
    const std::string file = testsupport::WithUpdate(
        ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"},
                    {3, "<< /Type /Page /Parent 2 0 R /Contents [ 4 0 R 5 0 R ] >>"},
                    {4, "<< /Length 9 0 R >>\nstream\nq Q\nendstream"},
                    {5, "<< /Length 4 >>\nstream\nSoup\nendstream"}},
                   "/Root 1 0 R"),
        {{5, "<< /Length 5 >>\nstream\nSalad\nendstream"}}, "/Size 6 /Root 1 0 R /Prev /Older");
    TSmartPDFReader reader(file);
    ASSERT_EQ(reader.Status(), kSmartReady);
    for (const auto& [number, data] : {std::pair{4, "q Q"}, std::pair{5, "Salad"}}) {
        SCOPED_TRACE(number);
        const auto* stream = As<TPDFStream>(reader.GetObject(number, nullptr));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetRawData(), data);
    }
}

// An object is read only under its own header: where the table's line cannot be read, or its
// offset leads to text under no header, the scan of object headers places it, and without a
// header of its number anywhere it is missing.
TEST(TSmartPDFReader, AnObjectIsReadOnlyUnderItsOwnHeader) {
    const std::string file = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                         {2, "<< /Type /Pages /Kids [ ] /Count 0 >>"},
                                         {3, "(three)"},
                                         {4, "(four)"}},
                                        "/Root 1 0 R");
    const auto lineOf = [&](const char* header) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", file.find(header));
        return std::string(line);
    };
    const auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string file;
        std::string three;
    };
    const Case cases[] = {
        {"a line of nine digits", replaced(file, lineOf("3 0 obj"), lineOf("3 0 obj").substr(1) + " "),
         "(three)"},
        {"an offset into the object before", replaced(file, lineOf("3 0 obj"), lineOf("endobj\n3 0 obj")),
         "(three)"},
        {"a header that names no number", replaced(file, "3 0 obj", "x 0 obj"), "(nil)"},
        {"a header without generation", replaced(file, "3 0 obj", "3 x obj"), "(nil)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSmartPDFReader reader(c.file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        EXPECT_EQ(TextOf(reader.GetObject(3, nullptr)), c.three);
        EXPECT_EQ(TextOf(reader.GetObject(4, nullptr)), "(four)");
    }
}

// Plain files whose tables lead to no object: read through the scan, every object is there,
// and an /Encrypt that names no object encrypts nothing.
TEST(TSmartPDFReader, HostileTablesThatLeadToNoObjectAreScanned) {
    struct Case {
        const char* file;
        const char* content;  // what the page's content stream (object 4) holds; "" for none
    } cases[] = {
        {"zeroed-table.pdf", "(Zeroed table) Tj"},
        {"dangling-encrypt-zeroed-table.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = testsupport::TestDataPath(std::string("hostile/") + c.file);
        SKIP_WITHOUT_TEST_DATA(path);
        const std::string file = testsupport::ReadFileBytes(path);
        TSmartPDFReader reader(file);
        ASSERT_EQ(reader.Status(), kSmartReady);
        EXPECT_FALSE(reader.IsEncrypted());
        TSmartPDFInfo info(reader, true, u"");
        EXPECT_EQ(info.GetSecurityInfo(0), "0");
        EXPECT_EQ(info.PageCount(), 1);
        ASSERT_NE(info.Pages(), nullptr);
        EXPECT_EQ(TextOf(info.Pages()->GetValue("Kids")), "[ 3 0 R ]");
        const auto* content = As<TPDFStream>(reader.GetObject(4, nullptr));
        const std::string data = content == nullptr ? std::string() : content->GetRawData();
        EXPECT_EQ(data.empty(), std::string_view(c.content).empty());
        EXPECT_NE(data.find(c.content), std::string::npos) << data;
    }
}

}  // namespace
}  // namespace pdf
