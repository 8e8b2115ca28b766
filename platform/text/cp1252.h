#pragma once

// Windows-1252 to and from Unicode and UTF-8. Decoding never fails; encoding replaces what
// does not fit, so callers that must not lose a letter check UnicodeToCp1252 first.

#include <string>
#include <string_view>

namespace platform {

// Windows-1252, the code page of every text the database and the report engine hold.
//
// Decoding never fails: the five bytes the code page leaves unassigned (81, 8D, 8F, 90, 9D)
// decode to the C1 control characters of the same value, as Windows does, so that any byte
// string survives a round trip. Encoding replaces every character outside the code page, and
// every malformed UTF-8 sequence, with one "?".

// The Unicode scalar value of one code-page byte.
char32_t Cp1252ToUnicode(unsigned char byte);
// The code-page byte of a character, or -1 when the code page has none.
int UnicodeToCp1252(char32_t ch);

// Upper and lower case of one code-page byte: ASCII, the Latin-1 letters (but the
// multiplication and division signs, and sharp s and y with diaeresis whose partners differ)
// and the three pairs the code page adds in 80-9F (S and Z with caron, OE) plus Y diaeresis.
// The one case table of the program: the report engine's UPPER and LOWER and the filters a
// clerk types fold with it.
char UpperCp1252(char c);
char LowerCp1252(char c);

// Appends the UTF-8 form of one Unicode scalar value.
void AppendUtf8(std::string& out, char32_t ch);

std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);
// The same conversion for text that must not lose a letter: false, with the first character the
// code page lacks (U+FFFD for a malformed sequence) in offending, when one would become "?".
bool Utf8ToCp1252Exactly(std::string_view text, std::string& out, char32_t& offending);

}  // namespace platform
