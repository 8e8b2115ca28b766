// Inflate and deflate through our Flate filter against zlib called directly on the same data,
// and the cross-reference reader (and the damaged-file scan) on a 20,000-page file that qpdf
// makes at the start of the run, once with a table and once with a cross-reference stream.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/file/filters/flate.h"
#include "pdf/file/xref/raw_analyser.h"
#include "pdf/file/xref/xref_reader.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFileBytes;

// Page-content-like text mixed with the corpus files themselves (partly compressed already):
// 8 MiB in all.
const std::string& PlainData() {
    // Built once: generated lines up to 4 MiB (4,194,304 bytes), then whole corpus files appended,
    // then cut to exactly 8 MiB (8,388,608 bytes). A folder error only goes into ec, so the data
    // can end up shorter.
    static const std::string data = [] {
        std::string out;
        for (int i = 0; out.size() < (std::size_t{4} << 20); ++i) {
            // Varies the numbers per line. For example, i = 7 gives "BT /F1 10 Tf 79 693 Td (Lista
            // 7 candidato) Tj ET".
            out += "BT /F1 " + std::to_string(8 + i % 5) + " Tf " + std::to_string(72 + i % 400) + " " +
                   std::to_string(700 - i % 650) + " Td (Lista " + std::to_string(i) + " candidato) Tj ET\n";
        }
        const fs::path corpus = testsupport::PdfCorpusPath();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(corpus, ec)) {
            // Checked before each file, so the last file appended may overshoot; the resize below
            // trims it.
            if (out.size() >= (std::size_t{8} << 20)) {
                break;
            }
            out += ReadFileBytes(entry.path());
        }
        out.resize(std::min(out.size(), std::size_t{8} << 20));
        return out;
    }();
    return data;
}

const std::string& PackedData() {
    // Compressed once and shared, so both inflate cases decode exactly the same bytes.
    static const std::string packed = pdf::DeflateString(PlainData(), 2);
    return packed;
}

void Ours_Inflate(benchmark::State& state) {
    const std::string& packed = PackedData();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pdf::FlateDecompressString(packed));
    }
    // Throughput counts the decoded size, as in the reference case, so the two rates compare.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PlainData().size()));
}

// zlib at its best: one call into a buffer of the exact size.
void Reference_Inflate(benchmark::State& state) {
    const std::string& packed = PackedData();
    std::string out;
    for (auto _ : state) {
        // The exact-size buffer is allocated inside the timed loop and released at its end. Each
        // iteration therefore pays for one allocation, as ours pays for the string it returns.
        out.resize(PlainData().size());
        // size goes in as the buffer capacity and comes back as the decoded length.
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size()));
        benchmark::DoNotOptimize(out.data());
        out = std::string();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PlainData().size()));
}

void Ours_Deflate(benchmark::State& state) {
    const std::string& plain = PlainData();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pdf::FlateCompressString(plain));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

void Reference_Deflate(benchmark::State& state) {
    const std::string& plain = PlainData();
    for (auto _ : state) {
        // compressBound is zlib's worst-case output size, so one compress2 call always has room.
        // size comes back as the real length, and the string is trimmed to it.
        uLongf size = compressBound(static_cast<uLong>(plain.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                  static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

// A non-empty error makes every cross-reference and raw-scan case skip.
struct PagesFiles {
    std::string table;   // classic cross-reference table
    std::string stream;  // cross-reference stream and object streams
    std::string error;
};

const PagesFiles& Pages() {
    // Built once. The temporary folder exists only inside this lambda, so both files are read into
    // memory before it goes out of scope.
    static const PagesFiles files = [] {
        PagesFiles f;
        if (!testsupport::HavePeerTool("qpdf")) {
            f.error = "qpdf is not installed; it builds the 20,000-page file";
            return f;
        }
        const testsupport::ScopedTempDir dir("selvanto-bench-xref");
        std::string ranges;
        // 20,000 copies of "1-z" joined by commas, one page range per copy of minimal.pdf.
        for (int i = 0; i < 20000; ++i) {
            ranges += i == 0 ? "1-z" : ",1-z";
        }
        const std::string corpus = testsupport::PdfCorpusPath().string() + "/";
        const std::string table = (dir / "table.pdf").string();
        const std::string stream = (dir / "stream.pdf").string();
        // The second qpdf runs only if the first succeeds. It rewrites the table file with
        // generated object streams, which gives the cross-reference-stream variant.
        const std::string command = "qpdf --empty --pages '" + corpus + "minimal.pdf' " + ranges + " -- '" +
                                    table + "' >/dev/null 2>&1 && qpdf --object-streams=generate '" + table +
                                    "' '" + stream + "' >/dev/null 2>&1";
        (void)testsupport::RunCommand(command);
        // The exit status is ignored; success is judged by both files reading back non-empty.
        f.table = ReadFileBytes(table);
        f.stream = ReadFileBytes(stream);
        if (f.table.empty() || f.stream.empty()) {
            f.error = "qpdf could not build the 20,000-page file";
        }
        return f;
    }();
    return files;
}

// Each iteration builds a fresh reader and reads the one section that FindStartXRef points to,
// keeping each entry's offset. The entries counter shows the count from the last iteration.
void ReadXRef(benchmark::State& state, const std::string& file) {
    if (!Pages().error.empty()) {
        state.SkipWithError(Pages().error.c_str());
        return;
    }
    std::size_t entries = 0;
    for (auto _ : state) {
        std::vector<std::int64_t> offsets;
        pdf::TPDFXRefReader reader(file);
        // Only the offset is kept; object number, generation and kind are ignored.
        reader.OnEntryFound = [&](std::int32_t, std::int32_t, std::int64_t offset, pdf::XRefEntryKind) {
            offsets.push_back(offset);
        };
        // Set to a no-op so the reader has a trailer handler while the trailer text is discarded.
        reader.OnTrailerFound = [](const std::string&) {};
        const bool ok = reader.ReadSection(reader.FindStartXRef());
        if (!ok) {
            state.SkipWithError("the cross-reference could not be read");
            return;
        }
        entries = offsets.size();
        benchmark::DoNotOptimize(offsets.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    // Throughput is measured over the whole file size, not only the cross-reference section.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void Ours_XRefTable20000Pages(benchmark::State& state) {
    ReadXRef(state, Pages().table);
}
void Ours_XRefStream20000Pages(benchmark::State& state) {
    ReadXRef(state, Pages().stream);
}

// Scans only the table variant, with a fresh analyser each iteration.
void Ours_RawScan20000Pages(benchmark::State& state) {
    if (!Pages().error.empty()) {
        state.SkipWithError(Pages().error.c_str());
        return;
    }
    for (auto _ : state) {
        pdf::TZembRawAnalyser scan;
        scan.Analyse(Pages().table);
        benchmark::DoNotOptimize(scan.ObjectCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Pages().table.size()));
}

}  // namespace

// Ours and Reference names share the suffix, so the summary prints ratios for Inflate and Deflate.
BENCHMARK(Ours_Inflate)->Name("Ours/Inflate")->Unit(benchmark::kMillisecond);
BENCHMARK(Reference_Inflate)->Name("Reference/Inflate")->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Deflate)->Name("Ours/Deflate")->Unit(benchmark::kMillisecond);
BENCHMARK(Reference_Deflate)->Name("Reference/Deflate")->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_XRefTable20000Pages)->Name("Ours/XRefTable20000Pages")->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_XRefStream20000Pages)->Name("Ours/XRefStream20000Pages")->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_RawScan20000Pages)->Name("Ours/RawScan20000Pages")->Unit(benchmark::kMillisecond);
