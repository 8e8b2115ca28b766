// The peer of page_walk: libqpdf opens the file and lists every page (getAllPages). Same usage
// and output: pages, seconds for open and walk, seconds for the teardown, peak resident KB.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>

#include "bench/tools/peak_memory.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    try {
        const auto start = Clock::now();
        auto document = std::make_unique<QPDF>();
        document->processFile(argv[1]);
        const std::size_t pages = document->getAllPages().size();
        const auto walked = Clock::now();
        document.reset();
        const auto freed = Clock::now();
        std::printf("%zu %.6f %.6f %ld\n", pages, std::chrono::duration<double>(walked - start).count(),
                    std::chrono::duration<double>(freed - walked).count(),
                    selvanto_bench::PeakResidentKilobytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
