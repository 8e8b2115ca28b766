// The execution pass's side of expressions: a stack machine over the postfix items that the
// compile pass wrote. IIF branches are evaluated lazily; a branch passed over only has its
// functions prepared, and leaves one empty slot for IIF to see.

#include <algorithm>
#include <memory>

#include "platform/dataset/dataset.h"
#include "platform/format/date_time.h"
#include "rtfreport/ovrrtf.h"
#include "rtfreport/textutil.h"
#include "rtfreport/valuetext.h"

namespace rtf {

// The state of one execution. Everything created while it runs is owned here, so it is freed on
// every exit, an exception included.
struct TTovrRTF::Execution {
    TTovrExpressionStart start;
    TTovrUDFArgs stack;
    std::vector<std::unique_ptr<TTovrReportVariable>> cells;
    std::vector<std::unique_ptr<TTovrPicture>> pictures;
    std::vector<std::unique_ptr<TTovrMemoryStream>> streams;
    std::vector<std::int32_t> taken;
    bool ran_function = false;
    std::int32_t last_id = 0;
    TTovrUDFObject last_result;

    // Every cell, picture and stream created here is owned by the Execution, while the stack holds
    // only pointers to them, so those pointers are valid only while the Execution lives.
    TTovrReportVariable* NewCell(TTovrBaseReport* report, bool standalone) {
        cells.push_back(std::make_unique<TTovrReportVariable>(report));
        cells.back()->SetStandalone(standalone);
        return cells.back().get();
    }
    void Push(TTovrUDFObject object) {
        // The stack is capped at kMaxOperandStack entries, and a push beyond that cap is rejected.
        if (stack.size() >= static_cast<std::size_t>(kMaxOperandStack)) {
            throw EIOError("Expression code too deep: " + start.Head.Operand);
        }
        stack.push_back(object);
    }
};

void TTovrRTF::SetDatasets(std::vector<platform::Dataset*> datasets) {
    datasets_ = std::move(datasets);
    std::vector<std::pair<std::string, int>> aliases;
    // A dataset with a one-letter name is reached by that name before the letters A, B, ...
    // reach datasets by position.
    bool one_char_name = false;
    for (std::size_t i = 0; i < datasets_.size(); ++i) {
        // Aliases are stored upper-cased and paired with their position in the list.
        aliases.emplace_back(UpperCase(datasets_[i]->Name()), static_cast<int>(i));
        one_char_name = one_char_name || datasets_[i]->Name().size() == 1;
    }
    SetAliases(std::move(aliases), one_char_name);
}

platform::Dataset* TTovrRTF::DatasetFor(std::string_view alias) const {
    const int index = FindDatasetAlias(alias);
    // An unknown alias, or an index outside the list, yields null.
    if (index < 0 || static_cast<std::size_t>(index) >= datasets_.size()) {
        return nullptr;
    }
    return datasets_[static_cast<std::size_t>(index)];
}

void TTovrRTF::ResolveField(TTovrRowContent& record) const {
    record.FieldIndex = -1;
    record.NotFound = true;
    platform::Dataset* ds = DatasetFor(record.Alias);
    if (ds == nullptr) {
        return;
    }
    const std::string& name = record.Operand;
    // A name of the form "(digits)" selects a field by position. Example: with 10 fields, "(007)"
    // is trimmed to "7" and compared with "9", giving index 7; "(12)" is longer than "9", so it is
    // not found.
    if (name.size() > 2 && name.front() == '(' && name.back() == ')') {
        const std::string digits = name.substr(1, name.size() - 2);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return;
        }
        // Compared digit by digit so that a long number cannot overflow.
        const std::string trimmed = digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1));
        const std::string last = std::to_string(ds->FieldCount() - 1);
        if (ds->FieldCount() == 0 || trimmed.size() > last.size() ||
            (trimmed.size() == last.size() && trimmed > last)) {
            return;
        }
        record.FieldIndex = std::stoi(trimmed);
        record.NotFound = false;
        return;
    }
    // Names are compared without case, and the first match wins.
    const std::string wanted = UpperCase(name);
    for (int i = 0; i < ds->FieldCount(); ++i) {
        if (UpperCase(ds->FieldAt(i).Name()) == wanted) {
            record.FieldIndex = i;
            record.NotFound = false;
            return;
        }
    }
}

