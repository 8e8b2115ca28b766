// Feeds arbitrary bytes as a whole file to the cross-reference reader, from its startxref and
// from the start, and to the damaged-file scan.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/file/xref/raw_analyser.h"
#include "pdf/file/xref/xref_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    std::size_t entries = 0;
    for (std::int64_t offset : {std::int64_t{-1}, std::int64_t{0}}) {
        pdf::TPDFXRefReader reader(file);
        reader.OnEntryFound = [&](std::int32_t, std::int32_t, std::int64_t, pdf::XRefEntryKind) {
            ++entries;
        };
        reader.OnTrailerFound = [](const std::string&) {};
        reader.OnSectionStart = [](std::int64_t) {};
        (void)reader.ReadSection(offset < 0 ? reader.FindStartXRef() : offset);
    }
    pdf::TZembRawAnalyser scan;
    scan.Analyse(file);
    return 0;
}
