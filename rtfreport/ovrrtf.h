#pragma once

// The report component's expression machinery: the compile pass writes every function call and
// infix expression of a template as a run of postfix items, and the execution pass runs those
// items on a small stack machine, calling the built-in operators and the user's functions.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtfreport/basertfreport.h"
#include "rtfreport/scans.h"

namespace platform {
class Dataset;
class Field;
enum class FieldType;
}  // namespace platform

namespace rtf {

// Deepest operand stack one expression may build. The emitter never writes more operands than
// a field has characters, so only a damaged code stream reaches this.
inline constexpr int kMaxOperandStack = 20000;

// Most repetitions of one run of a scan block that bring it no nearer its end: every repetition
// of a WHILE scan without a dataset, and those of a scan that reach a row the run reached before,
// whichever way the dataset moved. Such a loop may never end, so it is stopped with an error
// naming the block; a repetition reaching a new row is never counted, as a dataset has finitely many.
inline constexpr std::int64_t kMaxScanRepetitions = 1000000;

using TTovrOnScanBefore = std::function<void(TTovrScanInfo& ScanInfo)>;
using TTovrOnScanRecord = std::function<void(TTovrScanInfo& ScanInfo)>;
using TTovrOnScanEof = std::function<void(TTovrScanInfo& ScanInfo)>;

// "Failed to open report results. Error message: " follows with one of these texts.
std::string ShellErrorText(int shell_result);

class TTovrRTF : public TTovrBaseRTFReport {
  public:
    TTovrRTF();
    ~TTovrRTF() override;

    // ---- Runs. Each raises the exception that ended the run, after LastErrorMessage and
    // RunSucceeded are set and the datasets' controls restored.
    virtual void ProcessTemplate();
    virtual void RunToFile(const std::vector<platform::Dataset*>& datasets);
    virtual void RunAndOpen(const std::vector<platform::Dataset*>& datasets, int show_command);
    // Writes the document into `stream` (from position 0, rewound at the end); OutFile is
    // never touched.
    virtual void RunToStream(const std::vector<platform::Dataset*>& datasets, Stream& stream);
    void RunWithDatasets(const std::vector<platform::Dataset*>& datasets);
    std::string LastErrorMessage = "No errors.";
    bool RunSucceeded = false;
    bool DisableControls() const { return disable_controls_; }
    void SetDisableControls(bool value) {
        if (value != disable_controls_) {
            disable_controls_ = value;
        }
    }
    // The bound on a scan's repetitions without progress (kMaxScanRepetitions); tests lower it.
    std::int64_t MaxScanRepetitions = kMaxScanRepetitions;
    TTovrOnScanBefore OnScanBefore;
    TTovrOnScanRecord OnScanRecord;
    TTovrOnScanEof OnScanEof;
    // The block stack of the run in progress; nullptr outside a run.
    TTovrScans* Scans() const { return scans_.get(); }

    // ---- Datasets of the run, in the order the caller passed them
    void SetDatasets(std::vector<platform::Dataset*> datasets);
    const std::vector<platform::Dataset*>& Datasets() const { return datasets_; }
    // The dataset an alias names; nullptr when the alias names none of the run's datasets.
    platform::Dataset* DatasetFor(std::string_view alias) const;
    // Looks up the record's field among the run's datasets: FieldIndex and NotFound.
    void ResolveField(TTovrRowContent& record) const;

    // The outcome of the last expression run as the condition of an IF, ELSIF or scan.
    bool ConditionResult = false;

    // ---- Blocks: the scan and IF stack of the passes. Without open blocks nothing is selected
    // and every aggregate resets on its first use.
    virtual void SelectBlock(std::uint32_t index);
    std::uint32_t SelectedBlock() const { return selected_block_; }
    virtual std::uint32_t TopBlockIndex() const { return scans_ ? scans_->TopIndex() : 0; }
    // Whether the selected block stands on its first record, where aggregates start over.
    virtual bool SelectedBlockActive() const;

    // ---- Emission (compile pass)
    TTovrRowContent MakeVariableRecord(const std::string& name, const std::string& formatting,
                                       const std::string& field_text,
                                       const TTovrFormatSettings& settings) const;
    TTovrRowContent MakeLiteralRecord(int cls, const std::string& literal, const std::string& formatting,
                                      const std::string& field_text,
                                      const TTovrFormatSettings& settings) const;
    TTovrRowContent MakeFieldRecord(int cls, const std::string& text, const std::string& formatting,
                                    const std::string& field_text, const TTovrFormatSettings& settings) const;
    TTovrRowContent MakeExpressionHead(std::int32_t id, const std::string& field_text,
                                       const std::string& formatting,
                                       const TTovrFormatSettings& settings) const;
    void CompileCallField(const std::string& call, const std::string& field_text,
                          const std::string& formatting, const TTovrFormatSettings& settings);
    void CompileExpressionField(const std::string& field_text, const std::string& formatting,
                                const TTovrFormatSettings& settings);
    // Writes one parsed call as expression items: whether its result goes to the output,
    // whether it is a condition (stored in ConditionResult) and the block it runs in.
    void EmitCall(std::int32_t id, const std::vector<std::string>& args, const std::string& field_text,
                  const std::string& formatting, const TTovrFormatSettings& settings, bool to_output,
                  bool condition, std::uint32_t block);
    void EmitArguments(std::int32_t id, const std::vector<std::string>& args, std::int32_t label,
                       std::int32_t parent, std::int32_t index, int depth = 0);

