/*
 * Byte-string helpers for the engine's text, with 1-based positions wherever a position is given
 * or returned. Every comparison and case change goes through a byte fold applied by MapBytes or
 * CompareBytes. UpperText uses ASCII upper-casing, CompareTextNoCase code-page lowering,
 * CompareTextCase the identity, and LowerText and ignore-case replacing use FoldAsciiLower. The
 * two widenings differ above byte 126: one keeps the values, the other turns them into U+FFFD.
 */
#include "pdf/file/base/text.h"

#include <algorithm>

#include "platform/text/cp1252.h"

namespace pdf {

namespace {

unsigned char FoldAsciiUpper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool IsTrimmed(char c) {
    // Every control byte and the space are trimmed; bytes above 127 are kept, since the byte is
    // read unsigned.
    return static_cast<unsigned char>(c) <= 32;
}

template <class Fold>
std::string MapBytes(std::string_view text, Fold fold) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    }
    return out;
}

template <class Fold>
int CompareBytes(std::string_view a, std::string_view b, Fold fold) {
    // The shorter string sorts first only after a common prefix, so "Typ" against "Type" gives -1.
    // Bytes compare unsigned, so 0xC0 sorts after "z" under SameByte.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

// Every letter of the code page, accented ones too ("CITTÀ" and "Città" are one name).
unsigned char FoldCodePageLower(unsigned char c) {
    return static_cast<unsigned char>(platform::LowerCp1252(static_cast<char>(c)));
}

unsigned char SameByte(unsigned char c) {
    return c;
}

// Offset of part in text at or after from, std::string_view::npos when none.
std::size_t FindFrom(std::string_view text, std::string_view part, std::size_t from, bool ignoreCase) {
    if (!ignoreCase) {
        return text.find(part, from);
    }
    if (part.size() > text.size()) {
        return std::string_view::npos;
    }
    // Slides a window of part's length from from onward, folding both sides.
    for (std::size_t i = from; i + part.size() <= text.size(); ++i) {
        if (CompareBytes(text.substr(i, part.size()), part, FoldAsciiLower) == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::int64_t PosText(std::string_view part, std::string_view text) {
    // "b" in "abc" gives 2, and 0 means not found, so an empty part also gives 0.
    if (part.empty()) {
        return 0;
    }
    const std::size_t at = text.find(part);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::string CopyText(std::string_view text, std::int64_t start, std::int64_t count) {
    // CopyText("startxref", 6, 10) starts within the 9 bytes and only 4 remain from there, giving
    // "xref". A start below 1 counts from 1, and a start past the end gives empty text.
    if (start < 1) {
        start = 1;
    }
    const auto size = static_cast<std::int64_t>(text.size());
    if (count <= 0 || start > size) {
        return {};
    }
    const std::int64_t available = size - (start - 1);
    return std::string(text.substr(static_cast<std::size_t>(start - 1),
                                   static_cast<std::size_t>(std::min(count, available))));
}

std::string TrimText(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}

bool EndsWithText(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

std::string UpperText(std::string_view text) {
    return MapBytes(text, FoldAsciiUpper);
}

std::string LowerText(std::string_view text) {
    return MapBytes(text, FoldAsciiLower);
}

std::string ReplaceInText(std::string_view text, std::string_view oldPart, std::string_view newPart,
                          int flags) {
    if (oldPart.empty()) {
        return std::string(text);
    }
    const bool ignoreCase = (flags & kReplaceIgnoreCase) != 0;
    std::string out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = FindFrom(text, oldPart, from, ignoreCase);
        if (at == std::string_view::npos) {
            break;
        }
        out.append(text.substr(from, at - from));
        out.append(newPart);
        // The search resumes after the replaced part, never inside newPart. Replacing every "aa"
        // in "aaaa" with "a" gives "aa".
        from = at + oldPart.size();
        if ((flags & kReplaceAll) == 0) {
            break;
        }
    }
    out.append(text.substr(from));
    return out;
}

int CompareTextCase(std::string_view a, std::string_view b) {
    return CompareBytes(a, b, SameByte);
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
    return CompareBytes(a, b, FoldCodePageLower);
}

// Returns the bytes unchanged.
std::string CopyToAnsi(std::string_view text) {
    return std::string(text);
}

std::u16string BytesToWide(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), out.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return out;
}

std::u16string AsciiToWide(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 127 and every byte above it become U+FFFD.
        return b <= 126 ? static_cast<char16_t>(b) : u'\uFFFD';
    });
    return out;
}

}  // namespace pdf
