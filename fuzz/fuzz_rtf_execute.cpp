// Untrusted field texts compiled into expression items and run on the stack machine, over
// report variables and a small dataset.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dataset/memory_dataset.h"
#include "platform/format/format_settings.h"
#include "rtfreport/ovrrtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs over 12000 bytes are skipped, which keeps each run short.
    if (size > 12000) {
        return 0;
    }
    using platform::FieldType;
    // The dataset has one row with one field of each kind (string, integer, boolean and date) and
    // is opened before the report is set up.
    platform::MemoryDataset ds("TTLISTE", {{"NAME", FieldType::String, 40},
                                           {"VOTES", FieldType::Integer},
                                           {"OK", FieldType::Boolean},
                                           {"DAY", FieldType::Date}});
    ds.AppendRow({std::string("Lista"), std::int64_t{7}, true, 42491.0});
    ds.Open();
    // Output goes to a memory stream in stream mode. The body is created and selected, and the
    // dataset and the X and S variables are registered before the code stream is created.
    rtf::TTovrRTF r;
    rtf::MemoryStream out;
    r.SetCallerStream(&out);
    r.SetStreamMode(true);
    r.CreateBody();
    r.UseBody();
    r.SetDatasets({&ds});
    r.AddNumberVariable("X", 5);
    r.AddStringVariable("S", "abc");
    r.CreateCodeStream();
    try {
        std::string text(reinterpret_cast<const char*>(data), size);
        const std::string field = text;
        rtf::TTovrFormatSettings settings;
        // The classifier may fill settings from the text. Only call and expression fields are
        // compiled; anything else ends the run.
        const int cls = r.ClassifyField(text, settings);
        if (cls == rtf::oc::Call) {
            r.CompileCallField(text, field, "", settings);
        } else if (cls == rtf::oc::Expression) {
            r.CompileExpressionField(text, "", settings);
        } else {
            return 0;
        }
        // Twice: the second run uses the field indexes patched into the code by the first.
        for (int run = 0; run < 2; ++run) {
            r.RewindCodeStream();
            r.ReadItemHeader();
            // The compiled code must start with an expression-start item; otherwise nothing is
            // run.
            if (r.CurrentOpcode() != rtf::op::ExpressionStart) {
                return 0;
            }
            // The first pass executes the expression, and the second pass only prepares it.
            if (run == 0) {
                r.ExecuteExpression();
            } else {
                r.PrepareExpression();
            }
        }
        (void)r.DumpCodeStream();
    } catch (const rtf::Exception&) {
    } catch (const platform::ConversionError&) {
    }
    return 0;
}
