#pragma once

// Putting a finished file in place of a target, for names given as UTF-16: a new file is written
// beside the file the target names and renamed over it in one step (platform/core/replace_file.h
// does the work). A symbolic link stays and the file it points to is replaced; only a missing
// target or a regular file is replaced, a device, a pipe or a folder is refused and left as it is.

#include <string>
#include <string_view>

namespace pdf {

// Creates a new, empty file beside the file `target` names (same folder, so that the rename is
// one step), with a name no other file had; empty when none could be made.
std::u16string NewFileBeside(std::u16string_view target);

// Whether a finished file may take the place of `target`: the file it names (through its links)
// does not exist, or it is a regular file.
bool IsReplaceableTarget(std::u16string_view target);

// Renames `finished` over the file `target` names, giving it the permissions the replaced file
// had. False, with nothing changed, when the target is not replaceable or the rename failed.
bool ReplaceFileWith(std::u16string_view finished, std::u16string_view target);

}  // namespace pdf
