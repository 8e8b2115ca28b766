/*
 * Provides case conversion, trimming and case-blind comparison, all built on the header's per-byte
 * helpers. Bytes above 127 therefore pass through unchanged and compare only by exact value.
 */
#include "rtfreport/textutil.h"

namespace rtf {

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = UpperChar(c);
    }
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = LowerChar(c);
    }
    return out;
}

std::string Trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    // A text made only of such bytes trims to an empty string, since both ends meet.
    while (b < e && Byte(s[b]) <= 32) {
        ++b;
    }
    while (e > b && Byte(s[e - 1]) <= 32) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

std::string TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && Byte(s[e - 1]) <= 32) {
        --e;
    }
    return std::string(s.substr(0, e));
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperChar(a[i]) != UpperChar(b[i])) {
            return false;
        }
    }
    return true;
}

// The length check comes first, so the compared prefix is never cut short; an empty prefix always
// matches.
bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameTextIgnoringCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace rtf
