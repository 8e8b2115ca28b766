// The API object over small hostile files that other readers open: each opens, writes and merges
// (two files and a list) into files qpdf checks clean with every page and text in place, or its
// merge is refused with the error the label print reports; never an unreadable output.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "pdf/document/fennic.h"
#include "pdf/document/fennic_test_support.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"

namespace pdf {
namespace {

using fennic_test::TestFile;
using fennic_test::Wide;

namespace fs = std::filesystem;

std::string Q(const fs::path& path) {
    return testsupport::ShellQuote(path.string());
}

// qpdf reads the file without a warning and counts `pages` pages.
void ExpectCleanWithPages(const fs::path& pdf, int pages) {
    const auto check = testsupport::RunCommand("qpdf --check " + Q(pdf) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    EXPECT_EQ(testsupport::RunCommand("qpdf --show-npages " + Q(pdf)).output, std::to_string(pages) + "\n");
}

struct HostileCase {
    const char* file;
    const char* text;         // what pdftotext finds on the saved page; "" for a page without text
    std::int32_t mergeError;  // 0: the merges take the file; else their LastError
};

const HostileCase kCases[] = {
    {"startxref-int64-min.pdf", "", 0},
    {"root-gen65536.pdf", "", 0},
    {"free-gen1.pdf", "", 0},
    // Tables whose entries lead to no object: every reader takes the objects from their headers.
    {"zeroed-table.pdf", "Zeroed table", 0},
    {"dangling-encrypt-zeroed-table.pdf", "", 0},
    // Encrypted: the document layer decrypts it, the merges refuse encrypted inputs.
    {"encrypt-entry-misaligned.pdf", "Original page 1", TFennic::kErrorMergeInputEncrypted},
    {"aes256-cf-indirect.pdf", "Indirect filter", TFennic::kErrorMergeInputEncrypted},
    {"aes256-stdcf-indirect.pdf", "Indirect filter", TFennic::kErrorMergeInputEncrypted},
    {"gen65536-rc4.pdf", "Original page 1", TFennic::kErrorMergeInputEncrypted},
    {"zx-junk-encrypt-cut.pdf", "Original page 1", TFennic::kErrorMergeInputEncrypted},
};

// The 11-page file every hostile file is merged with.
constexpr int kPartnerPages = 11;

void ExpectText(const fs::path& pdf, const std::string& text) {
    const std::string found = testsupport::RunCommand("pdftotext " + Q(pdf) + " -").output;
    EXPECT_NE(found.find(text), std::string::npos) << found;
}

void OpenAndWrite(const HostileCase& c, const fs::path& input, const fs::path& folder) {
    TFennic api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(input), u""), 1);
    EXPECT_EQ(api.LastError, 0);
    EXPECT_EQ(api.PageCount(), 1);
    const fs::path saved = folder / "saved.pdf";
    ASSERT_EQ(api.WriteDocumentFile(Wide(saved)), 1);
    ExpectCleanWithPages(saved, 1);
    ExpectText(saved, c.text);
}

void MergeTwo(const HostileCase& c, const fs::path& first, const fs::path& second, const fs::path& folder) {
    SCOPED_TRACE(first.filename().string() + " + " + second.filename().string());
    TFennic api;
    const fs::path merged = folder / "two.pdf";
    const int result = api.MergeTwoFiles(Wide(first), Wide(second), Wide(merged));
    if (c.mergeError != 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(api.LastError, c.mergeError);
        EXPECT_FALSE(fs::exists(merged));
        return;
    }
    ASSERT_EQ(result, 1);
    ExpectCleanWithPages(merged, 1 + kPartnerPages);
    ExpectText(merged, c.text);
}

void MergeList(const HostileCase& c, const fs::path& input, const fs::path& partner, const fs::path& folder) {
    TFennic api;
    for (const fs::path& file : {input, partner, input}) {
        api.FileListAppend(u"FilesToMerge", Wide(file));
    }
    const fs::path merged = folder / "file_completo.pdf";
    const int result = api.MergeListedFiles(u"FilesToMerge", Wide(merged));
    if (c.mergeError != 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(api.LastError, c.mergeError);
        EXPECT_FALSE(fs::exists(merged));
        return;
    }
    ASSERT_EQ(result, 3);
    ExpectCleanWithPages(merged, 2 + kPartnerPages);
    ExpectText(merged, c.text);
}

TEST(FennicHostilePeerTest, HostileFilesOpenWriteAndMergeReadablyOrAreRefused) {
    SKIP_WITHOUT_PEER_TOOL("qpdf");
    SKIP_WITHOUT_PEER_TOOL("pdftotext");
    const fs::path partner = TestFile("11-pages.pdf");
    SKIP_WITHOUT_TEST_DATA(partner);
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.file);
        const fs::path input = TestFile(std::string("hostile/") + c.file);
        SKIP_WITHOUT_TEST_DATA(input);
        testsupport::ScopedTempDir dir;
        OpenAndWrite(c, input, dir.path());
        MergeTwo(c, input, partner, dir.path());
        MergeTwo(c, partner, input, dir.path());
        MergeList(c, input, partner, dir.path());
    }
}

}  // namespace
}  // namespace pdf
