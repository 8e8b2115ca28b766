// The expression compiler: classifies a field, peels off its format function, and rewrites an
// infix expression into nested calls of the internal operator functions.

#include "rtfreport/compiler.h"

#include <algorithm>
#include <string_view>

#include "platform/format/format_settings.h"
#include "rtfreport/basereport.h"
#include "rtfreport/textutil.h"

namespace rtf {

// Rejects an entry that requires a boolean argument but does not allow one. The table in
// OperatorEntry sets req only together with allow, so entries built from it always pass.
void TTovrExpression::Add(const TTovrOperand& entry) {
    if (entry.ReqBoolArg && !entry.AllowBoolArg) {
        throw Exception("TTovrExpression Add  - cannot set AllowBoolArg to false when ReqBoolArg is true");
    }
    items_.push_back(entry);
}

// Bounds-checked access that returns the entry by value. Valid indexes run from 0 to Count()-1;
// anything else throws.
TTovrOperand TTovrExpression::Get(int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception("TTovrExpression GetOperand " + std::to_string(index) +
                        " - invalid index of operand");
    }
    return items_[static_cast<std::size_t>(index)];
}

TTovrOperand TTovrOperationStack::Get(int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception("TTovrOperationStack GetOperation " + std::to_string(index) +
                        " - invalid index of operation");
    }
    return items_[static_cast<std::size_t>(index)];
}

// Reads the top through Get, so popping an empty stack asks for index -1 and throws rather than
// touching the vector.
TTovrOperand TTovrOperationStack::Pop() {
    TTovrOperand top = Get(Count() - 1);
    items_.pop_back();
    return top;
}

// Looks op up in a fixed table and fills e on a match, returning false and leaving e unchanged for
// unknown text. Each row gives up to five spellings that share an argument count, a precedence and
// the boolean flags; unused slots are empty views and are skipped. A higher precedence binds
// tighter: "*" has 7 and "+" has 6, so in "a+b*c" the "*" is applied first.
bool OperatorEntry(const std::string& op, TTovrOperand& e) {
    struct Row {
        std::string_view ops[5];
        std::int32_t args, prec;
        bool req, allow, result;
    };
    static constexpr Row kRows[] = {
        {{"("}, 0, 0, false, false, false},
        {{")"}, 0, 1, false, false, false},
        {{":="}, 2, 2, false, true, false},
        {{"&&", "||"}, 2, 3, true, true, true},
        {{"=", "<>", "!="}, 2, 4, false, true, true},
        {{"<", ">", "<=", ">=", "=>"}, 2, 5, false, false, true},
        {{"+", "-"}, 2, 6, false, false, false},
        {{"*", "/", "%"}, 2, 7, false, false, false},
        {{"!"}, 1, 8, true, true, true},
        {{"u-", "u+"}, 1, 8, false, false, false},
    };
    for (const Row& row : kRows) {
        for (std::string_view name : row.ops) {
            if (!name.empty() && name == op) {
                // Stores the matched text and marks the entry as an operation. The trailing zero
                // fills the last field.
                e = TTovrOperand{op, false, row.args, row.req, row.allow, row.result, row.prec, 0};
                return true;
            }
        }
    }
    return false;
}

namespace {

// Besides ASCII letters and underscore, any byte of 192 or above may start a name.
bool IsIdentStart(char c) {
    return IsAsciiLetter(c) || Byte(c) >= 192 || c == '_';
}
// Spaces count as name characters, so a run such as "Unit Price" scans as one name. The checks in
// ClassifyOperand on the character before a separator depend on this.
bool IsIdentChar(char c) {
    return IsIdentStart(c) || IsDigit(c) || c == ' ';
}
// The three unary operators. The shunting-yard pass uses this so that stacked prefix operators do
// not pop one another, which makes "!!a" group from the right.
bool IsPrefix(const std::string& op) {
    return op == "!" || op == "u-" || op == "u+";
}
bool OneOf(const std::string& s, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), s) != set.end();
}

