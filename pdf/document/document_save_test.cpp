// Saving writes a complete file whose table points at every object, drops object streams, and
// never reports success over a file that was cut short or leaves a damaged file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// Bytes in memory; positions start at `base` so that offsets past 32 bits can be reached without
// writing gigabytes, and writes stop short once `capacity` bytes are held.
class MemoryStream final : public TStream {
  public:
    explicit MemoryStream(std::int64_t base = 0, std::int64_t capacity = -1)
        : base_(base), capacity_(capacity) {}
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (count <= 0) {
            return 0;
        }
        if (capacity_ >= 0) {
            count = std::min<std::int64_t>(count, capacity_ - static_cast<std::int64_t>(data.size()));
        }
        data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return origin == TSeekOrigin::soCurrent && offset == 0
                   ? base_ + static_cast<std::int64_t>(data.size())
                   : -1;
    }
    void SetSize(std::int64_t) override {}
    std::string data;

  private:
    std::int64_t base_;
    std::int64_t capacity_;
};

// Objects 1 to 3 and 5 (4 is a gap), written in the order 3 1 2 5; the trailer carries /XRefStm.
std::string GapFile() {
    const std::vector<std::pair<int, std::string>> objects = {
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {5, "(five)"}};
    std::string out = "%PDF-1.5\n";
    std::vector<std::int64_t> offsets(6, -1);
    for (const auto& [n, body] : objects) {
        offsets[static_cast<std::size_t>(n)] = static_cast<std::int64_t>(out.size());
        out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 6\n0000000000 65535 f \n";
    for (std::size_t n = 1; n < 6; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, offsets[n] >= 0 ? "%010lld 00000 n \n" : "0000000000 00000 f \n",
                      static_cast<long long>(offsets[n]));
        out += line;
    }
    out +=
        "trailer\n<< /Size 6 /Root 1 0 R /XRefStm 9999 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

struct Table {
    std::size_t start = 0;
    std::vector<std::string> lines;  // each 20 bytes
};

Table ReadTable(const std::string& file) {
    Table t;
    const std::size_t eof = file.rfind("startxref\n");
    EXPECT_NE(eof, std::string::npos);
    t.start = static_cast<std::size_t>(std::stoll(file.substr(eof + 10)));
    EXPECT_EQ(file.compare(t.start, 7, "xref\n0 "), 0);
    std::size_t p = file.find('\n', t.start + 5) + 1;
    const std::size_t count = static_cast<std::size_t>(std::stoll(file.substr(t.start + 7)));
    for (std::size_t i = 0; i < count; ++i, p += 20) {
        t.lines.push_back(file.substr(p, 20));
    }
    EXPECT_EQ(file.compare(p, 8, "trailer\n"), 0);
    return t;
}

TEST(DocumentSaveTest, LayoutOfHeaderTableAndTrailer) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(GapFile(), u""), TPDFDocument::kLoaded);
    MemoryStream out;
    ASSERT_TRUE(document.WriteWholeDocument(out));
    const std::string& file = out.data;

    EXPECT_EQ(file.substr(0, 15), std::string("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n"));
    const Table table = ReadTable(file);
    // One entry per number up to the highest listed (the load may add a page content object).
    std::int32_t highest = 0;
    for (const auto& object : document.Objects()) {
        highest = std::max(highest, object->Number);
    }
    ASSERT_GE(highest, 5);
    ASSERT_EQ(table.lines.size(), static_cast<std::size_t>(highest) + 1);
    EXPECT_EQ(table.lines[0], "0000000000 65535 f \n");
    EXPECT_EQ(table.lines[4], "0000000000 00000 f \n");
    for (int n : {1, 2, 3, 5}) {
        const std::string& line = table.lines[static_cast<std::size_t>(n)];
        ASSERT_EQ(line.substr(10), " 00000 n \n") << n;
        const auto offset = static_cast<std::size_t>(std::stoll(line.substr(0, 10)));
        EXPECT_EQ(file.compare(offset, std::to_string(n).size() + 7, std::to_string(n) + " 0 obj\n"), 0) << n;
    }
    // Objects keep the list order and each ends with its own line.
    EXPECT_NE(file.find("5 0 obj\n(five)\nendobj\n"), std::string::npos);
    const std::string tail = file.substr(file.find("trailer\n"));
    EXPECT_EQ(tail.find("XRefStm"), std::string::npos);
    EXPECT_NE(tail.find("/Root 1 0 R"), std::string::npos);
    EXPECT_EQ(tail.substr(tail.size() - 6), "%%EOF\n");
    EXPECT_EQ(tail.substr(tail.find("startxref\n")),
              "startxref\n" + std::to_string(table.start) + "\n%%EOF\n");
}

