// The evaluator: one function item's call, the preparation that built-in functions need even
// when they are not evaluated, and the operators with their typing rules.

#include <cmath>

#include "platform/dataset/dataset.h"
#include "rtfreport/operand.h"
#include "rtfreport/ovrrtf.h"
#include "rtfreport/textutil.h"

namespace rtf {

namespace {

// Date-times the stored form can hold: 0001-01-01 up to the end of 9999-12-31.
constexpr double kMinDateTime = -693593.0;
// InDateRange accepts only values strictly below this bound.
constexpr double kMaxDateTime = 2958466.0;

// Returns the quoted spelling used in messages, or null for ids that are not operators.
// EvaluateExpression routes every id with a non-null name to EvaluateOperator. SYS_LET has no case
// here, so ":=" goes through Assign instead.
const char* OperatorName(std::int32_t id) {
    switch (id) {
        case fn::SYS_AND:
            return "\"&&\"";
        case fn::SYS_OR:
            return "\"||\"";
        case fn::SYS_LTEQ:
            return "\"<=\"";
        case fn::SYS_GTEQ:
            return "\">=\"";
        case fn::SYS_NOTEQ:
            return "\"not equal\"";
        case fn::SYS_UMINUS:
            return "unary \"-\"";
        case fn::SYS_UPLUS:
            return "unary \"+\"";
        case fn::SYS_NOT:
            return "not \"!\"";
        case fn::SYS_MULT:
            return "\"*\"";
        case fn::SYS_DIV:
            return "\"/\"";
        case fn::SYS_PERCENT:
            return "\"%\"";
        case fn::SYS_ADD:
            return "\"+\"";
        case fn::SYS_SUB:
            return "\"-\"";
        case fn::SYS_GT:
            return "\">\"";
        case fn::SYS_LT:
            return "\"<\"";
        case fn::SYS_EQ:
            return "\"=\"";
        default:
            return nullptr;
    }
}

// A result the stored number form cannot hold back (infinity, not-a-number) is refused at once
// rather than written as a text that no later reading understands.
long double Finite(long double value, std::int32_t id, const std::string& expr) {
    if (!FitsStoredNumber(value)) {
        // Only operator ids reach here, so OperatorName yields a non-null string.
        throw Exception(std::string("Floating point overflow. Operation ") + OperatorName(id) +
                        ", expression " + expr);
    }
    return value;
}

double InDateRange(long double value, std::int32_t id, const std::string& expr) {
    // The condition is negated rather than inverted, so a NaN, which fails every comparison, is
    // rejected too.
    if (!(value >= kMinDateTime && value < kMaxDateTime)) {
        throw Exception(std::string("Date-time value out of range. Operation ") + OperatorName(id) +
                        ", expression " + expr);
    }
    return static_cast<double>(value);
}

}  // namespace

// Integer and Float both map to Number, and the three date and time types map to DateTime. Any
// other type is Unknown, which callers reject.
std::uint8_t TTovrRTF::FieldValueKind(platform::FieldType type) {
    switch (type) {
        case platform::FieldType::String:
        case platform::FieldType::Memo:
            return vk::Text;
        case platform::FieldType::Integer:
        case platform::FieldType::Float:
            return vk::Number;
        case platform::FieldType::Boolean:
            return vk::Boolean;
        case platform::FieldType::Date:
        case platform::FieldType::Time:
        case platform::FieldType::DateTime:
            return vk::DateTime;
        default:
            return vk::Unknown;
    }
}

void TTovrRTF::AssignTypedValue(const TTovrUDFObject& source, TTovrReportVariable& target,
                                std::uint8_t kind) {
    // A dataset field pointer is read through its own accessors. Anything CellOf resolves to a
    // report variable is read as that variable, and any other source leaves target unchanged.
    if (auto* const* fp = std::get_if<platform::Field*>(&source)) {
        const platform::Field& f = **fp;
        switch (kind) {
            case vk::Text:
                target.SetAsString(f.AsString());
                break;
            case vk::Number:
                // Integer fields stay integers; other numeric fields, and every numeric report
                // variable, are copied as floats.
                if (f.Type() == platform::FieldType::Integer) {
                    target.SetAsInteger(f.AsInteger());
                } else {
                    target.SetAsFloat(f.AsFloat());
                }
                break;
            case vk::Boolean:
                target.SetAsBoolean(f.AsBoolean());
                break;
            case vk::DateTime:
                target.SetAsDateTime(f.AsDateTime());
                break;
            default:
                break;
        }
    } else if (const TTovrReportVariable* c = CellOf(source)) {
        switch (kind) {
            case vk::Text:
                target.SetAsString(c->AsString());
                break;
            case vk::Number:
                target.SetAsFloat(c->AsFloat());
                break;
            case vk::Boolean:
                target.SetAsBoolean(c->AsBoolean());
                break;
            case vk::DateTime:
                target.SetAsDateTime(c->AsDateTime());
                break;
            default:
                break;
        }
    }
}

void TTovrRTF::CheckBoundVariables(const TTovrUDFArgs& args, const std::string& expr, int from, int count,
                                   const char* lead) const {
    // Stops at count or at the number of arguments, whichever comes first. Non-cell arguments and
    // standalone temporaries are skipped, and a named cell with no registered variable throws.
    for (int i = from; i < count && static_cast<std::size_t>(i) < args.size(); ++i) {
        const TTovrReportVariable* c = CellOf(args[static_cast<std::size_t>(i)]);
        if (c != nullptr && !c->Standalone() && FindVariable(c->Name()) == 0) {
            throw EIllegalFunctionUse(std::string(lead) + expr + " - report variable " + c->Name() +
                                      " not found");
        }
    }
}

void TTovrRTF::CallFunction(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                            TTovrUDFObject result, int count) {
    if (id < 0) {
        // Only the first argument is checked: it must resolve to a report variable cell, and that
        // variable must be registered.
        if (id == fn::BRACKETS) {
            if (args.empty() || CellOf(args[0]) == nullptr) {
                throw EIllegalFunctionUse(
                    "Illegal brackets use in expression: " + expr +
                    " - result type udfrTTovrReportVariable expected inside the brackets");
            }
            CheckBoundVariables(args, expr, 0, 1, "Illegal expression: ");
        } else if (id == fn::SUM || id == fn::CTN || id == fn::CTS) {
            CheckBoundVariables(args, expr, 0, 1, "Illegal function use: ");
        }
        // Built-ins are always prepared immediately before being evaluated.
        PrepareFunction(id, args, expr, count);
        EvaluateExpression(id, args, expr, result);
        return;
    }
    TTovrUDFList* list = UDFList();
    // Non-negative ids index the user-defined function list; a missing list or an id past its
    // count throws.
    if (list == nullptr || id >= list->Count()) {
        throw EIllegalFunctionUse("Illegal function use: " + expr + " - user-defined function " +
                                  std::to_string(id) + " is not defined");
    }
    CheckBoundVariables(args, expr, 0, count, "Illegal function use: ");
    const TTovrUDF& udf = list->Functions().Items(id);
    // A user function without OnCalculate does nothing and leaves the result untouched.
    if (udf.OnCalculate) {
        udf.OnCalculate(this, args, count, result);
    }
}

void TTovrRTF::PrepareFunction(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                               int count) {
    // The first loop validates every argument before the second creates any, so a bad argument
    // leaves no variable half-added. New variables are strings with an empty value.
    if (id == fn::VAR) {
        for (int i = 0; i < count && static_cast<std::size_t>(i) < args.size(); ++i) {
            const TTovrReportVariable* c = CellOf(args[static_cast<std::size_t>(i)]);
            if (c == nullptr || c->Standalone() || Trim(c->Name()).empty()) {
                throw EIllegalFunctionUse("Illegal function use: " + expr +
                                          " - VAR function may be used only with variable identifiers");
            }
        }
        for (int i = 0; i < count && static_cast<std::size_t>(i) < args.size(); ++i) {
            const TTovrReportVariable* c = CellOf(args[static_cast<std::size_t>(i)]);
            if (FindVariable(c->Name()) == 0) {
                AddStringVariable(c->Name(), "");
            }
        }
        return;
    }
    if (id != fn::SUM && id != fn::CTN && id != fn::CTS) {
        return;
    }
    // Preparation needs the second argument as a named, non-standalone cell; otherwise nothing is
    // done.
    if (args.size() < 2) {
        return;
    }
    TTovrReportVariable* acc = CellOf(args[1]);
    if (acc == nullptr || acc->Standalone() || Trim(acc->Name()).empty()) {
        return;
    }
    if (FindVariable(acc->Name()) == 0) {
        // A missing accumulator is created as the number 0.
        AddNumberVariable(acc->Name(), 0);
    }
    if (args.size() >= 3) {
        const TTovrReportVariable* third = CellOf(args[2]);
        // A third argument named NORESET, matched after trimming and ignoring case, keeps the
        // running value.
        if (third != nullptr && UpperCase(Trim(third->Name())) == "NORESET") {
            return;
        }
    }
    // Without NORESET, the accumulator is reset to 0 when SelectedBlock() returns 0 or the
    // selected block is active.
    if (SelectedBlock() == 0 || SelectedBlockActive()) {
        acc->SetAsInteger(0);
    }
}

void TTovrRTF::EvaluateExpression(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                                  TTovrUDFObject result) {
    TTovrReportVariable* out = CellOf(result);
    // The null check is deferred, so functions such as SET that never touch a result can run
    // without a result cell.
    auto need_result = [&]() -> TTovrReportVariable& {
        if (out == nullptr) {
            throw Exception("Function without a result cell: " + expr);
        }
        return *out;
    };
    if (OperatorName(id) != nullptr) {
        EvaluateOperator(id, args, expr, need_result());
        return;
    }
    switch (id) {
        case fn::SET:
        case fn::SYS_LET:
            Assign(id, args, expr);
            return;
        case fn::IF:
        case fn::WHILE:
        case fn::ELSIF: {
            bool value = false;
            // For a field argument, every dataset is searched for the one owning that field. If
            // the owner is at Eof, the condition is false whatever the field holds. A field owned
            // by no dataset is read directly, and any other non-cell argument gives false.
            if (auto* const* f = std::get_if<platform::Field*>(&args.at(0))) {
                platform::Dataset* owner = nullptr;
                for (platform::Dataset* ds : datasets_) {
                    for (int i = 0; i < ds->FieldCount() && owner == nullptr; ++i) {
                        if (&ds->FieldAt(i) == *f) {
                            owner = ds;
                        }
                    }
                }
                value = !(owner != nullptr && owner->Eof()) && (*f)->AsBoolean();
            } else if (const TTovrReportVariable* c = CellOf(args.at(0))) {
                value = c->AsBoolean();
            }
            need_result().SetAsBoolean(value);
            return;
        }
        case fn::BRACKETS:
            // CallFunction has already verified that argument 0 is a cell.
            need_result().SetAsString(CellOf(args.at(0))->AsString());
            return;
        case fn::IIF_TEST: {
            if (!IsOperand(args.at(0))) {
                throw Exception("First operand type unknown. Function \"IIF\", expression " + expr);
            }
            // The IIF test must be a Boolean; it is copied through a standalone temporary before
            // being stored.
            if (KindOf(args[0]) != vk::Boolean) {
                throw Exception("First operand of boolean type expected in function \"IIF\", expression " +
                                expr);
            }
            TTovrReportVariable tmp(this);
            tmp.SetStandalone(true);
            AssignTypedValue(args[0], tmp, vk::Boolean);
            need_result().SetAsBoolean(tmp.AsBoolean());
            return;
        }
        case fn::VAR:  // its work is all in the preparation
        // These do nothing at evaluation time; the IIF markers only carry the label, and VAR's
        // work happens in PrepareFunction.
        case fn::IIF_TRUE:
        case fn::IIF_FALSE:
            return;
        case fn::IIF: {
            const TTovrReportVariable* test = CellOf(args.at(0));
            // A missing or non-cell test counts as false and selects argument 2. For IIF(x>1, "a",
            // "b") with x = 2, argument 1 is copied in its own kind. An empty chosen branch leaves
            // the result untouched.
            const bool chosen_true = test != nullptr && test->AsBoolean();
            const TTovrUDFObject& chosen = args.at(chosen_true ? 1 : 2);
            if (std::holds_alternative<std::monostate>(chosen)) {
                return;
            }
            if (!IsOperand(chosen)) {
                throw Exception(std::string(chosen_true ? "Second" : "Third") +
                                " operand type unknown. Function \"IIF\", expression " + expr);
            }
            AssignTypedValue(chosen, need_result(), KindOf(chosen));
            return;
        }
        default:
            // Every other built-in is handled by EvaluateBuiltin.
            EvaluateBuiltin(id, args, expr, result);
            return;
    }
}

void TTovrRTF::Assign(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr) const {
    const bool set = id == fn::SET;
    // SET takes the target first, but the compiler passes the right operand of ":=" first. So for
    // x := 5, args[0] holds 5 and args[1] holds x.
    const TTovrUDFObject& target_obj = args.at(set ? 0 : 1);
    const TTovrUDFObject& value = args.at(set ? 1 : 0);
    TTovrReportVariable* target = CellOf(target_obj);
    if (target == nullptr) {
        throw EIllegalFunctionUse(set ? "Illegal function use: " + expr +
                                            " - variable expected as a first argument of function \"SET\""
                                      : "Illegal expression: " + expr +
                                            " - variable expected as a left argument of operation \":=\"");
    }
    // Standalone temporaries and blank-named cells are rejected, because only a named variable can
    // take the value.
    if (target->Standalone() || Trim(target->Name()).empty()) {
        throw EIllegalFunctionUse(
            set ? "Illegal function use: " + expr +
                      " - variable identifier expected as a first argument of function \"SET\""
                : "Illegal expression: " + expr +
                      " - variable identifier expected as a left argument of operation \":=\"");
    }
    if (!IsOperand(value)) {
        throw Exception(set ? "Second operand type unknown. Function \"SET\", expression " + expr
                            : "Right argument type unknown. Operation \":=\", expression " + expr);
    }
    const std::uint8_t kind = KindOf(value);
    if (kind == vk::Unknown) {
        throw Exception(set ? "Operand type unknown. Function \"SET\", expression " + expr
                            : "Right argument type unknown. Operation \":=\", expression " + expr);
    }
    // The value is copied in its own kind, so the target takes the value's type.
    AssignTypedValue(value, *target, kind);
}

void TTovrRTF::EvaluateOperator(std::int32_t id, const TTovrUDFArgs& args, const std::string& expr,
                                TTovrReportVariable& result) {
    const std::string name = OperatorName(id);
    const std::string unknown = "Operand type unknown. Operation " + name + ", expression " + expr;
    const std::string mismatch = "Operator/operand type mismatch. Operation " + name + ", expression " + expr;
    const bool unary = id == fn::SYS_UMINUS || id == fn::SYS_UPLUS || id == fn::SYS_NOT;
    const std::size_t need = unary ? 1 : 2;
    if (args.size() < need) {
        throw Exception(unknown);
    }
    for (std::size_t i = 0; i < need; ++i) {
        if (!IsOperand(args[i])) {
            throw Exception(unknown);
        }
    }
    // Each operand is copied into a standalone temporary of the requested kind, so field and
    // variable sources are read the same way; unique_ptr frees it at the end of the scope.
    auto value = [this](const TTovrUDFObject& o, std::uint8_t kind) {
        auto cell = std::make_unique<TTovrReportVariable>(this);
        cell->SetStandalone(true);
        AssignTypedValue(o, *cell, kind);
        return cell;
    };

    if (unary) {
        const std::uint8_t k = KindOf(args[0]);
        if (k == vk::Unknown) {
            throw Exception(unknown);
        }
        // NOT needs a Boolean and unary plus and minus need a Number, so -"a" is a type mismatch.
        // Both numeric results are stored as floats.
        const std::uint8_t allowed = id == fn::SYS_NOT ? vk::Boolean : vk::Number;
        if (k != allowed) {
            throw Exception(mismatch);
        }
        const auto v = value(args[0], k);
        if (id == fn::SYS_NOT) {
            result.SetAsBoolean(!v->AsBoolean());
        } else {
            result.SetAsFloat(id == fn::SYS_UMINUS ? -v->AsFloat() : v->AsFloat());
        }
        return;
    }

    // The compiler passes the right operand first.
    const TTovrUDFObject& left = args[1];
    const TTovrUDFObject& right = args[0];
    const std::uint8_t lk = KindOf(left);
    const std::uint8_t rk = KindOf(right);

    const bool comparison = id == fn::SYS_LTEQ || id == fn::SYS_GTEQ || id == fn::SYS_NOTEQ ||
                            id == fn::SYS_GT || id == fn::SYS_LT || id == fn::SYS_EQ;
    if (comparison) {
        // Comparisons need the same kind on both sides, so a number compared with a date-time is a
        // mismatch even though + allows mixing them. The mismatch check comes first, so Unknown
        // against Number reports a mismatch, not an unknown type.
        if (lk != rk) {
            throw Exception(mismatch);
        }
        if (lk == vk::Unknown) {
            throw Exception(unknown);
        }
        const auto l = value(left, lk);
        const auto r = value(right, rk);
        int order = 0;
        switch (lk) {
            case vk::Boolean:
                // Converting the Booleans to int orders false before true.
                order = static_cast<int>(l->AsBoolean()) - static_cast<int>(r->AsBoolean());
                break;
            case vk::Text: {
                // Byte order, not locale collation: "B" sorts before "a".
                const int c = l->AsString().compare(r->AsString());
                order = c < 0 ? -1 : (c > 0 ? 1 : 0);
                break;
            }
            default: {
                // Numbers and date-times compare by value within their own kind.
                const long double a = lk == vk::Number ? l->AsFloat() : l->AsDateTime();
                const long double b = lk == vk::Number ? r->AsFloat() : r->AsDateTime();
                order = a < b ? -1 : (a > b ? 1 : 0);
                break;
            }
        }
        bool outcome = false;
        switch (id) {
            case fn::SYS_LTEQ:
                outcome = order <= 0;
                break;
            case fn::SYS_GTEQ:
                outcome = order >= 0;
                break;
            case fn::SYS_NOTEQ:
                outcome = order != 0;
                break;
            case fn::SYS_GT:
                outcome = order > 0;
                break;
            case fn::SYS_LT:
                outcome = order < 0;
                break;
            default:
                // Only SYS_EQ reaches the default.
                outcome = order == 0;
                break;
        }
        result.SetAsBoolean(outcome);
        return;
    }

    if (lk == vk::Unknown || rk == vk::Unknown) {
        throw Exception(unknown);
    }
    const bool numbers = lk == vk::Number && rk == vk::Number;
    // dates also holds when both operands are numbers; numbers tells the two cases apart.
    const bool dates = (lk == vk::DateTime || lk == vk::Number) && (rk == vk::DateTime || rk == vk::Number);
    switch (id) {
        case fn::SYS_AND:
        case fn::SYS_OR: {
            if (lk != vk::Boolean || rk != vk::Boolean) {
                throw Exception(mismatch);
            }
            // Both operands are read; there is no short-circuit.
            const bool a = value(left, lk)->AsBoolean();
            const bool b = value(right, rk)->AsBoolean();
            result.SetAsBoolean(id == fn::SYS_AND ? (a && b) : (a || b));
            return;
        }
        case fn::SYS_MULT:
        case fn::SYS_DIV:
        case fn::SYS_PERCENT: {
            if (!numbers) {
                throw Exception(mismatch);
            }
            const long double a = value(left, lk)->AsFloat();
            const long double b = value(right, rk)->AsFloat();
            if (id == fn::SYS_MULT) {
                result.SetAsFloat(Finite(a * b, id, expr));
                return;
            }
            // Only / and % check for a zero divisor; multiplication needs no such check.
            if (b == 0) {
                throw Exception("Division by zero. Operation " + name + ", expression " + expr);
            }
            // % takes the remainder after a truncated quotient, so its sign follows the dividend.
            // For -7 % 3, trunc(-7/3) is -2 and -7 - 3 × -2 gives -1. For 7.5 % 2 the result is
            // 1.5.
            result.SetAsFloat(Finite(id == fn::SYS_DIV ? a / b : a - b * std::trunc(a / b), id, expr));
            return;
        }
        case fn::SYS_ADD:
        case fn::SYS_SUB: {
            // Only + joins two texts. Text minus text, or text plus a number, falls through to the
            // mismatch below.
            if (id == fn::SYS_ADD && lk == vk::Text && rk == vk::Text) {
                result.SetAsString(value(left, lk)->AsString() + value(right, rk)->AsString());
                return;
            }
            if (!dates) {
                throw Exception(mismatch);
            }
            auto number = [&](const TTovrUDFObject& o, std::uint8_t k) {
                const auto v = value(o, k);
                return k == vk::Number ? v->AsFloat() : static_cast<long double>(v->AsDateTime());
            };
            const long double a = number(left, lk);
            const long double b = number(right, rk);
            const long double sum = Finite(id == fn::SYS_ADD ? a + b : a - b, id, expr);
            // Two numbers give a float. Any date-time operand makes the result a date-time checked
            // against the stored range, including a date-time minus a date-time.
            if (numbers) {
                result.SetAsFloat(sum);
            } else {
                result.SetAsDateTime(InDateRange(sum, id, expr));
            }
            return;
        }
        default:
            // Any other binary id is a type mismatch.
            throw Exception(mismatch);
    }
}

}  // namespace rtf
