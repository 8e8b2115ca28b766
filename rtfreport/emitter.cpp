// The compile pass's side of expressions: value records for single operands, and the postfix
// runs of expression items for function calls and infix expressions.

#include "rtfreport/ovrrtf.h"
#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// Copies only the three format settings; every other field of the record is left as the caller set
// it.
void ApplySettings(TTovrRowContent& r, const TTovrFormatSettings& settings) {
    r.FormatId = settings.FormatId;
    r.Precision = settings.Precision;
    r.Digits = settings.Digits;
}

// The field as it stood in the template: between two typed backslashes on either side.
std::string SourceOf(const std::string& field_text) {
    // For the field text "a+b" the result is the seven characters \\a+b\\.
    return "\\\\" + field_text + "\\\\";
}

}  // namespace

// Operand records start with FieldIndex -1, marked not found and unresolved. MakeLiteralRecord and
// MakeFieldRecord build on this record and change only Operand and Alias.
TTovrRowContent TTovrRTF::MakeVariableRecord(const std::string& name, const std::string& formatting,
                                             const std::string& field_text,
                                             const TTovrFormatSettings& settings) const {
    TTovrRowContent r;
    r.SourceText = SourceOf(field_text);
    r.Operand = name;
    r.FormattingText = formatting;
    r.FieldIndex = -1;
    r.IsOperand = true;
    r.NotFound = true;
    r.Resolved = false;
    ApplySettings(r, settings);
    return r;
}

TTovrRowContent TTovrRTF::MakeLiteralRecord(int cls, const std::string& literal,
                                            const std::string& formatting, const std::string& field_text,
                                            const TTovrFormatSettings& settings) const {
    TTovrRowContent r = MakeVariableRecord(literal, formatting, field_text, settings);
    if (cls == oc::Quoted) {
        // A quoted literal loses its first and last characters. A five-character quoted abc keeps
        // the three inner letters, and a literal shorter than two characters becomes empty.
        r.Operand = literal.size() >= 2 ? literal.substr(1, literal.size() - 2) : std::string();
    }
    return r;
}

TTovrRowContent TTovrRTF::MakeFieldRecord(int cls, const std::string& text, const std::string& formatting,
                                          const std::string& field_text,
                                          const TTovrFormatSettings& settings) const {
    TTovrRowContent r = MakeVariableRecord(text, formatting, field_text, settings);
    // A FieldColon text splits at its first ':', and any other class splits at its first '.'. So
    // "cust.name" gives Alias "CUST" and Operand "name". Without a separator the whole text
    // becomes the alias and the operand is empty.
    const char separator = cls == oc::FieldColon ? ':' : '.';
    const auto at = text.find(separator);
    const std::string alias = at == std::string::npos ? text : text.substr(0, at);
    // A one-character alias is kept as typed, so "c.x" keeps alias "c"; longer aliases are
    // upper-cased.
    r.Alias = alias.size() == 1 ? alias : UpperCase(alias);
    r.Operand = at == std::string::npos ? std::string() : text.substr(at + 1);
    return r;
}

// Unlike operand records, the head stores the function id in FieldIndex and the whole typed field
// as Operand, and it is resolved from the start.
TTovrRowContent TTovrRTF::MakeExpressionHead(std::int32_t id, const std::string& field_text,
                                             const std::string& formatting,
                                             const TTovrFormatSettings& settings) const {
    TTovrRowContent r;
    r.Operand = field_text;
    r.FieldIndex = id;
    r.FormattingText = formatting;
    r.IsOperand = false;
    r.NotFound = false;
    r.Resolved = true;
    ApplySettings(r, settings);
    return r;
}

void TTovrRTF::CompileExpressionField(const std::string& field_text, const std::string& formatting,
                                      const TTovrFormatSettings& settings) {
    // An infix expression is first compiled into call form and then handled exactly like a typed
    // call.
    CompileCallField(CompileExpression(field_text, true), field_text, formatting, settings);
}

