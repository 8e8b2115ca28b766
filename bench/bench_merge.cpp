// The merge of listed files, the label print's last step, against pdfunite, qpdf and mutool on
// the same inputs in the same run: 1,000 one-page files and 1,000 copies of a 17-field form, and
// the growth from 100 to 1,000 to 10,000 files (printed as a table at the end); and the
// two-file merge of two 20,000-page files against pdfunite. Every tool runs as a program of its own, so its
// wall time and peak memory (the child's maximum resident set) are measured the same way.
// Counters: peak_MB, us_per_file. "Ours/..." against "Reference/..." (pdfunite) gives the ratio.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0;
};

// Runs the program with its arguments, output discarded; its wall time and peak memory.
RunResult RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    if (child < 0) {
        return result;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return result;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// A folder for the run's inputs and outputs, removed at exit.
const fs::path& WorkFolder() {
    static const testsupport::ScopedTempDir folder("selvanto-merge-bench");
    return folder.path();
}

// A file of 20,000 copies of one page, made with qpdf from a block of 1,000: qpdf takes its page
// list as one argument, which the system caps at 128 KB.
void MakePagesFile(const fs::path& target) {
    const fs::path block = WorkFolder() / "block1000.pdf";
    RunProgram({"qpdf", "--empty", "--pages", testsupport::PdfCorpusPath("minimal.pdf").string(),
                selvanto_bench::RepeatRange("1-z", 1000), "--", block.string()});
    RunProgram({"qpdf", "--empty", "--pages", block.string(), selvanto_bench::RepeatRange("1-z", 20), "--",
                target.string()});
}

// `count` copies of a source file, made once per kind and count.
const std::vector<std::string>& Inputs(const std::string& kind, int count) {
    static std::map<std::string, std::vector<std::string>> made;
    const std::string key = kind + std::to_string(count);
    auto found = made.find(key);
    if (found != made.end()) {
        return found->second;
    }
    fs::path source;
    if (kind == "form") {
        source = testsupport::PdfCorpusPath("sample-form.pdf");
    } else if (kind == "pages20000") {
        source = WorkFolder() / "pages20000.pdf";
        if (!fs::exists(source)) {
            MakePagesFile(source);
        }
    } else {
        source = WorkFolder() / "one-page.pdf";
        if (!fs::exists(source)) {
            RunProgram({"qpdf", "--empty", "--pages", testsupport::PdfCorpusPath("11-pages.pdf").string(),
                        "1", "--", source.string()});
        }
    }
    const fs::path folder = WorkFolder() / key;
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
        const fs::path copy = folder / ("tmp" + std::to_string(i) + ".pdf");
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        files.push_back(copy.string());
    }
    return made[key] = files;
}

enum class Tool { kOurs, kOursTwoFiles, kPdfunite, kQpdf, kMutool };

std::vector<std::string> Command(Tool tool, const std::vector<std::string>& inputs,
                                 const std::string& output) {
    std::vector<std::string> arguments;
    switch (tool) {
        case Tool::kOurs:
            arguments = {FENNIC_MERGE_PATH, output};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            break;
        case Tool::kOursTwoFiles:
            arguments = {FENNIC_MERGE_PATH, "--two", output};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            break;
        case Tool::kPdfunite:
            arguments = {"pdfunite"};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            arguments.push_back(output);
            break;
        case Tool::kQpdf:
            arguments = {"qpdf", "--empty", "--pages"};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            arguments.push_back("--");
            arguments.push_back(output);
            break;
        case Tool::kMutool:
            arguments = {"mutool", "merge", "-o", output};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            break;
    }
    return arguments;
}

// Our list merge's (time per file in us, peak MB) by (kind, file count), for the growth table.
std::map<std::pair<std::string, int>, std::pair<double, double>>& GrowthRows() {
    static std::map<std::pair<std::string, int>, std::pair<double, double>> rows;
    return rows;
}

void MergeCase(benchmark::State& state, Tool tool, const std::string& kind, int count) {
    static const std::map<Tool, std::string> kPrograms = {{Tool::kOurs, FENNIC_MERGE_PATH},
                                                          {Tool::kOursTwoFiles, FENNIC_MERGE_PATH},
                                                          {Tool::kPdfunite, "pdfunite"},
                                                          {Tool::kQpdf, "qpdf"},
                                                          {Tool::kMutool, "mutool"}};
    if (tool != Tool::kOurs && tool != Tool::kOursTwoFiles &&
        !testsupport::HavePeerTool(kPrograms.at(tool))) {
        state.SkipWithError((kPrograms.at(tool) + " is not installed").c_str());
        return;
    }
    if (!testsupport::HavePeerTool("qpdf")) {
        state.SkipWithError("qpdf is needed to make the inputs");
        return;
    }
    const std::vector<std::string>& inputs = Inputs(kind, count);
    const std::string output = (WorkFolder() / "merged.pdf").string();
    double peak = 0;
    double total = 0;
    for (auto _ : state) {
        const RunResult run = RunProgram(Command(tool, inputs, output));
        if (!run.ok) {
            state.SkipWithError("the merge failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        peak = std::max(peak, run.peakMegabytes);
    }
    state.counters["peak_MB"] = peak;
    const double perFile = total / static_cast<double>(state.iterations()) / static_cast<double>(count) * 1e6;
    state.counters["us_per_file"] = perFile;
    if (tool == Tool::kOurs) {
        GrowthRows()[{kind, count}] = {perFile, peak};
    }
}

// Prints the time per file and the peak memory of every growth case that ran.
void PrintGrowthTable(benchmark::State& state) {
    for (auto _ : state) {
    }
    if (GrowthRows().empty()) {
        state.SkipWithError("no merge ran");
        return;
    }
    std::printf("\n%-8s %8s %12s %10s\n", "kind", "files", "us per file", "peak MB");
    for (const auto& [key, row] : GrowthRows()) {
        std::printf("%-8s %8d %12.1f %10.1f\n", key.first.c_str(), key.second, row.first, row.second);
    }
    std::printf("(ours; the time per file should stay flat as the files grow)\n");
}

void Register(const std::string& name, Tool tool, const std::string& kind, int count, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) { MergeCase(state, tool, kind, count); })
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
    for (const std::string kind : {"OnePage", "Form"}) {
        const std::string source = kind == "Form" ? "form" : "page";
        Register("Ours/Merge" + kind + "1000", Tool::kOurs, source, 1000, 3);
        Register("Reference/Merge" + kind + "1000", Tool::kPdfunite, source, 1000, 3);
        Register("Qpdf/Merge" + kind + "1000", Tool::kQpdf, source, 1000, 1);
        Register("Mutool/Merge" + kind + "1000", Tool::kMutool, source, 1000, 1);
    }
    // Growth: the time per file should stay flat.
    for (const int count : {100, 1000, 10000}) {
        Register("Growth/OursOnePage" + std::to_string(count), Tool::kOurs, "page", count, 1);
        Register("Growth/OursForm" + std::to_string(count), Tool::kOurs, "form", count, 1);
    }
    benchmark::RegisterBenchmark("Growth/Table", PrintGrowthTable)->Iterations(1);
    // The two-file merge of two 20,000-page files.
    Register("Ours/MergeTwo20000PageFiles", Tool::kOursTwoFiles, "pages20000", 2, 3);
    Register("Reference/MergeTwo20000PageFiles", Tool::kPdfunite, "pages20000", 2, 3);
    return true;
}();

}  // namespace
