// pdfinspect --merge puts its output in place of OUT only when OUT is missing or a regular file;
// a pipe or a folder of that name is refused with a message and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

const std::string kInspect = PDFINSPECT_PATH;

// A pipe as the output would block a tool that opened it: the run is bounded.
testsupport::ToolResult Merge(const std::filesystem::path& first, const std::filesystem::path& out) {
    using testsupport::ShellQuote;
    return testsupport::RunCommand(
        "timeout 60 " + ShellQuote(kInspect) + " --merge " + ShellQuote(first.string()) + " " +
        ShellQuote(testsupport::TestDataPath("pdf/boxes.pdf").string()) + " " + ShellQuote(out.string()));
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::filesystem::path kFirst = testsupport::TestDataPath("pdf/fields-two-pages.pdf");

TEST(PdfInspectMerge, RefusesAnOutputThatIsNotARegularFile) {
    testsupport::ScopedTempDir dir;
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir / "folder";
    std::filesystem::create_directory(folder);
    for (const auto& out : {fifo, folder}) {
        SCOPED_TRACE(out.filename().string());
        const auto result = Merge(kFirst, out);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors,
                  "pdfinspect: " + out.string() + " exists and is not a regular file: it is not replaced\n");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Nothing was left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(PdfInspectMerge, ReplacesARegularOutputOnlyWhenTheMergeSucceeds) {
    testsupport::ScopedTempDir dir;
    const auto out = dir / "out.pdf";
    const auto notPdf = dir / "text.pdf";
    std::ofstream(out) << "old";
    std::ofstream(notPdf) << "not a PDF";
    EXPECT_EQ(Merge(notPdf, out).exitCode, 2);
    EXPECT_EQ(Read(out), "old");
    EXPECT_EQ(Merge(kFirst, out).exitCode, 0);
    EXPECT_EQ(Read(out).substr(0, 5), "%PDF-");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

}  // namespace
}  // namespace pdf
