/*
 * Reads and edits, in place, a compound file held in memory. The constructor checks the header,
 * loads the FAT from the header's sector list, and follows chains to the directory, the mini FAT
 * and the root's mini stream; ok_ is set only if it gets through all of these. Root children are
 * found by walking the root's sibling tree in order. Stream bytes are located as pieces in regular
 * or mini sectors. Renaming rewrites one entry's name and rebuilds the sibling tree from the
 * sorted names. Overwriting replaces bytes piece by piece, and only at the same length, so no size
 * field or chain changes.
 */
#include "testsupport/compound_file.h"

#include <algorithm>
#include <cctype>

namespace testsupport {

namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kHeaderFatSectors = 109;  // the FAT sectors the header itself lists
constexpr std::size_t kEntryBytes = 128;
constexpr std::size_t kNameBytes = 64;  // 31 UTF-16 code units and the terminating zero
constexpr std::size_t kMiniSectorBytes = 64;
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFF9;
// BuildTree returns this for an empty range, and ChildrenOf stops on it because it exceeds
// kLastRegularSector.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr unsigned char kBlack = 1;

// Directory entry fields.
constexpr std::size_t kNameLength = 64, kLeft = 68, kRight = 72, kChild = 76, kStart = 116, kSize = 120;
constexpr std::size_t kColour = 67;

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The order of siblings: the shorter name first, then code unit by code unit in upper case.
bool Before(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

CompoundFile::CompoundFile(std::string bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < kHeaderBytes || bytes_.compare(0, kSignature.size(), kSignature) != 0) {
        return;
    }
    // Byte 0x1E holds the sector size as a power of two: 9 gives 512 and 12 gives 4096.
    sectorSize_ = std::size_t{1} << (static_cast<unsigned char>(bytes_[0x1E]));
    if ((sectorSize_ != 512 && sectorSize_ != 4096) || bytes_[0x20] != 6 || U32(0x48) != 0) {
        return;  // sectors of other sizes, or FAT sectors beyond the header's list
    }
    for (std::size_t i = 0; i < kHeaderFatSectors; ++i) {
        const std::uint32_t sector = U32(0x4C + 4 * i);
        // Values above kLastRegularSector are markers rather than positions in the file, so they
        // are skipped.
        if (sector > kLastRegularSector) {
            continue;
        }
        // Each listed FAT sector must lie wholly within bytes_; otherwise the constructor returns
        // with ok_ still false.
        if (SectorAt(sector) + sectorSize_ > bytes_.size()) {
            return;
        }
        for (std::size_t j = 0; j < sectorSize_; j += 4) {
            // Each 4-byte value gives the sector that follows one sector, so a sector's number is
            // its index into fat_.
            fat_.push_back(U32(SectorAt(sector) + j));
        }
    }
    // The directory sectors come from the chain starting at header field 0x30, and the mini FAT
    // sectors from the chain at 0x3C.
    directory_ = Chain(U32(0x30), fat_);
    for (const std::uint32_t sector : Chain(U32(0x3C), fat_)) {
        for (std::size_t j = 0; j < sectorSize_; j += 4) {
            miniFat_.push_back(U32(SectorAt(sector) + j));
        }
    }
    if (directory_.empty()) {
        return;
    }
    // The root entry's start sector begins the mini stream, which holds the mini sectors of small
    // streams.
    miniStream_ = Chain(U32(EntryAt(0) + kStart), fat_);
    ok_ = true;
}

std::uint32_t CompoundFile::U32(std::size_t at) const {
    std::uint32_t value = 0;
    // Little-endian: the bytes 01 02 00 00 give 0x201, which is 513.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
    }
    return value;
}

std::size_t CompoundFile::SectorAt(std::uint32_t sector) const {
    // The +1 skips the header, which takes one sector: with 512-byte sectors, sector 0 is at 512
    // and sector 3 at 2048.
    return (static_cast<std::size_t>(sector) + 1) * sectorSize_;
}

// The sectors of a chain, ended where it ends or leaves the table (never looping: at most as many
// sectors as the table has).
std::vector<std::uint32_t> CompoundFile::Chain(std::uint32_t start,
                                               const std::vector<std::uint32_t>& table) const {
    std::vector<std::uint32_t> chain;
    // End and free markers exceed every index and end the loop. The size cap stops a chain that
    // loops back on itself.
    for (std::uint32_t s = start; s < table.size() && chain.size() < table.size(); s = table[s]) {
        chain.push_back(s);
    }
    return chain;
}

std::size_t CompoundFile::EntryAt(std::uint32_t entry) const {
    const std::size_t perSector = sectorSize_ / kEntryBytes;
    // A 512-byte sector holds 4 entries, so entry 9 lies in directory_[2] at offset 128. at()
    // throws for an entry past the directory.
    return SectorAt(directory_.at(entry / perSector)) + (entry % perSector) * kEntryBytes;
}

std::string CompoundFile::EntryName(std::uint32_t entry) const {
    const std::size_t at = EntryAt(entry);
    // The length counts bytes including the terminator and is capped at 64 so reads stay inside
    // the name field: a length of 10 gives 4 characters.
    const std::size_t length = std::min<std::size_t>(U32(at + kNameLength) & 0xFFFF, kNameBytes);
    std::string name;
    for (std::size_t i = 0; i + 1 < length / 2; ++i) {
        name.push_back(bytes_[at + 2 * i]);  // the low byte: the names edited here are ASCII
    }
    return name;
}

