// Untrusted templates through the whole report run: the compile pass and the execution pass
// over a small in-memory dataset whose rows also come from the input. The input is the
// template, a zero byte, then rows as "name;number" lines.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dataset/memory_dataset.h"
#include "platform/format/format_settings.h"
#include "rtfreport/ovrrtf.h"

namespace {

// Bounds that keep one run quick: rows of the dataset and repetitions of one scan.
constexpr std::size_t kMaxInput = 20000;
constexpr int kMaxRows = 50;
constexpr std::int64_t kMaxRepetitions = 200;

void AddRows(platform::MemoryDataset& ds, const std::string& rows) {
    std::size_t from = 0;
    for (int n = 0; n < kMaxRows && from < rows.size(); ++n) {
        std::size_t end = rows.find('\n', from);
        if (end == std::string::npos) {
            end = rows.size();
        }
        const std::string line = rows.substr(from, end - from);
        from = end + 1;
        const std::size_t semi = line.find(';');
        std::int64_t number = 0;
        for (std::size_t i = semi == std::string::npos ? line.size() : semi + 1;
             i < line.size() && i < semi + 10; ++i) {
            number = number * 10 + (static_cast<unsigned char>(line[i]) % 10);
        }
        ds.AppendRow({line.substr(0, semi), number});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    using platform::FieldType;
    platform::MemoryDataset lists("TTLISTE", {{"NAME", FieldType::String, 40}, {"NUM", FieldType::Integer}});
    platform::MemoryDataset cands("TTCANDIDATI",
                                  {{"NAME", FieldType::String, 40}, {"NUM", FieldType::Integer}});
    if (split != std::string::npos) {
        AddRows(lists, input.substr(split + 1));
        AddRows(cands, input.substr(split + 1));
    }
    lists.Open();
    cands.Open();
    rtf::TTovrRTF r;
    r.SetDisableControls(false);
    r.MaxScanRepetitions = kMaxRepetitions;
    r.AddNumberVariable("X", 5);
    r.AddStringVariable("S", "abc");
    r.AddStringVariable("FRAG", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 x\\par }");
    r.SetTemplateBytes(input.substr(0, split));
    rtf::MemoryStream out;
    try {
        r.RunToStream({&lists, &cands}, out);
    } catch (const rtf::Exception&) {
    } catch (const platform::ConversionError&) {
    }
    return 0;
}
