#pragma once

// Memory for the objects of one pool: taken from the system in large blocks, handed out in
// order and given back only all at once. It knows nothing of the objects it holds: building,
// destroying and freeing them one by one is the pool's business. Under AddressSanitizer, memory
// not handed out or no longer used is poisoned, so that a stray access is still reported.

#include <cstddef>
#include <memory>
#include <vector>

namespace pdf {

class ObjectArena {
  public:
    // Everything handed out is aligned to this: every object class of the pool needs no more.
    static constexpr std::size_t kAlignment = alignof(void*);

    ObjectArena() = default;
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;

    // `size` bytes (at most kMaxBlockSize) that stay valid until Clear.
    void* Allocate(std::size_t size);
    // Marks `size` bytes at `memory`, handed out before, as no longer used until Clear.
    static void Retire(void* memory, std::size_t size);
    // Gives every block back to the system.
    void Clear();
    // Bytes taken from the system.
    std::size_t BytesHeld() const { return held_; }

  private:
    // The first block is small, so that the many short-lived pools (a trailer, a cross-reference
    // stream) cost little; each next one doubles, up to a size where taking a block costs
    // nothing per object and an unused tail wastes little.
    static constexpr std::size_t kFirstBlockSize = 4 * 1024;
    static constexpr std::size_t kMaxBlockSize = 1024 * 1024;

    void TakeBlock(std::size_t atLeast);

    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t nextBlockSize_ = kFirstBlockSize;
    std::size_t held_ = 0;
};

}  // namespace pdf
