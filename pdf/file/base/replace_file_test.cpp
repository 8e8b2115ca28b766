// Replacing a target with a finished file: regular files and missing targets are replaced, a
// pipe or a folder of the target's name is refused and left as it was.
#include "pdf/file/base/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/scoped_temp_dir.h"

namespace pdf {
namespace {

// ReplaceFileWith and IsReplaceableTarget take UTF-16 paths.
std::u16string Wide(const std::filesystem::path& path) {
    return path.u16string();
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A finished file beside the target holding "new".
std::u16string Finished(const std::filesystem::path& target) {
    const std::u16string name = NewFileBeside(Wide(target));
    EXPECT_FALSE(name.empty());
    // Binary mode, so the target's bytes compare exactly with "new".
    std::ofstream(std::filesystem::path(name), std::ios::binary) << "new";
    return name;
}

TEST(ReplaceFileTest, ReplacesAMissingOrRegularTargetKeepingItsPermissions) {
    testsupport::ScopedTempDir dir;
    const auto missing = dir / "missing.pdf";
    EXPECT_TRUE(IsReplaceableTarget(Wide(missing)));
    EXPECT_TRUE(ReplaceFileWith(Finished(missing), Wide(missing)));
    EXPECT_EQ(Read(missing), "new");

    const auto regular = dir / "regular.pdf";
    std::ofstream(regular) << "old";
    // The owner-only mode lets the check below show that the replaced file carries the old
    // target's permissions.
    std::filesystem::permissions(regular,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(ReplaceFileWith(Finished(regular), Wide(regular)));
    EXPECT_EQ(Read(regular), "new");
    EXPECT_EQ(std::filesystem::status(regular).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(ReplaceFileTest, RefusesATargetThatIsNotARegularFile) {
    testsupport::ScopedTempDir dir;
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir / "folder";
    std::filesystem::create_directory(folder);
    const auto link = dir / "link";
    // The link points at the pipe, so a link is refused even when the entry it names exists.
    std::filesystem::create_symlink(fifo, link);
    for (const auto& target : {fifo, folder, link}) {
        SCOPED_TRACE(target.filename().string());
        EXPECT_FALSE(IsReplaceableTarget(Wide(target)));
        const std::u16string finished = Finished(target);
        EXPECT_FALSE(ReplaceFileWith(finished, Wide(target)));
        // The test deletes the finished file after each refusal.
        std::filesystem::remove(std::filesystem::path(finished));
    }
    // Each refusal leaves the target the kind of entry it was; is_symlink does not follow the
    // link.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace pdf
