/*
 * Checks the byte reader against its rules: counts past the end are cut short, positions outside
 * 0..Length() are refused, counts of zero or below read nothing, searches report offsets from the
 * position without moving it, and reloading or clearing starts over. The last test maps 5 GiB of
 * sparse memory to show that positions beyond 32 bits are kept and read exactly.
 */
#include "pdf/file/base/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pdf {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

TEST(TZembBuffer, ReadsAndSearchesAShortText) {
    TZembBuffer buffer;
    buffer.LoadFromString("ab");
    EXPECT_EQ(buffer.IndexOfByte('b'), 1);
    EXPECT_EQ(buffer.IndexOfByte('c'), -1);
    std::string text;
    // Asking for 5 bytes of a 2-byte text returns both and stops at position 2.
    buffer.ReadString(5, text);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(buffer.Position(), 2);
    // 3 is past the length of 2, so the position stays at 2.
    buffer.SetPosition(3);
    EXPECT_EQ(buffer.Position(), 2);
    buffer.ReadString(1, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(buffer.IndexOfByte('a'), -1);
}

TEST(TZembBuffer, RefusesHostilePositionsAndCounts) {
    TZembBuffer buffer;
    buffer.LoadFromString("0123456789");
    // Each round first sets a valid position of 4, so a refused value shows as 4 still being
    // there; 1 << 32 is refused here only because it is past the 10-byte length.
    for (const std::int64_t bad :
         {std::int64_t{-1}, kInt64Min, std::int64_t{11}, kInt64Max, std::int64_t{1} << 32}) {
        buffer.SetPosition(4);
        buffer.SetPosition(bad);
        EXPECT_EQ(buffer.Position(), 4) << bad;
    }
    std::string text = "stale";
    // A count of zero or below replaces the earlier contents with an empty string and leaves the
    // position alone.
    for (const std::int64_t none : {std::int64_t{0}, std::int64_t{-1}, kInt64Min}) {
        buffer.ReadString(none, text);
        EXPECT_EQ(text, "") << none;
        EXPECT_EQ(buffer.Position(), 4);
    }
    TZembByteArray bytes;
    // The largest count is cut to the 6 bytes left from position 4.
    buffer.ReadBytes(kInt64Max, bytes);
    EXPECT_EQ(bytes, (TZembByteArray{'4', '5', '6', '7', '8', '9'}));
    EXPECT_EQ(buffer.Position(), 10);
    // A position equal to the length is valid.
    buffer.SetPosition(10);
    EXPECT_EQ(buffer.Position(), 10);
}

TEST(TZembBuffer, SearchesSetsFromThePosition) {
    TZembBuffer buffer;
    buffer.LoadFromString("  \t<< /Name");
    const TZembByteArray blanks{' ', '\t'};
    const TZembByteArray delimiters{'<', '/'};
    // Offsets are counted from the position: two spaces and a tab come before the '<' at offset 3.
    EXPECT_EQ(buffer.IndexOfNotAny(blanks), 3);
    EXPECT_EQ(buffer.IndexOfAny(delimiters), 3);
    buffer.SetPosition(5);
    EXPECT_EQ(buffer.IndexOfNotAny(blanks), 1);
    EXPECT_EQ(buffer.IndexOfAny(delimiters), 1);
    // An empty set matches nothing for IndexOfAny, and for IndexOfNotAny the byte at the position
    // is already outside it.
    EXPECT_EQ(buffer.IndexOfAny({}), -1);
    EXPECT_EQ(buffer.IndexOfNotAny({}), 0);
    EXPECT_EQ(buffer.Position(), 5);
    buffer.SetPosition(buffer.Length());
    EXPECT_EQ(buffer.IndexOfNotAny(blanks), -1);
}

TEST(TZembBuffer, ClearAndReloadStartAfresh) {
    TZembBuffer buffer;
    buffer.LoadFromString("abc");
    buffer.SetPosition(2);
    buffer.LoadFromString("xy");
    EXPECT_EQ(buffer.Position(), 0);
    EXPECT_EQ(buffer.Length(), 2);
    buffer.Clear();
    EXPECT_EQ(buffer.Length(), 0);
    EXPECT_EQ(buffer.IndexOfByte(0), -1);
    TZembByteArray bytes{1};
    // A read on an empty buffer still assigns, so the byte placed here beforehand is gone.
    buffer.ReadBytes(1, bytes);
    EXPECT_TRUE(bytes.empty());
}

// Positions past 4 GiB over a sparse read-only mapping: the zero pages cost no memory, and the
// one page written holds the marker.
TEST(TZembBuffer, PositionsBeyondFourGiB) {
#if defined(__linux__) && UINTPTR_MAX > 0xFFFFFFFFu
    // 5 GiB is past 4 GiB with room for the marker; MAP_NORESERVE lets the mapping succeed without
    // backing memory.
    const std::size_t size = (std::size_t{5} << 30);
    void* map =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) {
        GTEST_SKIP() << "cannot reserve 5 GiB of address space here";
    }
    char* bytes = static_cast<char*>(map);
    // 2^32 + 10 needs more than 32 bits, so a position wrapped to 32 bits would land near the
    // start and miss it.
    const std::int64_t marker = (std::int64_t{1} << 32) + 10;
    std::memcpy(bytes + marker, "xyz", 3);
    {
        TZembBuffer buffer;
        buffer.LoadFromView(std::string_view(bytes, size));
        EXPECT_EQ(buffer.Length(), static_cast<std::int64_t>(size));
        // Starting 5 bytes before the marker, the zero bytes in between put the first 'x' and the
        // first non-zero byte both at offset 5.
        buffer.SetPosition(marker - 5);
        EXPECT_EQ(buffer.Position(), marker - 5);
        EXPECT_EQ(buffer.IndexOfByte('x'), 5);
        EXPECT_EQ(buffer.IndexOfNotAny({0}), 5);
        buffer.SetPosition(marker);
        std::string text;
        buffer.ReadString(3, text);
        EXPECT_EQ(text, "xyz");
        EXPECT_EQ(buffer.Position(), marker + 3);
        buffer.SetPosition(static_cast<std::int64_t>(size) + 1);
        EXPECT_EQ(buffer.Position(), marker + 3);
        buffer.SetPosition(static_cast<std::int64_t>(size) - 2);
        // Two bytes before the end, the largest count yields just those two zero bytes.
        buffer.ReadString(kInt64Max, text);
        EXPECT_EQ(text, std::string(2, '\0'));
    }
    // Unmapped only after the buffer's scope has closed, because the buffer holds a view into this
    // memory.
    munmap(map, size);
#else
    GTEST_SKIP() << "needs a 64-bit Linux address space";
#endif
}

}  // namespace
}  // namespace pdf
