// Text layout of the painter on long field values: wrapping a long word without blanks and
// fitting a long paragraph into a box (the fitting loop wraps the whole text up to 31 times).
// Each character should cost a bounded number of width look-ups, so time grows with the length.
#include <benchmark/benchmark.h>

#include <string>

#include "pdf/document/font.h"
#include "pdf/document/painter.h"

namespace {

void BM_WrapLongWord(benchmark::State& state) {
    pdf::TPDFFont font("Helv");
    font.ApplyStandardFont("Helvetica", 5);
    pdf::TPDFPainter painter;
    painter.SetFont(&font, 10);
    const std::u16string word(static_cast<std::size_t>(state.range(0)), u'x');
    pdf::TPDFTextLines lines;
    pdf::TPDFTextBlockFlags flags;
    for (auto _ : state) {
        painter.WrapText(word, lines, flags, u"\r", 100);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WrapLongWord)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_FitParagraph(benchmark::State& state) {
    pdf::TPDFFont font("Helv");
    font.ApplyStandardFont("Helvetica", 5);
    std::u16string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) {
        text += u"Lista civica per il comune, candidato sindaco ";
    }
    for (auto _ : state) {
        pdf::TPDFPainter painter;
        painter.SetFont(&font, 12);
        painter.FitTextInBox(text, 1, 2, 200, 300, 100, u"\r");
        benchmark::DoNotOptimize(painter.GetContent().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FitParagraph)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
