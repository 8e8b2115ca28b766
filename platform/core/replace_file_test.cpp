// Writing beside an output and renaming over it when the output's name is a symbolic link: the
// link stays and the file it names gets the output; chains too long, loops and links to
// folders are refused.
#include "platform/core/replace_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/output_links.h"
#include "testsupport/scoped_temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ReplaceFileTest, AnOutputThroughALinkReplacesTheFileTheLinkNames) {
    testsupport::ScopedTempDir dir;
    for (const testsupport::OutputLink& output : testsupport::MakeOutputLinks(dir.path())) {
        SCOPED_TRACE(output.kind);
        std::error_code error;
        EXPECT_EQ(OutputFileOf(output.link, error), output.file);
        EXPECT_FALSE(error) << error.message();
        EXPECT_TRUE(IsReplaceableTarget(output.link, error));
        const fs::path finished = NewFileBeside(output.link, error);
        ASSERT_FALSE(finished.empty()) << error.message();
        EXPECT_EQ(finished.parent_path(), output.file.parent_path());
        std::ofstream(finished, std::ios::binary) << "new";
        ASSERT_TRUE(ReplaceFileWith(finished, output.link, error)) << error.message();
        EXPECT_EQ(Read(output.file), "new");
        testsupport::ExpectLinkKeptAndNothingLeft(output);
    }
}

TEST(ReplaceFileTest, LinksThatEndNowhereUsableAreRefused) {
    testsupport::ScopedTempDir dir;
    // A loop of two links.
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    // One link more than the system follows.
    std::ofstream(dir / "end") << "old";
    fs::create_symlink("end", dir / "c0");
    for (int i = 1; i <= kMaxOutputLinks; ++i) {
        fs::create_symlink("c" + std::to_string(i - 1), dir / ("c" + std::to_string(i)));
    }
    const fs::path longest = dir / ("c" + std::to_string(kMaxOutputLinks - 1));
    const fs::path tooLong = dir / ("c" + std::to_string(kMaxOutputLinks));
    std::error_code error;
    EXPECT_EQ(OutputFileOf(longest, error), dir / "end");
    EXPECT_FALSE(error);
    for (const fs::path& refused : {dir / "a", tooLong}) {
        SCOPED_TRACE(refused.filename().string());
        EXPECT_EQ(OutputFileOf(refused, error), fs::path());
        EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
        EXPECT_FALSE(IsReplaceableTarget(refused, error));
        EXPECT_EQ(NewFileBeside(refused, error), fs::path());
    }
    // A dangling link into a folder that does not exist: nothing can be made there.
    fs::create_symlink("missing/result.out", dir / "nowhere");
    EXPECT_EQ(NewFileBeside(dir / "nowhere", error), fs::path());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // A link to a folder.
    fs::create_directory(dir / "folder");
    fs::create_symlink("folder", dir / "to-folder");
    EXPECT_FALSE(IsReplaceableTarget(dir / "to-folder", error));
    const fs::path finished = NewFileBeside(dir / "to-folder", error);
    ASSERT_FALSE(finished.empty());
    EXPECT_FALSE(ReplaceFileWith(finished, dir / "to-folder", error));
    EXPECT_EQ(error, std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "to-folder")));
    EXPECT_EQ(Read(dir / "end"), "old");
}

}  // namespace
}  // namespace platform
