// Two inputs cut from one fuzz input (the first two bytes give where the second begins) go
// through the two-file merge and through the one-pass list merge of the first, the second and the
// first again, into a sink that keeps only the byte count.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz/counting_sink.h"
#include "pdf/document/list_merge.h"
#include "pdf/file/smart/smart_document.h"

using fuzz::CountingSink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t rest = size - 2;
    const std::size_t cut = rest == 0 ? 0 : (static_cast<std::size_t>(data[0]) << 8 | data[1]) % (rest + 1);
    const std::string first(reinterpret_cast<const char*>(data) + 2, cut);
    const std::string second(reinterpret_cast<const char*>(data) + 2 + cut, rest - cut);
    {
        CountingSink sink;
        try {
            pdf::MergeTwoSmartFiles(first, second, sink);
        } catch (const std::exception&) {
            // inputs without a catalog or pages root are refused with an exception
        }
    }
    CountingSink sink;
    const std::string* inputs[] = {&first, &second, &first};
    pdf::MergeFilesInOnePass(
        3,
        [&](std::size_t index, std::string& bytes) {
            bytes = *inputs[index];
            return true;
        },
        sink);
    return 0;
}
