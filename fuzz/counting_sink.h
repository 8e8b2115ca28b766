#pragma once

// The engine stream the fuzz targets write into when only the byte count matters: it keeps the
// position and throws the bytes away. It holds nothing to read.

#include <cstdint>

#include "pdf/file/base/stream.h"

namespace fuzz {

class CountingSink final : public pdf::TStream {
  public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t count) override {
        position_ += count > 0 ? count : 0;
        return count > 0 ? count : 0;
    }
    std::int64_t Seek(std::int64_t offset, pdf::TSeekOrigin origin) override {
        position_ = origin == pdf::TSeekOrigin::soBeginning ? offset : position_ + offset;
        return position_;
    }
    void SetSize(std::int64_t) override {}

  private:
    std::int64_t position_ = 0;
};

}  // namespace fuzz
