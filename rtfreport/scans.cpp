// The block stack: nesting of SCAN and IF blocks while compiling, and the record walk of the
// selected block while executing.

#include "rtfreport/scans.h"

#include "platform/dataset/dataset.h"
#include "rtfreport/ovrrtf.h"

namespace rtf {

// SCAN and IF may open inside any block. SCANENTRY, SCANFOOTER and ENDSCAN need a scan innermost.
// ELSE and ELSIF need an IF or ELSIF part innermost, so an ELSE or ELSIF after an ELSE is refused.
// ENDIF closes any of the three IF-family kinds.
bool BlockCommandAllowed(TTovrBlockKind innermost, TTovrBlockCommand command) {
    switch (command) {
        case TTovrBlockCommand::Scan:
        case TTovrBlockCommand::If:
            return true;
        case TTovrBlockCommand::ScanEntry:
        case TTovrBlockCommand::ScanFooter:
        case TTovrBlockCommand::EndScan:
            return innermost == TTovrBlockKind::Scan;
        case TTovrBlockCommand::Else:
        case TTovrBlockCommand::ElsIf:
            return innermost == TTovrBlockKind::If || innermost == TTovrBlockKind::ElsIfPart;
        case TTovrBlockCommand::EndIf:
            return innermost != TTovrBlockKind::Scan;
    }
    // Reached only for a command value outside the enumerators.
    return false;
}

// Each push appends a new info and never reuses one, so its 1-based index is the count of blocks
// created so far. For example, push, push, pop, push creates blocks 1, 2 and 3 and leaves the
// stack as [1, 3].
void TTovrScans::Push(const TTovrBlockStart& start) {
    ++OpenDepth;
    MaxDepth = std::max(MaxDepth, OpenDepth);
    auto info = std::make_unique<TTovrScanInfo>();
    info->Report = Report;
    info->Index = static_cast<std::int32_t>(infos_.size()) + 1;
    info->Depth = static_cast<std::int32_t>(OpenDepth);
    info->StartCodePos = info->LoopCodePos = start.CodePos;
    info->StartTemplatePos = info->LoopTemplatePos = start.TemplatePos;
    info->Kind = start.Kind;
    info->ConditionText = start.ConditionText;
    info->HasCondition = start.HasCondition;
    info->NoEof = start.NoEof;
    info->PageBreak = start.PageBreak;
    info->DataSet = start.DataSet;
    infos_.push_back(std::move(info));
    // The stack only grows while blocks stay open; slots above OpenDepth keep old indexes until
    // the outermost block closes.
    if (stack_.size() < OpenDepth) {
        stack_.resize(OpenDepth);
    }
    stack_[OpenDepth - 1] = static_cast<std::uint32_t>(infos_.size());
}

// The infos stay after a pop, because the execution pass later selects them by index. Only when
// the outermost block closes are the stack and MaxDepth reset. A pop with nothing open is ignored.
void TTovrScans::Pop() {
    if (OpenDepth == 0) {
        return;
    }
    --OpenDepth;
    if (OpenDepth == 0) {
        MaxDepth = 0;
        stack_.clear();
    }
}

// The loop positions equal the start positions until a SCANENTRY is seen; from then on they point
// at the entry.
void TTovrScans::SetEntry(std::int32_t code_pos, std::int32_t template_pos) {
    if (TTovrScanInfo* top = Top()) {
        top->LoopCodePos = code_pos;
        top->LoopTemplatePos = template_pos;
        top->HasEntry = true;
    }
}

void TTovrScans::SetFooter(std::int32_t code_pos, std::int32_t template_pos) {
    if (TTovrScanInfo* top = Top()) {
        top->FooterCodePos = code_pos;
        top->FooterTemplatePos = template_pos;
        top->HasFooter = true;
    }
}

// Index 0 stands for no block, so callers can pass TopIndex() or SelectedIndex unchecked.
TTovrScanInfo* TTovrScans::Info(std::uint32_t index) {
    if (index == 0 || index > infos_.size()) {
        return nullptr;
    }
    return infos_[index - 1].get();
}

const TTovrScanInfo* TTovrScans::Info(std::uint32_t index) const {
    if (index == 0 || index > infos_.size()) {
        return nullptr;
    }
    return infos_[index - 1].get();
}

// During execution the depth follows the selected block rather than any push or pop; an unknown
// index gives depth 0.
void TTovrScans::Select(std::uint32_t index) {
    SelectedIndex = index;
    const TTovrScanInfo* info = Info(index);
    OpenDepth = info != nullptr ? static_cast<std::uint32_t>(info->Depth) : 0;
}

// An index outside the list moves nothing. HasRecord then reports no record, which ends the scan.
void TTovrScans::GotoBookmark(TTovrScanInfo& info) {
    if (info.Bookmarks != nullptr && info.BookmarkIndex >= 0 &&
        static_cast<std::size_t>(info.BookmarkIndex) < info.Bookmarks->size()) {
        info.DataSet->GotoBookmark((*info.Bookmarks)[static_cast<std::size_t>(info.BookmarkIndex)]);
    }
}

// A block with a condition is not rewound here. A bookmark list restarts at its first entry.
void TTovrScans::GotoFirst() {
    TTovrScanInfo* info = Current();
    if (info == nullptr || info->HasCondition || info->DataSet == nullptr) {
        return;
    }
    if (info->UseBookmarks) {
        info->BookmarkIndex = 0;
        GotoBookmark(*info);
    } else {
        info->DataSet->First();
    }
}

// Past the last bookmark the index still grows, and HasRecord turns false.
void TTovrScans::GotoNext() {
    TTovrScanInfo* info = Current();
    if (info == nullptr || info->DataSet == nullptr) {
        return;
    }
    if (info->UseBookmarks) {
        ++info->BookmarkIndex;
        GotoBookmark(*info);
    } else {
        info->DataSet->Next();
    }
}

// Without a dataset, a block counts as having a record only when it has a condition, which
// ShouldContinue then decides alone.
bool TTovrScans::HasRecord() {
    TTovrScanInfo* info = Current();
    if (info == nullptr) {
        return false;
    }
    if (info->DataSet == nullptr) {
        return info->HasCondition;
    }
    if (info->UseBookmarks) {
        return info->Bookmarks != nullptr && info->BookmarkIndex >= 0 &&
               static_cast<std::size_t>(info->BookmarkIndex) < info->Bookmarks->size();
    }
    return !info->DataSet->Eof();
}

bool TTovrScans::CurrentCondition() const {
    return Report != nullptr && Report->ConditionResult;
}

// The condition result is read from the report and not evaluated here. For example, a WHILE scan
// without a dataset has a record while the condition holds, so it repeats exactly as long as
// ConditionResult stays true.
bool TTovrScans::ShouldContinue() {
    const TTovrScanInfo* info = Current();
    if (info == nullptr) {
        return false;
    }
    const bool condition = info->HasCondition ? CurrentCondition() : true;
    return condition && HasRecord();
}

}  // namespace rtf
