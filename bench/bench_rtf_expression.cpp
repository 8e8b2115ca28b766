// The expression stack machine as a scan loop uses it: one compiled field executed once per
// record. The field index is resolved on the first run and read from the code afterwards.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/dataset/memory_dataset.h"
#include "rtfreport/ovrrtf.h"

namespace {

void RunField(benchmark::State& state, const std::string& field) {
    using platform::FieldType;
    platform::MemoryDataset ds("TTLISTE", {{"NAME", FieldType::String, 40}, {"VOTES", FieldType::Integer}});
    ds.AppendRow({std::string("Lista Civica"), std::int64_t{120}});
    ds.Open();
    rtf::TTovrRTF r;
    rtf::MemoryStream out;
    r.SetCallerStream(&out);
    r.SetStreamMode(true);
    r.CreateBody();
    r.UseBody();
    r.SetDatasets({&ds});
    r.AddNumberVariable("X", 5);
    r.CreateCodeStream();
    std::string text = field;
    rtf::TTovrFormatSettings settings;
    if (r.ClassifyField(text, settings) == rtf::oc::Call) {
        r.CompileCallField(text, field, "", settings);
    } else {
        r.CompileExpressionField(text, "", settings);
    }
    for (auto _ : state) {
        static_cast<rtf::MemoryStream*>(r.Body())->Clear();
        r.RewindCodeStream();
        r.ReadItemHeader();
        r.ExecuteExpression();
    }
    benchmark::DoNotOptimize(static_cast<rtf::MemoryStream*>(r.Body())->Data());
}

void BM_RtfExpressionArithmetic(benchmark::State& state) {
    RunField(state, "A:VOTES*2+X-1");
}
BENCHMARK(BM_RtfExpressionArithmetic);

void BM_RtfExpressionLazyIif(benchmark::State& state) {
    RunField(state, "IIF(A:VOTES>100,A:NAME+' (maggioranza)',IIF(X>0,'a','b'))");
}
BENCHMARK(BM_RtfExpressionLazyIif);

}  // namespace
