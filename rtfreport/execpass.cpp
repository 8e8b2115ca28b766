// The execution pass: runs the code stream item by item into the body buffer, repeating scan
// bodies per record and passing over IF branches while keeping the output's braces balanced,
// and then assembles the body with the run's font, colour and style tables.

#include <algorithm>

#include "platform/dataset/dataset.h"
#include "rtfreport/ovrrtf.h"
#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// Size of the pieces the body buffer is copied into the result in.
constexpr std::size_t kCopyChunk = 64 * 1024;

bool IsBlockOpcode(std::int32_t opcode) {
    switch (opcode) {
        case op::Scan:
        case op::ScanWhile:
        case op::If:
        case op::ScanEntry:
        case op::ScanFooter:
        case op::EndScan:
        case op::EndIf:
            return true;
        default:
            return false;
    }
}

bool IsValueOpcode(std::int32_t opcode) {
    return (opcode >= 0 && opcode <= 5 && opcode != 1) || opcode == oc::FieldDot || opcode == oc::FieldColon;
}

bool OpensScan(std::int32_t opcode) {
    return opcode == op::Scan || opcode == op::ScanWhile;
}

// Where a scan stands in what it walks: the handler's bookmark list or the dataset's row.
std::string ScanPosition(const TTovrScanInfo& info) {
    if (info.DataSet == nullptr) {
        return {};
    }
    if (info.UseBookmarks) {
        return "#" + std::to_string(info.BookmarkIndex);
    }
    return info.DataSet->GetBookmark();
}

// The braces of a text that are not escaped by a backslash, in order.
std::string BraceTextOf(std::string_view text) {
    std::string braces;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == '{' || text[i] == '}') && (i == 0 || text[i - 1] != '\\')) {
            braces += text[i];
        }
    }
    return braces;
}

std::int32_t BraceBalanceOf(std::string_view text) {
    std::int32_t balance = 0;
    for (const char c : BraceTextOf(text)) {
        balance += c == '{' ? 1 : -1;
    }
    return balance;
}

// One pass that drops each "{" directly followed by "}" together with it.
std::string ReduceBraceText(const std::string& braces) {
    std::string out;
    for (std::size_t i = 0; i < braces.size(); ++i) {
        if (braces[i] == '{' && i + 1 < braces.size() && braces[i + 1] == '}') {
            ++i;
            continue;
        }
        out += braces[i];
    }
    return out;
}

}  // namespace

// An item read while walking the code stream without running it: its block texts, and the text
// whose braces count (formatting texts, -16 texts, copied template ranges).
struct TTovrRTF::WalkedItem {
    std::int32_t opcode = 0;
    TTovrBlockItem block;
    std::string text;
};

void TTovrRTF::SelectBlock(std::uint32_t index) {
    selected_block_ = index;
    if (scans_) {
        scans_->Select(index);
    }
}

bool TTovrRTF::SelectedBlockActive() const {
    const TTovrScanInfo* info = scans_ ? scans_->Info(selected_block_) : nullptr;
    return info == nullptr || info->Active;
}

void TTovrRTF::Raise(const TTovrOnScanBefore& event) {
    if (event && scans_ && scans_->Current() != nullptr) {
        event(*scans_->Current());
    }
}

// ---- The loop

void TTovrRTF::ExecuteTemplate() {
    // Items are run strictly in stream order until an End item; anything stored after End is never
    // read, and a stream with no End stops only when the code stream runs out.
    RewindCodeStream();
    while (!CodeStreamAtEnd()) {
        ReadItemHeader();
        if (CurrentOpcode() == op::End) {
            ReadNoPayloadItem();
            return;
        }
        ExecuteItem();
    }
}

