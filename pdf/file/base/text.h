#pragma once

// Text routines on 8-bit strings, the same whatever the user's locale. Positions are 1-based as
// the engine's callers count them. Case folding touches the ASCII letters only: the engine
// compares PDF names, keys and file names, which must not change meaning with the locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// Position of the first occurrence of part in text, 0 when none (or when part is empty).
std::int64_t PosText(std::string_view part, std::string_view text);
// count bytes from position start, clipped to the text; a start below 1 counts from 1.
std::string CopyText(std::string_view text, std::int64_t start, std::int64_t count);
// Without leading and trailing bytes 0-32.
std::string TrimText(std::string_view text);
// Exact, case-sensitive tests; false when the prefix or suffix is longer than the text.
bool StartsWithText(std::string_view text, std::string_view prefix);
bool EndsWithText(std::string_view text, std::string_view suffix);
// a-z / A-Z changed, every other byte as it is.
std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);

inline constexpr int kReplaceAll = 1;
inline constexpr int kReplaceIgnoreCase = 2;
// Replaces the first occurrence of oldPart (every one with kReplaceAll); kReplaceIgnoreCase
// matches without regard to ASCII case. An empty oldPart changes nothing.
std::string ReplaceInText(std::string_view text, std::string_view oldPart, std::string_view newPart,
                          int flags);

// -1, 0 or 1. Where a locale-aware comparison of the user's default locale could be expected,
// these compare bytes as unsigned values, the second after folding every letter of the
// Windows-1252 code page to lower case; so "Type" and "TYPE", "Città" and "CITTÀ" are equal
// without case and sorting is the same on every machine.
int CompareTextCase(std::string_view a, std::string_view b);
int CompareTextNoCase(std::string_view a, std::string_view b);

// A byte-for-byte copy.
std::string CopyToAnsi(std::string_view text);
// One UTF-16 unit per byte, of the same code (the bytes read as Latin-1).
std::u16string BytesToWide(std::string_view bytes);
// Bytes up to 126 as units of the same code, higher bytes as U+FFFD.
std::u16string AsciiToWide(std::string_view bytes);

// ASCII-only folding, shared by the containers and the text routines.
inline unsigned char FoldAsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace pdf
