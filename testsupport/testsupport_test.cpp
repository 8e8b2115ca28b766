/*
 * Checks each test helper against exact expected results: temporary folders, repository paths,
 * running outside tools, building PDF files with classic cross-reference tables or cross-reference
 * streams, and editing a compound file. Tests that need an outside tool or a repository file skip
 * when it is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/compound_file.h"
#include "testsupport/pdf_builder.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace testsupport {
namespace {

TEST(ScopedTempDir, EachHasItsOwnFolderRemovedAtTheEnd) {
    std::filesystem::path kept;
    {
        const ScopedTempDir first("selvanto-check");
        const ScopedTempDir second("selvanto-check");
        ASSERT_TRUE(std::filesystem::is_directory(first.path()));
        EXPECT_NE(first.path(), second.path());
        // Each folder lies directly under the system temporary folder, not in a nested one.
        EXPECT_EQ(first.path().parent_path(), std::filesystem::temp_directory_path());
        // The embedded zero byte shows that the write and the read are binary and neither stops at
        // it.
        ASSERT_TRUE(WriteFileBytes(first / "a.bin", std::string("x\0y", 3)));
        EXPECT_EQ(ReadFileBytes(first / "a.bin"), std::string("x\0y", 3));
        kept = first.path();
    }
    // Leaving the scope removed the folder together with the file written into it.
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestData, PathsLieInsideTheRepository) {
    EXPECT_EQ(PdfCorpusPath("x.pdf"), RepositoryPath("testdata/pdf/x.pdf"));
    EXPECT_TRUE(std::filesystem::is_directory(TestDataPath()));
    EXPECT_NE(MissingTestDataMessage("/nowhere/x.pdf").find("/nowhere/x.pdf"), std::string::npos);
}

TEST(PeerTool, RunsACommandAndKeepsBothOutputs) {
    SKIP_WITHOUT_PEER_TOOL("sh");
    // One command writes to both outputs and exits with 3, so the test sees that exit code,
    // standard output and standard error come back separately.
    const ToolResult result = RunTool("sh", {"-c", "printf 'out'; printf 'err' >&2; exit 3"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "out");
    EXPECT_EQ(result.errors, "err");
    // The quote is closed, the apostrophe escaped and the quote reopened: it's becomes 'it'\''s'.
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
    EXPECT_FALSE(HavePeerTool("selvanto-no-such-tool"));
}

TEST(PdfBuilder, ClassicTablePointsAtEveryObject) {
    PdfFixture f;
    f.objects = {{1, "<< /Type /Catalog >>"}, {3, "(three)"}};
    const std::string file = f.Classic({{3, 7}});
    EXPECT_EQ(file.compare(static_cast<std::size_t>(f.offsets[1]), 7, "1 0 obj"), 0);
    // The table runs from object 0 to object 3, hence Size 4; object 2 is never defined and gets a
    // free entry.
    EXPECT_NE(file.find("xref\n0 4\n0000000000 65535 f \n" + std::string("00000000") + "09 00000 n \n" +
                        "0000000000 00000 f \n0000000007 00000 n \n"),
              std::string::npos);
    EXPECT_NE(file.find("trailer\n<< /Size 4 /Root 1 0 R >>"), std::string::npos);
    // Passing "/Root 1 0 R" explicitly must put the final %%EOF line where the last six bytes of
    // the default build begin.
    EXPECT_EQ(ClassicPdf({{1, "<< /Type /Catalog >>"}}, "/Root 1 0 R").rfind("%%EOF\n"),
              ClassicPdf({{1, "<< /Type /Catalog >>"}}).size() - 6);
}

TEST(PdfBuilder, CrossReferenceStreamListsItselfAndTheCompressedObjects) {
    PdfFixture f;
    f.objects = {{1, "<< /Type /Catalog >>"}};
    const std::string file = f.XRefStream({{2, {5, 1}}}, 3);
    const std::size_t data = file.find("stream\n") + 7;
    ASSERT_NE(data, std::string::npos);
    // With /W [1 4 2], each row is 1 + 4 + 2 = 7 bytes, and rows for objects 0 to 3 make 4 × 7 =
    // 28, the /Length.
    EXPECT_NE(file.find("3 0 obj\n<< /Type /XRef /Size 4 /W [1 4 2] /Length 28 /Root 1 0 R >>"),
              std::string::npos);
    // Skipping rows 0 and 1 (14 bytes) reaches object 2's row: type 2 (compressed), object stream
    // 5 in four bytes, index 1 in two bytes.
    EXPECT_EQ(file.substr(data + 14, 7), std::string("\x02\x00\x00\x00\x05\x00\x01", 7));
}

// The example workbook LibreOffice wrote: its stream renamed to a shorter name that sorts before
// another child, read back under the new name, and overwritten.
TEST(CompoundFile, RenamesAStreamKeepingTheTreeInOrderAndOverwritesIt) {
    const std::filesystem::path example = RepositoryPath("doc/specxls/esempio_liste.xls");
    SKIP_WITHOUT_TEST_DATA(example);
    CompoundFile file(ReadFileBytes(example));
    ASSERT_TRUE(file.ok());
    const std::optional<std::string> stream = file.Stream("Workbook");
    ASSERT_TRUE(stream);
    ASSERT_GT(stream->size(), 4u);
    // The workbook stream begins with record type 0x0809, stored low byte first.
    EXPECT_EQ(stream->substr(0, 2), "\x09\x08");
    ASSERT_TRUE(file.RenameRootChild("Workbook", "Book"));
    // The second rename fails because no child named Workbook is left.
    EXPECT_FALSE(file.RenameRootChild("Workbook", "Book"));
    EXPECT_EQ(file.Stream("Book"), stream);
    const std::vector<std::string> children = file.RootChildren();
    EXPECT_EQ(children, (std::vector<std::string>{"\x01Ole", "Book",
                                                  "\x01"
                                                  "CompObj",
                                                  "\x05"
                                                  "SummaryInformation",
                                                  "\x05"
                                                  "DocumentSummaryInformation"}));
    std::string changed = *stream;
    // Changing one byte keeps the stream's length.
    changed[4] = '\x05';
    // Content one byte longer than the stream is refused.
    EXPECT_FALSE(file.OverwriteStream("Book", changed + "x"));
    ASSERT_TRUE(file.OverwriteStream("Book", changed));
    // Parsing the written bytes again shows the change was stored in the file itself.
    EXPECT_EQ(CompoundFile(file.bytes()).Stream("Book"), changed);
    // A zip signature is not accepted as a compound file.
    EXPECT_FALSE(CompoundFile("PK\x03\x04").ok());
}

}  // namespace
}  // namespace testsupport
