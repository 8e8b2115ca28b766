// Untrusted RTF templates through the field scanner, the normaliser, the classifier and the
// paragraph-rest absorption, as the compile pass drives them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/format/format_settings.h"
#include "rtfreport/basertfreport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rtf::TTovrBaseRTFReport r;
    // The low bit of the first byte turns on form-field processing; the byte still stays part of
    // the template.
    if (size > 0 && (data[0] & 1U)) {
        r.Options.Include(rtf::eoProcessFormFields);
    }
    // The template is loaded, the scan state reset and a start item written before scanning; the
    // end item is written after the loop, even when a bad format stops it.
    r.SetTemplateBytes(std::string(reinterpret_cast<const char*>(data), size));
    r.ResetScanState();
    r.CreateCodeStream();
    r.WriteStartItem();
    try {
        while (!r.AtEnd()) {
            const std::int64_t before = r.ReadingPosition();
            const std::string raw = r.ScanField();
            // Scanning must never move the reading position more than one past the template
            // length.
            if (r.ReadingPosition() > r.TemplateLength() + 1) {
                __builtin_trap();
            }
            std::string field;
            std::string format;
            r.NormalizeFieldText(raw, field, format);
            rtf::TTovrFormatSettings settings;
            // Starts as not-a-field, so a classification that throws falls through to the copy
            // item.
            int cls = rtf::oc::NotAField;
            try {
                cls = r.ClassifyField(field, settings);
                if (cls == rtf::oc::Expression) {
                    r.CompileExpression(field, true);
                }
            } catch (const rtf::Exception&) {
            } catch (const platform::ConversionError&) {
            }
            // If, end-if, scan and end-scan fields absorb the rest of their paragraph instead of
            // writing a copy item.
            if (cls == rtf::oc::If || cls == rtf::oc::EndIf || cls == rtf::oc::Scan ||
                cls == rtf::oc::EndScan) {
                r.AbsorbParagraphRest();
            } else {
                r.WriteCopyItem();
            }
            // An empty field is allowed only if the position moved or the end was reached;
            // otherwise the loop would never end.
            if (raw.empty() && r.ReadingPosition() <= before && !r.AtEnd()) {
                __builtin_trap();  // no progress
            }
        }
    } catch (const rtf::EBadRtfFormat&) {
    }
    r.WriteEndItem();
    (void)r.DumpCodeStream();
    return 0;
}
