// Opens a PDF file and walks every page, as a program of its own so that the benchmark measures
// its whole run and its memory the same way as the peer driver's. Usage: page_walk FILE.
// Prints one line: pages, seconds for open and walk, seconds for the teardown, peak resident KB.
#include <cstdio>
#include <optional>

#include "bench/tools/walk_report.h"
#include "pdf/document/document.h"
#include "pdf/file/base/utf.h"
#include "pdf/file/base/wide_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    return selvanto_bench::RunAndReportWalk<pdf::TPDFDocument>(
        [&](pdf::TPDFDocument& document) -> std::optional<std::size_t> {
            auto stream = pdf::OpenWideFileStream(pdf::UTF8ToWide(argv[1]), 0);
            if (document.LoadFromStream(*stream, u"") != pdf::TPDFDocument::kLoaded) {
                std::fprintf(stderr, "the file did not load\n");
                return std::nullopt;
            }
            return document.PageReferences().size();
        });
}
