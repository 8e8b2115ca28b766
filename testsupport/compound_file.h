#pragma once

// Test support: edits in place of a compound file (the container of an .xls workbook), so that a
// test can take a workbook another program wrote and rename one of its streams or change bytes of
// one. Reads only what such writers make: the FAT listed whole in the header; anything else fails
// ok() rather than being guessed at.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

class CompoundFile {
  public:
    explicit CompoundFile(std::string bytes);
    // False when the bytes are no compound file this class reads.
    bool ok() const { return ok_; }
    const std::string& bytes() const { return bytes_; }

    // The names of the root storage's children in the order of their tree (ASCII names only).
    std::vector<std::string> RootChildren() const;
    // Renames the root storage's child `from` to `to` and builds the tree of the root's children
    // again in the order the format defines (shorter names first, then code unit by code unit in
    // upper case), every node black: valid whatever the new name's place. False when no child has
    // the name `from`, or `to` is longer than a name can be.
    bool RenameRootChild(std::string_view from, std::string_view to);
    // The bytes of the root storage's child stream `name`.
    std::optional<std::string> Stream(std::string_view name) const;
    // Writes `bytes` over the stream `name`, which keeps its size: false when the sizes differ.
    bool OverwriteStream(std::string_view name, std::string_view bytes);

  private:
    struct Piece {
        std::size_t at;  // in the file
        std::size_t size;
    };
    std::uint32_t U32(std::size_t at) const;
    std::size_t SectorAt(std::uint32_t sector) const;
    std::vector<std::uint32_t> Chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const;
    std::size_t EntryAt(std::uint32_t entry) const;
    std::string EntryName(std::uint32_t entry) const;
    void ChildrenOf(std::uint32_t node, std::vector<std::uint32_t>& out) const;
    std::optional<std::uint32_t> RootChild(std::string_view name) const;
    std::vector<Piece> StreamPieces(std::uint32_t entry) const;
    std::uint32_t BuildTree(std::vector<std::uint32_t>::const_iterator first,
                            std::vector<std::uint32_t>::const_iterator last);

    std::string bytes_;
    bool ok_ = false;
    std::size_t sectorSize_ = 512;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<std::uint32_t> directory_;   // the directory's sectors
    std::vector<std::uint32_t> miniStream_;  // the sectors of the root's mini stream
};

}  // namespace testsupport