void TTovrRTF::PushValueItem(Execution& ex, bool evaluate) {
    const std::int32_t opcode = CurrentOpcode();
    const std::int64_t item_start = CodeStream().Position() - 12;
    TTovrRowContent r = ReadValueItem();
    if (opcode == oc::Variable) {
        // A variable is pushed as a named cell even when nothing is evaluated, which lets
        // functions prepared in passed-over branches see its name.
        TTovrReportVariable* cell = ex.NewCell(this, false);
        cell->SetName(r.Operand);
        ex.Push(cell);
        return;
    }
    if (opcode == oc::FieldDot || opcode == oc::FieldColon) {
        if (!evaluate) {
            // A field in a passed-over branch is neither resolved nor read; it leaves only an
            // empty slot.
            ex.Push(std::monostate{});
            return;
        }
        if (!r.Resolved) {
            ResolveField(r);
            const std::int64_t after = CodeStream().Position();
            CodeStream().Seek(item_start);
            PatchValueItem(r.FieldIndex, r.NotFound, true);
            CodeStream().Seek(after);
        }
        // Inside an expression, a missing field is an error, whereas WriteResolvedField writes a
        // missing field as missing text.
        if (r.NotFound) {
            throw EIllegalFunctionUse("Illegal function use: " + ex.start.Head.Operand + " - dataset field " +
                                      r.Operand + " not found");
        }
        platform::Dataset* ds = DatasetFor(r.Alias);
        if (ds == nullptr || r.FieldIndex < 0 || r.FieldIndex >= ds->FieldCount()) {
            // Only a code stream compiled against other datasets gets here.
            throw EIOError("Dataset field " + r.Alias + ":" + r.Operand +
                           " is not available: " + ex.start.Head.Operand);
        }
        ex.Push(&ds->FieldAt(r.FieldIndex));
        return;
    }
    TTovrReportVariable* cell = ex.NewCell(this, true);
    if (evaluate) {
        if (opcode == oc::Date) {
            const std::string& t = r.Operand;
            // Year, month and day are read from fixed offsets of the operand text, so a shorter
            // text is rejected.
            if (t.size() < 12) {
                throw Exception(t + " is not a valid date value");
            }
            cell->SetAsDate(platform::EncodeDate(TextToInt(t.substr(1, 4)), TextToInt(t.substr(6, 2)),
                                                 TextToInt(t.substr(9, 2))));
        } else {
            cell->SetAsString(r.Operand);
        }
        static constexpr std::uint8_t kKinds[] = {vk::Unknown, vk::Unknown, vk::Number,
                                                  vk::Text,    vk::Boolean, vk::DateTime};
        cell->SetValueType(kKinds[opcode]);
    }
    // A literal that is not evaluated is still pushed as a blank cell, so that argument counts
    // stay correct.
    ex.Push(cell);
}

namespace {

bool IsValueOpcode(std::int32_t opcode) {
    return opcode == oc::Variable || (opcode >= oc::Number && opcode <= oc::Date) || opcode == oc::FieldDot ||
           opcode == oc::FieldColon;
}

// SUM, CTN and CTS take NORESET as a third argument; it names no variable, so it turns into a
// value of its own before anything looks the name up.
void ApplyNoReset(std::int32_t id, const TTovrUDFArgs& args) {
    if ((id != fn::SUM && id != fn::CTN && id != fn::CTS) || args.size() != 3) {
        return;
    }
    auto* const* cell = std::get_if<TTovrReportVariable*>(&args[2]);
    if (cell == nullptr || UpperCase(Trim((*cell)->Name())) != "NORESET") {
        return;
    }
    (*cell)->SetStandalone(true);
    (*cell)->SetAsBoolean(false);
}

}  // namespace

