// The report's value writers: escaping long accented texts, formatting numbers for a list of
// candidates, and writing a large picture as hex digits. The complexity fits show whether a
// cost grows linearly with the value.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/format/format_settings.h"
#include "rtfreport/basertfreport.h"
#include "rtfreport/picture.h"

namespace {

// Ties a report to an in-memory stream: the caller stream is set and stream mode switched on
// before OpenOutput, and each benchmark then clears `out` per iteration and reads its size.
struct MemoryReport {
    rtf::TTovrBaseRTFReport report;
    rtf::MemoryStream out;
    MemoryReport() {
        report.SetCallerStream(&out);
        report.SetStreamMode(true);
        report.OpenOutput();
    }
};

// The phrase mixes a byte above 0x7F, braces, a backslash and a carriage return. It is 25 bytes,
// so n = 64 takes three copies (75 bytes), cut back to 64, which may split a phrase.
void BM_RtfEscapeText(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string text;
    while (text.size() < n) {
        text += "Citt\xE0 di {Pelorix}\\lista\r";
    }
    text.resize(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rtf::TTovrBaseRTFReport::EscapeText(text));
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_RtfEscapeText)->RangeMultiplier(8)->Range(64, 1 << 20)->Complexity();

void BM_RtfNumericValues(benchmark::State& state) {
    platform::ScopedFormatSettingsOverride scope(platform::FormatSettings::Italian());
    MemoryReport m;
    // One format for every value, so only the values change between calls.
    const rtf::TTovrFormatSettings fnumr{rtf::fmtid::FNUMR, 18, 2};
    for (auto _ : state) {
        m.out.Clear();
        // std::to_string of a double gives six decimals, e.g. i = 2 yields "2469.000000". There
        // are 1000 values per iteration, which matches SetItemsProcessed.
        for (int i = 0; i < 1000; ++i) {
            m.report.WriteFormattedValue(std::to_string(i * 1234.5), fnumr, "\\cell ");
        }
        benchmark::DoNotOptimize(m.out.Data().size());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RtfNumericValues);

void BM_RtfPictureHex(benchmark::State& state) {
    const auto side = static_cast<int>(state.range(0));
    // BMP rows are padded to a multiple of 4 bytes: side 16 gives (48 + 3) / 4 * 4 = 48. Every
    // registered side (16, 64, 256, 1024) gives exactly side * 3.
    const int stride = (side * 3 + 3) / 4 * 4;
    std::string bmp = "BM";
    // Appends v in little-endian byte order, as BMP headers store it.
    const auto u32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i) {
            bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    const auto u16 = [&](unsigned v) {
        bmp.push_back(static_cast<char>(v & 0xFF));
        bmp.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const auto image = static_cast<unsigned>(stride * side);
    // The file header comes first: total size 54 + image, a reserved zero and pixel offset 54 (14
    // bytes of file header plus the 40-byte info header). The info header's size, width and height
    // follow.
    u32(54 + image), u32(0), u32(54), u32(40), u32(static_cast<unsigned>(side)),
        u32(static_cast<unsigned>(side));
    // Planes 1, 24 bits per pixel, no compression, image size, the two resolution fields, then
    // zero used and important colours.
    u16(1), u16(24), u32(0), u32(image), u32(3780), u32(3780), u32(0), u32(0);
    bmp.append(image, '\x7F');
    const auto bitmap = rtf::TTovrBitmap::FromBmp(bmp);
    MemoryReport m;
    // Value-initialises the report's options before any picture is written.
    m.report.Options = {};
    for (auto _ : state) {
        m.out.Clear();
        m.report.WriteBitmap(*bitmap, {rtf::fmtid::FIMG, 0, 2});
        benchmark::DoNotOptimize(m.out.Data().size());
    }
    // N is the pixel byte count, e.g. side 1024 gives 3072 * 1024 bytes.
    state.SetComplexityN(static_cast<benchmark::IterationCount>(image));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image));
}
BENCHMARK(BM_RtfPictureHex)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace
