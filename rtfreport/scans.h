#pragma once

// The block stack of one report run: one TTovrScanInfo per SCAN or IF block the template
// opens, created by the compile pass and used again by the execution pass, which addresses
// them by their 1-based index. The stack only records nesting; it walks no template itself.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform {
class Dataset;
}

namespace rtf {

class TTovrRTF;

// Block kinds as the nesting table knows them.
enum class TTovrBlockKind : std::int32_t { Scan = 0, If = 4, ElsePart = 5, ElsIfPart = 7 };

// The block commands whose nesting the table checks.
enum class TTovrBlockCommand { Scan, ScanEntry, ScanFooter, EndScan, If, Else, EndIf, ElsIf };

// Whether `command` may follow when `innermost` is the innermost open block.
bool BlockCommandAllowed(TTovrBlockKind innermost, TTovrBlockCommand command);

class TTovrScanInfo {
  public:
    TTovrRTF* Report = nullptr;
    std::int32_t StartTemplatePos = 0;
    std::int32_t StartCodePos = 0;
    std::int32_t Index = 0;
    std::int32_t Depth = 0;
    std::int32_t LoopCodePos = 0;
    std::int32_t LoopTemplatePos = 0;
    bool HasEntry = false;
    std::int32_t FooterCodePos = 0;
    std::int32_t FooterTemplatePos = 0;
    bool HasFooter = false;
    platform::Dataset* DataSet = nullptr;
    // Set by an OnScanBefore handler: the scan visits exactly these records (dataset
    // bookmarks) in list order. The engine never sets them.
    bool UseBookmarks = false;
    std::vector<std::string>* Bookmarks = nullptr;
    std::int32_t BookmarkIndex = 0;
    bool PageBreak = false;
    bool NoEof = false;
    bool Finished = false;
    bool Active = true;
    bool HasCondition = false;
    std::string ConditionText;
    bool SavedCondition = false;
    bool Analysed = false;
    std::int32_t BraceBalance = 0;
    std::string BraceText;
    TTovrBlockKind Kind = TTovrBlockKind::Scan;
    // Our own: the command field that opened the block, for messages, and whether an ELSIF
    // opened this else-part (the chain's ENDIF closes it).
    std::string CommandText;
    bool OpenedByElsIf = false;
    // Whether the block opened inside a table row.
    bool OpenedInRow = false;
    // Repetitions of the scan's current run that reached no row the run had not reached before
    // (every repetition of a WHILE scan without a dataset), and the rows the run reached;
    // bounded so that a loop that never ends is stopped.
    std::int64_t Repetitions = 0;
    std::unordered_set<std::string> ReachedPositions;
};

// Arguments of TTovrScans::Push.
struct TTovrBlockStart {
    std::int32_t CodePos = 0;
    std::int32_t TemplatePos = 0;
    TTovrBlockKind Kind = TTovrBlockKind::Scan;
    std::string ConditionText;
    bool HasCondition = false;
    bool NoEof = false;
    bool PageBreak = false;
    platform::Dataset* DataSet = nullptr;
};

class TTovrScans {
  public:
    explicit TTovrScans(TTovrRTF* report) : Report(report) {}

    TTovrRTF* Report;
    std::uint32_t Created() const { return static_cast<std::uint32_t>(infos_.size()); }
    std::uint32_t OpenDepth = 0;
    std::uint32_t SelectedIndex = 0;
    std::uint32_t MaxDepth = 0;

    void Push(const TTovrBlockStart& start);
    void Pop();
    std::uint32_t TopIndex() const { return OpenDepth == 0 ? 0 : stack_[OpenDepth - 1]; }
    TTovrScanInfo* Top() { return Info(TopIndex()); }
    // The block index at a 0-based stack slot below OpenDepth.
    std::uint32_t IndexAt(std::uint32_t slot) const { return slot < stack_.size() ? stack_[slot] : 0; }
    void SetEntry(std::int32_t code_pos, std::int32_t template_pos);
    void SetFooter(std::int32_t code_pos, std::int32_t template_pos);
    // The info of a 1-based index; nullptr for 0 or an index never created.
    TTovrScanInfo* Info(std::uint32_t index);
    const TTovrScanInfo* Info(std::uint32_t index) const;

    // ---- Execution pass: all on the selected block
    void Select(std::uint32_t index);
    TTovrScanInfo* Current() { return Info(SelectedIndex); }
    void GotoFirst();
    void GotoNext();
    bool HasRecord();
    bool CurrentCondition() const;
    bool ShouldContinue();
    std::int32_t StartTemplatePos() { return Current() != nullptr ? Current()->StartTemplatePos : 0; }
    std::int32_t LoopTemplatePos() { return Current() != nullptr ? Current()->LoopTemplatePos : 0; }

  private:
    void GotoBookmark(TTovrScanInfo& info);

    std::vector<std::unique_ptr<TTovrScanInfo>> infos_;
    std::vector<std::uint32_t> stack_;
};

}  // namespace rtf
