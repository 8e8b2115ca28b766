// The page-walk drivers' one run and its report: the open and walk timed, then the teardown,
// and one line printed: pages, seconds for open and walk, seconds for the teardown, peak
// resident KB. What opens and walks is the driver's own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>

#include "bench/tools/peak_memory.h"

namespace selvanto_bench {

// `openAndWalk` fills the document it is given and returns the page count, or nothing when the
// file did not load. Returns the driver's exit code.
template <typename Document, typename OpenAndWalk>
int RunAndReportWalk(OpenAndWalk openAndWalk) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto document = std::make_unique<Document>();
    const std::optional<std::size_t> pages = openAndWalk(*document);
    if (!pages) {
        return 1;
    }
    const auto walked = Clock::now();
    document.reset();
    const auto freed = Clock::now();
    std::printf("%zu %.6f %.6f %ld\n", *pages, std::chrono::duration<double>(walked - start).count(),
                std::chrono::duration<double>(freed - walked).count(), PeakResidentKilobytes());
    return 0;
}

}  // namespace selvanto_bench
