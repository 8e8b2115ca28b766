// Entry point of the benchmark program. Each bench_*.cpp registers its cases; pairs named
// "Ours/..." and "Reference/..." with the same suffix are compared after the run.
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
