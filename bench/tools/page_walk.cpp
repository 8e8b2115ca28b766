// Opens a PDF file and walks every page, as a program of its own so that the benchmark measures
// its whole run and its memory the same way as the peer driver's. Usage: page_walk FILE.
// Prints one line: pages, seconds for open and walk, seconds for the teardown, peak resident KB.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/tools/peak_memory.h"
#include "pdf/document/document.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/base/wide_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto stream = pdf::OpenWideFileStream(pdf::UTF8ToWide(argv[1]), 0);
    auto document = std::make_unique<pdf::TPDFDocument>();
    if (document->LoadFromStream(*stream, u"") != pdf::TPDFDocument::kLoaded) {
        std::fprintf(stderr, "the file did not load\n");
        return 1;
    }
    const std::size_t pages = document->PageReferences().size();
    const auto walked = Clock::now();
    document.reset();
    const auto freed = Clock::now();
    std::printf("%zu %.6f %.6f %ld\n", pages, std::chrono::duration<double>(walked - start).count(),
                std::chrono::duration<double>(freed - walked).count(),
                selvanto_bench::PeakResidentKilobytes());
    return 0;
}
