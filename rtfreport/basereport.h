#pragma once

// The base of the report component: report variables and user-defined functions, the template
// held in memory with its reading position, the intermediate code stream that the compile pass
// writes and the execution pass reads, the body buffer and the output, and the expression
// compiler that turns template fields into calls of the built-in functions.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtfreport/conscom.h"
#include "rtfreport/reportvariable.h"
#include "rtfreport/stream.h"
#include "rtfreport/udf.h"
#include "rtfreport/valuetext.h"

namespace rtf {

// Format function of a field and its two numbers.
struct TTovrFormatSettings {
    std::int32_t FormatId = 0;
    std::int32_t Precision = 18;
    std::int32_t Digits = 2;
};

// One compiled operand, or the head of a compiled expression.
struct TTovrRowContent {
    std::string SourceText;
    std::string Alias;
    std::string Operand;
    std::string FormattingText;
    std::int32_t FieldIndex = -1;
    std::int32_t FormatId = 0;
    std::int32_t Precision = 18;
    std::int32_t Digits = 2;
    bool IsOperand = true;
    bool NotFound = true;
    bool Resolved = false;
};

// Operand classes as the classifier returns them; value items use them as opcodes.
namespace oc {
inline constexpr int Variable = 0;
inline constexpr int Call = 1;
inline constexpr int Number = 2;
inline constexpr int Quoted = 3;
inline constexpr int Boolean = 4;
inline constexpr int Date = 5;
inline constexpr int FieldDot = -1;
inline constexpr int FieldColon = -2;
inline constexpr int Expression = -13;
inline constexpr int NotAField = -5;
inline constexpr int Scan = -3;
inline constexpr int ScanEntry = -11;
inline constexpr int ScanFooter = -12;
inline constexpr int EndScan = -4;
inline constexpr int If = -23;
inline constexpr int EndIf = -24;
inline constexpr int Else = -25;
inline constexpr int ElsIf = -27;
}  // namespace oc

// Opcodes of the code stream.
namespace op {
inline constexpr std::int32_t Start = -9999;
inline constexpr std::int32_t End = -10000;
inline constexpr std::int32_t Copy = -5;
inline constexpr std::int32_t Group = -10;
inline constexpr std::int32_t RowStart = -6;
inline constexpr std::int32_t RowEnd = -7;
inline constexpr std::int32_t Text = -16;
inline constexpr std::int32_t Scan = -3;
inline constexpr std::int32_t ScanWhile = -21;
inline constexpr std::int32_t If = -23;
inline constexpr std::int32_t ScanEntry = -11;
inline constexpr std::int32_t ScanFooter = -12;
inline constexpr std::int32_t EndScan = -4;
inline constexpr std::int32_t EndIf = -24;
inline constexpr std::int32_t Next = -22;
inline constexpr std::int32_t Level = -26;
inline constexpr std::int32_t ExpressionStart = -13;
inline constexpr std::int32_t ExpressionEnd = -14;
inline constexpr std::int32_t Function = -15;
inline constexpr std::int32_t FontTable = -17;
inline constexpr std::int32_t ColorTable = -18;
inline constexpr std::int32_t Stylesheet = -19;
inline constexpr std::int32_t Info = -20;
}  // namespace op

// Payload of a block item (SCAN, IF, ENDSCAN, ...). Block indexes are 32-bit in the stream so
// that a template with more than 65,535 blocks never wraps onto an earlier block.
struct TTovrBlockItem {
    std::string P;
    std::string Q;
    std::uint32_t Block = 0;
    bool ElseFlag = false;
};

struct TTovrExpressionStart {
    TTovrRowContent Head;
    bool ResultToOutput = false;
    bool Condition = false;
    std::uint32_t Block = 0;
};

struct TTovrFunctionItem {
    std::int32_t Id = 0;
    std::int32_t ArgCount = 0;
    std::int32_t IifLabel = 0;
    std::int32_t IndexInParent = 0;
    std::int32_t ParentId = 0;
};

struct TTovrOutputRecord {
    std::int32_t Start = 0;
    std::int32_t End = 0;
    std::int32_t Kind = 0;
};

// Deepest bracket or call nesting the compiler accepts in one field; the emitter and the
// evaluator recurse along it, so a hostile field must not reach the stack's limit.
inline constexpr int kMaxExpressionNesting = 100;

class TTovrBaseReport {
  public:
    TTovrBaseReport();
    virtual ~TTovrBaseReport();
    TTovrBaseReport(const TTovrBaseReport&) = delete;
    TTovrBaseReport& operator=(const TTovrBaseReport&) = delete;

