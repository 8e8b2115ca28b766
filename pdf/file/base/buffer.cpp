/*
 * Reads forward through bytes held either in the buffer's own string or in caller memory, both
 * reached through the single view source_, with position_ as the cursor. Every read goes through
 * Take, which cuts the count down to what is left and moves the cursor past the bytes it returns.
 * The searches look only at Rest and never move the cursor. Each Load first calls Clear, so a new
 * source always starts at position 0 and drops any string kept from before.
 */
#include "pdf/file/base/buffer.h"

#include <array>
#include <cstring>
#include <utility>

namespace pdf {

void TZembBuffer::Clear() {
    source_ = {};
    owned_.clear();
    // clear() alone keeps the capacity, so a large earlier text would stay allocated until the
    // next load.
    owned_.shrink_to_fit();
    position_ = 0;
}

void TZembBuffer::LoadFromString(std::string text) {
    Clear();
    // The string is moved in before the view is taken, because source_ must point into owned_'s
    // final storage; the other order would leave source_ on the moved-from argument.
    owned_ = std::move(text);
    source_ = owned_;
}

void TZembBuffer::LoadFromView(std::string_view bytes) {
    Clear();
    source_ = bytes;
}

void TZembBuffer::SetPosition(std::int64_t position) {
    // Position equal to Length() is allowed and leaves nothing to read; 10 on a 10-byte source is
    // accepted, 11 is refused.
    if (position >= 0 && position <= Length()) {
        position_ = position;
    }
}

std::string_view TZembBuffer::Take(std::int64_t count) {
    if (count <= 0) {
        return {};
    }
    // Compared against what is left, so a huge count can neither overflow nor allocate.
    const std::int64_t available = Length() - position_;
    // For 10 bytes at position 4, a count of INT64_MAX becomes 6 and the position ends at 10.
    const std::int64_t n = count < available ? count : available;
    const std::string_view bytes =
        source_.substr(static_cast<std::size_t>(position_), static_cast<std::size_t>(n));
    position_ += n;
    return bytes;
}

void TZembBuffer::ReadBytes(std::int64_t count, TZembByteArray& out) {
    const std::string_view bytes = Take(count);
    out.assign(bytes.begin(), bytes.end());
}

void TZembBuffer::ReadString(std::int64_t count, std::string& out) {
    out.assign(Take(count));
}

std::int64_t TZembBuffer::IndexOfByte(std::uint8_t value) const {
    const std::string_view rest = Rest();
    // An empty rest, at the end or on an empty source, answers -1 before memchr is asked to
    // search.
    if (rest.empty()) {
        return -1;
    }
    const void* hit = std::memchr(rest.data(), value, rest.size());
    return hit == nullptr ? -1 : static_cast<const char*>(hit) - rest.data();
}

std::int64_t TZembBuffer::IndexOfMembership(const TZembByteArray& set, bool wanted) const {
    // One flag per byte value, so each byte of rest is checked in constant time; repeated bytes in
    // set just set the same flag again.
    std::array<bool, 256> member{};
    for (const std::uint8_t b : set) {
        member[b] = true;
    }
    const std::string_view rest = Rest();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // With an empty set no byte is a member, so IndexOfAny finds nothing (-1) and
        // IndexOfNotAny stops at offset 0 whenever a byte remains.
        if (member[static_cast<unsigned char>(rest[i])] == wanted) {
            return static_cast<std::int64_t>(i);
        }
    }
    return -1;
}

std::int64_t TZembBuffer::IndexOfAny(const TZembByteArray& set) const {
    return IndexOfMembership(set, true);
}

std::int64_t TZembBuffer::IndexOfNotAny(const TZembByteArray& set) const {
    return IndexOfMembership(set, false);
}

}  // namespace pdf