// Deepest bracket nesting outside quoted texts.
int BracketDepth(const TTovrBaseReport& report, std::string_view text) {
    int depth = 0;
    int deepest = 0;
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (report.IsQuoteCloser(quote, c)) {
                quote = 0;
            }
        } else if (report.IsQuoteOpener(c)) {
            quote = c;
        } else if (c == '(') {
            // The depth is raised before it is compared, so "F(G(x))" gives 2. Brackets inside a
            // quoted text are ignored until IsQuoteCloser ends the quote.
            deepest = std::max(deepest, ++depth);
        } else if (c == ')') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// Trims text in place and tries to read one operand from its start, testing in this order: date,
// boolean, number, quoted text, then name forms. On success token holds the operand and rest holds
// the unread tail. On failure token is empty and rest is the whole trimmed text. When the text
// opens with a bracket, sign or "!", it returns Expression so the caller reads an operator
// instead.
int TTovrBaseReport::ClassifyOperand(std::string& text, std::string& token, bool dot_as_colon,
                                     std::string& rest) const {
    text = Trim(text);
    rest = text;
    token.clear();
    const std::string& t = text;
    const std::size_t n = t.size();
    // A closing bracket or an operator that can only be binary cannot begin an operand.
    if (n == 0 || std::string_view("):<>=*/%").find(t[0]) != std::string_view::npos) {
        return oc::NotAField;
    }

    // Date literal {YYYY-MM-DD}
    if (n >= 12 && t[0] == '{' && t[11] == '}' && IsDigit(t[1]) && IsDigit(t[2]) && IsDigit(t[3]) &&
        IsDigit(t[4]) && t[5] == '-' && IsDigit(t[6]) && IsDigit(t[7]) && t[8] == '-' && IsDigit(t[9]) &&
        IsDigit(t[10])) {
        token = t.substr(0, 12);
        rest = t.substr(12);
        return oc::Date;
    }
    // Boolean literal; no word boundary is required.
    if (n >= 4 && UpperCase(t.substr(0, 4)) == "TRUE") {
        // With no word boundary, "TRUEX" yields TRUE and leaves "X" in rest, which a caller then
        // sees as a second operand.
        token = "TRUE";
        rest = t.substr(4);
        return oc::Boolean;
    }
    if (n >= 5 && UpperCase(t.substr(0, 5)) == "FALSE") {
        token = "FALSE";
        rest = t.substr(5);
        return oc::Boolean;
    }
    // Number
    if (IsDigit(t[0]) || t[0] == '.' || t[0] == '+' || t[0] == '-') {
        bool dot = t[0] == '.';
        bool exp = false;
        std::size_t i = 1;
        for (; i < n; ++i) {
            const char c = t[i];
            const char prev = t[i - 1];
            if (IsDigit(c)) {
                continue;
            }
            if (c == '.' && !dot && !exp && (IsDigit(prev) || (i == 1 && (prev == '+' || prev == '-')))) {
                dot = true;
                continue;
            }
            if ((c == 'E' || c == 'e') && !exp && (IsDigit(prev) || i == 1)) {
                exp = true;
                continue;
            }
            if ((c == '+' || c == '-') && exp && (prev == 'E' || prev == 'e')) {
                continue;
            }
            break;
        }
        // The token must end in a digit. "12." ends in a dot, so it falls through to the later
        // tests and ends as NotAField. "-x" is not a number either and ends as Expression.
        if (IsDigit(t[i - 1])) {
            token = t.substr(0, i);
            rest = t.substr(i);
            return oc::Number;
        }
    }
    // Quoted text
    if (n > 1 && IsQuoteOpener(t[0])) {
        for (std::size_t i = 1; i < n; ++i) {
            if (IsQuoteCloser(t[0], t[i])) {
                token = t.substr(0, i + 1);
                rest = t.substr(i + 1);
                return oc::Quoted;
            }
        }
    }
    // Identifier: a variable, a call, or a dataset field
    if (IsIdentStart(t[0])) {
        std::size_t j = 0;
        while (j < n && IsIdentChar(t[j])) {
            ++j;
        }
        // The whole trimmed text is one name, inner spaces included.
        if (j == n) {
            token = t;
            rest.clear();
            return oc::Variable;
        }
        const char c = t[j];
        const char p = t[j - 1];
        // Every branch below needs the scanned run not to end in a space. Here a name followed by
        // anything other than "(", "." or ":" is a plain variable, so "a+b" gives "a" and leaves
        // "+b".
        if (p != ' ' && c != '(' && c != '.' && c != ':') {
            token = t.substr(0, j);
            rest = t.substr(j);
            return oc::Variable;
        }
        // A name directly followed by "(" is a call. The scan tracks quotes and nesting to find
        // the matching ")", and the whole call, such as "F(a,(b))", becomes the token. If no match
        // is found, the later tests run.
        if (p != ' ' && c == '(' && j + 1 < n) {
            int depth = 1;
            char quote = 0;
            for (std::size_t k = j + 1; k < n; ++k) {
                const char d = t[k];
                if (quote != 0) {
                    if (IsQuoteCloser(quote, d)) {
                        quote = 0;
                    }
                } else if (IsQuoteOpener(d)) {
                    quote = d;
                } else if (d == '(') {
                    ++depth;
                } else if (d == ')' && --depth == 0) {
                    token = t.substr(0, k + 1);
                    rest = t.substr(k + 1);
                    return oc::Call;
                }
            }
        }
        // A dataset field written as name:field or name.field. With dot_as_colon set, a dot is
        // treated and rewritten as a colon: "Orders.Qty*2" gives the token "Orders:Qty", the class
        // FieldColon and the rest "*2".
        if (p != ' ' && (c == ':' || c == '.')) {
            const int cls = (c == ':' || dot_as_colon) ? oc::FieldColon : oc::FieldDot;
            const char sep = dot_as_colon ? ':' : c;
            const char next = j + 1 < n ? t[j + 1] : '\0';
            std::size_t end = 0;
            if (next != '\0' && next != ' ' && IsIdentChar(next)) {
                end = j + 1;
                while (end < n && IsIdentChar(t[end])) {
                    ++end;
                }
            } else if (next == '=' && j + 2 < n) {
                token = t.substr(0, j);
                rest = t.substr(j);
                return oc::Variable;
            } else if (next == '(') {
                std::size_t k = j + 2;
                while (k < n && IsDigit(t[k])) {
                    ++k;
                }
                if (k > j + 2 && k < n && t[k] == ')') {
                    end = k + 1;
                }
            }
            if (end != 0) {
                token = t.substr(0, j) + sep + t.substr(j + 1, end - j - 1);
                rest = t.substr(end);
                return cls;
            }
        }
    }
    // Only a leading bracket, sign or "!" makes this an expression. Any other unreadable start is
    // not a field.
    return (t[0] == '(' || t[0] == '-' || t[0] == '+' || t[0] == '!') ? oc::Expression : oc::NotAField;
}

