/*
 * Exercises how TTovrRTF compiles a report field into a postfix code stream and then runs it,
 * using the in-memory Harness. Compile classifies the field and emits an expression head, then
 * value items for operands, then function items after their arguments, then an end item.
 * DumpCodeStream lists these items one per line, and the emission tests compare that listing.
 * Execute rewinds the stream, reads the head and runs it, returning what reached the body. Most
 * tests build a fresh Harness per case, while some reuse one so that variable changes and patched
 * field records carry from run to run.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/format/format_settings.h"
#include "rtfreport/expression_harness.h"

namespace rtf {
namespace {

using platform::FieldType;
using platform::MemoryDataset;
using testing::ErrorOf;
using testing::Harness;

// Operands are listed before the function that takes them: for A+1 the right operand 1 comes
// before A, and argc counts what the function pops. In IIF each argument is followed by its own
// marker item, whose index is the argument's position and whose parent is the IIF's id. The IIF
// item itself closes the list with argc 3.
TEST(ExpressionEmission, PostfixRunsThroughTheListing) {
    struct Case {
        const char* field;
        const char* dump;
    };
    const Case cases[] = {
        {"UPPER(A:NAME)",
         "exprstart @1 src=\"\" alias=\"\" operand=\"UPPER(A:NAME)\" tail=\"\" format=0,18,2 field=-29 "
         "flags=--R "
         "out=1 cond=0 block=0\n"
         "value -2 @1 src=\"\\\\\\\\\" alias=\"A\" operand=\"NAME\" tail=\"\" format=0,18,2 field=-1 "
         "flags=ON-\n"
         "func @1 id=-29 argc=1 label=0 index=0 parent=0\n"
         "exprend @1\n"},
        {"A+1",
         "exprstart @1 src=\"\" alias=\"\" operand=\"A+1\" tail=\"\" format=0,18,2 field=-16 flags=--R out=1 "
         "cond=0 "
         "block=0\n"
         "value 2 @1 src=\"\\\\\\\\\" alias=\"\" operand=\"1\" tail=\"\" format=0,18,2 field=-1 flags=ON-\n"
         "value 0 @1 src=\"\\\\\\\\\" alias=\"\" operand=\"A\" tail=\"\" format=0,18,2 field=-1 flags=ON-\n"
         "func @1 id=-16 argc=2 label=0 index=0 parent=0\n"
         "exprend @1\n"},
        {"IIF(T,'a',ttliste.name)",
         "exprstart @1 src=\"\" alias=\"\" operand=\"IIF(T,'a',ttliste.name)\" tail=\"\" format=0,18,2 "
         "field=-62 "
         "flags=--R out=1 cond=0 block=0\n"
         "value 0 @1 src=\"\\\\\\\\\" alias=\"\" operand=\"T\" tail=\"\" format=0,18,2 field=-1 flags=ON-\n"
         "func @1 id=-66 argc=1 label=1 index=0 parent=-62\n"
         "value 3 @1 src=\"\\\\\\\\\" alias=\"\" operand=\"a\" tail=\"\" format=0,18,2 field=-1 flags=ON-\n"
         "func @1 id=-67 argc=1 label=1 index=1 parent=-62\n"
         "value -2 @1 src=\"\\\\\\\\\" alias=\"TTLISTE\" operand=\"name\" tail=\"\" format=0,18,2 field=-1 "
         "flags=ON-\n"
         "func @1 id=-68 argc=1 label=1 index=2 parent=-62\n"
         "func @1 id=-62 argc=3 label=0 index=0 parent=0\n"
         "exprend @1\n"},
    };
    // A new Harness per case makes each dump start from an empty code stream with a freshly reset
    // label counter.
    for (const auto& c : cases) {
        Harness h;
        h.Compile(c.field);
        EXPECT_EQ(h.r.DumpCodeStream(), c.dump) << c.field;
    }
}

// Calls inside an IIF argument are tagged with the enclosing IIF's id and label. The inner IIF
// takes the next label, 2, for its own markers. Its closing item is argument 2 of the outer IIF,
// so it carries label 1, index 2 and the outer parent.
TEST(ExpressionEmission, NestedCallsCarryTheirParentAndLabel) {
    Harness h;
    h.Compile("IIF(X>1,UPPER(S),IIF(TRUE,'b','c'))");
    std::istringstream dump(h.r.DumpCodeStream());
    std::vector<std::string> funcs;
    // Only function items are kept, each from its id= onward, so the comparison ignores the kind
    // word and the @ position prefix.
    for (std::string line; std::getline(dump, line);) {
        if (line.rfind("func", 0) == 0) {
            funcs.push_back(line.substr(line.find("id=")));
        }
    }
    const std::vector<std::string> expected = {
        "id=-18 argc=2 label=1 index=0 parent=-62",  // X>1, argument 0 of the outer IIF
        "id=-66 argc=1 label=1 index=0 parent=-62",
        "id=-29 argc=1 label=1 index=1 parent=-62",  // UPPER(S)
        "id=-67 argc=1 label=1 index=1 parent=-62",
        "id=-66 argc=1 label=2 index=0 parent=-62",  // the inner IIF numbers its own label
        "id=-67 argc=1 label=2 index=1 parent=-62", "id=-68 argc=1 label=2 index=2 parent=-62",
        "id=-62 argc=3 label=1 index=2 parent=-62", "id=-68 argc=1 label=1 index=2 parent=-62",
        "id=-62 argc=3 label=0 index=0 parent=0",
    };
    EXPECT_EQ(funcs, expected);
}

// MakeFieldRecord splits a field at its separator: a multi-letter alias is upper-cased and the
// operand keeps its case. The source text is the template framed by doubled backslashes, and the
// format id and digits come from the settings passed in.
TEST(ExpressionEmission, FieldRecordsAndHead) {
    Harness h;
    const TTovrFormatSettings fnum{fmtid::FNUM, 10, 3};
    const TTovrRowContent dot =
        h.r.MakeFieldRecord(oc::FieldDot, "ttListe.Name", "\\b0 ", "ttListe.Name", fnum);
    EXPECT_EQ(dot.Alias, "TTLISTE");
    EXPECT_EQ(dot.Operand, "Name");
    EXPECT_EQ(dot.SourceText, "\\\\ttListe.Name\\\\");
    EXPECT_EQ(dot.FormatId, fmtid::FNUM);
    EXPECT_EQ(dot.Digits, 3);
    // Only the colon splits here, so the dot stays inside the operand x.y.
    const TTovrRowContent one = h.r.MakeFieldRecord(oc::FieldColon, "a:x.y", "", "", {});
    EXPECT_EQ(one.Alias, "a");  // a one-letter alias keeps the template's case
    EXPECT_EQ(one.Operand, "x.y");
    // The quoted literal loses its outer quotes, but its doubled quote is left as written.
    EXPECT_EQ(h.r.MakeLiteralRecord(oc::Quoted, "'it''s'", "", "", {}).Operand, "it''s");
    // An expression head is not an operand, starts out resolved and keeps the function id in
    // FieldIndex; Precision 10 comes from fnum.
    const TTovrRowContent head = h.r.MakeExpressionHead(-16, "A+1", "\\par ", fnum);
    EXPECT_FALSE(head.IsOperand);
    EXPECT_TRUE(head.Resolved);
    EXPECT_EQ(head.FieldIndex, -16);
    EXPECT_EQ(head.Precision, 10);
}

// NOSUCHFUNCTION is no known function, so no expression is emitted. Without eoClearMissedFields
// the field is copied unchanged into the document; with it, only the formatting text is written in
// its place.
TEST(ExpressionEmission, UnknownTopLevelFunctionStaysInTheDocument) {
    Harness h;
    h.Compile("NOSUCHFUNCTION(1)", "\\b0 ");
    EXPECT_EQ(h.r.DumpCodeStream(), "copy @1\n");
    h.r.Options.Include(eoClearMissedFields);
    h.Compile("NOSUCHFUNCTION(1)", "\\b0 ");
    EXPECT_EQ(h.r.DumpCodeStream(), "text @1 \"\\b0 \"\n");
}

// Each case is refused while compiling, with EIllegalFunctionUse: a format function nested in
// another expression, a control word or an empty argument given as an argument, and an unknown
// function below the top level, which unlike the top-level case is an error.
TEST(ExpressionEmission, Errors) {
    struct Case {
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"UPPER(FNUM(X,2))",
         "Illegal function use: expression X has format function FNUM, which is not allowed within another "
         "expression"},
        {"UPPER(ENDIF)", "Cannot use ENDIF as argument for another expression"},
        {"IIF(,1,2)", "Cannot use empty string as argument for another expression"},
        {"UPPER(NOSUCH(1))", "Function not found: NOSUCH(1)"},
    };
    for (const auto& c : cases) {
        Harness h;
        EXPECT_EQ(ErrorOf<EIllegalFunctionUse>([&] { h.Compile(c.field); }), c.message) << c.field;
    }
}

TEST(ExpressionEmission, HostileNestingIsBoundedNotACrash) {
    // Deep calls, deep brackets and a long operator chain: each either compiles or fails with
    // the engine's own error; none may exhaust the stack.
    std::string calls;
    // The first field nests UPPER 3000 times around S and closes every bracket at the end.
    for (int i = 0; i < 3000; ++i) {
        calls += "UPPER(";
    }
    calls += "S";
    calls += std::string(3000, ')');
    std::string brackets = std::string(3000, '(') + "1" + std::string(3000, ')');
    std::string chain = "1";
    for (int i = 0; i < 3000; ++i) {
        chain += "+1";
    }
    // The fourth field puts 3001 unary minus signs before 1. Only Exception and
    // platform::ConversionError are caught, so any other exception type still fails the test.
    for (const std::string& field : {calls, brackets, chain, "-" + std::string(3000, '-') + "1"}) {
        Harness h;
        try {
            h.Compile(field);
            h.Execute();
        } catch (const Exception&) {
        } catch (const platform::ConversionError&) {
        }
    }
}

// X is 5 and S is abc. The single row of TTLISTE holds NAME Lista Civica, VOTES 120, SHARE 2.5 and
// ELECTED true. A:(1) picks the dataset field at index 1, VOTES, so A:(1)+1 gives 121; B is the
// second dataset, TTCANDIDATI.
TEST(ExpressionExecution, ResultsOverVariablesAndDatasets) {
    struct Case {
        const char* field;
        const char* output;
    };
    // Expected texts follow the default format settings: a comma as decimal separator, dates as
    // day/month/year, booleans as True and False. -7%3 keeps the sign of the left operand. The
    // cases holding 1/0 in the branch not taken succeed because only the chosen branch is
    // evaluated. An assignment yields no value, so it writes nothing.
    const Case cases[] = {
        {"7-2", "5"},
        {"SYS_SUB(2,7)", "5"},
        {"7%3", "1"},
        {"-7%3", "-1"},
        {"7.5%2", "1,5"},
        {"10/4", "2,5"},
        {"2*3+1", "7"},
        {"-(X)", "-5"},
        {"+X", "5"},
        {"'a'+'b'", "ab"},
        {"S+'!'", "abc!"},
        {"X+1", "6"},
        {"TRUE&&FALSE", "False"},
        {"TRUE||FALSE", "True"},
        {"!FALSE", "True"},
        {"'B'>'a'", "False"},
        {"'a'='a'", "True"},
        {"'a'<>'A'", "True"},
        {"FALSE<TRUE", "True"},
        {"2<=2", "True"},
        {"3>=4", "False"},
        {"{2016-05-01}+1", "02/05/2016"},
        {"{2016-05-01}+1={2016-05-02}", "True"},
        {"1+{2016-05-01}={2016-05-02}", "True"},
        {"{2016-05-02}-1={2016-05-01}", "True"},
        {"({2016-05-03}-{2016-05-01})={1900-01-01}", "True"},  // two days, as a date-time
        {"{2016-05-01}<{2016-05-02}", "True"},
        {"A:NAME+''", "Lista Civica"},
        {"A.VOTES*2", "240"},
        {"TTLISTE:SHARE*2", "5"},
        {"A:ELECTED&&TRUE", "True"},
        {"A:DAY={2016-05-01}", "True"},
        {"A:(1)+1", "121"},
        {"B:NAME+' '+A:NAME", "Rossi Lista Civica"},
        {"(X+1)*2", "12"},
        {"IIF(X>0,'pos','neg')", "pos"},
        {"IIF(X<0,'pos','neg')", "neg"},
        {"IIF(X>0,X,1/0)", "5"},
        {"IIF(X<0,1/0,X)", "5"},
        {"IIF(TRUE,'a',IIF(1/0>0,'b','c'))", "a"},
        {"IIF(FALSE,'a',IIF(TRUE,'b','c'))", "b"},
        {"IIF(FALSE,IIF(1/0>0,'b','c'),'d')", "d"},
        {"IIF(X>0,IIF(X>9,'big','small'),'neg')", "small"},
        {"X:=X+1", ""},
    };
    // A fresh Harness per case keeps an assignment such as X:=X+1 from changing the X seen by
    // later cases.
    for (const auto& c : cases) {
        Harness h;
        EXPECT_EQ(h.Run(c.field), c.output) << c.field;
    }
}

// Each message names the operation and repeats the whole field. U was added without a kind, so
// equality and arithmetic on it report an unknown operand type, while U<1 is reported as a type
// mismatch. A Blob field such as PHOTO also counts as unknown.
TEST(ExpressionExecution, OperatorErrors) {
    struct Case {
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"5/0", "Division by zero. Operation \"/\", expression 5/0"},
        {"5%0", "Division by zero. Operation \"%\", expression 5%0"},
        {"'a'+1", "Operator/operand type mismatch. Operation \"+\", expression 'a'+1"},
        {"'a'-'b'", "Operator/operand type mismatch. Operation \"-\", expression 'a'-'b'"},
        {"1&&TRUE", "Operator/operand type mismatch. Operation \"&&\", expression 1&&TRUE"},
        {"!1", "Operator/operand type mismatch. Operation not \"!\", expression !1"},
        {"-'a'", "Operator/operand type mismatch. Operation unary \"-\", expression -'a'"},
        {"'a'<1", "Operator/operand type mismatch. Operation \"<\", expression 'a'<1"},
        {"U<1", "Operator/operand type mismatch. Operation \"<\", expression U<1"},
        {"U=U", "Operand type unknown. Operation \"=\", expression U=U"},
        {"U+1", "Operand type unknown. Operation \"+\", expression U+1"},
        {"-U", "Operand type unknown. Operation unary \"-\", expression -U"},
        {"A:PHOTO=A:PHOTO", "Operand type unknown. Operation \"=\", expression A:PHOTO=A:PHOTO"},
        {"IIF(1,2,3)", "First operand of boolean type expected in function \"IIF\", expression IIF(1,2,3)"},
        // Results that the stored forms cannot hold are refused instead of stored unreadable.
        {"1E300*1E300", "Floating point overflow. Operation \"*\", expression 1E300*1E300"},
        {"{9999-12-31}+1", "Date-time value out of range. Operation \"+\", expression {9999-12-31}+1"},
    };
    for (const auto& c : cases) {
        Harness h;
        EXPECT_EQ(ErrorOf<Exception>([&] { h.Run(c.field); }), c.message) << c.field;
    }
}

// One harness serves the whole test, so the first two runs leave their changes: X is 10 after
// X:=X*2, and SET gives S the boolean kind of A:ELECTED together with its value true.
TEST(ExpressionExecution, AssignmentAndSet) {
    Harness h;
    h.Run("X:=X*2");
    EXPECT_EQ(h.r.GetVariable("X").AsString(), "10");
    h.Run("SET(S,A:ELECTED)");
    EXPECT_EQ(h.r.VariableType(h.r.FindVariable("S")), vk::Boolean);
    EXPECT_TRUE(h.r.GetVariable("S").AsBoolean());

    struct Case {
        const char* field;
        const char* message;
    };
    // The left side of := and the first argument of SET must name a report variable. A literal and
    // a dataset field there are refused with different messages, an unknown-kind right side is
    // refused, and assigning to a name that is no variable fails when it runs.
    const Case cases[] = {
        {"5:=1",
         "Illegal expression: 5:=1 - variable identifier expected as a left argument of operation \":=\""},
        {"SET(1,2)",
         "Illegal function use: SET(1,2) - variable identifier expected as a first argument of function "
         "\"SET\""},
        {"SET(A:NAME,2)",
         "Illegal function use: SET(A:NAME,2) - variable expected as a first argument of function "
         "\"SET\""},
        {"X:=U", "Right argument type unknown. Operation \":=\", expression X:=U"},
        {"SET(X,U)", "Operand type unknown. Function \"SET\", expression SET(X,U)"},
        {"NOPE:=5", "Set variable: report variable not found: NOPE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf<Exception>([&] { h.Run(c.field); }), c.message) << c.field;
    }
}

TEST(ExpressionExecution, BranchNotTakenIsOnlyPrepared) {
    Harness h;
    // SET in the branch passed over does not run; VAR there still creates its variable.
    EXPECT_EQ(h.Run("IIF(X>0,'yes',SET(X,0)+VAR(NEWVAR))"), "yes");
    EXPECT_EQ(h.r.GetVariable("X").AsString(), "5");
    EXPECT_GT(h.r.FindVariable("NEWVAR"), 0);
    EXPECT_EQ(h.Run("IIF(X<0,SET(X,0),'no')"), "no");
    EXPECT_EQ(h.r.GetVariable("X").AsString(), "5");
    // Evaluated, VAR has nothing left to do and yields nothing.
    EXPECT_EQ(h.Run("VAR(A1,B2)"), "");
    // The second name in VAR's list is declared too, even though the run wrote nothing.
    EXPECT_GT(h.r.FindVariable("B2"), 0);
}

// The first run looks A:VOTES up by name and writes the result back into the value record. The
// listing then shows field index 1 in place of -1 and flags O-R in place of ON-.
TEST(ExpressionExecution, FieldIsResolvedOnceAndPatchedInPlace) {
    Harness h;
    h.Compile("A:VOTES+1");
    EXPECT_EQ(h.Execute(), "121");
    const std::string dump = h.r.DumpCodeStream();
    EXPECT_NE(dump.find("operand=\"VOTES\" tail=\"\" format=0,18,2 field=1 flags=O-R"), std::string::npos)
        << dump;
    EXPECT_EQ(h.Execute(), "121");  // the stored index is used as it is

    // A field name missing from the dataset passes compilation and fails only when the expression
    // runs.
    h.Compile("A:MISSING+1");
    EXPECT_EQ(ErrorOf<EIllegalFunctionUse>([&] { h.Execute(); }),
              "Illegal function use: A:MISSING+1 - dataset field MISSING not found");
    // An index past the six fields, an index too large for any integer, and an alias that no
    // dataset answers to are refused the same way at run time.
    for (const char* field : {"A:(6)+1", "A:(99999999999999999999)+1", "Z:NAME+1"}) {
        h.Compile(field);
        EXPECT_THROW(h.Execute(), EIllegalFunctionUse) << field;
    }
}

// The formatting text given to Compile is written right after the value. When the expression
// yields no value, as SET does, the formatting text is written alone.
TEST(ExpressionExecution, FormattingTextFollowsTheValue) {
    Harness h;
    h.Compile("X+1", "\\b0 ");
    EXPECT_EQ(h.Execute(), "6\\b0 ");
    h.Compile("SET(X,1)", "\\b0 ");  // no value: only the formatting text
    EXPECT_EQ(h.Execute(), "\\b0 ");
}

// DUMP returns a memory stream, and its data is written as it stands, braces included; an empty
// result leaves only the formatting text. TWICE sets no result type and fills a report variable
// cell, to which the field then adds 1.
TEST(ExpressionExecution, UserDefinedFunctions) {
    Harness h;
    TTovrUDFList list;
    h.r.SetUDFList(&list);
    TTovrUDF& dump = list.Functions().Add();
    dump.SetName("DUMP");
    dump.SetArgMinCount(1);
    dump.SetArgMaxCount(1);
    dump.ResultType = udfrTMemoryStream;
    dump.OnCalculate = [](TTovrBaseReport*, const TTovrUDFArgs& args, int count, TTovrUDFObject result) {
        ASSERT_EQ(count, 1);
        auto* cell = std::get<TTovrReportVariable*>(args[0]);
        std::get<TTovrMemoryStream*>(result)->Data =
            cell->AsString() == "" ? "" : "{\\b " + cell->AsString() + "}";
    };
    TTovrUDF& twice = list.Functions().Add();
    twice.SetName("TWICE");
    twice.SetArgMinCount(1);
    twice.SetArgMaxCount(1);
    twice.OnCalculate = [](TTovrBaseReport*, const TTovrUDFArgs& args, int, TTovrUDFObject result) {
        std::get<TTovrReportVariable*>(result)->SetAsFloat(
            std::get<TTovrReportVariable*>(args[0])->AsFloat() * 2);
    };

    h.Compile("DUMP(S)", "\\par ");
    EXPECT_EQ(h.Execute(), "{\\b abc}\\par ");
    h.Compile("DUMP('')", "\\par ");
    EXPECT_EQ(h.Execute(), "\\par ");
    EXPECT_EQ(h.Run("TWICE(X)+1"), "11");
    // An argument that names no report variable is refused, with that name in the message.
    EXPECT_EQ(ErrorOf<EIllegalFunctionUse>([&] { h.Run("TWICE(NOPE)"); }),
              "Illegal function use: TWICE(NOPE) - report variable NOPE not found");
    // The list is a local declared after the harness, so it is destroyed first; detaching it
    // leaves the report no pointer to it.
    h.r.SetUDFList(nullptr);
}

// BRACKETS looks up the variable its cell names and copies that variable's value into the
// standalone output cell. An unknown name is refused as an illegal expression. A dataset field
// cell is refused because brackets need a report variable inside.
TEST(ExpressionExecution, BracketsNeedAValueCell) {
    Harness h;
    TTovrReportVariable out(&h.r);
    out.SetStandalone(true);
    TTovrReportVariable s(&h.r);
    s.SetName("S");
    h.r.CallFunction(fn::BRACKETS, {&s}, "(S)", &out, 1);
    EXPECT_EQ(out.AsString(), "abc");

    TTovrReportVariable missing(&h.r);
    missing.SetName("NOPE");
    EXPECT_EQ(
        ErrorOf<EIllegalFunctionUse>([&] { h.r.CallFunction(fn::BRACKETS, {&missing}, "(NOPE)", &out, 1); }),
        "Illegal expression: (NOPE) - report variable NOPE not found");
    EXPECT_EQ(ErrorOf<EIllegalFunctionUse>(
                  [&] { h.r.CallFunction(fn::BRACKETS, {&h.lists.FieldAt(0)}, "(A:NAME)", &out, 1); }),
              "Illegal brackets use in expression: (A:NAME) - result type udfrTTovrReportVariable "
              "expected inside the brackets");
}

// Records the pictures the execution pass hands to the picture writer.
class PictureReport : public TTovrRTF {
  public:
    // Concatenation of the data of every picture handed over, in order.
    std::string seen;
    void WritePicture(const TTovrPicture& picture, const TTovrFormatSettings&) override {
        seen += picture.Data;
    }
};

// Built without the harness so that the report is a PictureReport. LOGO's picture result goes to
// the overridden WritePicture, and the body receives only the formatting text.
TEST(ExpressionExecution, UserFunctionResultKinds) {
    PictureReport r;
    MemoryStream caller;
    r.SetCallerStream(&caller);
    r.SetStreamMode(true);
    r.CreateBody();
    r.UseBody();
    TTovrUDFList list;
    r.SetUDFList(&list);
    TTovrUDF& logo = list.Functions().Add();
    logo.SetName("LOGO");
    logo.SetArgMaxCount(1);
    logo.ResultType = udfrTPicture;
    logo.OnCalculate = [](TTovrBaseReport*, const TTovrUDFArgs&, int, TTovrUDFObject result) {
        std::get<TTovrPicture*>(result)->Data = "PNG";
    };
    TTovrUDF& odd = list.Functions().Add();
    odd.SetName("ODD");
    odd.SetArgMaxCount(1);
    // Result type 7 is not one the executor handles. ODD has no OnCalculate, and running it fails
    // on the result type.
    odd.ResultType = 7;

    r.CreateCodeStream();
    r.CompileCallField("LOGO(1)", "LOGO(1)", "\\par ", {});
    r.RewindCodeStream();
    r.ReadItemHeader();
    r.ExecuteExpression();
    EXPECT_EQ(r.seen, "PNG");
    EXPECT_EQ(static_cast<MemoryStream*>(r.Body())->Data(), "\\par ");

    // A number format over a picture does not fit: refused when the field is compiled.
    std::string field = "FNUM(LOGO(1),2)";
    TTovrFormatSettings settings;
    // FNUM(LOGO(1),2) classifies as a call. The clash between a numeric format and a picture
    // result is found only by CompileCallField.
    ASSERT_EQ(r.ClassifyField(field, settings), oc::Call);
    EXPECT_EQ(
        ErrorOf<EIllegalFunctionUse>([&] { r.CompileCallField(field, "FNUM(LOGO(1),2)", "", settings); }),
        "Format function FNUM doesn't conform to it's expression: LOGO(1)");

    r.CreateCodeStream();
    r.CompileCallField("ODD(1)", "ODD(1)", "", {});
    r.RewindCodeStream();
    r.ReadItemHeader();
    EXPECT_EQ(ErrorOf<EIllegalFunctionUse>([&] { r.ExecuteExpression(); }),
              "Result type defined in functionODD is not supported");
    r.SetUDFList(nullptr);
}

// The IF expression is written by hand as a head, the emitted argument and an end item. Running it
// writes nothing, but it sets ConditionResult and selects block 7, the last value given to
// WriteExpressionStart. With X set to 0, the next run of the same stream turns the condition
// false.
TEST(ExpressionExecution, ConditionAndBlockSelection) {
    Harness h;
    h.r.CreateCodeStream();
    h.r.WriteExpressionStart(h.r.MakeExpressionHead(fn::IF, "IF(X>1)", "", {}), false, true, 7);
    h.r.EmitArguments(fn::IF, {"X>1"}, 0, 0, 0);
    h.r.WriteExpressionEnd();
    EXPECT_EQ(h.Execute(), "");
    EXPECT_TRUE(h.r.ConditionResult);
    EXPECT_EQ(h.r.SelectedBlock(), 7u);
    h.r.GetVariable("X").SetAsInteger(0);
    h.Execute();
    EXPECT_FALSE(h.r.ConditionResult);

    // A field's condition is false once its dataset has run past its end.
    h.r.CreateCodeStream();
    h.r.WriteExpressionStart(h.r.MakeExpressionHead(fn::IF, "IF(A:ELECTED)", "", {}), false, true, 0);
    h.r.EmitArguments(fn::IF, {"A:ELECTED"}, 0, 0, 0);
    h.r.WriteExpressionEnd();
    h.Execute();
    EXPECT_TRUE(h.r.ConditionResult);
    // TTLISTE holds one row, so Next moves it past its end.
    h.lists.Next();
    h.Execute();
    EXPECT_FALSE(h.r.ConditionResult);
}

// PrepareFunction for SUM creates the total variable if it is missing and sets it to 0. With a
// third argument named NORESET, given here in lower case between blanks, the current total 9 is
// kept; without it, the total is reset again. VAR given a standalone literal instead of a name is
// refused.
TEST(ExpressionExecution, AggregatePreparation) {
    Harness h;
    TTovrReportVariable total(&h.r);
    total.SetName("TOTAL");
    TTovrReportVariable noreset(&h.r);
    noreset.SetName(" noreset ");
    TTovrReportVariable amount(&h.r);
    amount.SetName("X");

    h.r.PrepareFunction(fn::SUM, {&amount, &total}, "SUM(X,TOTAL)", 2);
    ASSERT_GT(h.r.FindVariable("TOTAL"), 0);
    EXPECT_EQ(h.r.VariableValue(h.r.FindVariable("TOTAL")), "0");
    h.r.GetVariable("TOTAL").SetAsInteger(9);
    h.r.PrepareFunction(fn::SUM, {&amount, &total, &noreset}, "SUM(X,TOTAL,NORESET)", 3);
    EXPECT_EQ(h.r.VariableValue(h.r.FindVariable("TOTAL")), "9");
    h.r.PrepareFunction(fn::SUM, {&amount, &total}, "SUM(X,TOTAL)", 2);
    EXPECT_EQ(h.r.VariableValue(h.r.FindVariable("TOTAL")), "0");

    TTovrReportVariable literal(&h.r);
    literal.SetStandalone(true);
    EXPECT_THROW(h.r.PrepareFunction(fn::VAR, {&literal}, "VAR(1)", 1), EIllegalFunctionUse);
}

// A scan that stands on its first record (active) or on a later one.
class ScanReport : public TTovrRTF {
  public:
    // What SelectedBlockActive returns; the test switches it between calls.
    bool active = true;
    bool SelectedBlockActive() const override { return active; }
};

// TOTAL starts at 7 and block 3 is selected. While the block is not active, SUM leaves the total
// alone. Once it is active, CTN resets the total to 0.
TEST(ExpressionExecution, AggregateResetsOnlyOnTheScansFirstRecord) {
    ScanReport r;
    r.AddNumberVariable("TOTAL", 7);
    TTovrReportVariable total(&r);
    total.SetName("TOTAL");
    TTovrReportVariable amount(&r);
    amount.SetName("TOTAL");
    r.SelectBlock(3);
    r.active = false;
    r.PrepareFunction(fn::SUM, {&amount, &total}, "SUM(TOTAL,TOTAL)", 2);
    EXPECT_EQ(r.VariableValue(r.FindVariable("TOTAL")), "7");
    r.active = true;
    r.PrepareFunction(fn::CTN, {&amount, &total}, "CTN(TOTAL,TOTAL)", 2);
    EXPECT_EQ(r.VariableValue(r.FindVariable("TOTAL")), "0");
}

TEST(ExpressionExecution, DamagedCodeStreamIsRefused) {
    // Each stream is short of something the emitter always writes.
    auto head = [](TTovrRTF& r) {
        r.CreateCodeStream();
        r.WriteExpressionStart(r.MakeExpressionHead(-16, "1+1", "", {}), true, false, 0);
    };
    Harness h;
    head(h.r);
    h.r.WriteValueItem(oc::Number, h.r.MakeLiteralRecord(oc::Number, "1", "", "", {}));
    // The stream ends after one value and never reaches an end item.
    EXPECT_THROW(h.Execute(), EIOError);  // no end item

    head(h.r);
    // An argc of 1000000 asks for operands when none were pushed.
    h.r.WriteFunctionItem({-16, 1000000, 0, 0, 0});  // more arguments than were pushed
    h.r.WriteExpressionEnd();
    EXPECT_THROW(h.Execute(), EIOError);

    head(h.r);
    // A negative argument count is refused as well.
    h.r.WriteFunctionItem({-16, -3, 0, 0, 0});
    h.r.WriteExpressionEnd();
    EXPECT_THROW(h.Execute(), EIOError);

    head(h.r);
    // A text item has no place among the operands, and the run fails with the message shown.
    h.r.WriteTextItem("stray");
    h.r.WriteExpressionEnd();
    EXPECT_EQ(ErrorOf<EIOError>([&] { h.Execute(); }), "Undefined argument in UDF");

    // A test whose branch marker never comes: the skip stops at the end item.
    head(h.r);
    h.r.WriteValueItem(oc::Boolean, h.r.MakeLiteralRecord(oc::Boolean, "FALSE", "", "", {}));
    h.r.WriteFunctionItem({fn::IIF_TEST, 1, 1, 0, fn::IIF});
    h.r.WriteExpressionEnd();
    EXPECT_THROW(h.Execute(), EIOError);

    // An operand stack deeper than any field could build.
    head(h.r);
    // kMaxOperandStack + 1 values are pushed, one more than the limit, and the stream is refused
    // as damaged.
    for (int i = 0; i <= kMaxOperandStack; ++i) {
        h.r.WriteValueItem(oc::Number, h.r.MakeLiteralRecord(oc::Number, "1", "", "", {}));
    }
    h.r.WriteExpressionEnd();
    EXPECT_THROW(h.Execute(), EIOError);
}

// PrepareExpression walks the compiled SET(X,VAR(FRESH)+1) without evaluating it. X keeps 5 and
// nothing reaches the body, but VAR still declares FRESH.
TEST(ExpressionExecution, PrepareExpressionRunsNothing) {
    Harness h;
    h.Compile("SET(X,VAR(FRESH)+1)");
    h.r.RewindCodeStream();
    h.r.ReadItemHeader();
    h.r.PrepareExpression();
    EXPECT_EQ(h.r.GetVariable("X").AsString(), "5");
    EXPECT_GT(h.r.FindVariable("FRESH"), 0);
    EXPECT_EQ(static_cast<MemoryStream*>(h.r.Body())->Data(), "");
}

}  // namespace
}  // namespace rtf
