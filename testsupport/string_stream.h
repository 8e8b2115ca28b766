#pragma once

// A write-only engine stream that collects what is written into a string, for tests that save a
// document and look at the bytes. It refuses reads and every seek but asking for the position.
// Header only: the tests that include it already link the engine's stream base.

#include <algorithm>
#include <cstdint>
#include <string>

#include "pdf/file/base/stream.h"

namespace testsupport {

class StringStream final : public pdf::TStream {
  public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        const std::int64_t written = std::max<std::int64_t>(count, 0);
        data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(written));
        return written;
    }
    std::int64_t Seek(std::int64_t offset, pdf::TSeekOrigin origin) override {
        return origin == pdf::TSeekOrigin::soCurrent && offset == 0 ? static_cast<std::int64_t>(data.size())
                                                                    : -1;
    }
    void SetSize(std::int64_t) override {}
    std::string data;
};

}  // namespace testsupport
