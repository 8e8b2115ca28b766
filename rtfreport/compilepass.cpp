// The compile pass: reads the template field by field and writes the code stream that the
// execution pass runs. Block commands are checked for nesting on the block stack here, so that
// a template with a misplaced command fails before anything is written.

#include <algorithm>

#include "rtfreport/ovrrtf.h"
#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// Returns false for an empty string, so an empty first element fails the ')' checks below.
bool EndsWith(const std::string& text, char c) {
    return !text.empty() && text.back() == c;
}

// Lowers only the letters A to Z. Every other byte, including non-ASCII ones, passes through
// unchanged.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Requires at least one character between the parentheses: while(x) has 8 characters and passes,
// while() has 7 and does not. The caller passes text that is already trimmed and lowered.
bool IsWhileElement(const std::string& lowered) {
    return lowered.size() >= 8 && lowered.rfind("while(", 0) == 0 && lowered.back() == ')';
}

}  // namespace

// Compiles fields in template order until the end; an empty field yields nothing. The end item is
// written before CheckBlocksClosed, so a block still open throws only after the stream is
// complete.
void TTovrRTF::CompileTemplate() {
    while (!AtEnd()) {
        const std::string raw = ScanField();
        if (raw.empty()) {
            continue;
        }
        CompileField(raw);
    }
    WriteEndItem();
    CheckBlocksClosed();
}

// field_ is state shared by the Compile methods, which read and update its p, q and elements.
// ClassifyField works on a copy that it may rewrite, and CompileValueField later uses that copy.
// Block commands split the unmodified text into elements instead. A raw field that is not a field
// becomes one copy item.
void TTovrRTF::CompileField(const std::string& raw) {
    std::string text;
    std::string formatting;
    NormalizeFieldText(raw, text, formatting);
    field_ = CommandField{text, formatting, {}, {}};
    TTovrFormatSettings settings;
    std::string classified = text;
    const int cls = ClassifyField(classified, settings);
    switch (cls) {
        case oc::Scan:
        case oc::ScanEntry:
        case oc::ScanFooter:
        case oc::EndScan:
            SplitArguments(text, field_.elements);
            CompileScanCommand(cls, field_);
            return;
        case oc::If:
        case oc::Else:
        case oc::ElsIf:
        case oc::EndIf:
            SplitArguments(text, field_.elements);
            if (cls == oc::If) {
                CompileIf(field_);
            } else if (cls == oc::Else) {
                CompileElse(field_);
            } else if (cls == oc::ElsIf) {
                CompileElsIf(field_);
            } else {
                CompileEndIf(field_);
            }
            return;
        case oc::NotAField:
            WriteCopyItem();
            return;
        default:
            CompileValueField(cls, classified, formatting, settings);
            return;
    }
}

// Each value class builds its record from the classified text, the formatting tail and the field's
// own text. Any class not listed here writes nothing.
void TTovrRTF::CompileValueField(int cls, std::string& text, const std::string& formatting,
                                 const TTovrFormatSettings& settings) {
    switch (cls) {
        case oc::Variable:
            WriteValueItem(cls, MakeVariableRecord(text, formatting, field_.text, settings));
            return;
        case oc::Number:
        case oc::Quoted:
        case oc::Boolean:
        case oc::Date:
            WriteValueItem(cls, MakeLiteralRecord(cls, text, formatting, field_.text, settings));
            return;
        case oc::FieldDot:
        case oc::FieldColon:
            WriteValueItem(cls, MakeFieldRecord(cls, text, formatting, field_.text, settings));
            return;
        case oc::Call:
            CompileCallField(text, field_.text, formatting, settings);
            return;
        case oc::Expression:
            CompileExpressionField(text, formatting, settings);
            return;
        default:
            return;
    }
}

// Only the innermost open block is reported. A scan gives the endscan message; any other kind,
// such as an if or an else part, gives the endif message.
void TTovrRTF::CheckBlocksClosed() {
    const TTovrScanInfo* top = scans_->Top();
    if (top == nullptr) {
        return;
    }
    if (top->Kind == TTovrBlockKind::Scan) {
        throw EIllegalScanUse("Nesting error - endscan expected, but end of document found");
    }
    throw EIllegalIFUse("Endif expected, but end of document found");
}

