// Loads arbitrary bytes as a document and walks its form the way the label print does: every
// field's name, kind, value and page, then a value set on each field and one field deleted.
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
        auto* acroForm = pdf::As<pdf::TPDFDictionary>(document.RootDictionary()->GetValue("AcroForm", true));
        if (acroForm == nullptr) {
            return 0;
        }
        pdf::TPDFForm form;
        form.LoadFromAcroForm(acroForm);
        for (int i = 0; i < form.FieldCount(); ++i) {
            pdf::TPDFField& field = *form.Field(i);
            (void)field.Kind();
            (void)field.GetValue();
            (void)field.PageNumber();
            (void)field.KidCount();
            form.SetValueByName(field.FullName(), u"Yes\r1");
        }
        (void)form.DeleteField(0);
    } catch (const pdf::EPDFError&) {
        // An object nested past the engine's limit: refused cleanly.
    }
    return 0;
}
