#pragma once

// The PDF character classes (white space, delimiters, digits) and the end of line that follows
// a "stream" keyword, shared by every reader of PDF text. Rules about a stream's length stay with
// each reader: they differ on purpose.

#include <cstddef>
#include <string_view>

namespace pdf {

// Bytes 0, 9, 10, 12, 13 and 32.
constexpr bool IsPDFWhitespace(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// ( ) < > [ ] / % {   (a "}" is not a delimiter, so it does not end a name).
constexpr bool IsPDFDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' || c == '%' ||
           c == '{';
}

constexpr bool IsDecimalDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsHexDigit(unsigned char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool IsEndOfLine(unsigned char c) {
    return c == 10 || c == 13;
}

// White space that may stand on a line before its end: NUL, TAB, FF and blank.
constexpr bool IsInlineBlank(unsigned char c) {
    return c == 0 || c == 9 || c == 12 || c == 32;
}

// Where a stream's data starts: `afterKeyword` is the position just after "stream"; inline blanks
// are passed over, then CR LF, LF or a lone CR. Returns npos when no end of line follows.
constexpr std::size_t StreamDataStart(std::string_view text, std::size_t afterKeyword) {
    std::size_t p = afterKeyword;
    while (p < text.size() && IsInlineBlank(static_cast<unsigned char>(text[p]))) {
        ++p;
    }
    if (p < text.size() && text[p] == '\r') {
        ++p;
        if (p < text.size() && text[p] == '\n') {
            ++p;
        }
        return p;
    }
    if (p < text.size() && text[p] == '\n') {
        return p + 1;
    }
    return std::string_view::npos;
}

}  // namespace pdf
