#include "pdf/file/filters/lzw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace pdf {
namespace {

constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kFirstFreeCode = 258;
constexpr unsigned kTableSize = 4096;

// Reads codes of the current width from the data, most significant bit first.
class CodeReader {
  public:
    explicit CodeReader(std::string_view data) : data_(data) {}

    // False when fewer than width bits are left.
    bool Read(unsigned width, unsigned& code) {
        if (bit_pos_ + width > data_.size() * 8) {
            return false;
        }
        unsigned value = 0;
        for (unsigned taken = 0; taken < width;) {
            const std::size_t byte = bit_pos_ / 8;
            const unsigned offset = static_cast<unsigned>(bit_pos_ % 8);
            const unsigned avail = 8 - offset;
            const unsigned take = std::min(avail, width - taken);
            const unsigned bits =
                (static_cast<unsigned char>(data_[byte]) >> (avail - take)) & ((1u << take) - 1);
            value = (value << take) | bits;
            taken += take;
            bit_pos_ += take;
        }
        code = value;
        return true;
    }

  private:
    std::string_view data_;
    std::size_t bit_pos_ = 0;
};

// The string table as prefix links: entry = entry[prefix] + suffix, so adding one is O(1).
struct StringTable {
    std::array<std::uint16_t, kTableSize> prefix{};
    std::array<std::uint8_t, kTableSize> suffix{};
    std::array<std::uint8_t, kTableSize> first{};
    std::array<std::uint16_t, kTableSize> length{};

    StringTable() {
        for (unsigned i = 0; i < 256; ++i) {
            suffix[i] = first[i] = static_cast<std::uint8_t>(i);
            length[i] = 1;
        }
    }

    void Append(unsigned code, std::string& out) const {
        const std::size_t start = out.size();
        out.resize(start + length[code]);
        for (std::size_t i = start + length[code]; i-- > start;) {
            out[i] = static_cast<char>(suffix[code]);
            code = prefix[code];
        }
    }
};

}  // namespace

std::string TPDFLZWDecompressor::Decode(std::string_view data, const TPDFLZWParms& parms,
                                        std::size_t max_output) const {
    const unsigned early = EarlyChange ? 1 : 0;
    auto table = std::make_unique<StringTable>();
    std::string out;
    out.reserve(std::min(max_output, data.size() * 3));
    CodeReader reader(data);
    unsigned width = 9;
    unsigned next = kFirstFreeCode;
    int previous = -1;
    unsigned code = 0;
    while (reader.Read(width, code) && code != kEndCode) {
        if (code == kClearCode) {
            width = 9;
            next = kFirstFreeCode;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > 255) {
                break;  // the first code after a clear must be a literal byte
            }
        } else if (code > next || (code == next && next == kTableSize)) {
            break;  // a code not yet defined: damaged data
        }
        if (previous >= 0 && next < kTableSize) {
            // code == next is the case where the new string is the previous one plus its own first byte.
            const std::uint8_t first = code < next ? table->first[code] : table->first[previous];
            table->prefix[next] = static_cast<std::uint16_t>(previous);
            table->suffix[next] = first;
            table->first[next] = table->first[previous];
            table->length[next] = static_cast<std::uint16_t>(table->length[previous] + 1);
            ++next;
        }
        if (out.size() + table->length[code] > max_output) {
            throw EPDFFilterError("LZW: output exceeds the limit");
        }
        table->Append(code, out);
        if (next + early >= (1u << width) && width < 12) {
            ++width;
        }
        previous = static_cast<int>(code);
    }
    return UndoPredictor(out, parms);
}

}  // namespace pdf
