/*
 * Tests for the report engine's expression compiler, run through TTovrBaseRTFReport. They cover
 * how a merge field is classified and rewritten, how infix text becomes nested built-in calls, the
 * exact error texts, the nesting bound, function-call and argument parsing, format-function
 * arguments, user-defined functions taking precedence over built-ins, and the checks in the
 * working lists. Most tests build a fresh report per case so options, code streams or UDF lists
 * set by one case cannot affect another. The Classify helper is the single path to ClassifyField.
 */
#include "rtfreport/compiler.h"

#include <gtest/gtest.h>

#include "platform/format/format_settings.h"
#include "rtfreport/basertfreport.h"

namespace rtf {
namespace {

// Snapshot of one classification: the kind ClassifyField returned, the field text as it rewrote
// it, and the format settings it filled.
struct Classified {
    int cls;
    std::string text;
    TTovrFormatSettings settings;
};

// The field is taken by value because ClassifyField rewrites it in place, for example "A.NAME"
// becomes "A:NAME" and "FNUM(A:PRICE,2)" is stripped to "A:PRICE", and the rewritten text is
// returned for comparison.
Classified Classify(TTovrBaseRTFReport& r, std::string field) {
    TTovrFormatSettings s;
    const int cls = r.ClassifyField(field, s);
    return {cls, field, s};
}

// Each case gives the input, the expected kind, the expected rewritten text and the expected
// FormatId, Precision and Digits, where {} means default settings. Worked examples:
// "FNUM(A:PRICE,2)" expects precision 18 and digits 2, while "10:3" sets both to 10 and 3. For
// FIMG only the precision part is expected to count, so "3:1" still leaves digits at 2. Setting
// dot_as_colon to false keeps "A.NAME" as FieldDot.
TEST(ExpressionCompiler, FieldClassification) {
    struct Case {
        const char* field;
        int cls;
        const char* text;
        TTovrFormatSettings settings;
        bool dot_as_colon = true;
    };
    const Case cases[] = {
        {"NAME", oc::Variable, "NAME", {}},
        {"FIRST NAME", oc::Variable, "FIRST NAME", {}},
        {"upper(x)", oc::Call, "upper(x)", {}},
        {"NOFORMAT(X)", oc::Call, "NOFORMAT(X)", {}},
        {"12.5", oc::Number, "12.5", {}},
        {"-5", oc::Number, "-5", {}},
        {".5", oc::Number, ".5", {}},
        {"1.5E-3", oc::Number, "1.5E-3", {}},
        {"5-3", oc::Expression, "5-3", {}},
        {"1.", oc::NotAField, "1.", {}},
        {"-x", oc::Expression, "-x", {}},
        {"'abc'", oc::Quoted, "'abc'", {}},
        {"\x93"
         "abc\x94",
         oc::Quoted,
         "\x93"
         "abc\x94",
         {}},
        {"'abc", oc::NotAField, "'abc", {}},
        {"true", oc::Boolean, "TRUE", {}},
        {"False", oc::Boolean, "FALSE", {}},
        {"TRUEVALUE", oc::Expression, "TRUEVALUE", {}},
        {"{2016-05-01}", oc::Date, "{2016-05-01}", {}},
        {"{2016-5-01}", oc::NotAField, "{2016-5-01}", {}},
        {"A:PRICE", oc::FieldColon, "A:PRICE", {}},
        {"A.NAME", oc::FieldColon, "A:NAME", {}},
        {"A.NAME", oc::FieldDot, "A.NAME", {}, false},
        {"A:(3)", oc::FieldColon, "A:(3)", {}},
        {"X:=5", oc::Expression, "X:=5", {}},
        {"A+1", oc::Expression, "A+1", {}},
        {"(A)", oc::Expression, "(A)", {}},
        {"*A", oc::NotAField, "*A", {}},
        {"", oc::NotAField, "", {}},
        {"hello world!", oc::Expression, "hello world!", {}},
        {"FNUM(A:PRICE,2)", oc::FieldColon, "A:PRICE", {fmtid::FNUM, 18, 2}},
        {"FNUM(A:PRICE,10:3)", oc::FieldColon, "A:PRICE", {fmtid::FNUM, 10, 3}},
        {"fexp(X)", oc::Variable, "X", {fmtid::FEXP, 18, 2}},
        {"FFIXR(X,0:4)", oc::Variable, "X", {fmtid::FFIXR, 18, 4}},
        {"FIMG(PIC(1),3)", oc::Call, "PIC(1)", {fmtid::FIMG, 3, 2}},
        {"FIMG(PIC(1),3:1)", oc::Call, "PIC(1)", {fmtid::FIMG, 3, 2}},
        {"FIMG(PIC(1))", oc::Call, "PIC(1)", {fmtid::FIMG, 0, 2}},
        {"FBOOL(A+B)", oc::Expression, "A+B", {fmtid::FBOOL, 18, 2}},
        {"FLNK(A.URL)", oc::FieldColon, "A:URL", {fmtid::FLNK, 18, 2}},
        {"SCAN(A)", oc::Scan, "SCAN(A)", {}},
        {"scan(a, while(x))", oc::Scan, "scan(a, while(x))", {}},
        {"SCANENTRY", oc::ScanEntry, "SCANENTRY", {}},
        {"SCANFOOTER", oc::ScanFooter, "SCANFOOTER", {}},
        {"ENDSCAN", oc::EndScan, "ENDSCAN", {}},
        {"IF(A>1)", oc::If, "IF(A>1)", {}},
        {"ENDIFX", oc::EndIf, "ENDIFX", {}},
        {"ELSEIF(x)", oc::Else, "ELSEIF(x)", {}},
        {"ELSIF(A=1)", oc::ElsIf, "ELSIF(A=1)", {}},
        {"ELSIF()", oc::Call, "ELSIF()", {}},
    };
    // A new report for every case, so excluding eoDotAsColon in one case does not carry over to
    // the cases after it.
    for (const auto& c : cases) {
        TTovrBaseRTFReport r;
        if (!c.dot_as_colon) {
            r.Options.Exclude(eoDotAsColon);
        }
        // Only the kind, the text and three settings fields are compared; any other members of the
        // settings are not checked.
        const Classified got = Classify(r, c.field);
        EXPECT_EQ(got.cls, c.cls) << c.field;
        EXPECT_EQ(got.text, c.text) << c.field;
        EXPECT_EQ(got.settings.FormatId, c.settings.FormatId) << c.field;
        EXPECT_EQ(got.settings.Precision, c.settings.Precision) << c.field;
        EXPECT_EQ(got.settings.Digits, c.settings.Digits) << c.field;
    }
}

// With no digits argument, FCUR is expected to take its digit count from the locale's
// currencyDecimals, pinned here to 3 for the scope of the override. An explicit argument, as in
// "FCUR(X,1)", wins over the locale value.
TEST(ExpressionCompiler, CurrencyDigitsComeFromTheLocale) {
    platform::FormatSettings settings = platform::FormatSettings::Italian();
    settings.currencyDecimals = 3;
    platform::ScopedFormatSettingsOverride pin(settings);
    TTovrBaseRTFReport r;
    EXPECT_EQ(Classify(r, "FCUR(X)").settings.Digits, 3);
    EXPECT_EQ(Classify(r, "FCUR(X,1)").settings.Digits, 1);
}

// The code stream is created before classifying. The expectations show that FDTM's format text is
// not kept in the settings: Precision holds a key that InternedText maps back to the quoted
// string.
TEST(ExpressionCompiler, DateTimeFormatTextIsInterned) {
    TTovrBaseRTFReport r;
    r.CreateCodeStream();
    const Classified c = Classify(r, "FDTM(A:WHEN,'dd/mm/yyyy')");
    EXPECT_EQ(c.text, "A:WHEN");
    EXPECT_EQ(c.settings.FormatId, fmtid::FDTM);
    EXPECT_EQ(r.InternedText(c.settings.Precision), "'dd/mm/yyyy'");
}

// Each operator's operands are listed in reverse, right operand first. Tighter operators nest
// inside looser ones, so "A+B*C" puts SYS_MULT inside SYS_ADD. Equal precedence groups left first,
// so "A-B-C" nests the first subtraction. A function call stays as its own text, as in
// "UPPER(X+1)". "A=1<2" shows that < binds tighter than =.
TEST(ExpressionCompiler, InfixBecomesNestedCalls) {
    const std::pair<const char*, const char*> cases[] = {
        {"A+B*C", "SYS_ADD(SYS_MULT(C,B),A)"},
        {"(A+B)*C", "SYS_MULT(C,SYS_ADD(B,A))"},
        {"D-(A*B+C)*E", "SYS_SUB(SYS_MULT(E,SYS_ADD(C,SYS_MULT(B,A))),D)"},
        {"-A*B", "SYS_MULT(B,SYS_UMINUS(A))"},
        {"A*-B", "SYS_MULT(SYS_UMINUS(B),A)"},
        {"A<=-1", "SYS_LTEQ(SYS_UMINUS(1),A)"},
        {"A=>B", "SYS_GTEQ(B,A)"},
        {"A>=B", "SYS_GTEQ(B,A)"},
        {"A<>B", "SYS_NOTEQ(B,A)"},
        {"A!=B", "SYS_NOTEQ(B,A)"},
        {"A-B-C", "SYS_SUB(C,SYS_SUB(B,A))"},
        {"!!A", "SYS_NOT(SYS_NOT(A))"},
        {"X:=5", "SYS_LET(5,X)"},
        {"A&&!B||C", "SYS_OR(C,SYS_AND(SYS_NOT(B),A))"},
        {"A%B/C", "SYS_DIV(C,SYS_PERCENT(B,A))"},
        {"UPPER(X+1)+'a'", "SYS_ADD('a',UPPER(X+1))"},
        {"A.NAME='x'", "SYS_EQ('x',A:NAME)"},
        {"A=1<2", "SYS_EQ(SYS_LT(2,1),A)"},
        {"{2016-05-01}<NOW()", "SYS_LT(NOW(),{2016-05-01})"},
    };
    TTovrBaseRTFReport r;
    for (const auto& [infix, call] : cases) {
        // One report serves every case, so CompileExpression is expected to leave no state behind
        // between calls.
        EXPECT_EQ(r.CompileExpression(infix, true), call) << infix;
    }
}

// The messages are compared in full, so any change to their wording, spacing or quoting breaks
// these cases.
TEST(ExpressionCompiler, ExpressionErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"A&&-B", "Cannot process an expression: A&&-B error after A \"-\" not expected"},
        {"(A)", "Operation or function name missed in expression: (A), operand: A"},
        {"A'x'", "Cannot process an expression: A'x' error after A operation expected"},
        {"(A+B))",
         "Cannot process an expression: (A+B)) - number of \")\" is more than number of \"(\" brackets"},
        {"((A+B)", "Cannot process an expression: ((A+B) \")\" expected"},
        {"A+", "Unexpected end of expression: A+"},
        {"*A", "Cannot process an expression: *A"},
        {"A#B", "Cannot process an expression: A#B error after A"},
        {"A:B", "Operation or function name missed in expression: A:B, operand: A:B"},
        {"A(B", "Cannot process an expression: A(B"},
        {"A+B(C", "Cannot process an expression: A+B(C error after A"},
        {"-(", "Cannot process an expression: -( \")\" expected"},
        {"A+!B", "Cannot process an expression: A+!B error after A \"!\" not expected"},
        {"(A)(B)", "Cannot process an expression: (A)(B) error after A \"(\" not expected"},
        {"TRUEVALUE", "Cannot process an expression: TRUEVALUE error after TRUE operation expected"},
    };
    TTovrBaseRTFReport r;
    for (const auto& [infix, message] : cases) {
        try {
            r.CompileExpression(infix, true);
            ADD_FAILURE() << infix;
        } catch (const EIllegalFunctionUse& e) {
            EXPECT_EQ(std::string(e.what()), message) << infix;
        }
    }
    // The list errors of the working lists are internal: the engine's base class.
    try {
        r.CompileExpression("(*A)", true);
        ADD_FAILURE();
    } catch (const EIllegalFunctionUse&) {
        ADD_FAILURE() << "wrong class";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TTovrOperationStack GetOperation -1 - invalid index of operation");
    }
}

