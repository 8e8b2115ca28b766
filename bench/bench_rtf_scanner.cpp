// The report engine's field scanner over hostile and ordinary templates. The complexity fits
// show whether a cost grows linearly with the input.

#include <benchmark/benchmark.h>

#include <string>

#include "rtfreport/basertfreport.h"

namespace {

// Scans the template as the compile pass does, absorbing the paragraph rest after every field.
void ScanWithParagraphRests(benchmark::State& state, const std::string& rtf, int n) {
    for (auto _ : state) {
        rtf::TTovrBaseRTFReport r;
        r.SetTemplateBytes(rtf);
        r.ResetScanState();
        r.CreateCodeStream();
        while (!r.AtEnd()) {
            if (!r.ScanField().empty()) {
                r.AbsorbParagraphRest();
            }
        }
        benchmark::DoNotOptimize(r.ReadingPosition());
    }
    state.SetComplexityN(n);
}

// One paragraph with a long run of formatting followed by many block commands: every command
// asks whether it stands alone in its paragraph.
void BM_RtfParagraphRest(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::string rtf = "{\\rtf1\\par ";
    for (int i = 0; i < n; ++i) {
        rtf += "\\b\\i0 ";
    }
    for (int i = 0; i < n; ++i) {
        rtf += "\\\\ENDIF\\\\{\\b0}";
    }
    rtf += "\\par}";
    ScanWithParagraphRests(state, rtf, n);
}
BENCHMARK(BM_RtfParagraphRest)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

// Block commands each alone on a soft line break (\line) of one long paragraph: every command
// looks ahead for the paragraph's \par.
void BM_RtfCommandsOnLines(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::string rtf = "{\\rtf1\\par ";
    for (int i = 0; i < n; ++i) {
        rtf += "\\\\ENDIF\\\\\\line ";
    }
    rtf += std::string(static_cast<std::size_t>(n) * 8, 'y');
    rtf += "\\par}";
    ScanWithParagraphRests(state, rtf, n);
}
BENCHMARK(BM_RtfCommandsOnLines)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

// An ordinary template: text, formatting runs and fields.
void BM_RtfScanTemplate(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}";
    for (int i = 0; i < n; ++i) {
        rtf += "{\\loch Lista \\\\A:NU}{\\b MERO\\\\} e \\\\UPPER(A:NOME)\\\\\\par\n";
    }
    rtf += "}";
    for (auto _ : state) {
        rtf::TTovrBaseRTFReport r;
        r.SetTemplateBytes(rtf);
        r.ResetScanState();
        r.CreateCodeStream();
        std::string field;
        std::string format;
        while (!r.AtEnd()) {
            r.NormalizeFieldText(r.ScanField(), field, format);
        }
        benchmark::DoNotOptimize(field);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(rtf.size()));
    state.SetComplexityN(n);
}
BENCHMARK(BM_RtfScanTemplate)->RangeMultiplier(8)->Range(64, 32768)->Complexity();

}  // namespace