TEST(DocumentSaveTest, ObjectStreamsAreDroppedAndTheirMembersWrittenPlain) {
    const std::string path = testsupport::PdfCorpusPath("big-ostream.pdf").string();
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(ReadFileBytes(path), u""), TPDFDocument::kLoaded);
    std::vector<std::int32_t> containers;
    for (const auto& object : document.Objects()) {
        if (object->StreamNumber > 0) {
            containers.push_back(object->StreamNumber);
        }
    }
    ASSERT_FALSE(containers.empty());
    MemoryStream out;
    ASSERT_TRUE(document.WriteWholeDocument(out));
    EXPECT_EQ(out.data.find("/ObjStm"), std::string::npos);
    const Table table = ReadTable(out.data);
    for (std::int32_t n : containers) {
        EXPECT_EQ(table.lines.at(static_cast<std::size_t>(n)), "0000000000 00000 f \n") << n;
    }
}

// Every way the writing can stop reports failure instead of a file that looks complete.
TEST(DocumentSaveTest, FailuresAreReported) {
    TPDFDocument sized;
    ASSERT_EQ(sized.LoadFromBytes(GapFile(), u""), TPDFDocument::kLoaded);
    MemoryStream whole;
    ASSERT_TRUE(sized.WriteWholeDocument(whole));
    const auto size = static_cast<std::int64_t>(whole.data.size());

    // Short writes in the header, an object, the table and the last line.
    for (std::int64_t capacity : {std::int64_t{3}, std::int64_t{40}, size - 60, size - 1}) {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(GapFile(), u""), TPDFDocument::kLoaded);
        MemoryStream out(0, capacity);
        EXPECT_FALSE(document.WriteWholeDocument(out)) << capacity;
    }

    // Offsets past 32 bits are written in full; past ten digits they cannot be written at all.
    {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(GapFile(), u""), TPDFDocument::kLoaded);
        const std::int64_t base = 5000000000LL;
        MemoryStream out(base);
        ASSERT_TRUE(document.WriteWholeDocument(out));
        const std::size_t local = out.data.find("xref\n0 ");
        ASSERT_NE(local, std::string::npos);
        const std::size_t first = out.data.find('\n', local + 5) + 1;
        // Object 3 comes first, right after the 15 header bytes.
        EXPECT_EQ(out.data.substr(first + 3 * 20, 20), "5000000015 00000 n \n");
        EXPECT_NE(
            out.data.find("startxref\n" + std::to_string(base + static_cast<std::int64_t>(local)) + "\n"),
            std::string::npos);
    }
    {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(GapFile(), u""), TPDFDocument::kLoaded);
        MemoryStream out(TPDFDocument::kMaxTableOffset - 100);
        EXPECT_FALSE(document.WriteWholeDocument(out));
    }
    // A hostile object number would need a table of gigabytes.
    {
        std::string text = GapFile();
        const std::size_t five = text.find("5 0 obj");
        text.replace(five, 1, "2000000000");
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(text, u""), TPDFDocument::kLoaded);
        bool huge = false;
        for (const auto& object : document.Objects()) {
            huge = huge || object->Number == 2000000000;
        }
        ASSERT_TRUE(huge);
        MemoryStream out;
        EXPECT_FALSE(document.WriteWholeDocument(out));
    }
}

// A folder of its own under the temporary folder, removed afterwards.
struct TempDir {
    testsupport::ScopedTempDir folder{"selvanto-save"};
    const std::filesystem::path& path = folder.path();
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path), {}));
    }
};

std::u16string Wide(const std::filesystem::path& path) {
    return path.u16string();
}

