#pragma once

// The report engine's vocabulary: exception classes and the constant tables that the compiler
// and the evaluator look names up in. Nothing here changes at run time.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/format/float_format.h"

namespace rtf {

// Base of every error the engine raises: a message and nothing more. Internal consistency
// errors (a bad operand index, a malformed date literal) are raised as this class itself.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// The template is not RTF, or its font or colour table cannot be read.
class EBadRtfFormat : public Exception {
  public:
    using Exception::Exception;
};

// File access, report variables, the result file, an operand item of an unknown kind.
class EIOError : public Exception {
  public:
    using Exception::Exception;
};

// SCAN blocks nested wrongly.
class EIllegalScanUse : public Exception {
  public:
    using Exception::Exception;
};

// Wrong use of a function, a format function, an expression or a user-defined function.
class EIllegalFunctionUse : public Exception {
  public:
    using Exception::Exception;
};

// IF blocks nested wrongly.
class EIllegalIFUse : public Exception {
  public:
    using Exception::Exception;
};

// Result kind of a function or user-defined function.
using TTovrUDFResultType = std::uint8_t;
inline constexpr TTovrUDFResultType udfrNil = 0;
inline constexpr TTovrUDFResultType udfrTTovrReportVariable = 1;
inline constexpr TTovrUDFResultType udfrTPicture = 2;
inline constexpr TTovrUDFResultType udfrTMemoryStream = 3;

struct TTovrBaseFunctionID {
    std::int32_t Id;
    std::string_view Name;
    std::int32_t MinArgs;
    std::int32_t MaxArgs;
    std::uint8_t ResultKind;
};

inline constexpr int kBaseFunctionCount = 68;
extern const std::array<TTovrBaseFunctionID, kBaseFunctionCount> TTOVRBaseFunctionIDs;

// Identifiers of the built-ins the engine itself refers to.
namespace fn {
inline constexpr std::int32_t SUM = -1;
inline constexpr std::int32_t CTN = -2;
inline constexpr std::int32_t CTS = -3;
inline constexpr std::int32_t VAR = -4;
// The operators, each a built-in of its own.
inline constexpr std::int32_t SYS_AND = -5;
inline constexpr std::int32_t SYS_OR = -6;
inline constexpr std::int32_t SYS_LTEQ = -7;
inline constexpr std::int32_t SYS_GTEQ = -8;
inline constexpr std::int32_t SYS_NOTEQ = -9;
inline constexpr std::int32_t SYS_UMINUS = -10;
inline constexpr std::int32_t SYS_UPLUS = -11;
inline constexpr std::int32_t SYS_NOT = -12;
inline constexpr std::int32_t SYS_MULT = -13;
inline constexpr std::int32_t SYS_DIV = -14;
inline constexpr std::int32_t SYS_PERCENT = -15;
inline constexpr std::int32_t SYS_ADD = -16;
inline constexpr std::int32_t SYS_SUB = -17;
inline constexpr std::int32_t SYS_GT = -18;
inline constexpr std::int32_t SYS_LT = -19;
inline constexpr std::int32_t SYS_EQ = -23;
inline constexpr std::int32_t SET = -24;
inline constexpr std::int32_t SYS_LET = -65;
inline constexpr std::int32_t IF = -20;
inline constexpr std::int32_t WHILE = -21;
inline constexpr std::int32_t BRACKETS = -22;
inline constexpr std::int32_t IIF = -62;
inline constexpr std::int32_t ELSIF = -63;
inline constexpr std::int32_t IIF_TEST = -66;
inline constexpr std::int32_t IIF_TRUE = -67;
inline constexpr std::int32_t IIF_FALSE = -68;
}  // namespace fn

// Floating-point format kinds: the formatting library's, so that the format table and the
// number writer cannot drift apart.
using platform::FloatFormat;

// A set over result kinds 0..255, held as bits.
struct ResultKindSet {
    std::uint64_t bits[4] = {0, 0, 0, 0};
    constexpr bool Contains(unsigned kind) const {
        return kind < 256 && (bits[kind / 64] >> (kind % 64)) & 1U;
    }
};

struct TTovrBaseFormatID {
    std::int32_t Id;
    std::string_view Name;
    std::int32_t MinArgs;
    std::int32_t MaxArgs;
    ResultKindSet AllowedResults;
    bool IsNumeric;
    FloatFormat FloatFormatKind;
};

inline constexpr int kFormatCount = 12;
extern const std::array<TTovrBaseFormatID, kFormatCount> TTovrBaseFormatIDs;

namespace fmtid {
inline constexpr std::int32_t NOFORMAT = 0;
inline constexpr std::int32_t FEXP = 1;
inline constexpr std::int32_t FFIX = 2;
inline constexpr std::int32_t FNUM = 3;
inline constexpr std::int32_t FCUR = 4;
inline constexpr std::int32_t FIMG = 5;
inline constexpr std::int32_t FLNK = 6;
inline constexpr std::int32_t FFIXR = 7;
inline constexpr std::int32_t FNUMR = 8;
inline constexpr std::int32_t FDTM = 9;
inline constexpr std::int32_t FBOOL = 10;
inline constexpr std::int32_t FRTF = 11;
}  // namespace fmtid

struct NameValue {
    std::string_view Name;
    std::int32_t Value;
};

inline constexpr int kOperatorCount = 19;
// Operator as the compiler reads it → index; index → internal function name.
extern const std::array<NameValue, kOperatorCount> OperatorTable;
extern const std::array<NameValue, kOperatorCount> OperatorFunctionTable;

extern const std::array<NameValue, 4> UDFResultTypeNames;

inline constexpr int kLanguageCount = 173;
extern const std::array<NameValue, kLanguageCount> LanguageNames;

// Built-in function by name (trimmed, letters compared in upper case); first match in table order.
std::optional<std::int32_t> FindBaseFunction(std::string_view name);
// The record of a built-in id (-1..-68); nullptr for any other id.
const TTovrBaseFunctionID* BaseFunctionRecord(std::int32_t id);
// Result kind of a built-in id; 0 for an id not in the table.
std::uint8_t BaseFunctionResultKind(std::int32_t id);
// Format function by name (letters compared in upper case) among ids first..11.
std::optional<std::int32_t> FindFormatFunction(std::string_view name, std::int32_t first = 0);
// Operator (letter case ignored) → internal function name; empty when not an operator.
std::string_view OperatorFunctionName(std::string_view op);
// Language name ↔ identifier, for showing and entering the document language by name.
std::optional<std::int32_t> LanguageValue(std::string_view name);
std::string_view LanguageName(std::int32_t value);

}  // namespace rtf