// -1 marks an unset paragraph position, so only the first block opened since it was cleared
// records its field start.
void TTovrRTF::MarkParagraph() {
    if (ParagraphPos() == -1) {
        SetParagraphPos(FieldStart());
    }
}

// The trimmed call must parse and must name expected_id; otherwise EIllegalFunctionUse carries
// fail followed by the call text. On success the call is emitted under the given block index.
void TTovrRTF::CompileCondition(const std::string& element, std::int32_t expected_id, std::uint32_t block,
                                const std::string& fail) {
    const std::string call = Trim(element);
    std::vector<std::string> args;
    std::int32_t id = 0;
    if (!ParseFunctionCall(call, args, id) || id != expected_id) {
        throw EIllegalFunctionUse(fail + call);
    }
    EmitCall(id, args, call, "", TTovrFormatSettings{}, false, true, block);
}

// ---- Scan commands

void TTovrRTF::CompileScanCommand(int cls, CommandField& f) {
    // Any class other than scan, scanentry or scanfooter is treated as endscan, the only other
    // class CompileField sends here.
    switch (cls) {
        case oc::Scan:
            CompileScanStart(f);
            return;
        case oc::ScanEntry:
            CompileScanEntry(f);
            return;
        case oc::ScanFooter:
            CompileScanFooter(f);
            return;
        default:
            CompileEndScan(f);
            return;
    }
}

void TTovrRTF::CompileScanStart(CommandField& f) {
    const std::string first = f.elements.empty() ? std::string() : f.elements.front();
    if (!EndsWith(first, ')')) {
        throw EIllegalScanUse("Illegal using of \"scan\" keyword: " + first);
    }
    const auto open = first.find('(');
    // The alias lies between the first '(' and the final ')'. For "scan( A )", open is 4, the
    // length taken is 9-4-2 = 3, and trimming " A " gives A. An empty alias means no dataset,
    // which is allowed only together with a while condition.
    const std::string alias = Trim(first.substr(open + 1, first.size() - open - 2));
    platform::Dataset* dataset = nullptr;
    if (!alias.empty()) {
        dataset = DatasetFor(alias);
        if (dataset == nullptr) {
            throw EIllegalScanUse("Scan Alias not found: " + alias);
        }
    }
    TTovrBlockStart start;
    start.Kind = TTovrBlockKind::Scan;
    start.DataSet = dataset;
    std::vector<std::string> rest;
    // Later elements are matched without regard to case as the page option, the noeof option, or a
    // single while condition. Everything else is kept as an action.
    for (std::size_t i = 1; i < f.elements.size(); ++i) {
        const std::string lowered = LowerAscii(Trim(f.elements[i]));
        if (lowered == "page") {
            start.PageBreak = true;
        } else if (lowered == "noeof") {
            start.NoEof = true;
        } else if (IsWhileElement(lowered)) {
            if (start.HasCondition) {
                throw EIllegalScanUse("More than one \"while\" function is not allowed in command " + f.text);
            }
            start.HasCondition = true;
            start.ConditionText = Trim(f.elements[i]);
        } else {
            rest.push_back(f.elements[i]);
        }
    }
    // The condition is compiled before the scan item is written and before the push, so it is
    // emitted under the enclosing block's index. CodePos is read after it.
    if (start.HasCondition) {
        CompileCondition(start.ConditionText, fn::WHILE, scans_->TopIndex(), "Function not found: ");
    }
    start.CodePos = CodePos();
    f.q = AbsorbParagraphRest();
    if (alias.empty() && !start.HasCondition) {
        throw EIllegalScanUse(
            "Either \"scan\" with DataSet or \"while\" function must be present in command " + f.text);
    }
    start.TemplatePos = static_cast<std::int32_t>(ReadingPosition());
    // The new block takes the index after those created so far. The scan item carries that index,
    // and Push then makes the block the top.
    const std::uint32_t index = scans_->Created() + 1;
    if (start.HasCondition) {
        WriteScanWhileItem(f.p, f.q, index);
    } else {
        WriteScanItem(f.p, f.q, index);
    }
    scans_->Push(start);
    scans_->Top()->CommandText = f.text;
    // Records whether the scan opened inside a table row; CheckScanKeepsRowsWhole uses this to
    // decide whether to check the block.
    scans_->Top()->OpenedInRow = InTable;
    MarkParagraph();
    // Leaves the first element followed only by the kept actions, so the options and the while
    // condition are not compiled again as actions.
    f.elements.erase(f.elements.begin() + 1, f.elements.end());
    f.elements.insert(f.elements.end(), rest.begin(), rest.end());
    CompileScanActions(f, 1);
}