// Damaged sources load and save into files that readers open: each number written once with the
// generation its references use, exact integers, a /Size, no /Encrypt that encrypts nothing and a
// header version readers know.
TEST(DocumentSaveTest, DamagedSourcesSaveReadably) {
    const struct {
        const char* file;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        int pages;  // as qpdf counts them in the saved file
    } cases[] = {
        {"bad-prev-two-generations.pdf",
         {"\n1 0 obj\n<<\n/Type /Catalog\n/Pages 2 1 R\n>>\nendobj\n",
          "\n2 1 obj\n<<\n/Type /Pages\n/Kids [ 3 1 R ]\n/Count 1\n>>\nendobj\n", "\n3 1 obj\n",
          "/Root 1 0 R\n"},
         {"1 1 obj", "2 0 obj", "3 0 obj"},
         1},
        {"int64-max-number.pdf", {"/Big 9223372036854775807\n", "/Odd 9007199254740993\n"}, {}, 1},
        {"no-size-no-pages.pdf", {"trailer\n<<\n/Root 1 0 R\n/Size 3\n>>\n"}, {}, 0},
        {"encrypt-not-dict.pdf", {"trailer\n<<\n/Size 5\n/Root 1 0 R\n>>\n"}, {"/Encrypt"}, 1},
        {"dangling-encrypt-ref.pdf", {"trailer\n<<\n/Size 5\n/Root 1 0 R\n>>\n"}, {"/Encrypt"}, 1},
        {"long-version-header.pdf", {"%PDF-1.7\n"}, {"429497296"}, 1},
        // A generation no table line may hold is written as the highest one, by its references too.
        {"root-gen65536.pdf", {"\n1 65535 obj\n", "/Root 1 65535 R\n"}, {"65536"}, 1},
        // Encrypted again with the key of the generation written.
        {"gen65536-rc4.pdf", {"\n4 65535 obj\n", " 4 65535 R", "/Encrypt 6 0 R"}, {"65536"}, 1},
        {"objstm-huge-offset.pdf", {"\n5 0 obj\nnull\nendobj\n"}, {"/ObjStm"}, 1},
        // Written encrypted again, with the keys the empty password gives.
        {"r3-leading-junk.pdf", {"/Encrypt 6 0 R"}, {"JUNK"}, 1},
        {"r4-rc4-cf-no-length.pdf", {"/Encrypt 6 0 R"}, {}, 1},
        // Junk before the header: the object in front of the table stays whole.
        {"leading-junk-17.pdf",
         {"\n3 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n/MediaBox [ 0 0 200 200 ]\n"},
         {"JJJJ"},
         1},
        {"zx-junk-encrypt-cut.pdf", {"/Encrypt 6 0 R", "/V 2\n>>\nendobj\n", "/R 3\n"}, {"JUNK"}, 1},
        // The only cross-reference stream is reached through padding, or has no %%EOF after it.
        {"startxref-into-padding-30.pdf", {"/Root 2 0 R", "/MediaBox [ 0 0 200 200 ]"}, {"/ObjStm"}, 1},
        {"no-eof-xrefstream.pdf", {"/Root 2 0 R", "/MediaBox [ 0 0 200 200 ]"}, {"/ObjStm"}, 1},
        // An /Encrypt that leads to no object, in a file whose table leads nowhere either.
        {"dangling-encrypt-zeroed-table.pdf", {"/MediaBox [ 0 0 200 200 ]"}, {"/Encrypt"}, 1},
    };
    const bool checkWithQpdf = HavePeerTool("qpdf");
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path input = testsupport::TestDataPath(std::string("hostile/") + c.file);
        TPDFDocument document;
        MemoryStream out;
        if (document.LoadFromBytes(ReadFileBytes(input), u"") != TPDFDocument::kLoaded ||
            !document.WriteWholeDocument(out)) {
            ADD_FAILURE() << "not loaded and saved";
            continue;
        }
        for (const std::string& text : c.present) {
            EXPECT_NE(out.data.find(text), std::string::npos) << text;
        }
        for (const std::string& text : c.absent) {
            EXPECT_EQ(out.data.find(text), std::string::npos) << text;
        }
        // The table lists each written object at its own header.
        const Table table = ReadTable(out.data);
        for (std::size_t n = 1; n < table.lines.size(); ++n) {
            const std::string& line = table.lines[n];
            if (line.substr(17) == "n \n") {
                const auto offset = static_cast<std::size_t>(std::stoll(line.substr(0, 10)));
                const std::string header =
                    std::to_string(n) + ' ' + std::to_string(std::stoi(line.substr(11, 5))) + " obj\n";
                EXPECT_EQ(out.data.compare(offset, header.size(), header), 0) << header;
            }
        }
        if (checkWithQpdf) {
            const std::filesystem::path output = dir.path / c.file;
            ASSERT_TRUE(testsupport::WriteFileBytes(output, out.data));
            const auto check = RunCommand("qpdf --check " + ShellQuote(output.string()));
            EXPECT_EQ(check.exitCode, 0) << check.output;
            EXPECT_EQ(RunCommand("qpdf --show-npages " + ShellQuote(output.string())).output,
                      std::to_string(c.pages) + "\n");
        }
    }
}

// A source whose table is a cross-reference stream: the trailer written after the plain table
// keeps the trailer's keys and none of the stream's own (a reader would take a predictor or a
// filter there for the table's).
TEST(DocumentSaveTest, TheTrailerOfACrossReferenceStreamKeepsNoneOfTheStreamsKeys) {
    TPDFDocument document;
    MemoryStream out;
    ASSERT_EQ(
        document.LoadFromBytes(ReadFileBytes(testsupport::TestDataPath("pdf/compress-objstm-xref.pdf")), u""),
        TPDFDocument::kLoaded);
    ASSERT_TRUE(document.WriteWholeDocument(out));
    const std::size_t trailer = out.data.rfind("trailer\n");
    ASSERT_NE(trailer, std::string::npos);
    const std::string text = out.data.substr(trailer, out.data.find("startxref", trailer) - trailer);
    for (const char* key :
         {"/DecodeParms", "/Filter", "/W ", "/Index", "/Length", "/Type", "/Prev", "/XRefStm"}) {
        EXPECT_EQ(text.find(key), std::string::npos) << key << " in " << text;
    }
    EXPECT_NE(text.find("/Root "), std::string::npos) << text;
}

