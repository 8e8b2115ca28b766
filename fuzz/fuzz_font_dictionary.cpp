// Font dictionaries of loaded files: the object text is parsed, loaded as a font and then used
// to encode, measure and lay out text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/document/font.h"
#include "pdf/document/painter.h"
#include "pdf/file/objects/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdf::TPDFStructure pool;
    pool.OnResolve = [&](pdf::TPDFIndRef&, std::int32_t, std::int32_t) -> pdf::TPDFObject* {
        return nullptr;
    };
    pdf::TPDFObject* object = nullptr;
    try {
        object = pool.ParseObject(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const pdf::EPDFError&) {
        return 0;
    }
    pdf::TPDFFont font(pool, "F");
    font.LoadFromDictionary(object);
    const std::u16string text = u"Elezioni comunali \u20AC 2026\r\nlista; candidato \u4E2D";
    (void)font.EncodeText(text);
    pdf::TPDFPainter painter;
    painter.SetFont(&font, 11);
    painter.DrawWrappedText(text, u"\r\n", 0, 100, 80);
    painter.FitTextInBox(text, 1, 0, 100, 80, 40, u"\r\n");
    return 0;
}