// Block and expression items go to their own handlers; the remaining opcodes are sorted by value
// below, and any opcode nobody claims has its payload skipped so the stream stays aligned.
void TTovrRTF::ExecuteItem() {
    const std::int32_t opcode = CurrentOpcode();
    switch (opcode) {
        case op::Copy:
        case op::Group:
            ReadNoPayloadItem();
            // The span to copy lies between the template position before this item and the reading
            // position after it, so the header must be read before either position is taken.
            WriteTemplateBytes(PreviousTemplatePos() - 1, ReadingPosition() - PreviousTemplatePos());
            return;
        case op::RowStart:
        case op::RowEnd:
            ReadNoPayloadItem();
            // InTable is set by RowStart and cleared by RowEnd.
            InTable = opcode == op::RowStart;
            return;
        case op::Text:
            WriteText(ReadTextItem());
            return;
        case op::FontTable:
        case op::ColorTable:
        case op::Stylesheet:
            ReadNoPayloadItem();
            // Only a marker is recorded here; the table itself is written later by AssembleOutput,
            // once the run has collected all fonts, colours and styles.
            RecordOutputTable(opcode);
            return;
        case op::ExpressionStart:
            ExecuteExpression();
            return;
        case op::Scan:
        case op::ScanWhile:
            ExecScanStart();
            return;
        case op::Next:
            ExecNext();
            return;
        case op::ScanEntry:
            ExecScanEntry();
            return;
        case op::ScanFooter:
        case op::EndScan:
            ExecScanEnd();
            return;
        case op::If:
            ExecIf();
            return;
        case op::EndIf:
            ExecEndIf();
            return;
        default:
            break;
    }
    if (opcode == oc::Variable) {
        WriteVariable();
    } else if (opcode >= oc::Number && opcode <= oc::Date) {
        WriteLiteral();
    } else if (opcode == oc::FieldDot || opcode == oc::FieldColon) {
        WriteFieldItem();
    } else {
        SkipItemPayload();
    }
}

// ---- Scans

void TTovrRTF::ExecScanStart() {
    const TTovrBlockItem item = ReadBlockItem();
    // P goes out before the block is selected and before the scan can be skipped, so it is written
    // whether or not the body runs.
    WriteText(item.P);
    SelectBlock(item.Block);
    TTovrScanInfo* info = scans_->Current();
    if (info == nullptr) {
        throw EIOError("Damaged code stream: scan block " + std::to_string(item.Block));
    }
    info->Active = true;
    if (!info->Analysed) {
        // Analysis walks ahead in the code stream, but its last RereadBlockItem restores both
        // positions to just after this scan item, so reading continues normally.
        AnalyseScan(*info);
    }
    Raise(OnScanBefore);
    // A NoEof scan that should not continue has its whole body passed over; SkipBlock writes the
    // block's collected braces and its end item's texts, so the output stays balanced without
    // running the body.
    if (info->NoEof && !scans_->ShouldContinue()) {
        SkipBlock(true);
        Raise(OnScanEof);
        info->Finished = true;
        return;
    }
    // Q is written only on the path that actually runs the body.
    WriteText(item.Q);
    scans_->GotoFirst();
    info->Finished = false;
    StartScanRun(*info);
    Raise(OnScanRecord);
}

void TTovrRTF::ExecNext() {
    SelectBlock(ReadBlockIndexItem());
    TTovrScanInfo* info = scans_->Current();
    if (info == nullptr) {
        return;
    }
    if (scans_->HasRecord()) {
        scans_->GotoNext();
    }
    // Moving to the next record voids a condition result that was computed for the previous
    // record.
    if (info->HasCondition) {
        ConditionResult = false;
    }
}

void TTovrRTF::ExecScanEntry() {
    const TTovrBlockItem item = ReadBlockItem();
    WriteText(item.P);
    WriteText(item.Q);
    SelectBlock(item.Block);
}

