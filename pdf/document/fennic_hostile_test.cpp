// Damaged files through the API object the label print uses: each opens, flattens and is written
// into a file that readers take whole, with the objects and numbers the source holds.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "pdf/document/fennic.h"
#include "pdf/document/fennic_test_support.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"

namespace pdf {
namespace {

using fennic_test::PageContent;
using fennic_test::TestFile;
using fennic_test::Wide;
using testsupport::ShellQuote;

// qpdf's check of the file with the empty password: its exit code and what it said.
testsupport::ToolResult QpdfCheck(const std::filesystem::path& file) {
    return testsupport::RunCommand("qpdf --check " + ShellQuote(file.string()));
}

// Opens the file, flattens every field (last first) and writes it; the written file's bytes, or
// an empty text after a failure (reported).
std::string OpenFlattenWrite(const std::filesystem::path& source, const std::filesystem::path& output) {
    TFennic api;
    if (api.OpenDocumentFile(Wide(source), u"") != 1) {
        ADD_FAILURE() << "not opened, error " << api.LastError;
        return {};
    }
    for (int i = api.CountFormFields(); i >= 1; --i) {
        EXPECT_EQ(api.FlattenFieldToPage(i), 1) << "field " << i;
    }
    if (api.WriteDocumentFile(Wide(output)) != 1) {
        ADD_FAILURE() << "not written, error " << api.LastError;
        return {};
    }
    return testsupport::ReadFileBytes(output);
}

TEST(FennicHostileTest, DamagedFilesAreWrittenWhole) {
    const struct {
        const char* file;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        // Junk before the header: the page in front of the table keeps its whole /MediaBox.
        {"leading-junk-17.pdf", {"/MediaBox [ 0 0 200 200 ]\n"}, {"JJJJ"}},
        // The same with the table zeroed, on an encrypted file: /Encrypt keeps its /V.
        {"zx-junk-encrypt-cut.pdf", {"/Encrypt 6 0 R", "/V 2\n>>\nendobj\n"}, {"JUNK"}},
        // The only cross-reference stream behind padding, or without %%EOF after it.
        {"startxref-into-padding-30.pdf", {"/MediaBox [ 0 0 200 200 ]\n"}, {"/ObjStm"}},
        {"no-eof-xrefstream.pdf", {"/MediaBox [ 0 0 200 200 ]\n"}, {"/ObjStm"}},
        // An update that replaces the page, with its /Prev into that padding: the newer page.
        {"prev-into-padding.pdf", {"/MediaBox [ 0 0 300 300 ]\n"}, {"/ObjStm", "200 200"}},
        // An /Encrypt that leads to no object, with the table zeroed: dropped, never left to name
        // an object the write makes.
        {"dangling-encrypt-zeroed-table.pdf", {"/MediaBox [ 0 0 200 200 ]\n"}, {"/Encrypt"}},
    };
    const bool checkWithQpdf = testsupport::HavePeerTool("qpdf");
    testsupport::ScopedTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto output = dir.path() / c.file;
        const std::string written = OpenFlattenWrite(TestFile(std::string("hostile/") + c.file), output);
        for (const std::string& text : c.present) {
            EXPECT_NE(written.find(text), std::string::npos) << text;
        }
        for (const std::string& text : c.absent) {
            EXPECT_EQ(written.find(text), std::string::npos) << text;
        }
        TFennic again;
        EXPECT_EQ(again.OpenDocumentFile(Wide(output), u""), 1);
        EXPECT_EQ(again.PageCount(), 1);
        if (checkWithQpdf) {
            const auto check = QpdfCheck(output);
            EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
        }
    }
    if (!checkWithQpdf) {
        GTEST_SKIP() << "qpdf is not installed: the written files were not checked with it";
    }
}

// Every run of 19 or more digits in `text` (with its sign) that no 64-bit integer holds.
std::vector<std::string> UnreadableIntegers(const std::string& text) {
    std::vector<std::string> found;
    const std::regex longRun("-?[0-9]{19,}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), longRun); it != std::sregex_iterator();
         ++it) {
        const std::string run = it->str();
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), value);
        if (error != std::errc() || end != run.data() + run.size()) {
            found.push_back(run);
        }
    }
    return found;
}

// A text field whose rectangle spans the 64-bit range: every number painted for it is one that
// readers take, the nearest 64-bit integer at worst.
TEST(FennicHostileTest, ExtremeRectanglesAreFlattenedIntoReadableNumbers) {
    testsupport::ScopedTempDir dir;
    const auto output = dir.path() / "out.pdf";
    const std::string written = OpenFlattenWrite(TestFile("hostile/rect-int64-extremes.pdf"), output);
    ASSERT_FALSE(written.empty());
    const std::string page = PageContent(output, 1);
    EXPECT_TRUE(std::regex_search(
        page,
        std::regex(
            "q\n10 0 0 10 -9223372036854775808 0 cm\n0.1 0 0 0.1 0 0 cm\n/FennicField[0-9a-f]{8} Do\nQ\n")))
        << page;
    EXPECT_NE(written.find("/BBox [ 0 0 9223372036854775807 10 ]"), std::string::npos);
    EXPECT_EQ(UnreadableIntegers(page + written), std::vector<std::string>{});
    if (!testsupport::HavePeerTool("qpdf")) {
        GTEST_SKIP() << testsupport::MissingToolMessage("qpdf");
    }
    const auto check = QpdfCheck(output);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
}

}  // namespace
}  // namespace pdf