    // ---- Published properties
    std::function<void(TTovrBaseReport&)> OnFinished;
    const std::string& InFile() const { return in_file_; }
    void SetInFile(const std::string& name);
    const std::string& OutFile() const { return out_file_; }
    void SetOutFile(const std::string& name) { out_file_ = name; }
    const std::string& TrueValue() const { return true_value_; }
    void SetTrueValue(const std::string& v) { true_value_ = v; }
    const std::string& FalseValue() const { return false_value_; }
    void SetFalseValue(const std::string& v) { false_value_ = v; }
    TTovrVarList& VarList() { return var_list_; }
    const TTovrVarList& VarList() const { return var_list_; }
    void SetVarList(const TTovrVarList& list) { var_list_.Assign(list); }
    std::vector<std::uint8_t> VarDataTypes() const { return var_list_.WriteDataTypes(); }
    void SetVarDataTypes(std::span<const std::uint8_t> bytes) { var_list_.ReadDataTypes(bytes); }
    TTovrUDFList* UDFList() const { return udf_list_; }
    void SetUDFList(TTovrUDFList* list);
    static constexpr int kVersion = 309;

    char WholeAmountSign = '=';
    char DecimalSign = '-';

    // ---- Report variables (indexes 1-based, 0 = none)
    void ClearVariables();
    void AddStringVariable(const std::string& name, const std::string& value);
    void AddNumberVariable(const std::string& name, double value);
    int FindVariable(std::string_view name) const;
    std::string VariableValue(int index) const;
    std::uint8_t VariableType(int index) const;
    // Rebinds the one shared cell; valid until the next call.
    TTovrReportVariable& GetVariable(const std::string& name);
    // Used by value cells bound to a variable.
    void ReplaceVariable(int index, const std::string& name, const std::string& text, std::uint8_t kind);
    void SetVariableType(int index, std::uint8_t kind);

    bool Running() const { return running_; }

    // ---- Template
    void LoadTemplate();
    void ReleaseTemplate();
    // Gives the template from memory instead of InFile (tests, fuzzing, callers with bytes);
    // it stays loaded across runs, as a template whose loaded flag is set.
    void SetTemplateBytes(std::string bytes);
    const std::string& TemplateBytes() const { return template_; }
    std::int64_t ReadingPosition() const { return pos_; }
    void SetReadingPosition(std::int64_t pos) { pos_ = pos; }
    std::int64_t TemplateLength() const { return length_; }
    void Advance(std::int64_t n) { pos_ += n; }
    bool AtEnd() const { return length_ < pos_; }

    virtual int FindDatasetAlias(std::string_view alias) const;
    // Per-run alias list: upper-cased dataset name and its index.
    void SetAliases(std::vector<std::pair<std::string, int>> aliases, bool one_char_alias);
    virtual bool IsQuoteOpener(char c) const = 0;
    virtual bool IsQuoteCloser(char opener, char c) const = 0;
    virtual bool IsQuotedText(std::string_view text) const = 0;
    // Opens a finished document with its associated program through ShellOpener; returns
    // the shell's result (above 32 is success).
    virtual int OpenResultFile(const std::string& file_name, int show_command);
    // The program's shell opener: (file name, show command) -> shell result. The engine opens
    // nothing itself; without an opener every open fails with 31 (no associated program).
    std::function<int(const std::string& file_name, int show_command)> ShellOpener;

