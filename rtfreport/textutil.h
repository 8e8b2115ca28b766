#pragma once

// Small text helpers of the report engine. Texts are Windows-1252 bytes; letter case is
// folded for ASCII letters only, and every byte test goes through unsigned char.

#include <string>
#include <string_view>

namespace rtf {

inline unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}
inline bool IsAsciiLetter(char c) {
    return (Byte(c) | 0x20U) >= 'a' && (Byte(c) | 0x20U) <= 'z';
}
inline bool IsDigit(char c) {
    return Byte(c) >= '0' && Byte(c) <= '9';
}
inline char UpperChar(char c) {
    return (Byte(c) >= 'a' && Byte(c) <= 'z') ? static_cast<char>(c - 32) : c;
}
inline char LowerChar(char c) {
    return (Byte(c) >= 'A' && Byte(c) <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Removes blanks and control characters (bytes up to 32) from both ends.
std::string Trim(std::string_view s);
std::string TrimRight(std::string_view s);
// Equal when ASCII letter case is ignored.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
// True when `s` begins with `prefix`, ASCII letter case ignored.
bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix);

}  // namespace rtf
