#pragma once

// A byte reader with a 64-bit position over 8-bit text: the CMap and font tokenizers walk their
// input with it. Positions and counts are signed 64-bit so that offsets past 4 GiB and hostile
// negative values are represented as they are and refused, not wrapped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

using TZembByteArray = std::vector<std::uint8_t>;

class TZembBuffer {
  public:
    TZembBuffer() = default;
    ~TZembBuffer() { Clear(); }
    // The buffer may hold a view into its own string; a copy or move would leave it dangling.
    TZembBuffer(const TZembBuffer&) = delete;
    TZembBuffer& operator=(const TZembBuffer&) = delete;

    // Back to the empty source, position 0, length 0.
    void Clear();
    // The buffer keeps its own copy of text and starts at position 0.
    void LoadFromString(std::string text);
    // Reads bytes the caller owns, without a copy (a stream's data can be large); the caller
    // keeps them alive and unchanged until the next Load or Clear.
    void LoadFromView(std::string_view bytes);

    std::int64_t Position() const { return position_; }
    std::int64_t Length() const { return static_cast<std::int64_t>(source_.size()); }
    // Accepted only when 0 <= position <= Length(); otherwise the position stays.
    void SetPosition(std::int64_t position);

    // The next count bytes, fewer at the end, none for count <= 0; the position moves past them.
    void ReadBytes(std::int64_t count, TZembByteArray& out);
    void ReadString(std::int64_t count, std::string& out);

    // Offset from the position of the first byte that equals value, is in set, or is not in set;
    // -1 when there is none up to the end. The position does not move.
    std::int64_t IndexOfByte(std::uint8_t value) const;
    std::int64_t IndexOfAny(const TZembByteArray& set) const;
    std::int64_t IndexOfNotAny(const TZembByteArray& set) const;

  private:
    std::string_view Rest() const { return source_.substr(static_cast<std::size_t>(position_)); }
    std::string_view Take(std::int64_t count);
    std::int64_t IndexOfMembership(const TZembByteArray& set, bool wanted) const;

    std::string owned_;
    std::string_view source_;
    std::int64_t position_ = 0;
};

}  // namespace pdf
