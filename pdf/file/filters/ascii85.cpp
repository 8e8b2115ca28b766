/*
 * Decodes three PDF filter encodings from a whole buffer into a string: ASCII85, hex strings in
 * angle brackets, and RunLength. ASCII85DecodeString first builds a cleaned digit text, then
 * converts it five digits at a time through GroupValue and AppendGroup. HexStringToBytes
 * normalizes digits before pairing them through HexDigit. RunLengthDecodeString walks the length
 * bytes and throws EPDFFilterError when the output would pass max_output.
 */
#include "pdf/file/filters/ascii85.h"

#include <cstdint>

#include "pdf/file/filters/filter_common.h"

namespace pdf {
namespace {

// Writes the top bytes of the 32-bit value, most significant first; bytes 2 of 0x41424344 gives
// 0x41 and 0x42.
void AppendGroup(std::string& out, std::uint64_t value, std::size_t bytes) {
    if (value > 0xFFFFFFFFu) {
        value = 0;  // a group beyond 32 bits is damaged: it stands for zero bytes
    }
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (24 - 8 * i)) & 0xFFu));
    }
}

// Reads five base-85 digits, with '!' standing for 0 and 'u' for 84; five 'u' give 85^5 - 1, which
// is above 32 bits.
std::uint64_t GroupValue(const char* group) {
    std::uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        value = value * 85 + static_cast<std::uint64_t>(static_cast<unsigned char>(group[i]) - 33u);
    }
    return value;
}

// Accepts uppercase only, because HexStringToBytes uppercases letters before calling it.
int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string ASCII85DecodeString(std::string_view data) {
    std::string text;
    text.reserve(data.size());
    std::size_t end_mark = std::string::npos;  // just after the last "~>"
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        // z expands to five '!' digits, a group of value zero; whitespace and characters outside
        // '!' to 'u' are dropped.
        if (c == 'z') {
            text.append(5, '!');
        } else if (c == '~') {
            text.push_back('~');
            if (i + 1 < data.size() && data[i + 1] == '>') {
                text.push_back('>');
                ++i;
                end_mark = text.size();
            }
        } else if (c >= '!' && c <= 'u') {
            text.push_back(static_cast<char>(c));
        }
    }
    // Without a closing ~> nothing is decoded.
    if (end_mark == std::string::npos) {
        return {};
    }
    // Cuts the text at the last ~>, dropping it and anything after it.
    text.resize(end_mark - 2);
    std::string out;
    out.reserve(text.size() / 5 * 4 + 4);
    std::size_t pos = 0;
    for (; pos + 5 <= text.size(); pos += 5) {
        AppendGroup(out, GroupValue(text.data() + pos), 4);
    }
    const std::size_t rest = text.size() - pos;
    // A trailing partial group of n digits is padded with 'u' and gives n - 1 bytes, so 3 digits
    // give 2 bytes; a single leftover digit is dropped.
    if (rest >= 2) {
        char group[5] = {'u', 'u', 'u', 'u', 'u'};
        text.copy(group, rest, pos);
        AppendGroup(out, GroupValue(group), rest - 1);
    }
    return out;
}

std::string HexStringToBytes(std::string_view text) {
    // Text not wrapped in angle brackets decodes to an empty string.
    if (text.size() < 2 || text.front() != '<' || text.back() != '>') {
        return {};
    }
    std::string digits;
    digits.reserve(text.size());
    for (const char ch : text.substr(1, text.size() - 2)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') {
            digits.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            digits.push_back(static_cast<char>(c));
        }
    }
    // An odd digit count gets a trailing 0, so <A1B> gives 0xA1 and 0xB0.
    if (digits.size() % 2 != 0) {
        digits.push_back('0');
    }
    std::string out;
    out.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = HexDigit(static_cast<unsigned char>(digits[i]));
        const int lo = HexDigit(static_cast<unsigned char>(digits[i + 1]));
        // Letters G to Z pass the filter but HexDigit rejects them, so their pair becomes a zero
        // byte.
        out.push_back(hi < 0 || lo < 0 ? '\0' : static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string RunLengthDecodeString(std::string_view data, std::size_t max_output) {
    std::string out;
    std::size_t pos = 0;
    while (pos < data.size()) {
        const auto length = static_cast<unsigned char>(data[pos++]);
        if (length == 128) {
            break;
        }
        // A length of 0 to 127 copies length + 1 literal bytes. A length of 129 to 255 repeats the
        // next byte 257 - length times, so 254 gives 3 copies. 128 ends the data.
        const std::size_t run = length < 128 ? length + 1u : 257u - length;
        // The check runs before anything is appended, so the output never passes max_output.
        if (out.size() + run > max_output) {
            throw EPDFFilterError("RunLength: output exceeds the limit");
        }
        if (length < 128) {
            // A literal run cut short by the end of data copies only the bytes that remain.
            const std::size_t count = std::min<std::size_t>(length + 1u, data.size() - pos);
            out.append(data.substr(pos, count));
            pos += count;
        } else if (pos < data.size()) {
            out.append(run, data[pos]);
            ++pos;
        }
    }
    return out;
}

}  // namespace pdf