void TTovrRTF::ExecScanEnd() {
    const TTovrBlockItem item = ReadBlockItem();
    SelectBlock(item.Block);
    TTovrScanInfo* info = scans_->Current();
    if (info == nullptr) {
        throw EIOError("Damaged code stream: scan block " + std::to_string(item.Block));
    }
    info->Active = false;
    WriteText(item.P);
    // The same test appears twice: OnScanRecord is raised first, and only then is the decision
    // made to jump back to the loop start.
    if (scans_->ShouldContinue() && !info->Finished) {
        Raise(OnScanRecord);
    }
    if (scans_->ShouldContinue() && !info->Finished) {
        RepeatScan(*info);
        return;
    }
    WriteText(item.Q);
    // Leaving the scan makes the block active again, and OnScanEof is raised once per run, because
    // Finished guards it.
    info->Active = true;
    if (!info->Finished) {
        Raise(OnScanEof);
        info->Finished = true;
    }
}

void TTovrRTF::StartScanRun(TTovrScanInfo& info) {
    info.Repetitions = 0;
    info.ReachedPositions.clear();
    if (info.DataSet != nullptr) {
        info.ReachedPositions.insert(ScanPosition(info));
    }
}

void TTovrRTF::CountRepetitionWithoutProgress(TTovrScanInfo& info) {
    // A repetition that reaches a position not seen in this run counts as progress and is not
    // counted. Example: positions "#0", "#1", "#1" count only the third visit; a scan without a
    // dataset counts every repetition.
    if (info.DataSet != nullptr && info.ReachedPositions.insert(ScanPosition(info)).second) {
        return;
    }
    if (++info.Repetitions > MaxScanRepetitions) {
        throw EIllegalScanUse("Scan block " + std::to_string(info.Index) + " repeated more than " +
                              std::to_string(MaxScanRepetitions) +
                              " times, its loop never ends: " + info.CommandText);
    }
}

void TTovrRTF::RepeatScan(TTovrScanInfo& info) {
    CountRepetitionWithoutProgress(info);
    // A body that closes more braces than it opens gets the missing openers before it is repeated,
    // and the reverse. Example: a balance of -2 writes "{{", and +1 writes "}".
    if (info.BraceBalance != 0) {
        WriteText(std::string(static_cast<std::size_t>(std::abs(info.BraceBalance)),
                              info.BraceBalance < 0 ? '{' : '}'));
    }
    // Jumping back rereads the loop item so that its Q is written again, and the template reading
    // position is restored to the matching point.
    CodeStream().Seek(info.LoopCodePos);
    ReadItemHeader();
    const TTovrBlockItem loop = ReadBlockItem();
    SetReadingPosition(info.LoopTemplatePos);
    WriteText(loop.Q);
    if (info.PageBreak) {
        WriteText("\\page ");
    }
}

// ---- IF chains

void TTovrRTF::ExecIf() {
    const TTovrBlockItem item = ReadBlockItem();
    WriteText(item.P);
    const TTovrScanInfo* before = scans_->Current();
    // The new IF block takes its Active state from the block that was selected before it; with no
    // such block it counts as active.
    const bool active = before == nullptr || before->Active;
    SelectBlock(item.Block);
    TTovrScanInfo* info = scans_->Current();
    if (info == nullptr) {
        throw EIOError("Damaged code stream: if block " + std::to_string(item.Block));
    }
    info->Active = active;
    if (!info->Analysed) {
        AnalyseIf(*info);
    }
    // The outer result is saved here and restored by ExecEndIf, so a condition computed inside the
    // branch does not leak out of it.
    info->SavedCondition = ConditionResult;
    // The branch is skipped when the condition equals ElseFlag. Example: with ElseFlag false, a
    // false condition skips the block; with ElseFlag true, a true condition skips it.
    if (ConditionResult == item.ElseFlag) {
        SkipBlock(false);
        info->Finished = true;
        return;
    }
    WriteText(item.Q);
    info->Finished = false;
}

void TTovrRTF::ExecEndIf() {
    const TTovrBlockItem item = ReadBlockItem();
    SelectBlock(item.Block);
    TTovrScanInfo* info = scans_->Current();
    if (info == nullptr) {
        throw EIOError("Damaged code stream: if block " + std::to_string(item.Block));
    }
    info->Active = false;
    WriteText(item.P);
    WriteText(item.Q);
    info->Finished = true;
    ConditionResult = info->SavedCondition;
}

