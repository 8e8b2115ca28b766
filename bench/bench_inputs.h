// Helpers the benchmarks share to build their large input files with qpdf.
#pragma once

#include <string>

namespace selvanto_bench {

// A qpdf page-range list naming `range` `times` times ("1-z,1-z,..."), to repeat a document's
// pages in one `--pages` argument.
inline std::string RepeatRange(const char* range, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += i == 0 ? "" : ",";
        out += range;
    }
    return out;
}

}  // namespace selvanto_bench