void TTovrRTF::RunItems(Execution& ex, bool evaluate, std::int32_t stop_id, std::int32_t stop_label) {
    const std::string& expr = ex.start.Head.Operand;
    for (;;) {
        // An expression must end with its own end item; a stop_id other than zero means a
        // passed-over IIF branch is open, and ending inside it is an error.
        if (CodeStreamAtEnd()) {
            throw EIOError("Expression code ends before its end item: " + expr);
        }
        ReadItemHeader();
        const std::int32_t opcode = CurrentOpcode();
        if (opcode == op::ExpressionEnd) {
            ReadNoPayloadItem();
            if (stop_id != 0) {
                throw EIOError("Expression code ends inside an IIF branch: " + expr);
            }
            return;
        }
        if (IsValueOpcode(opcode)) {
            PushValueItem(ex, evaluate);
            continue;
        }
        if (opcode != op::Function) {
            if (evaluate) {
                throw EIOError("Undefined argument in UDF");
            }
            SkipItemPayload();
            continue;
        }
        const TTovrFunctionItem f = ReadFunctionItem();
        // A function may take only as many arguments as the stack currently holds.
        if (f.ArgCount < 0 || static_cast<std::size_t>(f.ArgCount) > ex.stack.size()) {
            throw EIOError("Expression code takes more arguments than it pushed: " + expr);
        }
        const auto first = ex.stack.end() - f.ArgCount;
        TTovrUDFArgs args(first, ex.stack.end());
        if (!evaluate) {
            // Only functions with a negative Id are prepared. Every function's arguments are
            // replaced by one empty slot, and the walk returns right after the stop function that
            // carries the matching label.
            if (f.Id < 0) {
                ApplyNoReset(f.Id, args);
                PrepareFunction(f.Id, args, expr, f.ArgCount);
            }
            ex.stack.erase(first, ex.stack.end());
            ex.Push(std::monostate{});
            if (f.Id == stop_id && f.IifLabel == stop_label) {
                return;
            }
            continue;
        }
        // The result object is created here according to the function's declared kind and owned by
        // ex, and the function fills it in.
        TTovrUDFObject result;
        switch (FunctionResultKind(f.Id)) {
            case udfrNil:
                break;
            case udfrTTovrReportVariable:
                result = ex.NewCell(this, true);
                break;
            case udfrTPicture:
                ex.pictures.push_back(std::make_unique<TTovrPicture>());
                result = ex.pictures.back().get();
                break;
            case udfrTMemoryStream:
                ex.streams.push_back(std::make_unique<TTovrMemoryStream>());
                result = ex.streams.back().get();
                break;
            default: {
                const std::string name = UDFList() != nullptr && f.Id >= 0 && f.Id < UDFList()->Count()
                                             ? UDFList()->Functions().Items(f.Id).Name()
                                             : std::string();
                throw EIllegalFunctionUse("Result type defined in function" + name + " is not supported");
            }
        }
        ApplyNoReset(f.Id, args);
        CallFunction(f.Id, args, expr, result, f.ArgCount);
        ex.ran_function = true;
        ex.last_id = f.Id;
        ex.last_result = result;
        // IIF_TRUE and IIF_FALSE leave the stack as it is and push no result.
        if (f.Id != fn::IIF_TRUE && f.Id != fn::IIF_FALSE) {
            ex.stack.erase(first, ex.stack.end());
            ex.Push(result);
        }
        // Branches are laid out as test, true items, IIF_TRUE, false items, IIF_FALSE. A true test
        // records its label and runs on into the true items. A false test passes over everything
        // up to IIF_TRUE and then evaluates the false items.
        if (f.Id == fn::IIF_TEST) {
            auto* const* cell = std::get_if<TTovrReportVariable*>(&result);
            if (cell != nullptr && (*cell)->AsBoolean()) {
                ex.taken.push_back(f.IifLabel);
            } else {
                RunItems(ex, false, fn::IIF_TRUE, f.IifLabel);
            }
        } else if (f.Id == fn::IIF_TRUE &&
                   std::find(ex.taken.begin(), ex.taken.end(), f.IifLabel) != ex.taken.end()) {
            RunItems(ex, false, fn::IIF_FALSE, f.IifLabel);
        }
    }
}

void TTovrRTF::ExecuteExpression() {
    Execution ex;
    ex.start = ReadExpressionStart();
    SelectBlock(ex.start.Block);
    RunItems(ex, true, 0, 0);

    const TTovrRowContent& head = ex.start.Head;
    auto* const* cell = std::get_if<TTovrReportVariable*>(&ex.last_result);
    if (ex.start.ResultToOutput) {
        const TTovrFormatSettings settings{head.FormatId, head.Precision, head.Digits};
        // What gets written depends on the kind of the last function that ran; with no function,
        // or a kind that does not match its object, only the formatting text is written.
        const std::uint8_t kind = ex.ran_function ? FunctionResultKind(ex.last_id) : udfrNil;
        if (kind == udfrTTovrReportVariable && cell != nullptr) {
            WriteFormattedValue((*cell)->AsString(), settings, head.FormattingText);
        } else if (auto* const* picture = std::get_if<TTovrPicture*>(&ex.last_result);
                   kind == udfrTPicture && picture != nullptr) {
            WritePicture(**picture, settings);
            WriteText(head.FormattingText);
        } else if (auto* const* stream = std::get_if<TTovrMemoryStream*>(&ex.last_result);
                   kind == udfrTMemoryStream && stream != nullptr) {
            if (!(*stream)->Data.empty()) {
                WriteText((*stream)->Data);
            }
            WriteText(head.FormattingText);
        } else {
            WriteText(head.FormattingText);
        }
    }
    if (ex.start.Condition) {
        // The condition reads the last function's result cell; an expression that produced no cell
        // is an error.
        if (cell == nullptr) {
            throw Exception("Condition has no value: " + head.Operand);
        }
        ConditionResult = (*cell)->AsBoolean();
    }
}

void TTovrRTF::PrepareExpression() {
    Execution ex;
    ex.start = ReadExpressionStart();
    SelectBlock(ex.start.Block);
    // The expression is walked without evaluating it, so only the preparation of its functions
    // takes place.
    RunItems(ex, false, 0, 0);
}

}  // namespace rtf