// ---- Walks over the code stream without running it

TTovrRTF::WalkedItem TTovrRTF::ReadWalkedItem(bool prepare) {
    WalkedItem w;
    w.opcode = CurrentOpcode();
    if (IsBlockOpcode(w.opcode)) {
        w.block = ReadBlockItem();
    } else if (w.opcode == op::Next || w.opcode == op::Level) {
        w.block.Block = ReadBlockIndexItem();
    } else if (w.opcode == op::Text) {
        w.text = ReadTextItem();
    } else if (w.opcode == op::ExpressionStart && prepare) {
        PrepareExpression();
    } else if (w.opcode == op::ExpressionStart) {
        w.text = ReadExpressionStart().Head.FormattingText;
        while (!CodeStreamAtEnd()) {
            ReadItemHeader();
            const bool end = CurrentOpcode() == op::ExpressionEnd;
            SkipItemPayload();
            if (end) {
                break;
            }
        }
    } else if (IsValueOpcode(w.opcode)) {
        w.text = ReadValueItem().FormattingText;
    } else if (w.opcode == op::Copy) {
        ReadNoPayloadItem();
        const std::int64_t from = PreviousTemplatePos() - 1;
        const std::int64_t count = ReadingPosition() - PreviousTemplatePos();
        // A template range is taken only when it lies wholly inside the template bytes; any other
        // range adds no text.
        if (from >= 0 && count > 0 && from + count <= static_cast<std::int64_t>(TemplateBytes().size())) {
            w.text = TemplateBytes().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
        }
    } else {
        SkipItemPayload();
    }
    return w;
}

std::string TTovrRTF::CollectBraces(const std::string& q, bool for_if) {
    std::string braces = BraceTextOf(q);
    // Depth counts only nested blocks of the same kind, so an IF inside a scan does not end the
    // scan walk. The matching end item stops the walk before its own texts are added.
    int depth = 1;
    while (!CodeStreamAtEnd()) {
        ReadItemHeader();
        if (CurrentOpcode() == op::End) {
            break;
        }
        const WalkedItem w = ReadWalkedItem(false);
        if (for_if ? w.opcode == op::If : OpensScan(w.opcode)) {
            ++depth;
        } else if (w.opcode == (for_if ? op::EndIf : op::EndScan) && --depth == 0) {
            break;
        }
        if (IsBlockOpcode(w.opcode)) {
            braces += BraceTextOf(w.block.P) + BraceTextOf(w.block.Q);
        }
        braces += BraceTextOf(w.text);
    }
    // A single reduction pass is applied. Example: "{{}}" becomes "{}", because only the inner
    // adjacent pair is dropped.
    return ReduceBraceText(braces);
}

std::int32_t TTovrRTF::ScanBodyBalance(const TTovrScanInfo& info, const std::string& q) {
    const auto own = static_cast<std::uint32_t>(info.Index);
    std::string start = q;
    WalkedItem w;
    auto next = [this, &w]() {
        if (CodeStreamAtEnd()) {
            return false;
        }
        ReadItemHeader();
        if (CurrentOpcode() == op::End) {
            return false;
        }
        w = ReadWalkedItem(false);
        return true;
    };
    // With an entry item, the repeated part starts at this scan's own entry, so everything before
    // that entry is read past and not counted.
    if (info.HasEntry) {
        while (next() && !(w.opcode == op::ScanEntry && w.block.Block == own)) {
        }
        start = w.block.Q;
    }
    std::int32_t balance = BraceBalanceOf(start);
    // The repeated part ends at this scan's footer if it has one, otherwise at its EndScan; that
    // end item's P is part of the repeated text.
    const std::int32_t end_opcode = info.HasFooter ? op::ScanFooter : op::EndScan;
    while (next()) {
        if (w.opcode == end_opcode && w.block.Block == own) {
            return balance + BraceBalanceOf(w.block.P);
        }
        // For a nested scan, only the opener's P and the Q of its matching EndScan count; the
        // items between them are read past without counting.
        if (OpensScan(w.opcode)) {
            balance += BraceBalanceOf(w.block.P);
            for (int depth = 1; depth > 0 && next();) {
                depth += OpensScan(w.opcode) ? 1 : (w.opcode == op::EndScan ? -1 : 0);
            }
            balance += BraceBalanceOf(w.block.Q);
            continue;
        }
        if (w.opcode == op::If || w.opcode == op::EndIf) {
            balance += BraceBalanceOf(w.block.P) + BraceBalanceOf(w.block.Q);
        }
        balance += BraceBalanceOf(w.text);
    }
    // Reaching the end of the code without finding the scan's end item returns whatever balance
    // has been collected so far.
    return balance;
}

