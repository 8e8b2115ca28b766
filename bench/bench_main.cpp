// Entry point of the benchmark program. Each bench_*.cpp registers its cases; pairs named
// "Ours/..." and "Reference/..." with the same suffix are compared after the run, and the ratio
// of the two times (ours / reference: below 1 means ours is faster) is printed for each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The console output as usual, while keeping each case's real time per iteration. With
// repetitions the median stands for the case.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || isMedian) {
                // In nanoseconds whatever unit the case reports in.
                times_[run.run_name.str()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            }
        }
    }

    void PrintRatios() const {
        static const std::string kOurs = "Ours/";
        static const std::string kReference = "Reference/";
        bool printedHeader = false;
        for (const auto& [name, ours] : times_) {
            if (name.compare(0, kOurs.size(), kOurs) != 0) {
                continue;
            }
            const std::string suffix = name.substr(kOurs.size());
            const auto reference = times_.find(kReference + suffix);
            if (reference == times_.end() || reference->second <= 0) {
                continue;
            }
            if (!printedHeader) {
                std::printf("\n%-40s %14s %14s %8s\n", "Ours / reference", "ours (ns)", "reference (ns)",
                            "ratio");
                printedHeader = true;
            }
            std::printf("%-40s %14.0f %14.0f %8.2f\n", suffix.c_str(), ours, reference->second,
                        ours / reference->second);
        }
        if (printedHeader) {
            std::printf(
                "(real time per iteration; ratio = ours / reference, below 1 means ours is faster)\n");
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