// Trims text and reads one operator from its start. The two-character forms are tried first, so
// "<=" is never read as "<" followed by "=". When sign_allowed is set, "+" and "-" become "u+" and
// "u-", which OperatorEntry ranks at unary precedence 8. A lone "&", "|" or ":" is not an operator
// and yields false.
bool TTovrBaseReport::ReadOperator(std::string& text, std::string& oper, bool sign_allowed,
                                   std::string& rest) const {
    text = Trim(text);
    for (std::string_view two : {":=", "&&", "||", "<=", ">=", "=>", "<>", "!="}) {
        if (text.compare(0, 2, two) == 0) {
            oper = std::string(two);
            rest = text.substr(2);
            return true;
        }
    }
    if (!text.empty() && std::string_view("!%()*+-/<=>").find(text[0]) != std::string_view::npos) {
        oper = std::string(1, text[0]);
        if (sign_allowed && (oper == "+" || oper == "-")) {
            oper = "u" + oper;
        }
        rest = text.substr(1);
        return true;
    }
    return false;
}

// Works in three passes. First it tokenizes and checks the order of operands and operators into an
// infix list. Then it converts that list to postfix by shunting-yard. Finally it folds the postfix
// into nested calls named by OperatorFunctionName. Every error throws EIllegalFunctionUse.
std::string TTovrBaseReport::CompileExpression(const std::string& text, bool dot_as_colon) const {
    const std::string fail = "Cannot process an expression: " + text;
    std::string work = text;
    std::string token;
    std::string rest;
    std::string oper;
    bool cur_is_operand = true;
    int cur_kind = ClassifyOperand(work, token, dot_as_colon, rest);
    if (cur_kind == oc::NotAField) {
        throw EIllegalFunctionUse(fail);
    }
    // When the text opens with a bracket or sign, only a prefix operator or "(" may come first.
    if (cur_kind == oc::Expression) {
        if (!ReadOperator(work, oper, true, rest) || !OneOf(oper, {"u+", "u-", "!", "("})) {
            throw EIllegalFunctionUse(fail);
        }
        cur_is_operand = false;
        token = oper;
    }

    TTovrExpression infix;
    // prev_op starts as a value that matches none of the follow rules below.
    std::string prev_op = " ";
    bool prev_operand = false;
    std::string consumed;
    // Placed in error messages; after the first token it changes to " error after ", followed by
    // the text consumed so far.
    std::string context = " error at the beginning ";
    int brackets = 0;
    // Set where "+" or "-" must be unary: at the start, after "(", and after binary operators
    // other than "&&" and "||".
    bool sign_allowed = true;
    for (;;) {
        if (cur_is_operand) {
            // Two operands in a row, or an operand right after ")", means an operator is missing.
            if (prev_operand || prev_op == ")") {
                throw EIllegalFunctionUse(fail + context + consumed + " operation expected");
            }
            consumed += token;
            TTovrOperand e;
            e.Text = token;
            e.IsOperand = true;
            e.Kind = cur_kind;
            infix.Add(e);
            sign_allowed = false;
            prev_operand = true;
        } else {
            const std::string& op = token;
            // The follow rules: what may come after an operand, after each group of binary
            // operators, after a unary sign, after "!" and after ")". For example, "!" may follow
            // "&&" but not "=", and a unary sign may follow "=" but not "&&".
            bool expected = true;
            if (prev_operand) {
                expected = op != "!" && op != "(";
            } else if (OneOf(prev_op, {"%", "*", "+", "-", "/"})) {
                expected = OneOf(op, {"(", "u+", "u-"});
            } else if (OneOf(prev_op, {"&&", "||"})) {
                expected = OneOf(op, {"!", "("});
            } else if (OneOf(prev_op, {"<", ">", "=", "<=", ">=", "=>", "<>", "!=", ":="})) {
                expected = OneOf(op, {"(", "u+", "u-"});
            } else if (OneOf(prev_op, {"u+", "u-"})) {
                expected = op == "(";
            } else if (prev_op == "!") {
                expected = OneOf(op, {"!", "("});
            } else if (prev_op == ")") {
                expected = !OneOf(op, {"u+", "u-", "!", "("});
            }
            if (!expected) {
                throw EIllegalFunctionUse(fail + context + consumed + " \"" + op + "\" not expected");
            }
            TTovrOperand e;
            OperatorEntry(op, e);
            infix.Add(e);
            if (op == "(") {
                ++brackets;
            }
            if (op == ")" && --brackets < 0) {
                throw EIllegalFunctionUse(fail + " - number of \")\" is more than number of \"(\" brackets");
            }
            // Every binary operator has ArgCount 2, but "&&" and "||" are excluded, so a sign
            // after them is read as binary and rejected by the follow rules. Both ")" and the
            // unary operators clear the flag.
            if (op == "(" || (e.ArgCount == 2 && op != "&&" && op != "||")) {
                sign_allowed = true;
            } else {
                sign_allowed = false;
            }
            prev_op = op;
            prev_operand = false;
        }
        context = " error after ";
        work = rest;
        if (Trim(work).empty()) {
            break;
        }
        // "&", "|" and ":" are included so that "&&", "||" and ":=" reach ReadOperator. Any other
        // character starts an operand.
        const char first = Trim(work)[0];
        if (std::string_view("!%&()*+-/:<=>|").find(first) != std::string_view::npos) {
            if (!ReadOperator(work, oper, sign_allowed, rest)) {
                throw EIllegalFunctionUse(fail + " error after " + consumed);
            }
            token = oper;
            cur_is_operand = false;
        } else {
            cur_kind = ClassifyOperand(work, token, dot_as_colon, rest);
            if (cur_kind == oc::NotAField) {
                throw EIllegalFunctionUse(fail + " error after " + consumed);
            }
            cur_is_operand = true;
        }
    }
    // More "(" than ")" were read.
    if (brackets > 0) {
        throw EIllegalFunctionUse(fail + " \")\" expected");
    }
    // The expression must end with an operand or ")", not with a dangling operator.
    if (!prev_operand && prev_op != ")") {
        throw EIllegalFunctionUse("Unexpected end of expression: " + text);
    }

    // Infix to postfix.
    TTovrExpression postfix;
    TTovrOperationStack stack;
    for (int i = 0; i < infix.Count(); ++i) {
        const TTovrOperand e = infix.Get(i);
        if (e.IsOperand) {
            postfix.Add(e);
        } else if (e.Text == "(") {
            stack.Push(e);
        } else if (e.Text == ")") {
            // Brackets were checked for balance during tokenizing, so a matching "(" is always on
            // the stack here.
            while (stack.Get(stack.Count() - 1).Text != "(") {
                postfix.Add(stack.Pop());
            }
            stack.Pop();
        } else {
            const bool prefix = IsPrefix(e.Text);
            while (stack.Count() > 0) {
                const TTovrOperand top = stack.Get(stack.Count() - 1);
                // Operators of equal or higher precedence are popped first, so binary operators
                // group from the left: "a-b-c" becomes "a b - c -". A prefix operator never pops
                // another prefix operator.
                if (top.Text == "(" || top.Precedence < e.Precedence || (prefix && IsPrefix(top.Text))) {
                    break;
                }
                postfix.Add(stack.Pop());
            }
            stack.Push(e);
        }
    }
    while (stack.Count() > 0) {
        postfix.Add(stack.Pop());
    }

    // A lone operand such as "x" or "(x)" has no operator at the end of its postfix and is
    // rejected.
    const TTovrOperand last = postfix.Get(postfix.Count() - 1);
    if (last.IsOperand) {
        throw EIllegalFunctionUse("Operation or function name missed in expression: " + text +
                                  ", operand: " + last.Text);
    }

    // Postfix to nested calls; the right operand comes first. The nesting is bounded because
    // the emitter and the evaluator walk it recursively.
    TTovrOperationStack calls;
    // Runs in step with calls and holds the nesting depth of each entry: 0 for an operand, and one
    // more than its deepest argument for a call.
    std::vector<int> depth;
    for (int i = 0; i < postfix.Count(); ++i) {
        const TTovrOperand e = postfix.Get(i);
        if (e.IsOperand) {
            calls.Push(e);
            depth.push_back(0);
            continue;
        }
        // Each operator pops ArgCount entries, right operand first. For "a-b", b is popped before
        // a, giving NAME(b,a), where NAME is the function for "-". In "a-b-c" the inner call has
        // depth 1 and the outer call depth 2.
        std::string call = std::string(OperatorFunctionName(e.Text)) + "(";
        int d = 0;
        for (int k = 0; k < e.ArgCount; ++k) {
            if (k > 0) {
                call += ",";
            }
            call += calls.Pop().Text;
            if (!depth.empty()) {
                d = std::max(d, depth.back());
                depth.pop_back();
            }
        }
        call += ")";
        if (d + 1 > kMaxExpressionNesting) {
            throw EIllegalFunctionUse(fail + " - expression nested deeper than " +
                                      std::to_string(kMaxExpressionNesting) + " levels");
        }
        TTovrOperand c;
        c.Text = std::move(call);
        c.IsOperand = true;
        calls.Push(c);
        depth.push_back(d + 1);
    }
    // The single remaining entry is the whole expression.
    return calls.Get(calls.Count() - 1).Text;
}