// Allows one entry per scan, and it must come before the footer. CodePos is read before the entry
// item is written, so SetEntry records where that item starts, along with the template position
// after the absorbed paragraph rest.
void TTovrRTF::CompileScanEntry(CommandField& f) {
    const TTovrScanInfo* top = scans_->Top();
    if (top == nullptr) {
        throw EIllegalScanUse("Error: Scanentry must be after scan: " + f.text);
    }
    if (top->HasEntry) {
        throw EIllegalScanUse("Error: Scanentry already exists for scan block: " + f.text);
    }
    if (top->HasFooter) {
        throw EIllegalScanUse("Error: Scanentry not allowed after scanfooter: " + f.text);
    }
    if (!BlockCommandAllowed(top->Kind, TTovrBlockCommand::ScanEntry)) {
        throw EIllegalScanUse("Error: Scanentry is not expected: " + f.text);
    }
    f.q = AbsorbParagraphRest();
    const std::int32_t code_pos = CodePos();
    WriteScanEntryItem(f.p, f.q, scans_->TopIndex());
    scans_->SetEntry(code_pos, static_cast<std::int32_t>(ReadingPosition()));
    CompileScanActions(f, 1);
}

// Writes the next item, then the while condition again if the scan has one, both under the top
// block's index. Callers have already checked that a block is open.
void TTovrRTF::CompileNextAndCondition() {
    const TTovrScanInfo* top = scans_->Top();
    WriteNextItem(scans_->TopIndex());
    if (top->HasCondition) {
        CompileCondition(top->ConditionText, fn::WHILE, scans_->TopIndex(), "Function not found: ");
    }
}

void TTovrRTF::CompileScanFooter(CommandField& f) {
    const TTovrScanInfo* top = scans_->Top();
    if (top == nullptr) {
        throw EIllegalScanUse("Error: Scanfooter must be after Scan: " + f.text);
    }
    if (top->HasFooter) {
        throw EIllegalScanUse("Error: Scanfooter already exists for scan block: " + f.text);
    }
    if (!BlockCommandAllowed(top->Kind, TTovrBlockCommand::ScanFooter)) {
        throw EIllegalScanUse("Error: Scanfooter is not expected: " + f.text);
    }
    // The footer field's own actions are compiled before the next item and condition. The footer
    // item therefore follows all three in the stream.
    CompileScanActions(f, 1);
    CompileNextAndCondition();
    f.q = AbsorbParagraphRest();
    const std::int32_t code_pos = CodePos();
    WriteScanFooterItem(f.p, f.q, scans_->TopIndex());
    scans_->SetFooter(code_pos, static_cast<std::int32_t>(ReadingPosition()));
}

// The row check runs before anything is written. Without a footer, the next item and condition are
// written here; with one, CompileScanFooter has already written them, so they never appear twice.
void TTovrRTF::CompileEndScan(CommandField& f) {
    const TTovrScanInfo* top = scans_->Top();
    if (top == nullptr) {
        throw EIllegalScanUse("Error: Endscan must be after scan: " + f.text);
    }
    if (!BlockCommandAllowed(top->Kind, TTovrBlockCommand::EndScan)) {
        throw EIllegalScanUse("Error: Endscan is not expected: " + f.text);
    }
    CheckScanKeepsRowsWhole(*top);
    CompileScanActions(f, 1);
    if (!top->HasFooter) {
        CompileNextAndCondition();
    }
    f.q = AbsorbParagraphRest();
    WriteEndScanItem(f.p, f.q, scans_->TopIndex());
    scans_->Pop();
}