    // ---- Output and body buffer
    void SetCallerStream(Stream* stream) { caller_stream_ = stream; }
    void SetStreamMode(bool on) { stream_mode_ = on; }
    bool StreamMode() const { return stream_mode_; }
    // Opens the result: the caller's stream, or a new file named `OutFile`. A run writes the
    // file under another name first (`SetOutputPath`); messages still name `OutFile`.
    void OpenOutput();
    void CloseOutput();
    void SetOutputPath(std::string path) { output_path_ = std::move(path); }
    void CreateBody();
    void UseBody() { output_ = body_.get(); }
    void NoOutput() { output_ = nullptr; }
    void FreeBody();
    Stream* Output() const { return output_; }
    Stream* Body() const { return body_.get(); }
    const std::string& BodyFileName() const { return body_file_; }
    void WriteText(std::string_view text);
    void WriteTemplateBytes(std::int64_t offset, std::int64_t count);
    void RecordOutputTable(std::int32_t kind);
    const std::vector<TTovrOutputRecord>& OutputTable() const { return output_table_; }
    void ClearOutputTable() { output_table_.clear(); }
    // A unique, newly created file in the temporary folder whose name starts with `prefix`.
    static std::string TempFileName(const std::string& prefix, int* fd_out = nullptr);

    // ---- Code stream
    void CreateCodeStream();
    void FreeCodeStream();
    void RewindCodeStream();
    bool HasCodeStream() const { return code_ != nullptr; }
    MemoryStream& CodeStream() { return *code_; }
    std::int32_t InternText(const std::string& text);
    std::string InternedText(std::int32_t index) const;
    std::int32_t CurrentOpcode() const { return current_opcode_; }
    std::int32_t BackLink() const { return back_link_; }
    std::int64_t PreviousTemplatePos() const { return prev_template_pos_; }
    std::int32_t ItemSize() const { return item_size_; }

    void WriteStartItem();
    void WriteEndItem();
    virtual void WriteCopyItem();
    virtual void WriteGroupItem();
    virtual void WriteRowStartItem();
    virtual void WriteRowEndItem();
    virtual void WriteTextItem(const std::string& text);
    virtual void WriteScanItem(const std::string& p, const std::string& q, std::uint32_t block);
    virtual void WriteScanWhileItem(const std::string& p, const std::string& q, std::uint32_t block);
    virtual void WriteIfItem(const std::string& p, const std::string& q, std::uint32_t block, bool else_flag);
    virtual void WriteScanEntryItem(const std::string& p, const std::string& q, std::uint32_t block);
    virtual void WriteScanFooterItem(const std::string& p, const std::string& q, std::uint32_t block);
    virtual void WriteEndScanItem(const std::string& p, const std::string& q, std::uint32_t block);
    virtual void WriteEndIfItem(const std::string& p, const std::string& q, std::uint32_t block);
    virtual void WriteNextItem(std::uint32_t block);
    virtual void WriteLevelItem(std::uint32_t block);
    virtual void WriteValueItem(std::int32_t opcode, const TTovrRowContent& record);
    virtual void WriteExpressionStart(const TTovrRowContent& head, bool to_output, bool condition,
                                      std::uint32_t block);
    virtual void WriteExpressionEnd();
    virtual void WriteFunctionItem(const TTovrFunctionItem& item);
    virtual void WriteFontTableItem();
    virtual void WriteColorTableItem();
    virtual void WriteStylesheetItem();
    virtual void WriteInfoItem();

    // Readers expect ReadItemHeader to have read the opcode.
    void ReadItemHeader();
    virtual void ReadNoPayloadItem();
    virtual std::string ReadTextItem();
    virtual TTovrBlockItem ReadBlockItem();
    virtual std::uint32_t ReadBlockIndexItem();
    virtual TTovrRowContent ReadValueItem();
    virtual void PatchValueItem(std::int32_t field_index, bool not_found, bool resolved);
    virtual TTovrExpressionStart ReadExpressionStart();
    virtual TTovrFunctionItem ReadFunctionItem();
    // Passes over the payload of the item whose header was just read, and its link.
    void SkipItemPayload();
    bool CodeStreamAtEnd() const;

