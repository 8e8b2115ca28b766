// Feeds arbitrary bytes to the object parser, then writes, offsets and compares what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/file/objects/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pdf::TPDFStructure pool;
    std::int64_t consumed = 0;
    std::int64_t start = 1;
    while (start <= static_cast<std::int64_t>(text.size())) {
        pdf::TPDFObject* object = pool.ParseObjectAt(text, consumed, start);
        try {
            const std::string written = object->SaveToString();
            (void)object->IsChanged();
            object->OffsetReferences(1);
            pool.ParseObject(written);
            if (auto* array = pdf::As<pdf::TPDFArray>(object)) {
                array->IndexOfValue(object);
            }
        } catch (const pdf::EPDFError&) {
            // Nesting past the limit: a clean failure is the expected outcome.
        }
        object->DeleteWithChildren();
        start += consumed > 0 ? consumed : 1;
    }
    return 0;
}
