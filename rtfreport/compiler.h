#pragma once

// Working lists of the expression compiler: the infix list of tokens and the operator stack of
// the rewrite into postfix order.

#include <cstdint>
#include <string>
#include <vector>

namespace rtf {

struct TTovrOperand {
    std::string Text;
    bool IsOperand = false;
    std::int32_t ArgCount = 0;
    bool ReqBoolArg = false;
    bool AllowBoolArg = false;
    bool BoolResult = false;
    std::int32_t Precedence = 0;
    std::int32_t Kind = 0;
};

class TTovrExpression {
  public:
    // Throws Exception for an entry that requires boolean operands but does not allow them.
    void Add(const TTovrOperand& entry);
    // Throws Exception for an index outside 0..Count()-1.
    TTovrOperand Get(int index) const;
    int Count() const { return static_cast<int>(items_.size()); }

  private:
    std::vector<TTovrOperand> items_;
};

class TTovrOperationStack {
  public:
    void Push(const TTovrOperand& entry) { items_.push_back(entry); }
    // Throws Exception for an index outside the stack.
    TTovrOperand Get(int index) const;
    TTovrOperand Pop();
    int Count() const { return static_cast<int>(items_.size()); }

  private:
    std::vector<TTovrOperand> items_;
};

// An operator's typing and precedence; false when `op` is not an operator.
bool OperatorEntry(const std::string& op, TTovrOperand& entry);

}  // namespace rtf