void CompoundFile::ChildrenOf(std::uint32_t node, std::vector<std::uint32_t>& out) const {
    // The bound on out stops a looping tree once it passes the number of entries the directory can
    // hold.
    if (node > kLastRegularSector || out.size() > directory_.size() * (sectorSize_ / kEntryBytes)) {
        return;
    }
    const std::size_t at = EntryAt(node);
    // Visiting left, then the node, then right gives the siblings in ascending order.
    ChildrenOf(U32(at + kLeft), out);
    out.push_back(node);
    ChildrenOf(U32(at + kRight), out);
}

std::vector<std::string> CompoundFile::RootChildren() const {
    std::vector<std::uint32_t> children;
    ChildrenOf(U32(EntryAt(0) + kChild), children);
    std::vector<std::string> names;
    for (const std::uint32_t child : children) {
        names.push_back(EntryName(child));
    }
    return names;
}

std::optional<std::uint32_t> CompoundFile::RootChild(std::string_view name) const {
    std::vector<std::uint32_t> children;
    ChildrenOf(U32(EntryAt(0) + kChild), children);
    for (const std::uint32_t child : children) {
        if (EntryName(child) == name) {
            return child;
        }
    }
    return std::nullopt;
}

std::uint32_t CompoundFile::BuildTree(std::vector<std::uint32_t>::const_iterator first,
                                      std::vector<std::uint32_t>::const_iterator last) {
    if (first == last) {
        return kNoStream;
    }
    // The middle entry becomes the root and each half becomes a subtree: of five sorted entries,
    // the third goes on top and the first two go left.
    const auto middle = first + (last - first) / 2;
    const std::size_t at = EntryAt(*middle);
    PutU32(bytes_, at + kLeft, BuildTree(first, middle));
    PutU32(bytes_, at + kRight, BuildTree(middle + 1, last));
    bytes_[at + kColour] = static_cast<char>(kBlack);
    return *middle;
}

bool CompoundFile::RenameRootChild(std::string_view from, std::string_view to) {
    const std::optional<std::uint32_t> entry = RootChild(from);
    // The new name plus its terminator must fit in 64 bytes, so 31 characters pass and 32 are
    // refused.
    if (!ok_ || !entry || (to.size() + 1) * 2 > kNameBytes) {
        return false;
    }
    const std::size_t at = EntryAt(*entry);
    // Zeroing the whole field clears any trailing characters of a longer old name and leaves a
    // zero high byte in each new code unit.
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), kNameBytes, '\0');
    for (std::size_t i = 0; i < to.size(); ++i) {
        bytes_[at + 2 * i] = to[i];
    }
    const std::size_t length = (to.size() + 1) * 2;
    bytes_[at + kNameLength] = static_cast<char>(length);
    bytes_[at + kNameLength + 1] = '\0';
    std::vector<std::uint32_t> children;
    ChildrenOf(U32(EntryAt(0) + kChild), children);
    // Sibling order depends on the names, so the renamed entry may belong elsewhere. The siblings
    // are re-sorted, the tree is rebuilt, and the root is pointed at the new top.
    std::sort(children.begin(), children.end(),
              [this](std::uint32_t a, std::uint32_t b) { return Before(EntryName(a), EntryName(b)); });
    PutU32(bytes_, EntryAt(0) + kChild, BuildTree(children.begin(), children.end()));
    return true;
}

// Where the stream's bytes lie in the file: in regular sectors, or for a stream smaller than the
// cutoff in the mini sectors of the root's mini stream.
std::vector<CompoundFile::Piece> CompoundFile::StreamPieces(std::uint32_t entry) const {
    const std::size_t at = EntryAt(entry);
    std::size_t left = U32(at + kSize);
    std::vector<Piece> pieces;
    // Streams at least as large as the cutoff in header field 0x38 use regular sectors.
    if (left >= U32(0x38)) {
        for (const std::uint32_t sector : Chain(U32(at + kStart), fat_)) {
            pieces.push_back({SectorAt(sector), std::min(left, sectorSize_)});
            left -= pieces.back().size;
        }
    } else {
        for (const std::uint32_t mini : Chain(U32(at + kStart), miniFat_)) {
            // A mini sector maps to an offset in the mini stream and then to a regular sector:
            // with 512-byte sectors, mini sector 10 is at offset 640, which is miniStream_[1] plus
            // 128.
            const std::size_t offset = static_cast<std::size_t>(mini) * kMiniSectorBytes;
            pieces.push_back({SectorAt(miniStream_.at(offset / sectorSize_)) + offset % sectorSize_,
                              std::min(left, kMiniSectorBytes)});
            left -= pieces.back().size;
        }
    }
    if (left != 0) {
        pieces.clear();  // a chain shorter than the stream
    }
    return pieces;
}

std::optional<std::string> CompoundFile::Stream(std::string_view name) const {
    const std::optional<std::uint32_t> entry = ok_ ? RootChild(name) : std::nullopt;
    if (!entry) {
        return std::nullopt;
    }
    std::string stream;
    for (const Piece& piece : StreamPieces(*entry)) {
        // If StreamPieces cleared its list because the chain was too short, the result is an empty
        // string.
        stream.append(bytes_, piece.at, piece.size);
    }
    return stream;
}

bool CompoundFile::OverwriteStream(std::string_view name, std::string_view bytes) {
    const std::optional<std::string> old = Stream(name);
    // Requiring the same length means StreamPieces gives the same pieces that Stream read, so no
    // size field or chain needs changing.
    if (!old || old->size() != bytes.size()) {
        return false;
    }
    std::size_t from = 0;
    for (const Piece& piece : StreamPieces(*RootChild(name))) {
        // Each replacement has the same length as the piece, so bytes_ keeps its size and every
        // other offset stays valid.
        bytes_.replace(piece.at, piece.size, bytes.substr(from, piece.size));
        from += piece.size;
    }
    return true;
}

}  // namespace testsupport