// The bound limits nesting, not length. A flat sum with kMaxExpressionNesting operators passes and
// one more operator fails. A run of 5000 unary "!" nests one level each, and 3000 nested UPPER
// calls are refused by ParseFunctionCall itself.
TEST(ExpressionCompiler, NestingIsBounded) {
    TTovrBaseRTFReport r;
    // A long flat sum is fine however long the field.
    std::string sum = "A";
    for (int i = 0; i < kMaxExpressionNesting; ++i) {
        sum += "+A";
    }
    EXPECT_NO_THROW(r.CompileExpression(sum, true));
    // Nesting beyond the bound is refused, from operators and from brackets alike.
    EXPECT_THROW(r.CompileExpression(sum + "+A", true), EIllegalFunctionUse);
    EXPECT_THROW(r.CompileExpression(std::string(5000, '!') + "A", true), EIllegalFunctionUse);
    std::string calls = "A";
    for (int i = 0; i < 3000; ++i) {
        calls = "UPPER(" + calls + ")";
    }
    std::vector<std::string> args;
    std::int32_t id = 0;
    EXPECT_THROW(r.ParseFunctionCall(calls, args, id), EIllegalFunctionUse);
    // Every argument that is itself an expression compiles to calls of its own: the emitter
    // counts the levels of the whole field.
    EXPECT_NO_THROW(r.CheckNesting(kMaxExpressionNesting, "A"));
    EXPECT_THROW(r.CheckNesting(kMaxExpressionNesting + 1, "A"), EIllegalFunctionUse);
    // 4000 bracket pairs compile because grouping adds no call level.
    std::string brackets = std::string(4000, '(') + "A" + std::string(4000, ')') + "+1";
    EXPECT_NO_THROW(r.CompileExpression(brackets, true));  // grouping alone nests no calls
}