TEST(DocumentSaveTest, SaveToFileReplacesTheFileOnlyWhenComplete) {
    TempDir dir;
    const std::filesystem::path source = dir.path / "source.pdf";
    const std::string original = GapFile();
    {
        std::FILE* f = std::fopen(source.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(original.data(), 1, original.size(), f);
        std::fclose(f);
    }

    // A successful save over the source file gives exactly what the stream write gives.
    {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(original, u""), TPDFDocument::kLoaded);
        EXPECT_EQ(document.SaveToFile(Wide(source)), 1);
        MemoryStream expected;
        ASSERT_TRUE(document.WriteWholeDocument(expected));
        EXPECT_EQ(ReadFileBytes(source.string()), expected.data);
        EXPECT_EQ(dir.Entries(), 1U);
    }

    // An object that cannot be written ends the save; the file it was loaded from stays whole
    // and no partial file is left beside it.
    const std::string before = ReadFileBytes(source.string());
    {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(before, u""), TPDFDocument::kLoaded);
        TPDFArray* deep = document.Pool().NewArray();
        TPDFArray* inner = deep;
        for (int i = 0; i < kMaxNestingDepth + 10; ++i) {
            TPDFArray* next = document.Pool().NewArray();
            inner->Add(next);
            inner = next;
        }
        document.AddIndirectObject(deep, true);
        EXPECT_EQ(document.SaveToFile(Wide(source)), 0);
        EXPECT_EQ(ReadFileBytes(source.string()), before);
        EXPECT_EQ(dir.Entries(), 1U);
    }

    // A folder that does not exist and an empty name fail cleanly.
    {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(before, u""), TPDFDocument::kLoaded);
        EXPECT_EQ(document.SaveToFile(Wide(dir.path / "missing" / "out.pdf")), 0);
        EXPECT_EQ(document.SaveToFile(u""), 0);
    }
}

struct PeerSummary {
    int checkExit = -1;
    std::string pages;  // pdfinfo's page count and first page size lines
    std::string render;
};

PeerSummary Summarise(const std::string& path) {
    PeerSummary s;
    s.checkExit = RunCommand("qpdf --check " + ShellQuote(path)).exitCode;
    s.pages = RunCommand("pdfinfo " + ShellQuote(path) + " | grep -E '^(Pages|Page size):'").output;
    s.render = RunCommand("pdftoppm -r 20 -f 1 -l 1 -gray " + ShellQuote(path)).output;
    return s;
}

// Saved corpus files pass qpdf's check, keep their pages and sizes, and render the same.
TEST(DocumentSavePeerTest, SavedCorpusFilesMatchTheirSources) {
    if (!HavePeerTool("qpdf") || !HavePeerTool("pdfinfo") || !HavePeerTool("pdftoppm")) {
        GTEST_SKIP() << "qpdf, pdfinfo or pdftoppm is not installed; saved files cannot be compared";
    }
    TempDir dir;
    for (const char* name :
         {"11-pages.pdf", "big-ostream.pdf", "hybrid-xref.pdf", "good17.pdf", "appearances-1.pdf",
          "annotations-rotated-90.pdf", "append-xref-loop-fixed.pdf"}) {
        SCOPED_TRACE(name);
        const std::string input = testsupport::PdfCorpusPath(name).string();
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(ReadFileBytes(input), u""), TPDFDocument::kLoaded);
        const std::filesystem::path output = dir.path / name;
        ASSERT_EQ(document.SaveToFile(Wide(output)), 1);

        const PeerSummary before = Summarise(input);
        const PeerSummary after = Summarise(output.string());
        // 0 clean, 3 warnings only, 2 errors: a save may repair a file, never damage it.
        if (before.checkExit == 0) {
            EXPECT_EQ(after.checkExit, 0);
        } else {
            EXPECT_NE(after.checkExit, 2);
        }
        EXPECT_FALSE(after.pages.empty());
        EXPECT_EQ(after.pages, before.pages);
        EXPECT_FALSE(after.render.empty());
        EXPECT_TRUE(after.render == before.render) << "first page renders differently";
    }
}

}  // namespace
}  // namespace pdf
