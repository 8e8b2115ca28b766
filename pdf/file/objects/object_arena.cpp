/*
 * Hands out aligned pieces in order from the current block. When a request does not fit, it starts
 * a new, larger block and abandons the old block's tail. AddressSanitizer poisoning follows the
 * life of each piece.
 */
#include "pdf/file/objects/object_arena.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <new>

namespace pdf {

void* ObjectArena::Allocate(std::size_t size) {
    // Example where kAlignment is 8: a 13-byte request rounds to 16, and only the 13 bytes are
    // unpoisoned, so the padding stays guarded.
    const std::size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded > kMaxBlockSize) {
        throw std::bad_alloc();
    }
    if (rounded > left_) {
        TakeBlock(rounded);
    }
    void* result = next_;
    next_ += rounded;
    left_ -= rounded;
    ASAN_UNPOISON_MEMORY_REGION(result, size);
    return result;
}

void ObjectArena::Retire(void* memory, std::size_t size) {
    ASAN_POISON_MEMORY_REGION(memory, size);
}

void ObjectArena::TakeBlock(std::size_t atLeast) {
    // Block sizes go 4 KiB, 8 KiB and so on up to 1 MiB; a request larger than the next block gets
    // a block of exactly its rounded size.
    const std::size_t size = std::max(atLeast, nextBlockSize_);
    blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
    next_ = blocks_.back().bytes.get();
    ASAN_POISON_MEMORY_REGION(next_, size);
    left_ = size;
    held_ += size;
    nextBlockSize_ = std::min(2 * nextBlockSize_, kMaxBlockSize);
}

void ObjectArena::Clear() {
    for (const Block& block : blocks_) {
        // Memory is unpoisoned before it goes back, so the system allocator's later reuse of it is
        // not reported.
        ASAN_UNPOISON_MEMORY_REGION(block.bytes.get(), block.size);
    }
    blocks_.clear();
    blocks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
    nextBlockSize_ = kFirstBlockSize;
    held_ = 0;
}

}  // namespace pdf
