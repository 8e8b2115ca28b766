// Reads arbitrary bytes as a metadata packet, sets the mirrored properties and writes the
// packet back, as a save of a document carrying that packet does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/document/xmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdf::TOstrelPDFLibraryXMP xmp;
    xmp.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    xmp.SetTitle(u"Liste");
    xmp.SetAuthor(u"Forl\u00EC");
    xmp.SetDcSubject(u"elezioni");
    xmp.SetModDate(u"D:20161123101530+01'00'");
    (void)xmp.SaveToText();
    return 0;
}