// This leaves the code stream just after the block's own item and resets the template reading
// position to where the block started.
void TTovrRTF::RereadBlockItem(const TTovrScanInfo& info) {
    CodeStream().Seek(info.StartCodePos);
    ReadItemHeader();
    ReadBlockItem();
    SetReadingPosition(info.StartTemplatePos);
}

void TTovrRTF::AnalyseIf(TTovrScanInfo& info) {
    CodeStream().Seek(info.StartCodePos);
    ReadItemHeader();
    const TTovrBlockItem item = ReadBlockItem();
    info.BraceText = CollectBraces(item.Q, true);
    RereadBlockItem(info);
    // IF bodies are never repeated, so they need no brace correction.
    info.BraceBalance = 0;
    info.Analysed = true;
}

void TTovrRTF::AnalyseScan(TTovrScanInfo& info) {
    CodeStream().Seek(info.StartCodePos);
    ReadItemHeader();
    const TTovrBlockItem item = ReadBlockItem();
    info.BraceText = CollectBraces(item.Q, false);
    // The walk for braces leaves the stream elsewhere, so the stream is reread before the balance
    // walk and again after it, leaving it just after the scan item.
    RereadBlockItem(info);
    info.BraceBalance = ScanBodyBalance(info, item.Q);
    info.Analysed = true;
    RereadBlockItem(info);
}

void TTovrRTF::SkipBlock(bool scan) {
    int depth = 1;
    while (!CodeStreamAtEnd()) {
        ReadItemHeader();
        if (CurrentOpcode() == op::End) {
            break;
        }
        // Passing over a scan also prepares the expressions inside it, while passing over an IF
        // only reads past them.
        const WalkedItem w = ReadWalkedItem(scan);
        if (!IsBlockOpcode(w.opcode)) {
            continue;
        }
        // Each block met while skipping makes the previously selected block active again before it
        // is itself selected.
        if (TTovrScanInfo* before = scans_->Current()) {
            before->Active = true;
        }
        SelectBlock(w.block.Block);
        if (scan ? OpensScan(w.opcode) : w.opcode == op::If) {
            ++depth;
        } else if (w.opcode == (scan ? op::EndScan : op::EndIf) && --depth == 0) {
            if (const TTovrScanInfo* own = scans_->Current()) {
                // BraceText holds the reduced braces of the skipped body; writing it keeps the
                // output balanced as if the body had run.
                WriteText(own->BraceText);
            }
            WriteText(w.block.P);
            WriteText(w.block.Q);
            return;
        }
    }
    // Running out of code, or meeting End, before the matching end item means the code stream is
    // damaged.
    throw EIOError("Damaged code stream: a block has no end");
}

// ---- Values

void TTovrRTF::WriteMissing(const TTovrRowContent& record) {
    // With eoClearMissedFields set, only the formatting text is written for a missing value;
    // without it, the original source text is written.
    WriteText(Options.Has(eoClearMissedFields) ? record.FormattingText : record.SourceText);
}

