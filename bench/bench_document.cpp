// Opens a 20,000-page file and counts its pages, against `qpdf --show-npages` and `pdfinfo` on
// the same file in the same run (each tool started as a child process and timed from start to
// exit). The file is made with qpdf from corpus files at the start of the run, in a temporary
// folder. Goal: faster than qpdf, within twice pdfinfo's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "pdf/document/document.h"
#include "pdf/file/base/wide_file.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

// Passed to posix_spawnp, so each tool inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Expected page count, checked on every open: 19,000 minimal pages plus 1,000 form pages.
constexpr int kPages = 20000;

// dir owns the temporary folder. Because the PagesFile is held in a static, the file stays on disk
// for the whole run; a non-empty error makes every case that uses it skip.
struct PagesFile {
    testsupport::ScopedTempDir dir{"selvanto-bench-document"};
    std::string path;
    std::string error;
};

const PagesFile& Input() {
    // Built once, on the first call from any case.
    static PagesFile file = [] {
        PagesFile f;
        if (!testsupport::HavePeerTool("qpdf")) {
            f.error = "qpdf is not installed; it builds the 20,000-page file";
            return f;
        }
        f.path = (f.dir / "pages.pdf").string();
        // Both corpus paths and the output path are quoted in single quotes for the shell command
        // below.
        const std::string corpus = testsupport::PdfCorpusPath().string() + "/";
        // 19,000 one-page minimal documents and 1,000 form pages.
        const std::string command = "qpdf --empty --pages '" + corpus + "minimal.pdf' " +
                                    selvanto_bench::RepeatRange("1-z", kPages - 1000) + " '" + corpus +
                                    "sample-form.pdf' " + selvanto_bench::RepeatRange("1-z", 1000) + " -- '" +
                                    f.path + "' >/dev/null 2>&1";
        // The build counts as failed if qpdf exits non-zero or leaves no file, even though its
        // output is discarded.
        if (testsupport::RunCommand(command).exitCode != 0 || !fs::exists(f.path)) {
            f.error = "qpdf could not build the 20,000-page file";
        }
        return f;
    }();
    return file;
}

// Runs the tool with its output discarded; false when it could not be started or failed.
bool RunQuiet(const std::vector<std::string>& argv) {
    // The char pointers point into the argv strings, which outlive the spawn. The list ends with
    // nullptr, as spawn requires.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are reopened on /dev/null in the child only, so tool output never mixes
    // with the benchmark report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // spawnp searches PATH for args[0]. A non-zero rc means the tool could not be started, for
    // example because it is not installed.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    // Blocks until the child exits; only a normal exit with status 0 counts as success.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds per run of each peer, for the ratios printed beside our own case.
double qpdfSeconds = 0;
// Written by TimeTool when its case ends and read by Ratios, so the peer cases must run before
// Ratios, as their registration order arranges.
double pdfinfoSeconds = 0;

// Times each spawn from start to exit, process start-up included, and reports it as the manual
// iteration time. When the loop ends it stores the mean seconds per run into seconds.
void TimeTool(benchmark::State& state, const std::vector<std::string>& argv, double& seconds) {
    const PagesFile& file = Input();
    if (!file.error.empty()) {
        state.SkipWithError(file.error.c_str());
        return;
    }
    double total = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = RunQuiet(argv);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            state.SkipWithError((argv[0] + " failed or is not installed").c_str());
            return;
        }
        // Required because the peer cases use UseManualTime; otherwise the recorded time would be
        // this thread's own time.
        state.SetIterationTime(took.count());
        total += took.count();
        ++runs;
    }
    // With no completed runs, seconds stays 0, which Ratios treats as the peer not having run.
    seconds = runs > 0 ? total / static_cast<double>(runs) : 0;
}

void Reference_DocumentOpenCount(benchmark::State& state) {
    TimeTool(state, {"qpdf", "--show-npages", Input().path}, qpdfSeconds);
}
void Peer_PdfinfoOpenCount(benchmark::State& state) {
    TimeTool(state, {"pdfinfo", Input().path}, pdfinfoSeconds);
}

// Returns -1 when loading fails. walk chooses between the size of the walked page-reference list
// and the document's own page count. Each path byte is widened to one char16_t.
std::int32_t OpenAndCount(const std::string& path, bool walk) {
    auto stream = pdf::OpenWideFileStream(std::u16string(path.begin(), path.end()), 0);
    pdf::TPDFDocument document;
    if (document.LoadFromStream(*stream, u"") != pdf::TPDFDocument::kLoaded) {
        return -1;
    }
    return walk ? static_cast<std::int32_t>(document.PageReferences().size()) : document.PageCount();
}

void OpenCount(benchmark::State& state, bool walk) {
    const PagesFile& file = Input();
    if (!file.error.empty()) {
        state.SkipWithError(file.error.c_str());
        return;
    }
    for (auto _ : state) {
        const std::int32_t pages = OpenAndCount(file.path, walk);
        // Any other count, including -1 from a failed load, ends the case with an error instead of
        // timing a wrong result.
        if (pages != kPages) {
            state.SkipWithError("the page count is wrong");
            return;
        }
        benchmark::DoNotOptimize(pages);
    }
}

// Page count only.
void Ours_DocumentOpenCount(benchmark::State& state) {
    OpenCount(state, false);
}

// Walks every page reference. It has no MinTime, so it runs for the library's default time.
void Ours_DocumentOpenWalkPages(benchmark::State& state) {
    OpenCount(state, true);
}

// Prints our time against both peers once every case has run.
void Ratios(benchmark::State& state) {
    // Needs both peer averages; a zero average means that peer was skipped or did not run.
    const PagesFile& file = Input();
    if (!file.error.empty() || qpdfSeconds <= 0 || pdfinfoSeconds <= 0) {
        state.SkipWithError("a peer did not run; no ratios");
        return;
    }
    // Times our open-and-count by hand, so the ratio compares wall time with wall time, like the
    // peers' manual timing.
    double ours = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(OpenAndCount(file.path, false));
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    ours /= static_cast<double>(runs);
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["qpdf_ms"] = qpdfSeconds * 1e3;
    state.counters["pdfinfo_ms"] = pdfinfoSeconds * 1e3;
    // Example: ours 40 ms against qpdf 80 ms gives 0.5, which meets the goal below 1.
    state.counters["vs_qpdf"] = ours / qpdfSeconds;
    state.counters["vs_pdfinfo"] = ours / pdfinfoSeconds;
    // The library may call this function several times while it settles on an iteration count. The
    // static makes the summary line print only once.
    static bool printed = false;
    if (printed) {
        return;
    }
    printed = true;
    std::printf("Open and count 20,000 pages: ours/qpdf %.3f (goal < 1), ours/pdfinfo %.3f (goal <= 2)\n",
                ours / qpdfSeconds, ours / pdfinfoSeconds);
}

// Peer cases use manual time because the work happens in a child process.
BENCHMARK(Reference_DocumentOpenCount)
    ->Name("Reference/DocumentOpenCount20000Pages")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(Peer_PdfinfoOpenCount)
    ->Name("Peer/PdfinfoOpenCount20000Pages")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(Ours_DocumentOpenCount)
    ->Name("Ours/DocumentOpenCount20000Pages")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(Ours_DocumentOpenWalkPages)
    ->Name("Ours/DocumentOpenWalkPages20000Pages")
    ->Unit(benchmark::kMillisecond);
// Registered last, so by default it runs after both peers have stored their averages.
BENCHMARK(Ratios)->Name("Ratios/DocumentOpenCount20000Pages")->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
