#pragma once

// Passwords of the older security revisions are 8-bit text in the Windows ANSI code page of a
// Western installation, Windows-1252. The table is ours so the result does not depend on the
// locale the program runs under.

#include <string>
#include <string_view>

namespace pdf {

// Each UTF-16 unit to its Windows-1252 byte; a unit the code page cannot hold (a surrogate
// half included) becomes "?", as the system's own conversion does with its default character.
std::string WideToWindows1252(std::u16string_view text);

}  // namespace pdf
