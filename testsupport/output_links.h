#pragma once

// Test support: output names that are symbolic links, one of each kind a writer meets (a link
// to a file in another folder, a relative link, a chain of two, a dangling link), each with the
// file an output written through it must land in.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct OutputLink {
    std::string kind;
    // The name a writer is given; a symbolic link.
    std::filesystem::path link;
    // The file at the end of the link's chain, holding "old" unless the link dangles.
    std::filesystem::path file;
};

// Makes one of each kind, every one in a folder of its own under `dir`.
std::vector<OutputLink> MakeOutputLinks(const std::filesystem::path& dir);

// Checks that the link is still the link it was made as, and that its folder and the file's
// folder hold no file a writer left behind; adds a failure for each difference.
void ExpectLinkKeptAndNothingLeft(const OutputLink& output);

}  // namespace testsupport
