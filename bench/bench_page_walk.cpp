// Open a file and walk every page: ours (page_walk) against libqpdf's getAllPages
// (qpdf_page_walk) on files of 1,000 to 200,000 copies of one page, made with qpdf at the start
// of the run. Each driver is a program of its own; every iteration runs ours and then the peer,
// so both meet the same machine load, and the medians are compared. Prints the growth table:
// time and memory per page, the teardown's share of ours, and the ratios ours / libqpdf.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace {

namespace fs = std::filesystem;

// The page counts of the growth table. Files are built from a block of this many pages: qpdf
// takes its page list as one argument, which the system caps at 128 KB.
constexpr int kBlockPages = 1000;
constexpr int kPageCounts[] = {1000, 10000, 50000, 200000};

// One run of a driver: the whole process's wall time and what it reports of itself.
struct Walk {
    bool ok = false;
    double wallSeconds = 0;
    double teardownSeconds = 0;
    double peakKilobytes = 0;
};

const fs::path& WorkFolder() {
    static const testsupport::ScopedTempDir folder("selvanto-page-walk-bench");
    return folder.path();
}

// A file of `pages` copies of one page; empty when qpdf could not make it.
std::string PagesFile(int pages) {
    static std::map<int, std::string> made;
    if (const auto found = made.find(pages); found != made.end()) {
        return found->second;
    }
    const fs::path block = WorkFolder() / "block.pdf";
    if (!fs::exists(block)) {
        testsupport::RunTool("qpdf",
                             {"--empty", "--pages", testsupport::PdfCorpusPath("minimal.pdf").string(),
                              selvanto_bench::RepeatRange("1-z", kBlockPages), "--", block.string()});
    }
    const fs::path file = WorkFolder() / ("pages" + std::to_string(pages) + ".pdf");
    testsupport::RunTool("qpdf",
                         {"--empty", "--pages", block.string(),
                          selvanto_bench::RepeatRange("1-z", pages / kBlockPages), "--", file.string()});
    return made[pages] = fs::exists(file) ? file.string() : std::string();
}

// Runs `program file` and reads its line "pages open+walk teardown peak-KB"; ok only when it
// exited normally and walked `pages` pages.
Walk RunDriver(const std::string& program, const std::string& file, int pages) {
    int pipeEnds[2];
    Walk walk;
    if (pipe(pipeEnds) != 0) {
        return walk;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return walk;
    }
    walk.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::istringstream line(output);
    long walked = 0;
    double openWalk = 0;
    line >> walked >> openWalk >> walk.teardownSeconds >> walk.peakKilobytes;
    walk.ok = line && WIFEXITED(status) && WEXITSTATUS(status) == 0 && walked == pages;
    return walk;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The medians of one page count, for the table.
struct Row {
    double oursSeconds = 0;
    double oursTeardown = 0;
    double oursKilobytes = 0;
    double peerSeconds = 0;  // 0 when the peer did not run
    double peerKilobytes = 0;
};
std::map<int, Row>& Rows() {
    static std::map<int, Row> rows;
    return rows;
}

#ifdef QPDF_PAGE_WALK_PATH
const char* const kPeer = QPDF_PAGE_WALK_PATH;
#else
const char* const kPeer = nullptr;
#endif

void PageWalkCase(benchmark::State& state, int pages) {
    if (!testsupport::HavePeerTool("qpdf")) {
        state.SkipWithError("qpdf is not installed; it makes the input files");
        return;
    }
    const std::string file = PagesFile(pages);
    if (file.empty()) {
        state.SkipWithError("qpdf could not make the input file");
        return;
    }
    std::vector<double> ours, oursTeardown, oursKb, peer, peerKb;
    for (auto _ : state) {
        const Walk walk = RunDriver(PAGE_WALK_PATH, file, pages);
        if (!walk.ok) {
            state.SkipWithError("our page walk failed");
            return;
        }
        state.SetIterationTime(walk.wallSeconds);
        ours.push_back(walk.wallSeconds);
        oursTeardown.push_back(walk.teardownSeconds);
        oursKb.push_back(walk.peakKilobytes);
        if (kPeer != nullptr) {
            const Walk other = RunDriver(kPeer, file, pages);
            if (other.ok) {
                peer.push_back(other.wallSeconds);
                peerKb.push_back(other.peakKilobytes);
            }
        }
    }
    Row& row = Rows()[pages];
    row = {Median(ours), Median(oursTeardown), Median(oursKb), Median(peer), Median(peerKb)};
    state.counters["us_per_page"] = row.oursSeconds / pages * 1e6;
    state.counters["KB_per_page"] = row.oursKilobytes / pages;
    state.counters["teardown_share"] = row.oursTeardown / row.oursSeconds;
    if (row.peerSeconds > 0) {
        state.counters["vs_qpdf_time"] = row.oursSeconds / row.peerSeconds;
        state.counters["vs_qpdf_memory"] = row.oursKilobytes / row.peerKilobytes;
    }
}

void PrintTable(benchmark::State& state) {
    for (auto _ : state) {
    }
    if (Rows().empty()) {
        state.SkipWithError("no page walk ran");
        return;
    }
    if (kPeer == nullptr) {
        std::printf(
            "\nlibqpdf's headers were missing when the benchmark was built (libqpdf-dev): "
            "no peer figures\n");
    }
    std::printf("\n%8s %12s %12s %10s %12s %12s %10s %10s\n", "pages", "ours us/pg", "ours KB/pg", "teardown",
                "qpdf us/pg", "qpdf KB/pg", "time x", "memory x");
    for (const auto& [pages, row] : Rows()) {
        const double n = pages;
        std::printf("%8d %12.2f %12.2f %9.1f%% %12.2f %12.2f %10.2f %10.2f\n", pages,
                    row.oursSeconds / n * 1e6, row.oursKilobytes / n,
                    100 * row.oursTeardown / row.oursSeconds, row.peerSeconds / n * 1e6,
                    row.peerKilobytes / n, row.peerSeconds > 0 ? row.oursSeconds / row.peerSeconds : 0,
                    row.peerKilobytes > 0 ? row.oursKilobytes / row.peerKilobytes : 0);
    }
    std::printf(
        "(medians of whole runs; time x and memory x = ours / libqpdf, below 1 means ours is less)\n");
}

const bool kRegistered = [] {
    for (const int pages : kPageCounts) {
        benchmark::RegisterBenchmark(("PageWalk/OpenWalk" + std::to_string(pages) + "Pages").c_str(),
                                     [pages](benchmark::State& state) { PageWalkCase(state, pages); })
            ->UseManualTime()
            ->Iterations(pages >= 100000 ? 3 : 5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("PageWalk/Table", PrintTable)->Iterations(1);
    return true;
}();

}  // namespace
