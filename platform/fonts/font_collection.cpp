// One face of a TrueType collection ("ttcf") written out as a standalone font: its own table
// directory and a copy of the tables it lists. Every offset and count of the collection is
// checked against its size; nothing else of the font is interpreted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/installed_fonts.h"

namespace platform {
namespace {

// The sfnt format stores a table count in 16 bits; real fonts hold a few dozen tables.
constexpr std::uint32_t kMaxTables = 0xFFFF;
// These are the size of the collection header before the first offset slot, the size of a font's
// table directory header, and the size of one table record.
constexpr std::size_t kCollectionHeader = 12;
constexpr std::size_t kOffsetTable = 12;
constexpr std::size_t kTableRecord = 16;
// head.checkSumAdjustment: the whole-file checksum subtracted from this value.
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;
// Byte offset of checkSumAdjustment inside the head table.
constexpr std::size_t kAdjustmentInHead = 8;

// Big-endian reads. Every caller first checks that the bytes read lie within data.
std::uint32_t Read32(std::string_view data, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

std::uint16_t Read16(std::string_view data, std::size_t at) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(data[at]) << 8) |
                                      static_cast<unsigned char>(data[at + 1]));
}

void Put32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

void Append32(std::string& out, std::uint32_t value) {
    out.append(4, '\0');
    Put32(out, out.size() - 4, value);
}

// Sums big-endian 32-bit words with wrap-around and leaves out trailing bytes short of a word. The
// built font is padded to whole words, so nothing is left out here.
std::uint32_t Checksum(std::string_view data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        sum += Read32(data, i);
    }
    return sum;
}

struct Table {
    std::uint32_t Tag;
    std::uint32_t Sum;
    std::uint32_t Offset;
    std::uint32_t Length;
};

}  // namespace

std::string ExtractFromCollection(std::string_view collection, int index) {
    // Every failure returns empty text rather than throwing.
    if (collection.size() < kCollectionHeader || collection.substr(0, 4) != "ttcf" || index < 0) {
        return {};
    }
    const std::uint32_t fonts = Read32(collection, 8);
    // Offset slots follow the 12-byte header, one 32-bit word per face, so face 1's offset sits at
    // byte 16.
    const auto slot = kCollectionHeader + 4 * static_cast<std::size_t>(index);
    // index is non-negative here, so the unsigned comparison is exact.
    if (static_cast<std::uint32_t>(index) >= fonts || slot + 4 > collection.size()) {
        return {};
    }
    const std::size_t directory = Read32(collection, slot);
    if (directory + kOffsetTable > collection.size()) {
        return {};
    }
    const std::uint32_t count = Read16(collection, directory + 4);
    // The record bound is computed in size_t, so count * 16 cannot wrap.
    if (count == 0 || count > kMaxTables ||
        directory + kOffsetTable + count * kTableRecord > collection.size()) {
        return {};
    }
    std::vector<Table> tables;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = directory + kOffsetTable + i * kTableRecord;
        const Table t{Read32(collection, at), Read32(collection, at + 4), Read32(collection, at + 8),
                      Read32(collection, at + 12)};
        // Widened to 64 bits so that an offset near 4 GiB plus a length cannot wrap past the
        // check.
        if (static_cast<std::uint64_t>(t.Offset) + t.Length > collection.size()) {
            return {};
        }
        tables.push_back(t);
    }

    // The face's 12-byte directory header is kept as it is, including its sfnt version and table
    // count.
    std::string out(collection.substr(directory, kOffsetTable));
    std::string body;
    std::size_t headAt = std::string::npos;
    // New table data starts right after the rebuilt directory: with 17 tables, at 12 + 17 * 16 =
    // 284.
    const std::size_t dataStart = kOffsetTable + count * kTableRecord;
    for (const Table& t : tables) {
        Append32(out, t.Tag);
        Append32(out, t.Sum);
        // Offsets are rewritten to the new positions; tag, checksum and length are copied
        // unchanged.
        Append32(out, static_cast<std::uint32_t>(dataStart + body.size()));
        Append32(out, t.Length);
        if (t.Tag == 0x68656164 && t.Length >= kAdjustmentInHead + 4) {  // 'head'
            headAt = dataStart + body.size();
        }
        body.append(collection.substr(t.Offset, t.Length));
        // Each table is padded to a 4-byte boundary, so every later offset is a multiple of 4 and
        // the output is made of whole words.
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    out += body;
    if (headAt != std::string::npos) {
        // The adjustment is zeroed before the whole-file checksum is taken, then replaced by the
        // magic value minus that sum.
        Put32(out, headAt + kAdjustmentInHead, 0);
        Put32(out, headAt + kAdjustmentInHead, kChecksumMagic - Checksum(out));
    }
    return out;
}

}  // namespace platform