    // A readable listing of every item of the code stream, one line each, for tests and
    // diagnosis; the stream position is restored afterwards.
    std::string DumpCodeStream();

    // ---- Expression compiler
    int ClassifyOperand(std::string& text, std::string& token, bool dot_as_colon, std::string& rest) const;
    bool ReadOperator(std::string& text, std::string& oper, bool sign_allowed, std::string& rest) const;
    std::string CompileExpression(const std::string& text, bool dot_as_colon) const;
    bool ParseFunctionCall(const std::string& text, std::vector<std::string>& args, std::int32_t& id) const;
    bool SplitArguments(const std::string& text, std::vector<std::string>& list) const;
    void ParseFormatFunction(std::string& text, TTovrFormatSettings& settings);
    bool FindFunction(const std::string& name, std::int32_t& id) const;
    std::int32_t FunctionMinArgs(std::int32_t id) const;
    std::int32_t FunctionMaxArgs(std::int32_t id) const;
    std::uint8_t FunctionResultKind(std::int32_t id) const;
    bool FormatConforms(std::int32_t id, const TTovrFormatSettings& settings) const;
    // The emitter walks a call's arguments recursively, compiling each argument that is itself
    // an expression; it passes its depth here on every level so that the nesting of the whole
    // field stays bounded. Throws EIllegalFunctionUse beyond kMaxExpressionNesting.
    void CheckNesting(int depth, const std::string& text) const;
    // Classifies a normalised field: a block command, an operand or an expression; peels off a
    // format function first.
    int ClassifyField(std::string& text, TTovrFormatSettings& settings, bool dot_as_colon);

    // IIF numbering of one run.
    void ResetIifCounter() { iif_counter_ = 0; }
    std::int32_t NextIifLabel() { return ++iif_counter_; }

  private:
    friend class TTovrUDFList;
    void UDFListDestroyed(TTovrUDFList* list);

    void WriteItemHeader(std::int32_t opcode, std::int32_t payload_size);
    void WriteLink();
    void ReadLink();
    void WriteWord(std::int32_t value);
    void WriteByte(std::uint8_t value);
    std::int32_t ReadWord();
    std::uint8_t ReadByte();
    void WriteRecord(const TTovrRowContent& r);
    TTovrRowContent ReadRecord();
    void WriteBlock(std::int32_t opcode, const std::string& p, const std::string& q, std::uint32_t block,
                    std::optional<bool> else_flag);
    void WriteEmptyItem(std::int32_t opcode);

    std::string in_file_;
    std::string out_file_;
    std::string output_path_;  // where the result file is written; empty: `out_file_` itself
    std::string true_value_ = "True";
    std::string false_value_ = "False";
    TTovrUDFList* udf_list_ = nullptr;
    TTovrVarList var_list_;
    std::unique_ptr<TTovrReportVariable> shared_cell_;

    std::vector<std::pair<std::string, int>> aliases_;
    bool one_char_alias_ = false;

  protected:
    bool running_ = false;

    std::string template_;
    bool template_loaded_ = false;
    std::int64_t pos_ = 1;
    std::int64_t length_ = -1;
    std::int32_t paragraph_pos_ = -1;
    std::int32_t field_start_ = -1;

  private:
    std::unique_ptr<Stream> body_;
    std::string body_file_;
    Stream* caller_stream_ = nullptr;
    bool stream_mode_ = false;
    Stream* output_ = nullptr;
    std::unique_ptr<Stream> owned_output_;
    std::vector<TTovrOutputRecord> output_table_;

    std::int32_t iif_counter_ = 0;

    std::int32_t back_link_ = 0;
    std::int32_t current_opcode_ = op::Start;
    std::int64_t prev_template_pos_ = 0;
    std::int32_t item_size_ = 0;
    std::unique_ptr<MemoryStream> code_;
    std::vector<std::string> texts_;
};

}  // namespace rtf
