/*
 * Builds one folder per kLayouts entry under a test directory, each holding a symbolic link "out"
 * laid out as the entry says. It later checks such a folder against the same entry. Both functions
 * find the entry by its kind string, so each kind in the table must be distinct.
 */
#include "testsupport/output_links.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The link each kind is made as: its text and, for a chain, the link in the middle.
struct Layout {
    // The text ExpectLinkKeptAndNothingLeft compares with OutputLink::kind to find this layout
    // again.
    const char* kind;
    const char* linkText;    // what "out" holds; "@" stands for the case's folder
    const char* middleText;  // what "middle" holds, or nullptr
    const char* file;        // relative to the case's folder
    bool fileExists;
};

// In the chain, out points to "middle", which points to "other/real.out". Relative targets resolve
// against the link's own folder.
constexpr Layout kLayouts[] = {
    {"link to a file in another folder", "@/other/real.out", nullptr, "other/real.out", true},
    {"relative link", "other/real.out", nullptr, "other/real.out", true},
    {"chain of two links", "middle", "other/real.out", "other/real.out", true},
    {"dangling link", "other/missing.out", nullptr, "other/missing.out", false},
};

fs::path LinkText(const char* text, const fs::path& folder) {
    const std::string s = text;
    // Only a leading "@/" is replaced. In folder /t/link1, "@/other/real.out" becomes the absolute
    // target /t/link1/other/real.out; any other text stays a relative target.
    return s.rfind("@/", 0) == 0 ? folder / s.substr(2) : fs::path(s);
}

// The names in `folder` that the layout made.
std::set<std::string> Made(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace

std::vector<OutputLink> MakeOutputLinks(const fs::path& dir) {
    std::vector<OutputLink> links;
    int n = 0;
    for (const Layout& layout : kLayouts) {
        // Folders are numbered from 1 in table order, so the four layouts land in link1 to link4.
        const fs::path folder = dir / ("link" + std::to_string(++n));
        fs::create_directories(folder / "other");
        if (layout.fileExists) {
            // The dangling layout writes no file here, so its "out" points at nothing.
            std::ofstream(folder / layout.file, std::ios::binary) << "old";
        }
        if (layout.middleText != nullptr) {
            fs::create_symlink(LinkText(layout.middleText, folder), folder / "middle");
        }
        fs::create_symlink(LinkText(layout.linkText, folder), folder / "out");
        links.push_back({layout.kind, folder / "out", folder / layout.file});
    }
    return links;
}

void ExpectLinkKeptAndNothingLeft(const OutputLink& output) {
    const fs::path folder = output.link.parent_path();
    for (const Layout& layout : kLayouts) {
        if (output.kind != layout.kind) {
            continue;
        }
        // symlink_status looks at the link itself rather than its target, so a link replaced by a
        // regular file fails this check.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(output.link))) << output.link;
        std::error_code ec;
        // The error_code form does not throw when "out" is no longer a link; the empty path it
        // returns then fails the comparison.
        EXPECT_EQ(fs::read_symlink(output.link, ec), LinkText(layout.linkText, folder));
        std::set<std::string> expected = {"out", "other"};
        if (layout.middleText != nullptr) {
            expected.insert("middle");
        }
        // Any extra name beside the links, such as a file a writer left behind, makes the sets
        // differ.
        EXPECT_EQ(Made(folder), expected);
        // "other" must hold exactly the target. For the dangling link, that means missing.out must
        // exist once a write has gone through it.
        EXPECT_EQ(Made(folder / "other"), std::set<std::string>{output.file.filename().string()});
    }
}

}  // namespace testsupport