// Splits text on commas outside brackets and quotes, without trimming the pieces. Given
// "a,F(b,c),'x,y'", it yields "a", "F(b,c)" and "'x,y'". Blank text gives an empty list and true.
// Unbalanced brackets give false, with the pieces read so far plus the partial piece left in the
// list.
bool TTovrBaseReport::SplitArguments(const std::string& text, std::vector<std::string>& list) const {
    list.clear();
    if (Trim(text).empty()) {
        return true;
    }
    // The appended comma lets the top-level comma branch flush the last piece.
    const std::string t = text + ",";
    std::string piece;
    int depth = 0;
    char quote = 0;
    for (char c : t) {
        if (quote != 0) {
            piece += c;
            if (IsQuoteCloser(quote, c)) {
                quote = 0;
            }
            continue;
        }
        if (IsQuoteOpener(c)) {
            quote = c;
            piece += c;
        } else if (c == ')') {
            if (--depth < 0) {
                list.push_back(piece);
                return false;
            }
            piece += c;
        } else if (c == '(') {
            ++depth;
            piece += c;
        } else if (c == ',' && depth == 0) {
            list.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (depth > 0) {
        list.push_back(piece);
        return false;
    }
    return true;
}

// Searches the user-defined list first, so a user function hides a base function of the same name.
// Ids of 0 or above are positions in udf_list_. The Function* lookups below send any other id to
// the base-function table.
bool TTovrBaseReport::FindFunction(const std::string& name, std::int32_t& id) const {
    if (udf_list_ != nullptr && udf_list_->Count() > 0) {
        const int index = udf_list_->IndexOf(name);
        if (index >= 0) {
            id = index;
            return true;
        }
    }
    if (const auto found = FindBaseFunction(name)) {
        id = *found;
        return true;
    }
    return false;
}

// Returns 0 when a user id is past the end of the list or no list is set, and when no base record
// exists.
std::int32_t TTovrBaseReport::FunctionMinArgs(std::int32_t id) const {
    if (id >= 0) {
        return udf_list_ != nullptr && id < udf_list_->Count()
                   ? udf_list_->Functions().Items(id).ArgMinCount()
                   : 0;
    }
    const auto* rec = BaseFunctionRecord(id);
    return rec != nullptr ? rec->MinArgs : 0;
}

// A result of 0 here makes any call with arguments fail the maximum check in ParseFunctionCall.
std::int32_t TTovrBaseReport::FunctionMaxArgs(std::int32_t id) const {
    if (id >= 0) {
        return udf_list_ != nullptr && id < udf_list_->Count()
                   ? udf_list_->Functions().Items(id).ArgMaxCount()
                   : 0;
    }
    const auto* rec = BaseFunctionRecord(id);
    return rec != nullptr ? rec->MaxArgs : 0;
}

// Returns 0 for a user id outside the list.
std::uint8_t TTovrBaseReport::FunctionResultKind(std::int32_t id) const {
    if (id >= 0) {
        return udf_list_ != nullptr && id < udf_list_->Count() ? udf_list_->Functions().Items(id).ResultType
                                                               : 0;
    }
    return BaseFunctionResultKind(id);
}

// Tells whether the result kind of function id fits the format. Format 0 accepts every function. A
// format id outside the table passes only user functions, and only when that id is negative.
bool TTovrBaseReport::FormatConforms(std::int32_t id, const TTovrFormatSettings& settings) const {
    if (settings.FormatId < 0 || settings.FormatId >= kFormatCount) {
        return id >= 0 && settings.FormatId <= 0;
    }
    const auto& allowed = TTovrBaseFormatIDs[static_cast<std::size_t>(settings.FormatId)].AllowedResults;
    if (id < 0) {
        return settings.FormatId == 0 || allowed.Contains(FunctionResultKind(id));
    }
    return settings.FormatId <= 0 || allowed.Contains(FunctionResultKind(id));
}

// The caller supplies depth; the limit is the same one CompileExpression applies.
void TTovrBaseReport::CheckNesting(int depth, const std::string& text) const {
    if (depth > kMaxExpressionNesting) {
        throw EIllegalFunctionUse("Illegal function use: " + text + " - expression nested deeper than " +
                                  std::to_string(kMaxExpressionNesting) + " levels");
    }
}

// Accepts "NAME(args)", where the name is trimmed and uppercased, or a bare "(args)" group, which
// is looked up under an empty name. It returns false when the text is not call-shaped or the name
// is unknown. For a known name it throws on bad bracket nesting, on unbalanced brackets, or on an
// argument count outside the function's range.
bool TTovrBaseReport::ParseFunctionCall(const std::string& text, std::vector<std::string>& args,
                                        std::int32_t& id) const {
    args.clear();
    const std::size_t n = text.size();
    std::string name;
    std::string arg_text;
    // The n > 2 check keeps "()" out of the group form. For "f(a)+g(b)", the name f gets the
    // argument text "a)+g(b", which SplitArguments rejects.
    if (n > 2 && text.front() == '(' && text.back() == ')') {
        arg_text = text.substr(1, n - 2);
    } else {
        const auto open = text.find('(');
        // open >= n-1 means "(" is the last character.
        if (open == std::string::npos || n == 0 || open >= n - 1 || text.back() != ')') {
            return false;
        }
        name = UpperCase(Trim(text.substr(0, open)));
        arg_text = text.substr(open + 1, n - open - 2);
    }
    if (!FindFunction(name, id)) {
        return false;
    }
    // Counts over the whole text, including the call's own bracket, so "F(G(x))" has depth 2.
    if (BracketDepth(*this, text) > kMaxExpressionNesting) {
        throw EIllegalFunctionUse("Illegal function use: " + text + " - calls nested deeper than " +
                                  std::to_string(kMaxExpressionNesting) + " levels");
    }
    if (!SplitArguments(arg_text, args)) {
        throw EIllegalFunctionUse("Brackets balance violation in function " + text);
    }
    const auto count = static_cast<std::int64_t>(args.size());
    if (count < FunctionMinArgs(id)) {
        throw EIllegalFunctionUse("Illegal function use: " + text +
                                  " - number of arguments is less than minimum required");
    }
    if (count > FunctionMaxArgs(id)) {
        throw EIllegalFunctionUse("Illegal function use: " + text +
                                  " - number of arguments is more than maximum allowed");
    }
    return true;
}

// Resets settings. If text is a run of letters naming a format function, followed by "(...)" with
// at least one character inside, it replaces text with the first argument and fills FormatId,
// Digits and Precision. Otherwise text is left unchanged and the settings keep their defaults.
void TTovrBaseReport::ParseFormatFunction(std::string& text, TTovrFormatSettings& settings) {
    settings = TTovrFormatSettings{};
    const std::size_t n = text.size();
    std::size_t j = 0;
    while (j < n && IsAsciiLetter(text[j])) {
        ++j;
    }
    if (!(j < n && text[j] == '(' && j + 2 < n && text.back() == ')')) {
        return;
    }
    const auto id = FindFormatFunction(text.substr(0, j), 1);
    if (!id) {
        return;
    }
    const TTovrBaseFormatID& f = TTovrBaseFormatIDs[static_cast<std::size_t>(*id)];
    std::vector<std::string> args;
    if (!SplitArguments(text.substr(j + 1, n - j - 2), args)) {
        throw EIllegalFunctionUse("Brackets balance violation in format function " + text);
    }
    if (static_cast<int>(args.size()) < f.MinArgs) {
        throw EIllegalFunctionUse("Illegal format function use: " + text +
                                  " - number of arguments is less than minimum required");
    }
    if (static_cast<int>(args.size()) > f.MaxArgs) {
        throw EIllegalFunctionUse("Illegal format function use: " + text +
                                  " - number of arguments is more than maximum allowed");
    }
    // The first argument becomes the field text that ClassifyField goes on to classify.
    text = args[0];
    settings.FormatId = *id;

    std::optional<std::int32_t> precision;
    std::optional<std::int32_t> digits;
    // The second argument is "P:D" or "D", made of digits, spaces and colons, and may not start or
    // end with a colon. "2:10" gives precision 2 and digits 10; "8" gives digits 8 alone.
    if (args.size() > 1 && (f.IsNumeric || *id == fmtid::FIMG)) {
        const std::string& a = args[1];
        const bool ok =
            std::all_of(a.begin(), a.end(), [](char c) { return IsDigit(c) || c == ' ' || c == ':'; }) &&
            (a.empty() || (a.front() != ':' && a.back() != ':'));
        if (!ok) {
            throw EIllegalFunctionUse("Illegal use of format function " + args[0] +
                                      " - cannot understand argument " + a);
        }
        const auto colon = a.find(':');
        if (colon != std::string::npos) {
            precision = TextToInt(a.substr(0, colon));
            digits = TextToInt(a.substr(colon + 1));
        } else {
            digits = TextToInt(a);
        }
    }
    // Numeric formats take digits from the argument; FCUR falls back to the platform currency
    // decimals. Precision is stored only when positive. For FIMG, "3" gives Precision 3 and "2:5"
    // gives 2. FDTM stores its second argument through InternText in Precision.
    switch (*id) {
        case fmtid::FEXP:
        case fmtid::FFIX:
        case fmtid::FNUM:
        case fmtid::FFIXR:
        case fmtid::FNUMR:
        case fmtid::FCUR:
            if (digits) {
                settings.Digits = *digits;
            } else if (*id == fmtid::FCUR) {
                settings.Digits = platform::DefaultFormatSettings().currencyDecimals;
            }
            if (precision && *precision > 0) {
                settings.Precision = *precision;
            }
            break;
        case fmtid::FIMG:
            settings.Precision = 0;
            if (digits) {
                settings.Precision = *digits;
            }
            if (precision && *precision > 0) {
                settings.Precision = *precision;
            }
            break;
        case fmtid::FDTM:
            settings.Precision = InternText(args[1]);
            break;
        default:
            break;
    }
}

// Tests control keywords by uppercase prefix before anything else. Next it strips a format
// function, then classifies what is left as one operand. The prefixes have no word boundary, so
// any text starting with ELSE is an Else field. "IF(" needs a ")" at or after index 4, so "IF()"
// is not an If.
int TTovrBaseReport::ClassifyField(std::string& text, TTovrFormatSettings& settings, bool dot_as_colon) {
    settings = TTovrFormatSettings{};
    const std::string u = UpperCase(text);
    auto starts = [&u](std::string_view prefix) { return u.compare(0, prefix.size(), prefix) == 0; };
    auto close_from = [&u](std::size_t index) {
        return u.size() > index && u.find(')', index) != std::string::npos;
    };
    if (starts("SCAN(") && close_from(5)) {
        return oc::Scan;
    }
    if (starts("SCANENTRY")) {
        return oc::ScanEntry;
    }
    if (starts("SCANFOOTER")) {
        return oc::ScanFooter;
    }
    if (starts("ENDSCAN")) {
        return oc::EndScan;
    }
    if (starts("IF(") && close_from(4)) {
        return oc::If;
    }
    if (starts("ENDIF")) {
        return oc::EndIf;
    }
    if (starts("ELSE")) {
        return oc::Else;
    }
    if (starts("ELSIF(") && close_from(7)) {
        return oc::ElsIf;
    }

    ParseFormatFunction(text, settings);
    text = Trim(text);
    std::string token;
    std::string rest;
    int cls = ClassifyOperand(text, token, dot_as_colon, rest);
    // Any tail after the first operand makes the field an expression. For "Qty*2", the variable
    // "Qty" leaves "*2", so the class becomes Expression and text keeps the whole expression.
    if (!rest.empty() && cls != oc::NotAField) {
        cls = oc::Expression;
    }
    if (cls != oc::NotAField && cls != oc::Expression) {
        // A single operand replaces text with its token, carrying rewrites such as "Orders.Qty" to
        // "Orders:Qty" under dot_as_colon.
        text = token;
    }
    return cls;
}

}  // namespace rtf
