// Number formatting as the report writes every numeric field: ours against the C library's
// printf of the same long double with the same decimals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/format/float_format.h"

namespace {

// 1000 amounts computed as (i * 7919 % 100000) / 100 - 250, from -250.00 up to 749.99 in
// hundredths. For example, i = 1 gives 79.19 - 250 = -170.81.
std::vector<long double> Amounts() {
    std::vector<long double> values;
    for (int i = 0; i < 1000; ++i) {
        values.push_back((i * 7919 % 100000) / 100.0L - 250.0L);
    }
    return values;
}

// Fixed format with 2 decimals and the Italian settings, matching the "%.2Lf" reference on the
// same values.
void Ours_FixedTwoDecimals(benchmark::State& state) {
    const auto values = Amounts();
    const platform::FormatSettings settings = platform::FormatSettings::Italian();
    for (auto _ : state) {
        for (long double v : values) {
            benchmark::DoNotOptimize(platform::FloatToStrF(v, platform::FloatFormat::Fixed, 18, 2, settings));
        }
    }
    // One item per formatted value: 1000 per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(Ours_FixedTwoDecimals)->Name("Ours/FixedTwoDecimals");

void Reference_FixedTwoDecimals(benchmark::State& state) {
    const auto values = Amounts();
    char buffer[64];
    for (auto _ : state) {
        for (long double v : values) {
            // Formats with the C library's current locale, then copies into a std::string so both
            // sides produce a string per value.
            std::snprintf(buffer, sizeof buffer, "%.2Lf", v);
            benchmark::DoNotOptimize(std::string(buffer));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(Reference_FixedTwoDecimals)->Name("Reference/FixedTwoDecimals");

// No Reference case shares its suffix, so the summary prints no ratio for this picture format.
void Ours_FormatFloatPicture(benchmark::State& state) {
    const auto values = Amounts();
    const platform::FormatSettings settings = platform::FormatSettings::Italian();
    for (auto _ : state) {
        for (long double v : values) {
            benchmark::DoNotOptimize(platform::FormatFloat("#,##0.00;(#,##0.00)", v, settings));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(Ours_FormatFloatPicture)->Name("Ours/FormatFloatPicture");

}  // namespace