void TTovrRTF::CompileCallField(const std::string& call, const std::string& field_text,
                                const std::string& formatting, const TTovrFormatSettings& settings) {
    std::vector<std::string> args;
    std::int32_t id = 0;
    // ParseFunctionCall fills args and id; false means the text is not a known call.
    if (!ParseFunctionCall(call, args, id)) {
        // Not a function this report knows: the field stays in the output as it was typed.
        if (Options.Has(eoClearMissedFields)) {
            // With eoClearMissedFields set, only the formatting text is written in place of the
            // copy item.
            WriteTextItem(formatting);
        } else {
            WriteCopyItem();
        }
        return;
    }
    if (!FormatConforms(id, settings)) {
        // The table is indexed only for an in-range FormatId; otherwise the raw number appears in
        // the message.
        const std::string name =
            settings.FormatId >= 0 && settings.FormatId < kFormatCount
                ? std::string(TTovrBaseFormatIDs[static_cast<std::size_t>(settings.FormatId)].Name)
                : std::to_string(settings.FormatId);
        throw EIllegalFunctionUse("Format function " + name + " doesn't conform to it's expression: " + call);
    }
    // A top-level field goes to the output, not as a condition, within the current top block.
    EmitCall(id, args, field_text, formatting, settings, true, false, TopBlockIndex());
}

void TTovrRTF::EmitCall(std::int32_t id, const std::vector<std::string>& args, const std::string& field_text,
                        const std::string& formatting, const TTovrFormatSettings& settings, bool to_output,
                        bool condition, std::uint32_t block) {
    WriteExpressionStart(MakeExpressionHead(id, field_text, formatting, settings), to_output, condition,
                         block);
    // The outermost call starts with label, parent and index 0 at depth 0.
    EmitArguments(id, args, 0, 0, 0, 0);
    WriteExpressionEnd();
}

void TTovrRTF::EmitArguments(std::int32_t id, const std::vector<std::string>& args, std::int32_t label,
                             std::int32_t parent, std::int32_t index, int depth) {
    // Each IIF draws a fresh label. Its nested calls receive that label, and the marker items
    // written after its first three arguments carry it too.
    const std::int32_t own_label = id == fn::IIF ? NextIifLabel() : 0;
    const TTovrFormatSettings none{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string text = args[i];
        CheckNesting(depth + 1, text);
        TTovrFormatSettings settings;
        const int cls = ClassifyField(text, settings, true);
        // Format functions are allowed only on the outermost field. Any argument whose
        // classification sets a format id other than NOFORMAT throws.
        if (settings.FormatId != fmtid::NOFORMAT) {
            throw EIllegalFunctionUse(
                "Illegal function use: expression " + text + " has format function " +
                std::string(TTovrBaseFormatIDs[static_cast<std::size_t>(settings.FormatId)].Name) +
                ", which is not allowed within another expression");
        }
        const auto arg_index = static_cast<std::int32_t>(i);
        switch (cls) {
            case oc::Variable:
                // Operand records inside an expression carry no formatting, no field text and
                // default settings.
                WriteValueItem(oc::Variable, MakeVariableRecord(text, "", "", none));
                break;
            case oc::Number:
            case oc::Quoted:
            case oc::Boolean:
            case oc::Date:
                WriteValueItem(cls, MakeLiteralRecord(cls, text, "", "", none));
                break;
            case oc::FieldDot:
            case oc::FieldColon:
                WriteValueItem(cls, MakeFieldRecord(cls, text, "", "", none));
                break;
            case oc::Call:
            case oc::Expression: {
                const std::string call = cls == oc::Call ? text : CompileExpression(text, true);
                std::vector<std::string> inner;
                std::int32_t inner_id = 0;
                if (!ParseFunctionCall(call, inner, inner_id)) {
                    throw EIllegalFunctionUse("Function not found: " + call);
                }
                // The nested call's items are written before the caller's own function item,
                // keeping postfix order. For f(a, g(b)) the items run a, b, g, f, with g tagged by
                // f's label, f's id as parent and argument index 1.
                EmitArguments(inner_id, inner, own_label, id, arg_index, depth + 1);
                break;
            }
            default:
                throw EIllegalFunctionUse("Cannot use " +
                                          (args[i].empty() ? std::string("empty string") : args[i]) +
                                          " as argument for another expression");
        }
        // After argument i (0, 1 or 2) of an IIF, a marker with id IIF_TEST, IIF_TEST-1 or
        // IIF_TEST-2 follows. Arguments past the third get no marker.
        if (id == fn::IIF && i < 3) {
            WriteFunctionItem(
                {fn::IIF_TEST - static_cast<std::int32_t>(i), 1, own_label, arg_index, fn::IIF});
        }
    }
    // The call's own item comes last and records its id, its argument count, the caller's label,
    // its position among the caller's arguments and the caller's id.
    WriteFunctionItem({id, static_cast<std::int32_t>(args.size()), label, index, parent});
}

}  // namespace rtf