// Unknown names, a missing bracket or no bracket at all return false. A wrong argument count or
// unbalanced brackets throw instead.
TEST(ExpressionCompiler, FunctionCalls) {
    TTovrBaseRTFReport r;
    std::vector<std::string> args;
    std::int32_t id = 0;
    ASSERT_TRUE(r.ParseFunctionCall("upper(x)", args, id));
    // -29 is UPPER's id in the built-in table.
    EXPECT_EQ(id, -29);
    EXPECT_EQ(args, (std::vector<std::string>{"x"}));
    ASSERT_TRUE(r.ParseFunctionCall("MID('a,b', f(1,2) ,3)", args, id));
    // Commas inside quotes or inside nested brackets do not split arguments, and each argument
    // keeps its surrounding spaces, as " f(1,2) " shows.
    EXPECT_EQ(args, (std::vector<std::string>{"'a,b'", " f(1,2) ", "3"}));
    ASSERT_TRUE(r.ParseFunctionCall("(A+B)", args, id));
    // A bare bracketed expression parses as the BRACKETS pseudo-function, with the inner text as
    // its only argument.
    EXPECT_EQ(id, fn::BRACKETS);
    EXPECT_EQ(args, (std::vector<std::string>{"A+B"}));
    ASSERT_TRUE(r.ParseFunctionCall("NOW()", args, id));
    EXPECT_TRUE(args.empty());
    EXPECT_FALSE(r.ParseFunctionCall("NOSUCH(1)", args, id));
    EXPECT_FALSE(r.ParseFunctionCall("UPPER", args, id));
    EXPECT_FALSE(r.ParseFunctionCall("UPPER(x", args, id));

    const std::pair<const char*, const char*> errors[] = {
        {"NOW(1)", "Illegal function use: NOW(1) - number of arguments is more than maximum allowed"},
        {"IIF(1,2)", "Illegal function use: IIF(1,2) - number of arguments is less than minimum required"},
        {"UPPER(a)),(b)", "Brackets balance violation in function UPPER(a)),(b)"},
    };
    for (const auto& [text, message] : errors) {
        try {
            r.ParseFunctionCall(text, args, id);
            ADD_FAILURE() << text;
        } catch (const EIllegalFunctionUse& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // VAR allows at most 10000 arguments, so exactly 10000 parses and 10001 throws.
    std::string many = "VAR(";
    for (int i = 0; i < 10000; ++i) {
        many += i == 0 ? "A" : ",A";
    }
    EXPECT_TRUE(r.ParseFunctionCall(many + ")", args, id));
    EXPECT_THROW(r.ParseFunctionCall(many + ",A)", args, id), EIllegalFunctionUse);
}

// Blank input gives an empty list and success. Commas inside brackets or quoted text stay in one
// argument, and leading spaces are kept. On failure the list still holds the arguments read before
// the bad bracket ("a" here).
TEST(ExpressionCompiler, SplitArguments) {
    TTovrBaseRTFReport r;
    std::vector<std::string> list;
    EXPECT_TRUE(r.SplitArguments("  ", list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(r.SplitArguments("a, (b,c), \x93x,y\x94", list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", " (b,c)", " \x93x,y\x94"}));
    EXPECT_FALSE(r.SplitArguments("a),b", list));
    EXPECT_EQ(list, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(r.SplitArguments("(a", list));
}

// Bad digit or precision text, too many or too few arguments, and an extra closing bracket are all
// EIllegalFunctionUse. "1 2" instead escapes as the platform's ConversionError.
TEST(ExpressionCompiler, FormatFunctionErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"FNUM(A:PRICE,x)", "Illegal use of format function A:PRICE - cannot understand argument x"},
        {"FNUM(A:PRICE,:2)", "Illegal use of format function A:PRICE - cannot understand argument :2"},
        {"FNUM(A,1,2)",
         "Illegal format function use: FNUM(A,1,2) - number of arguments is more than maximum allowed"},
        {"FDTM(A)",
         "Illegal format function use: FDTM(A) - number of arguments is less than minimum required"},
        {"FNUM(A))", "Brackets balance violation in format function FNUM(A))"},
    };
    for (const auto& [field, message] : cases) {
        TTovrBaseRTFReport r;
        try {
            Classify(r, field);
            ADD_FAILURE() << field;
        } catch (const EIllegalFunctionUse& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    TTovrBaseRTFReport r;
    EXPECT_THROW(Classify(r, "FNUM(A, 1 2)"), platform::ConversionError);
}

// A user-defined TRIM shadows built-in TRIM (-25), and its id is its index in the UDF list (0
// here). Its picture result conforms to FIMG but not FNUM. Empty settings conform in every case
// shown. UPPER's result kind 1 is in FNUM's allowed set, while SET's kind 0 is not.
TEST(ExpressionCompiler, UserDefinedFunctionsComeFirst) {
    TTovrBaseRTFReport r;
    TTovrUDFList list;
    TTovrUDF& trim = list.Functions().Add();
    trim.SetName("TRIM");
    trim.SetArgMaxCount(2);
    trim.ResultType = udfrTPicture;
    r.SetUDFList(&list);
    std::vector<std::string> args;
    std::int32_t id = -1;
    ASSERT_TRUE(r.ParseFunctionCall("trim(a,b)", args, id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(r.FunctionResultKind(0), udfrTPicture);

    TTovrFormatSettings img;
    img.FormatId = fmtid::FIMG;
    TTovrFormatSettings num;
    num.FormatId = fmtid::FNUM;
    EXPECT_TRUE(r.FormatConforms(0, img));
    EXPECT_FALSE(r.FormatConforms(0, num));
    EXPECT_TRUE(r.FormatConforms(0, TTovrFormatSettings{}));
    EXPECT_TRUE(r.FormatConforms(-29, num));   // UPPER yields a value
    EXPECT_FALSE(r.FormatConforms(-24, num));  // SET yields none
    EXPECT_TRUE(r.FormatConforms(-24, TTovrFormatSettings{}));
}

// Add refuses an entry that requires boolean operands without allowing them, and Get on an empty
// list throws. Both throw the base Exception with their own message text.
TEST(ExpressionCompiler, WorkingListsRefuseBadEntries) {
    TTovrExpression e;
    TTovrOperand bad;
    bad.ReqBoolArg = true;
    try {
        e.Add(bad);
        FAIL();
    } catch (const Exception& ex) {
        EXPECT_STREQ(ex.what(),
                     "TTovrExpression Add  - cannot set AllowBoolArg to false when ReqBoolArg is true");
    }
    try {
        e.Get(0);
        FAIL();
    } catch (const Exception& ex) {
        EXPECT_STREQ(ex.what(), "TTovrExpression GetOperand 0 - invalid index of operand");
    }
}

}  // namespace
}  // namespace rtf
