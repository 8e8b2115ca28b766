// The list report as the application runs it: lists with their candidates in a table row each,
// from in-memory datasets, into a memory stream. The goal for 40 lists of 48 candidates is
// 50 ms; the growth table over 10 to 10,000 candidate rows shows whether the run is linear.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/dataset/memory_dataset.h"
#include "rtfreport/ovrrtf.h"

namespace {

using platform::FieldType;
using platform::MemoryDataset;

// A template as a word processor leaves it: a header, a paragraph per list, a table row per
// candidate, an IF and a total per list.
const std::string kTemplate =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\n"
    "\\pard\\plain\\f0\\fs24 Comune di {\\b \\\\DENOMINAZIONE\\\\}\\par\n"
    "\\pard \\\\SCAN(A)\\\\\\par\n"
    "\\pard Lista n. \\\\A.NUMERO\\\\ - {\\b \\\\UPPER(A.NOME)\\\\}\\par\n"
    "\\pard \\\\SCAN(B), SUM(B.VOTI, TOTALE)\\\\\\par\n"
    "\\trowd\\cellx1000\\cellx6000\\cellx9000\\pard\\intbl \\\\B.NUMERO\\\\\\cell\\pard\\intbl "
    "\\\\B.COGNOME\\\\ \\\\B.NOME\\\\\\cell\\pard\\intbl \\\\IF(B.ELETTO)\\\\eletto\\\\ELSE\\\\-\\\\ENDIF\\\\"
    "\\cell\\row\n"
    "\\pard \\\\ENDSCAN\\\\\\par\n"
    "\\pard Voti di lista: \\\\FNUM(TOTALE,0)\\\\\\par\n"
    "\\pard \\\\ENDSCAN\\\\\\par\n"
    "}";

struct ListReport {
    MemoryDataset lists{"TTLISTE", {{"NUMERO", FieldType::Integer}, {"NOME", FieldType::String, 60}}};
    MemoryDataset cands{"TTCANDIDATI",
                        {{"LISTA", FieldType::Integer},
                         {"NUMERO", FieldType::Integer},
                         {"COGNOME", FieldType::String, 40},
                         {"NOME", FieldType::String, 40},
                         {"ELETTO", FieldType::Boolean},
                         {"VOTI", FieldType::Integer}}};
    rtf::TTovrRTF r;

    ListReport(int list_count, int per_list) {
        for (int l = 1; l <= list_count; ++l) {
            lists.AppendRow({std::int64_t{l}, "Lista " + std::to_string(l)});
            for (int c = 1; c <= per_list; ++c) {
                cands.AppendRow({std::int64_t{l}, std::int64_t{c}, "Cognome" + std::to_string(c),
                                 "Nome" + std::to_string(l), c % 3 == 0, std::int64_t{c * 7}});
            }
        }
        lists.Open();
        cands.SetMasterLink(&lists, {"LISTA"}, {"NUMERO"});
        cands.Open();
        r.SetDisableControls(false);
        r.AddStringVariable("DENOMINAZIONE", "Prova");
        r.AddNumberVariable("TOTALE", 0);
        r.SetTemplateBytes(kTemplate);
    }

    std::size_t Run() {
        rtf::MemoryStream out;
        r.RunToStream({&lists, &cands}, out);
        return out.Data().size();
    }
};

// 40 lists x 48 candidates: the goal is under 50 ms per run.
void BM_RtfListReport40x48(benchmark::State& state) {
    ListReport report(40, 48);
    for (auto _ : state) {
        benchmark::DoNotOptimize(report.Run());
    }
    state.counters["candidates"] = 40 * 48;
}
BENCHMARK(BM_RtfListReport40x48)->Unit(benchmark::kMillisecond);

// Candidate rows from 10 to 10,000 in one list: the complexity fit reports the
// growth, which should be linear.
void BM_RtfListReportRows(benchmark::State& state) {
    const auto rows = static_cast<int>(state.range(0));
    ListReport report(1, rows);
    for (auto _ : state) {
        benchmark::DoNotOptimize(report.Run());
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_RtfListReportRows)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
