// Loads arbitrary bytes as a document, then reads every indexed object, walks the page tree and
// adds one new object, the way the rest of the engine would use a loaded template.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/document/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdf::TPDFDocument document;
    const auto result = document.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size), u"");
    if (result != pdf::TPDFDocument::kLoaded) {
        return 0;
    }
    for (const auto& object : document.Objects()) {
        object->GetObject();
    }
    (void)document.PageReferences();
    (void)document.PageCount();
    try {
        document.AddObjectRef(document.Pool().NewNull());
    } catch (const pdf::EPDFError&) {
        // The largest object number is taken: refused, as it should be.
    }
    return 0;
}