void TTovrRTF::WriteVariable() {
    const TTovrRowContent r = ReadValueItem();
    if (FindVariable(r.Operand) == 0) {
        WriteMissing(r);
        return;
    }
    const TTovrFormatSettings settings{r.FormatId, r.Precision, r.Digits};
    // A variable that FindVariable does not report is written as missing instead of being
    // formatted.
    WriteFormattedValue(GetVariable(r.Operand).AsString(), settings, r.FormattingText);
}

void TTovrRTF::WriteLiteral() {
    const std::int32_t opcode = CurrentOpcode();
    const TTovrRowContent r = ReadValueItem();
    TTovrFormatSettings settings{r.FormatId, r.Precision, r.Digits};
    std::string text = r.Operand;
    if (opcode == oc::Number) {
        // A number literal is passed through a standalone cell so that it is written as the cell
        // renders a number, not as the raw operand text.
        TTovrReportVariable cell(this);
        cell.SetStandalone(true);
        cell.SetAsString(text);
        cell.SetValueType(vk::Number);
        text = cell.AsString();
    } else if (opcode == oc::Boolean && settings.FormatId == fmtid::NOFORMAT) {
        settings.FormatId = fmtid::FBOOL;
    } else if (opcode == oc::Date) {
        text = DateLiteralToText(text);
    }
    WriteFormattedValue(text, settings, r.FormattingText);
}

void TTovrRTF::WriteFieldItem() {
    const std::int64_t item_start = CodeStream().Position() - 12;
    TTovrRowContent r = ReadValueItem();
    // The resolved index is written back into the code stream at this item's start, so the next
    // repetition of a scan reads it without resolving the field again.
    if (!r.Resolved) {
        ResolveField(r);
        r.Resolved = true;
        const std::int64_t after = CodeStream().Position();
        CodeStream().Seek(item_start);
        PatchValueItem(r.FieldIndex, r.NotFound, true);
        CodeStream().Seek(after);
    }
    WriteResolvedField(r);
}

void TTovrRTF::WriteResolvedField(const TTovrRowContent& record) {
    platform::Dataset* ds = record.NotFound ? nullptr : DatasetFor(record.Alias);
    if (ds == nullptr || record.FieldIndex < 0 || record.FieldIndex >= ds->FieldCount()) {
        WriteMissing(record);
        return;
    }
    // At end of data, only a space and the formatting text are written, not a field value.
    if (ds->Eof()) {
        WriteText(" " + record.FormattingText);
        return;
    }
    const TTovrFormatSettings settings{record.FormatId, record.Precision, record.Digits};
    WriteFieldValue(ds->FieldAt(record.FieldIndex), settings, record.FormattingText);
}

// ---- Output assembly

void TTovrRTF::CopyBodyRange(std::int64_t from, std::int64_t to) {
    std::string chunk;
    Stream* body = Body();
    body->Seek(from);
    while (from < to) {
        // The range is copied in pieces of at most kCopyChunk. Example: 150 KiB is copied as 64,
        // 64 and 22 KiB; a read that returns nothing ends the copy early.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(to - from, kCopyChunk));
        chunk.resize(n);
        const std::size_t got = body->Read(chunk.data(), n);
        if (got == 0) {
            break;
        }
        WriteText(std::string_view(chunk).substr(0, got));
        from += static_cast<std::int64_t>(got);
    }
}

void TTovrRTF::AssembleOutput() {
    // Recording a final marker closes the last range, so the body after the last table is copied
    // as well.
    RecordOutputTable(0);
    OpenOutput();
    for (const TTovrOutputRecord& rec : OutputTable()) {
        if (rec.End > rec.Start) {
            CopyBodyRange(rec.Start, rec.End);
        }
        // Each record first copies its part of the body and then the table of its kind; a record
        // of any other kind adds only its body range.
        if (rec.Kind == op::FontTable) {
            WriteFontTable();
        } else if (rec.Kind == op::ColorTable) {
            WriteColorTable();
        } else if (rec.Kind == op::Stylesheet) {
            WriteStylesheet();
        }
    }
}

}  // namespace rtf
