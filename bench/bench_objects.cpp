// Parses and re-serialises every object of a large file: a 20,000-page document made with qpdf
// from corpus files at the start of the run and turned into uncompressed (QDF) text, so that
// every object is plain PDF syntax. Throughput is the size of the object texts read, in MB/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "pdf/file/objects/objects.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace {

namespace fs = std::filesystem;

struct LargeFile {
    std::string text;
    std::vector<std::int64_t> starts;  // 1-based positions just past each "obj"
    std::string error;
};

LargeFile MakeLargeFile() {
    LargeFile file;
    if (!testsupport::HavePeerTool("qpdf")) {
        file.error = "qpdf is not installed; it builds the large input file";
        return file;
    }
    const testsupport::ScopedTempDir dir("selvanto-bench-objects");
    const fs::path merged = dir / "pages.pdf";
    const fs::path qdf = dir / "pages-qdf.pdf";
    const std::string corpus = testsupport::PdfCorpusPath().string() + "/";
    // 18,000 one-page minimal documents, 1,000 form pages and 500 two-page form documents.
    const std::string command =
        "qpdf --empty --pages '" + corpus + "minimal-out.pdf' " + selvanto_bench::RepeatRange("1-z", 18000) +
        " '" + corpus + "sample-form.pdf' " + selvanto_bench::RepeatRange("1-z", 1000) + " '" + corpus +
        "fields-two-pages.pdf' " + selvanto_bench::RepeatRange("1-z", 500) + " -- '" + merged.string() +
        "' >/dev/null 2>&1; qpdf --qdf --object-streams=disable '" + merged.string() + "' '" + qdf.string() +
        "' >/dev/null 2>&1";
    (void)testsupport::RunCommand(command);
    file.text = testsupport::ReadFileBytes(qdf);
    if (file.text.empty()) {
        file.error = "qpdf could not build the large input file";
        return file;
    }
    // Object headers: a line "N G obj".
    for (std::size_t p = file.text.find(" obj\n"); p != std::string::npos;
         p = file.text.find(" obj\n", p + 1)) {
        const std::size_t line = file.text.rfind('\n', p);
        if (line != std::string::npos && std::isdigit(static_cast<unsigned char>(file.text[line + 1]))) {
            file.starts.push_back(static_cast<std::int64_t>(p + 4) + 1);
        }
    }
    return file;
}

const LargeFile& Input() {
    static const LargeFile file = MakeLargeFile();
    return file;
}

void BM_ObjectsParseAndWrite(benchmark::State& state) {
    const LargeFile& file = Input();
    if (!file.error.empty()) {
        state.SkipWithError(file.error.c_str());
        return;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        pdf::TPDFStructure pool;
        std::size_t written = 0;
        for (const std::int64_t start : file.starts) {
            std::int64_t consumed = 0;
            pdf::TPDFObject* object = pool.ParseObjectAt(file.text, consumed, start);
            written += object->SaveToString().size();
            bytes += consumed;
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(bytes);
    state.counters["objects"] = static_cast<double>(file.starts.size());
}
BENCHMARK(BM_ObjectsParseAndWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Freeing many objects one by one (as flattening does): each free must cost constant time, not a
// scan of the whole pool.
void BM_PoolDeleteEachOf200000(benchmark::State& state) {
    constexpr int kObjects = 200000;
    for (auto _ : state) {
        state.PauseTiming();
        pdf::TPDFStructure pool;
        std::vector<pdf::TPDFObject*> objects;
        objects.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(pool.NewDictionary());
        }
        state.ResumeTiming();
        for (pdf::TPDFObject* object : objects) {
            pool.DeleteObject(object);
        }
        benchmark::DoNotOptimize(pool.Count());
    }
}
BENCHMARK(BM_PoolDeleteEachOf200000)->Unit(benchmark::kMillisecond);

// A common key set on 2,000 dictionaries of a pool that already holds 200,000 names.
void BM_SetValueCommonKeyInLargePool(benchmark::State& state) {
    pdf::TPDFStructure pool;
    for (int i = 0; i < 200000; ++i) {
        pool.NewName("N" + std::to_string(i));
    }
    std::vector<pdf::TPDFDictionary*> pages;
    for (int i = 0; i < 2000; ++i) {
        pages.push_back(pool.NewDictionary());
    }
    for (auto _ : state) {
        for (pdf::TPDFDictionary* page : pages) {
            page->SetValue("CropBox", nullptr);
        }
    }
}
BENCHMARK(BM_SetValueCommonKeyInLargePool)->Unit(benchmark::kMillisecond);

}  // namespace
