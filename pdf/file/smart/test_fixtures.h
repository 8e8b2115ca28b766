/*
 * An in-memory TStream for tests, kept in a std::string. Read, Write and Seek share one position.
 * Write grows the string when it passes the end, and can be capped by a byte limit so that tests
 * can simulate a short write. Data returns everything written so far.
 */
#pragma once

// A memory stream for the writer and merge tests (the small files come from testsupport/).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pdf/file/base/stream.h"

namespace pdf::test {

// A growing in-memory stream; `limit` makes every write beyond that many bytes short.
class MemoryStream final : public TStream {
  public:
    explicit MemoryStream(std::int64_t limit = -1) : limit_(limit) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        // The count is clamped to the bytes left after the position, so a position at or past the
        // end reads 0 bytes.
        const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(count, Size() - position_));
        std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (count <= 0) {
            return 0;
        }
        std::int64_t n = count;
        if (limit_ >= 0) {
            // The limit caps the absolute position, not each call: with limit_ 10 and position_ 8,
            // a write of 5 stores 2 bytes and returns 2, and every later write returns 0.
            n = std::max<std::int64_t>(0, std::min(count, limit_ - position_));
        }
        // A write after seeking past the end grows the string, and resize fills the gap with '\0'
        // bytes.
        if (position_ + n > Size()) {
            data_.resize(static_cast<std::size_t>(position_ + n));
        }
        std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(n));
        position_ += n;
        return n;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                                  : origin == TSeekOrigin::soCurrent ? position_
                                                                     : Size();
        // A negative target returns -1 and leaves the position unchanged; a target past the end is
        // accepted.
        if (base + offset < 0) {
            return -1;
        }
        position_ = base + offset;
        return position_;
    }
    // Truncating or growing does not move the position.
    void SetSize(std::int64_t size) override { data_.resize(static_cast<std::size_t>(size)); }
    const std::string& Data() const { return data_; }

  private:
    std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
    std::string data_;
    std::int64_t position_ = 0;
    // A negative limit (the default -1) means writes are never cut short.
    std::int64_t limit_;
};

}  // namespace pdf::test
