#include "pdf/file/objects/object_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace pdf {
namespace {

// What is handed out is aligned, never overlaps what was handed out before (across blocks of
// growing size, and for a request larger than the next block), and goes back at once.
TEST(ObjectArena, HandsOutAlignedSeparateMemoryAndGivesItBackAtOnce) {
    ObjectArena arena;
    EXPECT_EQ(arena.BytesHeld(), 0u);
    struct Piece {
        unsigned char* at;
        std::size_t size;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < 3000; ++i) {
        const std::size_t size = 1 + i % 97;
        auto* at = static_cast<unsigned char*>(arena.Allocate(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % ObjectArena::kAlignment, 0u);
        std::memset(at, static_cast<int>(i % 251), size);
        pieces.push_back({at, size});
    }
    auto* large = static_cast<unsigned char*>(arena.Allocate(200 * 1024));
    std::memset(large, 7, 200 * 1024);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<unsigned char> expected(pieces[i].size, static_cast<unsigned char>(i % 251));
        EXPECT_EQ(std::memcmp(pieces[i].at, expected.data(), expected.size()), 0);
    }
    EXPECT_GE(arena.BytesHeld(), 200u * 1024);
    arena.Clear();
    EXPECT_EQ(arena.BytesHeld(), 0u);
    EXPECT_NE(arena.Allocate(8), nullptr);
}

TEST(ObjectArena, RefusesAPieceLargerThanABlock) {
    ObjectArena arena;
    EXPECT_THROW(arena.Allocate(4 * 1024 * 1024), std::bad_alloc);
}

}  // namespace
}  // namespace pdf
