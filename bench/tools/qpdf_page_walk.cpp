// The peer of page_walk: libqpdf opens the file and lists every page (getAllPages). Same usage
// and output: pages, seconds for open and walk, seconds for the teardown, peak resident KB.
#include <cstdio>
#include <exception>
#include <optional>
#include <qpdf/QPDF.hh>

#include "bench/tools/walk_report.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    return selvanto_bench::RunAndReportWalk<QPDF>([&](QPDF& document) -> std::optional<std::size_t> {
        try {
            document.processFile(argv[1]);
            return document.getAllPages().size();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return std::nullopt;
        }
    });
}
