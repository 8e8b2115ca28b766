// Untrusted field texts through the classifier, the format-function parser and the expression
// compiler, then down every call the way the emitter walks the arguments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/format/format_settings.h"
#include "rtfreport/basertfreport.h"

namespace {

void Walk(rtf::TTovrBaseRTFReport& r, std::string text, int depth) {
    r.CheckNesting(depth, text);
    if (depth > rtf::kMaxExpressionNesting) {
        __builtin_trap();  // the bound must hold
    }
    rtf::TTovrFormatSettings settings;
    const int cls = r.ClassifyField(text, settings);
    std::string call;
    if (cls == rtf::oc::Call) {
        call = text;
    } else if (cls == rtf::oc::Expression) {
        call = r.CompileExpression(text, true);
    } else {
        return;
    }
    std::vector<std::string> args;
    std::int32_t id = 0;
    if (!r.ParseFunctionCall(call, args, id)) {
        return;
    }
    (void)r.FormatConforms(id, settings);
    for (const auto& arg : args) {
        Walk(r, arg, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 12000) {
        return 0;
    }
    rtf::TTovrBaseRTFReport r;
    r.CreateCodeStream();
    try {
        Walk(r, std::string(reinterpret_cast<const char*>(data), size), 0);
    } catch (const rtf::Exception&) {
    } catch (const platform::ConversionError&) {
    }
    return 0;
}