namespace {

// Whether the template holds the control word `word` (with its backslash, lower case, no
// parameter) anywhere in [from, to) (0-based).
bool HasControlWord(const std::string& text, std::size_t from, std::size_t to, std::string_view word) {
    // A match counts only if its backslash is not escaped and no letter follows it. A match
    // preceded by an odd run of backslashes is escaped text, and one followed by a letter, such as
    // \cellx, is a different word. A match that starts before `to` counts even if it runs past it.
    to = std::min(to, text.size());
    for (std::size_t at = text.find(word, from); at != std::string::npos && at < to;
         at = text.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        std::size_t backslashes = 0;
        // Counts the backslashes directly before the match. An odd count means the match's own
        // backslash is escaped.
        while (backslashes < at && text[at - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        const bool escaped = backslashes % 2 == 1;
        if (!escaped && (after >= text.size() || !IsAsciiLetter(text[after]))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A word processor writes a table row as its definition, the cells' text each closed by \cell,
// and \row. A scan that opens or closes inside a row and spans cells would repeat pieces of the
// row into one broken row; it must stay in one cell, or enclose the whole table.
void TTovrRTF::CheckScanKeepsRowsWhole(const TTovrScanInfo& scan) const {
    // Checked only when the scan opened in a row or the ENDSCAN field sits in one. The range runs
    // from the scan's start to this field's start, converted from 1-based positions to 0-based
    // offsets and floored at 0.
    if (!scan.OpenedInRow && !InTable) {
        return;
    }
    const std::string& text = TemplateBytes();
    const auto from = static_cast<std::size_t>(std::max(0, scan.StartTemplatePos - 1));
    const auto to = static_cast<std::size_t>(std::max(0, FieldStart() - 1));
    if (!HasControlWord(text, from, to, "\\cell") && !HasControlWord(text, from, to, "\\row")) {
        return;
    }
    // The reported row is the number of \trowd words before the scan's start, at least 1: two
    // earlier row definitions give row 2.
    std::size_t row = 0;
    for (std::size_t at = text.find("\\trowd"); at != std::string::npos && at < from;
         at = text.find("\\trowd", at + 1)) {
        ++row;
    }
    throw EIllegalScanUse("Scan block spans the cells of table row " +
                          std::to_string(std::max<std::size_t>(row, 1)) + ": put " + scan.CommandText +
                          " in a paragraph before the table and ENDSCAN in one after it, so that whole rows "
                          "repeat, or keep both in one cell");
}

// Each element must be a plain function call with no format function. It is checked against its
// argument rules and emitted under the top block's index.
void TTovrRTF::CompileScanActions(const CommandField& f, std::size_t from) {
    for (std::size_t i = from; i < f.elements.size(); ++i) {
        const std::string& element = f.elements[i];
        std::string text = element;
        TTovrFormatSettings settings;
        if (ClassifyField(text, settings) != oc::Call) {
            throw EIllegalScanUse("Cannot process expression " + element + " in scan command " + f.text);
        }
        if (settings.FormatId != fmtid::NOFORMAT) {
            throw EIllegalScanUse("Format function " + element + " not allowed in scan command " + f.text);
        }
        std::vector<std::string> args;
        std::int32_t id = 0;
        if (!ParseFunctionCall(text, args, id)) {
            throw EIllegalFunctionUse("Function not found: " + element);
        }
        CheckScanActionArguments(id, args, element);
        EmitCall(id, args, Trim(element), "", TTovrFormatSettings{}, false, false, scans_->TopIndex());
    }
}

// Only VAR, SUM, CTN and CTS have argument rules; other functions pass unchecked. For VAR, every
// argument must be a report variable. For the other three, the first argument may be a data field,
// variable or call, the second must be a variable, and the third must be NORESET in any case, with
// blanks trimmed.
void TTovrRTF::CheckScanActionArguments(std::int32_t id, const std::vector<std::string>& args,
                                        const std::string& element) const {
    const std::string call = Trim(element);
    auto fail = [&call](const std::string& arg, const char* why) {
        throw EIllegalFunctionUse("Illegal function use: " + Trim(arg) + why + call);
    };
    // The class of one argument; an argument with a format function is refused.
    auto class_of = [&](const std::string& arg) {
        std::string text = arg;
        TTovrFormatSettings settings;
        // ClassifyField is not const, hence the cast; it works on a local copy of the argument.
        const int cls = const_cast<TTovrRTF*>(this)->ClassifyField(text, settings);
        if (settings.FormatId != fmtid::NOFORMAT) {
            fail(arg, " - format function not allowed in scan command in expression ");
        }
        return cls;
    };
    if (id == fn::VAR) {
        for (const std::string& arg : args) {
            if (class_of(arg) != oc::Variable) {
                fail(arg, " - report variable expected as argument in expression ");
            }
        }
        return;
    }
    if (id != fn::SUM && id != fn::CTN && id != fn::CTS) {
        return;
    }
    if (!args.empty()) {
        const int cls = class_of(args[0]);
        if (cls != oc::FieldDot && cls != oc::FieldColon && cls != oc::Variable && cls != oc::Call) {
            fail(args[0], " - datafield, variable or UDF expected as first argument in expression ");
        }
    }
    if (args.size() >= 2 && class_of(args[1]) != oc::Variable) {
        fail(args[1], " - report variable expected as second argument in expression ");
    }
    if (args.size() >= 3 && UpperCase(Trim(args[2])) != "NORESET") {
        fail(args[2], " - symbol \")\" or keyword \"NORESET\" expected as third argument in expression ");
    }
}

// ---- IF chains

void TTovrRTF::CompileIf(CommandField& f) {
    // An IF takes exactly one element, ending in ')'. Its condition is compiled before the if
    // item, under the enclosing block's index, and the if item opens a new block with the next
    // index and the else flag off.
    if (f.elements.size() > 1) {
        throw EIllegalIFUse("Illegal using of \"if\" command: " + f.text);
    }
    const std::string element = f.elements.empty() ? std::string() : f.elements.front();
    if (!EndsWith(element, ')')) {
        throw EIllegalIFUse("Illegal using of \"if\" keyword: " + element);
    }
    CompileCondition(element, fn::IF, scans_->TopIndex(), "Function not found: ");
    TTovrBlockStart start;
    start.CodePos = CodePos();
    f.q = AbsorbParagraphRest();
    start.TemplatePos = static_cast<std::int32_t>(ReadingPosition());
    start.Kind = TTovrBlockKind::If;
    start.ConditionText = Trim(element);
    start.HasCondition = true;
    WriteIfItem(f.p, f.q, scans_->Created() + 1, false);
    scans_->Push(start);
    scans_->Top()->CommandText = f.text;
    MarkParagraph();
}

// ELSE closes the current part with an endif item that carries this field's p and q, then pops it.
// It opens an else part whose if item has the else flag set and no text of its own.
void TTovrRTF::CompileElse(CommandField& f) {
    if (f.elements.size() > 1) {
        throw EIllegalIFUse("Illegal using of \"Else\" command: " + f.text);
    }
    const TTovrScanInfo* top = scans_->Top();
    if (top == nullptr) {
        throw EIllegalIFUse("Error: \"else\" must be after \"if\": " + f.text);
    }
    if (!BlockCommandAllowed(top->Kind, TTovrBlockCommand::Else)) {
        throw EIllegalIFUse("Error: \"else\" is not expected: " + f.text);
    }
    f.q = AbsorbParagraphRest();
    WriteEndIfItem(f.p, f.q, scans_->TopIndex());
    scans_->Pop();
    TTovrBlockStart start;
    start.CodePos = CodePos();
    start.TemplatePos = static_cast<std::int32_t>(ReadingPosition());
    start.Kind = TTovrBlockKind::ElsePart;
    start.HasCondition = true;
    WriteIfItem("", "", scans_->Created() + 1, true);
    scans_->Push(start);
    scans_->Top()->CommandText = f.text;
}

// ELSIF closes the current part, then pushes two blocks: an else part marked OpenedByElsIf, under
// which the condition is compiled, and the elsif part itself. For IF a, ELSIF b, ELSIF c, the
// stack ends as else, else, elsif c, and ENDIF unwinds it.
void TTovrRTF::CompileElsIf(CommandField& f) {
    if (f.elements.size() > 1) {
        throw EIllegalIFUse("Illegal using of \"elsif\" command: " + f.text);
    }
    const std::string element = f.elements.empty() ? std::string() : f.elements.front();
    if (!EndsWith(element, ')')) {
        throw EIllegalIFUse("Illegal using of \"elsif\" keyword: " + element);
    }
    const TTovrScanInfo* top = scans_->Top();
    if (top == nullptr) {
        throw EIllegalIFUse("Error: \"elseif\" must be after \"if\": " + f.text);
    }
    if (!BlockCommandAllowed(top->Kind, TTovrBlockCommand::ElsIf)) {
        throw EIllegalIFUse("Error: \"elseif\" is not expected: " + f.text);
    }
    WriteEndIfItem("", "", scans_->TopIndex());
    scans_->Pop();
    TTovrBlockStart else_part;
    else_part.CodePos = CodePos();
    else_part.TemplatePos = static_cast<std::int32_t>(ReadingPosition());
    else_part.Kind = TTovrBlockKind::ElsePart;
    else_part.HasCondition = true;
    WriteIfItem(f.p, "", scans_->Created() + 1, true);
    scans_->Push(else_part);
    scans_->Top()->OpenedByElsIf = true;
    scans_->Top()->CommandText = f.text;
    CompileCondition(element, fn::ELSIF, scans_->TopIndex(), "Function not found: ");
    TTovrBlockStart branch;
    branch.CodePos = CodePos();
    f.q = AbsorbParagraphRest();
    branch.TemplatePos = static_cast<std::int32_t>(ReadingPosition());
    branch.Kind = TTovrBlockKind::ElsIfPart;
    branch.ConditionText = Trim(element);
    branch.HasCondition = true;
    WriteIfItem(f.p, f.q, scans_->Created() + 1, false);
    scans_->Push(branch);
    scans_->Top()->CommandText = f.text;
    MarkParagraph();
}

void TTovrRTF::CompileEndIf(CommandField& f) {
    if (f.elements.size() > 1) {
        throw EIllegalIFUse("Illegal using of \"endif\" command: " + f.text);
    }
    const TTovrScanInfo* top = scans_->Top();
    if (top == nullptr) {
        throw EIllegalIFUse("Error: \"endif\" must be after \"if\": " + f.text);
    }
    if (!BlockCommandAllowed(top->Kind, TTovrBlockCommand::EndIf)) {
        throw EIllegalIFUse("Error: \"endif\" is not expected: " + f.text);
    }
    // The else-parts that this chain's ELSIFs left open lie right beneath the top.
    std::uint32_t open_else_parts = 0;
    // Walks down from the entry just beneath the top while entries are marked OpenedByElsIf. With
    // the stack from the example above it counts 2, so three endif items are written and three
    // blocks popped.
    for (std::uint32_t depth = scans_->OpenDepth - 1; depth > 0; --depth) {
        const TTovrScanInfo* below = scans_->Info(scans_->IndexAt(depth - 1));
        if (below == nullptr || !below->OpenedByElsIf) {
            break;
        }
        ++open_else_parts;
    }
    // The endif items written in this loop carry no text. Only the final one, which pops the
    // chain's last remaining part, takes this field's p and q.
    for (std::uint32_t i = 0; i < open_else_parts; ++i) {
        WriteEndIfItem("", "", scans_->TopIndex());
        scans_->Pop();
    }
    f.q = AbsorbParagraphRest();
    WriteEndIfItem(f.p, f.q, scans_->TopIndex());
    scans_->Pop();
}

}  // namespace rtf