    // ---- Execution (execution pass); both start right after the header of a -13 item was read.
    void ExecuteExpression();
    void PrepareExpression();

    // ---- Evaluation
    void CallFunction(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                      TTovrUDFObject result, int count);
    void PrepareFunction(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr, int count);
    void EvaluateExpression(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                            TTovrUDFObject result);
    static std::uint8_t FieldValueKind(platform::FieldType type);
    static void AssignTypedValue(const TTovrUDFObject& source, TTovrReportVariable& target,
                                 std::uint8_t kind);

    // Rewrites the fragment into the current output with the fragment rewriter (FRTF).
    void InsertRTFFragment(std::string_view fragment, bool keep_last_par) override;

  protected:
    // The built-in functions that are not operators; raises for an identifier with no
    // implementation in this component.
    virtual void EvaluateBuiltin(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                                 TTovrUDFObject result);

  private:
    // ---- Compile pass (compilepass.cpp)
    struct CommandField {
        std::string text;
        std::string p;
        std::string q;
        std::vector<std::string> elements;
    };
    void CompileTemplate();
    void CompileField(const std::string& raw);
    void CompileValueField(int cls, std::string& text, const std::string& formatting,
                           const TTovrFormatSettings& settings);
    void CompileScanCommand(int cls, CommandField& f);
    void CompileScanStart(CommandField& f);
    void CompileScanEntry(CommandField& f);
    void CompileScanFooter(CommandField& f);
    void CompileEndScan(CommandField& f);
    void CompileNextAndCondition();
    void CompileCondition(const std::string& element, std::int32_t expected_id, std::uint32_t block,
                          const std::string& fail);
    void CompileScanActions(const CommandField& f, std::size_t from);
    void CheckScanKeepsRowsWhole(const TTovrScanInfo& scan) const;
    void CheckScanActionArguments(std::int32_t id, const std::vector<std::string>& args,
                                  const std::string& element) const;
    void CompileIf(CommandField& f);
    void CompileElse(CommandField& f);
    void CompileElsIf(CommandField& f);
    void CompileEndIf(CommandField& f);
    void CheckBlocksClosed();
    std::int32_t CodePos() { return static_cast<std::int32_t>(CodeStream().Position()); }
    void MarkParagraph();

    // ---- Execution pass and output assembly (execpass.cpp)
    struct WalkedItem;
    void ExecuteTemplate();
    void ExecuteItem();
    void ExecScanStart();
    void ExecNext();
    void ExecScanEntry();
    void ExecScanEnd();
    void RepeatScan(TTovrScanInfo& info);
    void StartScanRun(TTovrScanInfo& info);
    void CountRepetitionWithoutProgress(TTovrScanInfo& info);
    void ExecIf();
    void ExecEndIf();
    void WriteVariable();
    void WriteLiteral();
    void WriteFieldItem();
    void WriteResolvedField(const TTovrRowContent& record);
    void WriteMissing(const TTovrRowContent& record);
    WalkedItem ReadWalkedItem(bool prepare);
    std::string CollectBraces(const std::string& q, bool for_if);
    std::int32_t ScanBodyBalance(const TTovrScanInfo& info, const std::string& q);
    void RereadBlockItem(const TTovrScanInfo& info);
    void AnalyseIf(TTovrScanInfo& info);
    void AnalyseScan(TTovrScanInfo& info);
    void SkipBlock(bool scan);
    void AssembleOutput();
    void CopyBodyRange(std::int64_t from, std::int64_t to);
    void Raise(const TTovrOnScanBefore& event);

    // ---- Run (tovrrtf.cpp)
    void RunGuarded(const std::vector<platform::Dataset*>& datasets, const std::function<void()>& run);
    void SaveAndDisableControls(const std::vector<platform::Dataset*>& datasets);
    void RestoreControls(const std::vector<platform::Dataset*>& datasets);
    void ResetRun();
    void CleanUpRun();

    std::unique_ptr<TTovrScans> scans_;
    std::vector<bool> control_status_;
    bool disable_controls_ = true;
    CommandField field_;

    struct Execution;
    void RunItems(Execution& ex, bool evaluate, std::int32_t stop_id, std::int32_t stop_label);
    void PushValueItem(Execution& ex, bool evaluate);
    void CheckBoundVariables(const TTovrUDFArgs& args, const std::string& expr, int from, int count,
                             const char* lead) const;
    void EvaluateOperator(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                          TTovrReportVariable& result);
    void Assign(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr) const;

    std::vector<platform::Dataset*> datasets_;
    std::uint32_t selected_block_ = 0;
};

}  // namespace rtf
