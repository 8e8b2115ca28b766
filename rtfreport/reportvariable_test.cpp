/*
 * Google Test cases that drive report variables through a report: refusal of duplicate names,
 * lookup by trimmed name, locale display of numbers and dates, boolean texts, date literal parsing
 * and its errors, errors from a cell bound to a missing variable, standalone switching, and saving
 * and restoring kinds. They also cover the naming rules and argument-count limits of user-defined
 * functions, and a report forgetting a function list when that list is destroyed. Scoped
 * format-setting overrides select Italian or invariant separators for each check.
 */
#include "rtfreport/reportvariable.h"

#include <gtest/gtest.h>

#include "platform/format/date_time.h"
#include "platform/format/format_settings.h"
#include "rtfreport/basertfreport.h"
#include "rtfreport/valuetext.h"

namespace rtf {
namespace {

// Names are compared without regard to letter case. A refused add throws EIOError and leaves the
// single original line.
TEST(ReportVariables, AddingAnExistingNameIsRefusedWhateverItsCase) {
    TTovrBaseRTFReport report;
    report.AddStringVariable("DENOMINAZIONE", "Comune di Prova");
    for (const char* again : {"DENOMINAZIONE", "denominazione"}) {
        try {
            report.AddStringVariable(again, "x");
            FAIL() << again;
        } catch (const EIOError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Can't add report variable ") + again + " - variable already exists");
        }
    }
    EXPECT_EQ(report.VarList().Count(), 1);
    EXPECT_EQ(report.VariableValue(1), "Comune di Prova");
}

// "=orphan" has an empty name and "noequals" has no '=', so lookup skips both. The spaces around
// the added name are trimmed away.
TEST(ReportVariables, LookupTrimsTheStoredNameAndIgnoresLinesWithoutName) {
    TTovrBaseRTFReport report;
    report.VarList().AddWithoutKind("=orphan");
    report.VarList().AddWithoutKind("noequals");
    report.AddStringVariable("  CONTESTO ", "COM");
    // Strings is indexed from 0, while FindVariable, VariableType and VariableValue count lines
    // from 1.
    EXPECT_EQ(report.VarList().Strings(2), "CONTESTO=COM");
    EXPECT_EQ(report.FindVariable("contesto"), 3);
    EXPECT_EQ(report.FindVariable(""), 0);
    // A line added without a kind reads as Unknown, and a line with no '=' reads as an empty
    // value.
    EXPECT_EQ(report.VariableType(1), vk::Unknown);
    EXPECT_EQ(report.VariableType(3), vk::Text);
    EXPECT_EQ(report.VariableValue(2), "");
}

// The stored text always uses a point. Only AsString shows the locale separator, here a comma
// under Italian settings.
TEST(ReportVariables, NumbersAreStoredWithAPointAndShownWithTheLocaleSeparator) {
    platform::ScopedFormatSettingsOverride italian(platform::FormatSettings::Italian());
    TTovrBaseRTFReport report;
    report.AddNumberVariable("TOTALE", 1234.5);
    EXPECT_EQ(report.VariableValue(1), "1234.5");
    TTovrReportVariable& cell = report.GetVariable("totale");
    EXPECT_EQ(cell.AsString(), "1234,5");
    EXPECT_DOUBLE_EQ(cell.AsFloat(), 1234.5);
    cell.SetAsInteger(42);
    EXPECT_EQ(report.VarList().Strings(0), "totale=42");  // the cell's letter case wins
    EXPECT_EQ(cell.AsInteger(), 42);
    cell.SetAsFloat(0.25);
    EXPECT_EQ(report.VariableValue(1), "0.25");
    EXPECT_EQ(cell.AsString(), "0,25");
    // The inner override applies to the end of the test, so the same stored "0.25" is now shown
    // with a point.
    platform::ScopedFormatSettingsOverride invariant(platform::FormatSettings::Invariant());
    EXPECT_EQ(cell.AsString(), "0.25");
    EXPECT_DOUBLE_EQ(cell.AsFloat(), 0.25);
}

// Stored number text uses a point and E notation. 123456789012345 stays in plain digits while 1e15
// switches to E15, and 1/3 keeps 15 significant digits.
TEST(ReportVariables, StoredNumberText) {
    const std::pair<double, const char*> cases[] = {
        {3.5, "3.5"},
        {-2, "-2"},
        {0, "0"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {0.0001, "0.0001"},
        {123456789012345.0, "123456789012345"},
        {1.0 / 3, "0.333333333333333"},
        {1e15, "1E15"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FloatToText(value), text) << value;
    }
}

// The cell is standalone but still has the report, so it writes and reads the report's "Si"/"No"
// texts.
TEST(ReportVariables, BooleansFollowTrueValueUnlessBothTextsAreEqual) {
    TTovrBaseRTFReport report;
    report.SetTrueValue("Si");
    report.SetFalseValue("No");
    TTovrReportVariable cell(&report);
    cell.SetStandalone(true);
    cell.SetAsBoolean(true);
    EXPECT_EQ(cell.RawValue(), "Si");
    EXPECT_TRUE(cell.AsBoolean());
    cell.SetAsString("tRuE");
    EXPECT_TRUE(cell.AsBoolean());
    cell.SetAsString("si");
    // The match with the report's true text is case-sensitive, unlike the "TRUE" fallback.
    EXPECT_FALSE(cell.AsBoolean());
    // With both texts "Si", SetAsBoolean falls back to "False" while still recording the Boolean
    // kind.
    report.SetFalseValue("Si");
    cell.SetAsBoolean(false);
    EXPECT_EQ(cell.RawValue(), "False");
    EXPECT_EQ(cell.ValueType(), vk::Boolean);
}

// A cell built with no report is standalone. A date-only literal read as date-time gives the bare
// date.
TEST(ReportVariables, DateLiterals) {
    TTovrReportVariable cell(nullptr);
    ASSERT_TRUE(cell.Standalone());
    cell.SetAsString("{2016-05-01}");
    EXPECT_EQ(cell.AsDateTime(), platform::EncodeDate(2016, 5, 1));

    cell.SetAsString("{2016-05-01,13:05:09:250}");
    const platform::TimeParts t = platform::DecodeTime(cell.AsDateTime());
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 9);
    EXPECT_EQ(t.millisecond, 250);
    EXPECT_EQ(cell.AsDate(), platform::EncodeDate(2016, 5, 1));

    // Writing back a value read from a literal reproduces the same literal, milliseconds included.
    cell.SetAsDateTime(cell.AsDateTime());
    EXPECT_EQ(cell.RawValue(), "{2016-05-01,13:05:09:250}");
    cell.SetAsDate(platform::EncodeDate(2016, 5, 1));
    EXPECT_EQ(cell.RawValue(), "{2016-05-01}");
    EXPECT_EQ(cell.ValueType(), vk::DateTime);

    cell.SetAsString("2016");
    // The EIOError handler comes first, so an EIOError fails the test rather than being accepted
    // by the Exception handler.
    try {
        cell.AsDateTime();
        FAIL();
    } catch (const EIOError&) {
        FAIL() << "wrong class";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "2016 is not a valid datetime value");
    }
    EXPECT_THROW(cell.AsDate(), Exception);
    // Both a non-digit in the year and an impossible day end in platform::ConversionError.
    cell.SetAsString("{20x6-05-01}");
    EXPECT_THROW(cell.AsDate(), platform::ConversionError);
    cell.SetAsString("{2016-02-30}");
    EXPECT_THROW(cell.AsDate(), platform::ConversionError);
}

// Italian settings show day/month/year, and a time part is shown without milliseconds.
TEST(ReportVariables, DatesAreShownInTheLocaleFormat) {
    platform::ScopedFormatSettingsOverride italian(platform::FormatSettings::Italian());
    TTovrBaseRTFReport report;
    report.VarList().Add("D={2016-05-01}", vk::DateTime);
    report.VarList().Add("T={2016-05-01,13:05:09:250}", vk::DateTime);
    EXPECT_EQ(report.GetVariable("D").AsString(), "01/05/2016");
    EXPECT_EQ(report.GetVariable("T").AsString(), "01/05/2016 13:05:09");
}

// GetVariable hands out a cell even for an unknown name. The error appears only on access, with
// the Get or Set prefix.
TEST(ReportVariables, BoundCellOfAMissingVariable) {
    TTovrBaseRTFReport report;
    TTovrReportVariable& cell = report.GetVariable("NOPE");
    try {
        cell.AsString();
        FAIL();
    } catch (const EIOError& e) {
        EXPECT_STREQ(e.what(), "Get variable: report variable not found: NOPE");
    }
    try {
        cell.SetAsString("x");
        FAIL();
    } catch (const EIOError& e) {
        EXPECT_STREQ(e.what(), "Set variable: report variable not found: NOPE");
    }
    // The cell reference stays usable after ClearVariables, which empties its name.
    report.ClearVariables();
    EXPECT_EQ(cell.Name(), "");
}

// Setting the same mode twice keeps "abc". Going to bound and back clears the text and kind, and
// empty text reads as 0.
TEST(ReportVariables, StandaloneSwitchClearsTheValue) {
    TTovrBaseRTFReport report;
    TTovrReportVariable cell(&report);
    EXPECT_FALSE(cell.Standalone());
    cell.SetStandalone(true);
    cell.SetAsString("abc");
    cell.SetStandalone(true);
    EXPECT_EQ(cell.RawValue(), "abc");
    cell.SetStandalone(false);
    cell.SetStandalone(true);
    EXPECT_EQ(cell.RawValue(), "");
    EXPECT_EQ(cell.ValueType(), vk::Unknown);
    EXPECT_EQ(cell.AsFloat(), 0);
    EXPECT_EQ(cell.AsInteger(), 0);
}

// An empty report stores only a zero count. Three lines give count 3, Text as 0, Number as 1 and
// no kind as -1.
TEST(ReportVariables, KindsSurviveTheStoredDataTypes) {
    TTovrBaseRTFReport report;
    EXPECT_EQ(report.VarDataTypes(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    report.AddStringVariable("A", "x");
    report.AddNumberVariable("B", 2);
    report.VarList().AddWithoutKind("C=1");
    const std::vector<std::uint8_t> stored = report.VarDataTypes();
    EXPECT_EQ(stored,
              (std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    TTovrBaseRTFReport other;
    TTovrVarList lines;
    lines.AddWithoutKind("A=x");
    lines.AddWithoutKind("B=2");
    lines.AddWithoutKind("C=1");
    // The lines are copied in without kinds, and SetVarDataTypes restores them. The third line
    // gets an object holding Unknown.
    other.SetVarList(lines);
    other.SetVarDataTypes(stored);
    EXPECT_EQ(other.VariableType(1), vk::Text);
    EXPECT_EQ(other.VariableType(2), vk::Number);
    EXPECT_EQ(other.VariableType(3), vk::Unknown);
    ASSERT_NE(other.VarList().Objects(2), nullptr);

    // A count larger than the bytes that follow reads only what is there.
    TTovrBaseRTFReport damaged;
    damaged.SetVarList(lines);
    // The little-endian count is huge, but only one entry follows. It stores 1, so the first line
    // becomes Number and the second line gets no object.
    damaged.SetVarDataTypes(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0});
    EXPECT_EQ(damaged.VariableType(1), vk::Number);
    EXPECT_EQ(damaged.VarList().Objects(1), nullptr);
}

// Function names are checked without regard to letter case and after trimming. A leading digit is
// refused, and IndexOf returns -1 for a missing name.
TEST(UserDefinedFunctions, NamesAndArgumentCounts) {
    TTovrUDFList list;
    TTovrUDF& f = list.Functions().Add();
    f.SetName("abc");
    try {
        f.SetName("ABC");
        FAIL();
    } catch (const EIllegalFunctionUse& e) {
        EXPECT_STREQ(e.what(), "User defined function with name ABC already exists");
    }
    f.SetName("abc");  // unchanged: no check
    TTovrUDF& g = list.Functions().Add();
    EXPECT_THROW(g.SetName(" ABC "), EIllegalFunctionUse);
    try {
        g.SetName("9lives");
        FAIL();
    } catch (const EIllegalFunctionUse& e) {
        EXPECT_STREQ(e.what(), "Illegal function name 9lives");
    }
    g.SetName(" my_fn2 ");
    EXPECT_EQ(g.Name(), "my_fn2");
    EXPECT_EQ(list.IndexOf("MY_FN2"), 1);
    EXPECT_EQ(list.IndexOf("none"), -1);

    // Raising the minimum above the maximum lifts the maximum, and lowering the maximum below the
    // minimum lowers the minimum.
    g.SetArgMaxCount(1);
    g.SetArgMinCount(3);
    EXPECT_EQ(g.ArgMinCount(), 3);
    EXPECT_EQ(g.ArgMaxCount(), 3);
    g.SetArgMaxCount(2);
    EXPECT_EQ(g.ArgMinCount(), 2);

    // The empty name passes IsValidName.
    EXPECT_TRUE(TTovrUDF::IsValidName(""));
    EXPECT_FALSE(TTovrUDF::IsValidName("a-b"));
    EXPECT_FALSE(TTovrUDF::IsValidName("\xE0"));
    EXPECT_EQ(list.Functions().Items(0).DisplayName(), "abc");
}

// Once the list goes out of scope, the report's pointer to it reads as null.
TEST(UserDefinedFunctions, ReportDropsAListThatGoesAway) {
    TTovrBaseRTFReport report;
    {
        TTovrUDFList list;
        report.SetUDFList(&list);
        EXPECT_EQ(report.UDFList(), &list);
    }
    EXPECT_EQ(report.UDFList(), nullptr);
}

}  // namespace
}  // namespace rtf
