#pragma once

// Strict conversions between UTF-8, UTF-16 in either byte order and UCS-2. PDF text strings, the
// XMP packet, form values and passwords pass through them. They never throw: the result says
// whether the input converted cleanly, and the error mode says what happens to bad input.

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// Form of UTF-16 input. "Native" is the machine's byte order (little-endian on the targets we
// ship); the swapped forms read every unit with its two bytes exchanged. The UCS-2 forms treat
// every surrogate as an error; the UTF-16 forms join a high and a low surrogate into one code point.
inline constexpr std::uint8_t kUtf16Native = 1;
inline constexpr std::uint8_t kUtf16Swapped = 2;
inline constexpr std::uint8_t kUcs2Native = 3;
inline constexpr std::uint8_t kUcs2Swapped = 4;

// Output range of UTF-16 output: up to U+10FFFF (surrogate pairs above U+FFFF) or up to U+FFFF,
// each in native or swapped order. 0 converts nothing and gives false.
inline constexpr std::uint8_t kRangeNone = 0;
inline constexpr std::uint8_t kRangeFullNative = 1;
inline constexpr std::uint8_t kRangeFullSwapped = 2;
inline constexpr std::uint8_t kRangeBmpNative = 3;
inline constexpr std::uint8_t kRangeBmpSwapped = 4;

// What happens to a U+FEFF at the very start of the input: kept, dropped, or kept after a BOM
// that the conversion writes first (U+FEFF in the output's order, or EF BB BF for UTF-8).
inline constexpr std::uint8_t kBomKeep = 0;
inline constexpr std::uint8_t kBomDrop = 1;
inline constexpr std::uint8_t kBomWrite = 2;

// What happens at the first bad sequence or code point: stop with an empty output (apart from a
// written BOM), stop keeping what was converted, skip it, or replace it by U+FFFD. The first two
// give false; the last two still give true.
inline constexpr std::uint8_t kErrorStopEmpty = 0;
inline constexpr std::uint8_t kErrorStopKeep = 1;
inline constexpr std::uint8_t kErrorSkip = 2;
inline constexpr std::uint8_t kErrorReplace = 3;

// A code point is written only when it came from a well-formed sequence, lies within the output
// range and is neither a surrogate, a noncharacter (U+FDD0-U+FDEF, xxFFFE, xxFFFF) nor U+FFFD
// (which in the input always marks an earlier loss). A malformed sequence never takes with it a
// byte or unit that could begin a sequence of its own.
bool UTF8ToUTF16(std::string_view bytes, std::u16string& out, std::uint8_t outputRange, std::uint8_t bomMode,
                 std::uint8_t errorMode);
bool UTF16ToUTF16(std::u16string_view text, std::u16string& out, std::uint8_t inputForm,
                  std::uint8_t outputRange, std::uint8_t bomMode, std::uint8_t errorMode);
bool UTF16ToUTF8(std::u16string_view text, std::string& out, std::uint8_t inputForm, std::uint8_t bomMode,
                 std::uint8_t errorMode);

// Exact conversions for file names and environment texts, where every Unicode scalar value
// (noncharacters and U+FFFD included) is a legitimate character and nothing may be replaced or
// dropped: false on an unpaired surrogate or a malformed UTF-8 sequence, with the output empty.
bool UTF16ToUTF8Exact(std::u16string_view text, std::string& out);
bool UTF8ToUTF16Exact(std::string_view bytes, std::u16string& out);

// UTF-8 to native UTF-16, leading BOM dropped, bad sequences replaced by U+FFFD.
std::u16string UTF8ToWide(std::string_view bytes);
// True when the bytes are UTF-8 without a single bad sequence or code point (a leading BOM is fine).
bool IsValidUTF8(std::string_view bytes);
// Native UTF-16 (unwrapped first) to UTF-8, leading BOM dropped, bad units replaced by U+FFFD.
std::string WideToUTF8(std::u16string_view text);
// Bytes that start FE FF are UTF-16BE (an odd last byte counts as the high byte of a final unit);
// anything else is UTF-8. The BOM is dropped and bad input replaced by U+FFFD.
std::u16string TextToWide(std::string_view bytes);
// A text whose first unit has the high byte E7 and whose second has F8 carries a length tag
// n = (second's low byte) * 256 + (first's low byte): the result is the n units after the tag,
// at most what is there. Any other text comes back unchanged.
std::u16string_view UnwrapWideString(std::u16string_view text);

}  // namespace pdf
