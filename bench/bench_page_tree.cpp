// Page lookup and selection in a 20,000-page document whose tree is 100 nodes of 200 pages:
// finding page n skips whole nodes by /Count, so a lookup costs one node's kids, not the pages
// before it; selecting a page and drawing into it touches that page only.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "pdf/document/document.h"

namespace {

constexpr int kNodes = 100;
constexpr int kPerNode = 200;
constexpr int kPages = kNodes * kPerNode;

// Catalog 1, root 2, nodes 3.., pages after them; no table (the load scans the objects).
std::string NestedFile() {
    std::string out = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    std::string kids;
    for (int i = 0; i < kNodes; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
    }
    out += "2 0 obj\n<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>\nendobj\n";
    int next = 3 + kNodes;
    for (int i = 0; i < kNodes; ++i) {
        std::string pageKids;
        for (int j = 0; j < kPerNode; ++j) {
            pageKids += std::to_string(next + j) + " 0 R ";
        }
        out += std::to_string(3 + i) + " 0 obj\n<< /Type /Pages /Parent 2 0 R /Count " +
               std::to_string(kPerNode) + " /Kids [" + pageKids + "] >>\nendobj\n";
        for (int j = 0; j < kPerNode; ++j) {
            out += std::to_string(next + j) + " 0 obj\n<< /Type /Page /Parent " + std::to_string(3 + i) +
                   " 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
        }
        next += kPerNode;
    }
    return out + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// Loads the nested file into the document; a load that fails skips the benchmark with the reason.
bool LoadNested(benchmark::State& state, pdf::TPDFDocument& document) {
    if (document.LoadFromBytes(NestedFile(), u"") != pdf::TPDFDocument::kLoaded) {
        state.SkipWithError("the nested file did not load");
        return false;
    }
    return true;
}

// Once a timed iteration, moves in the nested file's tree from page n to the page `step` returns.
template <typename Step>
void OverNestedTree(benchmark::State& state, Step step) {
    pdf::TPDFDocument document;
    if (!LoadNested(state, document)) {
        return;
    }
    pdf::TPDFPageTree& tree = document.PageTree();
    std::int32_t n = 1;
    for (auto _ : state) {
        n = step(tree, n);
    }
}

void Ours_PageTreeLookup(benchmark::State& state) {
    OverNestedTree(state, [](pdf::TPDFPageTree& tree, std::int32_t n) {
        benchmark::DoNotOptimize(tree.PageDictionary(n));
        n = n % kPages + 7919 % kPages;  // strides over the whole tree
        return n > kPages ? n - kPages : n;
    });
}
BENCHMARK(Ours_PageTreeLookup)->Name("Ours/PageTreeLookupIn20000Pages");

void Ours_PageTreeSelectAndDraw(benchmark::State& state) {
    OverNestedTree(state, [](pdf::TPDFPageTree& tree, std::int32_t n) {
        tree.SelectPage(n);
        tree.Painter().DrawLine(0, 0, 100, 100);
        return n % kPages + 1;
    });
}
BENCHMARK(Ours_PageTreeSelectAndDraw)->Name("Ours/PageTreeSelectAndDrawIn20000Pages");

}  // namespace
