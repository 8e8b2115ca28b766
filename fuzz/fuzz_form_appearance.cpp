// Loads arbitrary bytes as a document, sets a value on every field of its form and builds each
// field's appearance, as filling and flattening a template does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/load_document.h"
#include "pdf/document/document.h"
#include "pdf/document/form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdf::TPDFDocument document;
    if (!fuzz::LoadDocument(document, data, size)) {
        return 0;
    }
    try {
        if (!document.EnsureForm()) {
            return 0;
        }
        pdf::TPDFForm& form = *document.Form();
        form.SetNeedAppearances(false);
        for (int i = 0; i < form.FieldCount(); ++i) {
            pdf::TPDFField& field = *form.Field(i);
            field.SetValue(u"Citt\u00E0 \u0141\r2");
            (void)field.NormalAppearance(true);
            (void)field.StateAppearance();
        }
    } catch (const pdf::EPDFError&) {
        // An object nested past the engine's limit: refused cleanly.
    }
    return 0;
}
