#pragma once

// Putting a finished output in place of its target: a new file is written beside the file the
// target names and renamed over it in one step. A symbolic link stays and the file it points to
// gets the output; only a missing file or a regular file is replaced, never a device, a pipe or
// a folder, and a link chain longer than the system follows is refused.

#include <filesystem>
#include <system_error>

namespace platform {

// Symbolic links followed from an output's name before it is refused: the number Linux itself
// follows in one path before it gives ELOOP.
constexpr int kMaxOutputLinks = 40;

// The file an output named `target` goes to: `target` itself, or, for a symbolic link, the file
// at the end of its chain (a relative link read against the folder of the link that holds it),
// which need not exist. Empty, with `error` set, when the chain is longer than kMaxOutputLinks
// or a link cannot be read.
std::filesystem::path OutputFileOf(const std::filesystem::path& target, std::error_code& error);

// Whether a finished file may take the place of the output `target`: the file it goes to does
// not exist or is a regular file. `error` is set only when the file system could not tell.
bool IsReplaceableTarget(const std::filesystem::path& target, std::error_code& error);

// Creates a new, empty file beside the file the output `target` goes to (same folder, so that
// the rename is one step), with a name no other file had; empty, with `error` set, when none
// could be made.
std::filesystem::path NewFileBeside(const std::filesystem::path& target, std::error_code& error);

// Renames `finished` over the file the output `target` goes to, giving it the permissions the
// replaced file had. False, with nothing changed, when that file is not replaceable (`error`
// is_a_directory for a folder, invalid_argument for another kind) or the rename failed.
bool ReplaceFileWith(const std::filesystem::path& finished, const std::filesystem::path& target,
                     std::error_code& error);

}  // namespace platform
