#pragma once

// Putting a finished file in place of a target: a new file is written beside the target and
// renamed over it in one step. Only a missing target or a regular file is replaced; a device,
// a pipe or a folder of that name is refused and left as it is.

#include <string>
#include <string_view>

namespace pdf {

// Creates a new, empty file beside `target` (same folder, so that the rename is one step), with
// a name no other file had; empty when none could be made.
std::u16string NewFileBeside(std::u16string_view target);

// Whether a finished file may take the place of `target`: it does not exist, or it is a regular
// file (a link is judged by what it points to).
bool IsReplaceableTarget(std::u16string_view target);

// Renames `finished` over `target`, giving it the permissions the replaced file had. False, with
// nothing changed, when the target is not replaceable or the rename failed.
bool ReplaceFileWith(std::u16string_view finished, std::u16string_view target);

}  // namespace pdf
