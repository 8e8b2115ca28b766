#pragma once

// Hexadecimal text for the tests' tables of published vectors.

#include <stdexcept>
#include <string>
#include <string_view>

#include "pdf/file/crypto/digest.h"

namespace pdf::test {

inline std::string ToHex(std::string_view bytes) {
    return DigestToHex(bytes);
}

// Blanks are skipped so long vectors can be written in groups as the standards print them.
inline std::string FromHex(std::string_view hex) {
    std::string bytes;
    int high = -1;
    for (const char c : hex) {
        if (c == ' ') {
            continue;
        }
        int value = 0;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            throw std::invalid_argument("not a hexadecimal digit in a test vector");
        }
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0) {
        throw std::invalid_argument("odd number of hexadecimal digits in a test vector");
    }
    return bytes;
}

}  // namespace pdf::test
