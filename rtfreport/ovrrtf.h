#pragma once

// The report component's expression machinery: the compile pass writes every function call and
// infix expression of a template as a run of postfix items, and the execution pass runs those
// items on a small stack machine, calling the built-in operators and the user's functions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtfreport/basertfreport.h"

namespace platform {
class Dataset;
class Field;
enum class FieldType;
}  // namespace platform

namespace rtf {

// Deepest operand stack one expression may build. The emitter never writes more operands than
// a field has characters, so only a damaged code stream reaches this.
inline constexpr int kMaxOperandStack = 20000;

class TTovrRTF : public TTovrBaseRTFReport {
  public:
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
    virtual void SelectBlock(std::uint32_t index) { selected_block_ = index; }
    std::uint32_t SelectedBlock() const { return selected_block_; }
    virtual std::uint32_t TopBlockIndex() const { return 0; }
    // Whether the selected block stands on its first record, where aggregates start over.
    virtual bool SelectedBlockActive() const { return true; }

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

  protected:
    // The built-in functions that are not operators; raises for an identifier with no
    // implementation in this component.
    virtual void EvaluateBuiltin(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                                 TTovrUDFObject result);

  private:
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
