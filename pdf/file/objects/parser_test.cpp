#include "pdf/file/objects/parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf/file/objects/objects.h"

namespace pdf {
namespace {

// Parses `text` and returns the object's text as the serialiser writes it, so that one string
// pins type and value together.
struct ParseCase {
    const char* input;
    const char* written;  // SaveToString of the result
    std::int64_t consumed;
};

class ParserTest : public ::testing::Test {
  protected:
    TPDFStructure pool;

    TPDFObject* Parse(std::string_view text, std::int64_t* consumed = nullptr, std::int64_t start = 1) {
        std::int64_t c = -1;
        TPDFObject* o = pool.ParseObjectAt(text, c, start);
        if (consumed != nullptr) {
            *consumed = c;
        }
        return o;
    }
};

TEST_F(ParserTest, ReadsEachKindWithItsConsumedCount) {
    const ParseCase cases[] = {
        {"true", "true", 4},
        {"true]", "true", 4},
        {"truex", "null", 0},
        {"false ", "false", 5},
        {"null", "null", 4},
        {"  % comment\n 42 ", "42", 15},
        {"% only a comment", "null", 15},
        {"-.5", "-0.5", 3},
        {"5.", "5", 2},
        {".25", "0.25", 3},
        {"1.5E3", "1500", 5},
        {"1.5e3", "1.5", 3},  // a lower-case e is not an exponent
        {"+5", "null", 0},    // a leading plus is not a number
        {"-", "0", 1},
        {".", "0", 1},
        {"123456789", "123456789", 9},  // nine digits go through the real reader and keep their value
        {"0.12345678912345", "0.12345678912345", 16},  // the value from nine digits; written as read
        {"12 0 R", "12 0 R", 6},
        {"12 0 obj", "12", 2},
        {"12.0 0 R", "12", 4},  // a number with a point never starts a reference
        {"12 0", "12", 2},
        {"/Type/Page", "/Type", 5},
        {"/A}B ", "/A#7DB", 4},  // a closing brace is part of the name
        {"/A#20B", "/A#20B", 6},
        {"/AB#4", "/AB#234", 5},  // "#" without two hex digits stays
        {"/ ", "/", 1},
        {"/", "null", 0},  // a slash needs a character after it
        {"(a\\)b)", "(a\\)b)", 6},
        {"(a(b)c)", "(a\\(b\\)c)", 7},
        {"(\\101)", "(A)", 6},
        {"(\\0053)",
         "(\x05"
         "3)",
         7},
        {"(\\q)", "(\\\\q)", 4},
        {"(a\\\nb)", "(ab)", 6},
        {"(a\\\r\nb)", "(ab)", 7},
        {"(a\r\nb\rc)", "(a\\nb\\nc)", 8},
        {"(\\n\\r\\t\\b\\f)", "(\\n\\r\\t\\b\\f)", 12},
        {"(\\9)", "(\\t)", 4},  // 8 and 9 count as digits of an octal code
        {"(abc", "null", 0},
        {"< 4a 6B >", "<4A6B>", 9},
        {"<ABC>", "<ABC0>", 5},
        {"<41", "<40>", 3},  // no ">": the last character is not content
        {"<4142", "<4140>", 5},
        {"[ 1 2 ]", "[ 1 2 ]", 7},
        {"[1 2", "[ 1 2 ]", 4},
        {"[]", "[ ]", 2},
        {"<<>>", "<<\n>>\n", 4},
        {"<</A 1/A 2/B 3>>", "<<\n/A 2\n/B 3\n>>\n", 16},
        {"<</A 1/B>>", "<<\n/A 1\n>>\n", 10},
        {"<</A 1 2 3>>", "<<\n/A 1\n>>\n", 12},  // keys that are not names are passed over
        // Unreadable tokens among the keys are passed over and the later keys kept.
        {"<< /Type /Catalog ) /Pages 2 0 R >>", "<<\n/Type /Catalog\n/Pages 2 0 R\n>>\n", 35},
        {"<< /Type /Catalog ~ /Pages 2 0 R >>", "<<\n/Type /Catalog\n/Pages 2 0 R\n>>\n", 35},
        {"<< /A @ /B 1 >>", "<<\n/B 1\n>>\n", 15},  // an unreadable value takes its key with it
        {"<< /A 1 2 0 R /B 2 >>", "<<\n/A 1\n/B 2\n>>\n", 21},
        // A dictionary that is never closed ends at the keyword after it, or after a bounded run.
        {"<< /Length 3\nstream\nabc", "<<\n/Length 3\n>>\n", 13},
        {"<< /A 1 ] ] ] ] ] ] ] ] ] ] ] ] ] ] ] ] ] /B 2 >>", "<<\n/A 1\n>>\n", 40},
        {"{", "null", 0},
        {"", "null", 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.input);
        std::int64_t consumed = -1;
        TPDFObject* o = Parse(c.input, &consumed);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->SaveToString(), c.written);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_FALSE(o->IsChanged());
    }
}

TEST_F(ParserTest, ReadsFromAStartPositionAndCountsFromThere) {
    std::int64_t consumed = 0;
    TPDFObject* o = Parse("1 0 obj\n<</Type/Catalog>>\nendobj", &consumed, 8);
    ASSERT_EQ(o->Tag(), TPDFObject::kTagDictionary);
    EXPECT_EQ(static_cast<TPDFDictionary*>(o)->GetTypeName(), "Catalog");
    EXPECT_EQ(consumed, 18);  // the newline before "<<" is included
    // Past the end nothing is read.
    EXPECT_EQ(Parse("12", &consumed, 5)->Tag(), TPDFObject::kTagNull);
    EXPECT_EQ(consumed, 0);
}

TEST_F(ParserTest, NamesWrittenTogetherAreTwoObjects) {
    TPDFObject* o = Parse("[/Type/Page]");
    ASSERT_EQ(o->Tag(), TPDFObject::kTagArray);
    auto* a = static_cast<TPDFArray*>(o);
    ASSERT_EQ(a->Count(), 2);
    EXPECT_EQ(static_cast<TPDFName*>(a->GetItem(0))->GetValue(), "Type");
    EXPECT_EQ(static_cast<TPDFName*>(a->GetItem(1))->GetValue(), "Page");
    EXPECT_EQ(static_cast<TPDFName*>(Parse("/A#20B"))->GetValue(), "A B");
}

TEST_F(ParserTest, ReferenceFieldsAndArrayReservation) {
    auto* ref = static_cast<TPDFIndRef*>(Parse("  7 3 R"));
    ASSERT_EQ(ref->Tag(), TPDFObject::kTagIndRef);
    EXPECT_EQ(ref->RefNumber(), 7);
    EXPECT_EQ(ref->RefGeneration(), 3);

    // After the first reference the array makes room for the ones still to come.
    auto* a = static_cast<TPDFArray*>(Parse("[1 0 R 2 0 R 3 0 R]"));
    ASSERT_EQ(a->Count(), 3);
    EXPECT_EQ(a->GetItem(2)->SaveToString(), "3 0 R");
}

TEST_F(ParserTest, DictionaryKeepsOrderAndRepeatedKeyReplacesInPlace) {
    auto* d = static_cast<TPDFDictionary*>(Parse("<< /A 1 /B (x) /A 2 /C [1] >>"));
    ASSERT_EQ(d->Count(), 3);
    EXPECT_EQ(d->GetEntry(0).key->GetValue(), "A");
    EXPECT_EQ(d->GetEntry(0).value->SaveToString(), "2");
    EXPECT_EQ(d->GetEntry(1).key->GetValue(), "B");
    EXPECT_EQ(d->GetEntry(2).key->GetValue(), "C");
    EXPECT_FALSE(d->GetEntry(0).key->IsShared());
}

TEST_F(ParserTest, DeepNestingFailsCleanly) {
    // Far deeper than any real file: the parse ends with a null object instead of a stack overflow.
    for (const char open : {'[', '<'}) {
        SCOPED_TRACE(open);
        std::string text;
        if (open == '[') {
            text.assign(100000, '[');
        } else {
            for (int i = 0; i < 50000; ++i) {
                text += "<</A";
            }
        }
        std::int64_t consumed = 0;
        TPDFObject* o = Parse(text, &consumed);
        EXPECT_EQ(o->Tag(), TPDFObject::kTagNull);
    }
    // Up to the limit nesting still reads.
    std::string ok(kMaxNestingDepth, '[');
    ok += std::string(kMaxNestingDepth, ']');
    EXPECT_EQ(Parse(ok)->Tag(), TPDFObject::kTagArray);
}

TEST(NumberReaders, FollowTheEngineRules) {
    struct Case {
        const char* text;
        bool isNumber;
        double value;
    };
    const Case cases[] = {
        {"12", true, 12},
        {" -3.25 ", true, -3.25},
        {"-.5", true, -0.5},
        {"1-2", false, 0},
        {"1.2.3", false, 0},
        {"", true, 0},
        {"0.1234567891", true, 0.123456789},
        {"-9223372036854775808.5", true, -9223372036854775808.5},
        {"99999999999999999999", true, 0},  // out of the 64-bit range: malformed, reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsPDFNumber(c.text), c.isNumber);
        EXPECT_DOUBLE_EQ(PDFStrToFloat(c.text), c.value);
    }
}

TEST(NumberReaders, ExponentsAreBoundedAndNeverNaN) {
    EXPECT_DOUBLE_EQ(PDFParseExponent("1.5E3"), 1500);
    EXPECT_DOUBLE_EQ(PDFParseExponent("25E-1"), 2.5);
    EXPECT_DOUBLE_EQ(PDFParseExponent("7"), 0);
    EXPECT_DOUBLE_EQ(PDFParseExponent("7E"), 7);
    // 0 times 10^999 would be NaN in double arithmetic; overflow is a malformed number.
    EXPECT_EQ(PDFParseExponent("0E999"), 0);
    EXPECT_EQ(PDFParseExponent("1E999"), 0);
    EXPECT_EQ(PDFParseExponent("-1E999"), 0);
    EXPECT_EQ(PDFParseExponent("1E-999"), 0);
    EXPECT_FALSE(std::isnan(PDFParseExponent("0E99999999999")));

    TPDFStructure pool;
    auto* n = static_cast<TPDFNumeric*>(pool.ParseObject("0E999"));
    ASSERT_EQ(n->Tag(), TPDFObject::kTagNumeric);
    EXPECT_EQ(n->GetInteger(), 0);
}

}  // namespace
}  // namespace pdf
