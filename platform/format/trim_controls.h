#pragma once

// Trimming of the texts the parsers read: blanks and control characters around a number, date or
// time are dropped. It looks at nothing inside the text.

#include <string>

namespace platform::detail {

// The text without the leading and trailing characters at or below the space (controls included).
inline std::string TrimmedOfControls(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace platform::detail
