// The strict UTF codecs against the C library's iconv on the same text: Italian prose with
// accented letters, the euro sign and an emoji now and then, 1 KiB and 1 MiB.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "pdf/file/base/utf.h"

namespace {

// Only whole phrases are appended, so no two-, three- or four-byte sequence is split and the text
// never exceeds size.
std::string SampleUtf8(std::size_t size) {
    const std::string phrase =
        "Elezioni comunali: la citt\xC3\xA0 vota luned\xC3\xAC, spesa 12 \xE2\x82\xAC per sezione "
        "\xF0\x9F\x97\xB3 ";
    std::string text;
    while (text.size() + phrase.size() <= size) {
        text += phrase;
    }
    return text;
}

// The four-byte sequence becomes a surrogate pair here.
std::u16string SampleUtf16(std::size_t size) {
    return pdf::UTF8ToWide(SampleUtf8(size));
}

void Ours_UTF8ToUTF16(benchmark::State& state) {
    const std::string text = SampleUtf8(static_cast<std::size_t>(state.range(0)));
    std::u16string out;
    for (auto _ : state) {
        // The output string is reused across iterations.
        pdf::UTF8ToUTF16(text, out, pdf::kRangeFullNative, pdf::kBomDrop, pdf::kErrorReplace);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Reference_UTF8ToUTF16(benchmark::State& state) {
    std::string text = SampleUtf8(static_cast<std::size_t>(state.range(0)));
    // Each UTF-8 byte yields at most two UTF-16 bytes, so this buffer holds the whole conversion.
    std::string out(text.size() * 2 + 16, '\0');
    // Opened once outside the timed loop, with UTF-16LE naming the byte order, so no BOM is
    // written.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        // iconv advances these pointers and counts, so they are reset on every iteration.
        char* in = text.data();
        std::size_t inLeft = text.size();
        char* outp = out.data();
        std::size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &outp, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Ours_UTF16ToUTF8(benchmark::State& state) {
    const std::u16string text = SampleUtf16(static_cast<std::size_t>(state.range(0)));
    std::string out;
    for (auto _ : state) {
        pdf::UTF16ToUTF8(text, out, pdf::kUtf16Native, pdf::kBomDrop, pdf::kErrorReplace);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

void Reference_UTF16ToUTF8(benchmark::State& state) {
    std::u16string text = SampleUtf16(static_cast<std::size_t>(state.range(0)));
    // One BMP unit gives at most three UTF-8 bytes, and a surrogate pair of two units gives four.
    std::string out(text.size() * 3 + 16, '\0');
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        char* in = reinterpret_cast<char*>(text.data());
        std::size_t inLeft = text.size() * 2;
        char* outp = out.data();
        std::size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &outp, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

}  // namespace

// The paired names put each codec beside iconv at 1 KiB and 1 MiB.
BENCHMARK(Ours_UTF8ToUTF16)->Name("Ours/UTF8ToUTF16")->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Reference_UTF8ToUTF16)->Name("Reference/UTF8ToUTF16")->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Ours_UTF16ToUTF8)->Name("Ours/UTF16ToUTF8")->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(Reference_UTF16ToUTF8)->Name("Reference/UTF16ToUTF8")->Arg(1 << 10)->Arg(1 << 20);
