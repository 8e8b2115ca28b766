/*
 * Checks the text the serialiser writes: rounding in FloatToPDFText, numbers read from a file and
 * written back, the padded forms, each object kind's SaveTo, line wrapping in arrays, one entry
 * per line in dictionaries, the depth limit on nested or self-holding trees, and round trips of
 * parsed text. The object tests build everything in a TPDFStructure pool through its New
 * functions, ParseObject and SetNumberDecimals.
 */
#include "pdf/file/objects/serialiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "pdf/file/objects/objects.h"

namespace pdf {
namespace {

TEST(FloatToPDFText, RoundsHalfToEvenOnTheDecimalForm) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Traced cases: 12345.67891 at 4 decimals keeps 9 of its 15 digits, "123456789", and drops
    // "100000", below half. -123456789012.25 at 1 decimal keeps 13 digits and drops "50", exactly
    // half after an even 2, so it stays .2. 9223372036854774784 at 4 decimals keeps its 15 digits
    // 922337203685477 plus eight zeros; the point falls after 19 digits and the zeros behind it
    // are stripped.
    const Case cases[] = {
        {1.5, 4, "1.5"},
        {0.25, 4, "0.25"},
        {-0.25, 4, "-0.25"},
        {3, 4, "3"},
        {612.00004, 4, "612"},
        {0.00005, 4, "0"},
        {0.00015, 4, "0.0002"},  // the double lies below the half; its decimal form does not
        {0.00025, 4, "0.0002"},
        {0.00035, 4, "0.0004"},
        {100, 4, "100"},
        {1E-5, 4, "0"},
        {12345.67891, 4, "12345.6789"},
        {-1, 4, "-1"},
        {0.5, 4, "0.5"},
        {-0.00004, 4, "0"},
        {-0.0, 4, "0"},
        {9.99995, 4, "10"},
        {0.1, 4, "0.1"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, -1, "-2"},
        {1234.5678, 2, "1234.57"},
        // Past the 64-bit range, whose integers readers take: its nearest limit.
        {1e20, 4, "9223372036854775807"},
        {9223372036854775808.0, 4, "9223372036854775807"},
        {18446744073709551616.0, 0, "9223372036854775807"},
        {-9223372036854775808.0, 4, "-9223372036854775808"},
        {-18446744073709551616.0, 4, "-9223372036854775808"},
        {-1e300, 4, "-9223372036854775808"},
        {std::numeric_limits<double>::max(), 4, "9223372036854775807"},
        {9223372036854774784.0, 4, "9223372036854770000"},  // the double below 2^63, at 15 digits
        {-9223372036854774784.0, 0, "-9223372036854770000"},
        {-123456789012.25, 1, "-123456789012.2"},
        {std::numeric_limits<double>::quiet_NaN(), 4, "0"},
        {std::numeric_limits<double>::infinity(), 4, "0"},
        {-std::numeric_limits<double>::infinity(), 4, "0"},
    };
    // SCOPED_TRACE prints the value with any failure, so a failing case can be told apart from the
    // others in the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToPDFText(c.value, c.decimals), c.text);
    }
}

// Numbers read from a file are written back with their value: reals with their own digits,
// integers exactly over the whole 64-bit range, where a double holds only 53 bits. A number set
// anew is written from its new value.
TEST(NumericText, ReadNumbersAreWrittenBackExactly) {
    const struct {
        const char* read;
        const char* written;
    } cases[] = {
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"9007199254740993", "9007199254740993"},
        {"1000000000000000001", "1000000000000000001"},
        {"123456789012345", "123456789012345"},
        {"42", "42"},
        {"0.666667", "0.666667"},
        {"99999999999999999999", "0"},  // beyond 64 bits: read as 0, as every malformed number
    };
    // Each text is parsed alone and again inside an array, so the kept source digits are checked
    // both for a top-level object and for an item.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        TPDFStructure pool;
        TPDFObject* object = pool.ParseObject(c.read);
        // ASSERT ends the case before SaveToString is called on something other than a number.
        ASSERT_EQ(object->Tag(), TPDFObject::kTagNumeric);
        EXPECT_EQ(object->SaveToString(), c.written);
        EXPECT_EQ(pool.ParseObject("[" + std::string(c.read) + "]")->SaveToString(),
                  "[ " + std::string(c.written) + " ]");
    }
    TPDFStructure pool;
    // 9007199254740993 is 2^53 + 1, which no double holds. Once SetValue gives the number a new
    // value, the text comes from that value and 5 is written.
    auto* number = As<TPDFNumeric>(pool.ParseObject("9007199254740993"));
    ASSERT_NE(number, nullptr);
    number->SetValue(5);
    EXPECT_EQ(number->SaveToString(), "5");
}

TEST(FloatToPDFText, PaddedAndZeroPaddedForms) {
    // Width counts the sign: -1.5 at width 6 is "-" plus "001.5", padded to 5.
    EXPECT_EQ(FloatToPaddedText(1.5, 6, 4), "0001.5");
    EXPECT_EQ(FloatToPaddedText(-1.5, 6, 4), "-001.5");
    // Width is only a minimum, so a longer text is left alone.
    EXPECT_EQ(FloatToPaddedText(123456, 3, 4), "123456");
    EXPECT_EQ(IntToZeroPadded(1234, 10), "0000001234");
    // A negative integer gives only zeros, one per width character.
    EXPECT_EQ(IntToZeroPadded(-5, 5), "00000");
    EXPECT_EQ(IntToZeroPadded(123456, 3), "123456");
    EXPECT_EQ(IntToZeroPadded(0, 5), "00000");
}

class SerialiserTest : public ::testing::Test {
  protected:
    TPDFStructure pool;
};

TEST_F(SerialiserTest, ScalarsAndReferences) {
    EXPECT_EQ(pool.NewNull()->SaveToString(), "null");
    EXPECT_EQ(pool.NewBoolean(true)->SaveToString(), "true");
    EXPECT_EQ(pool.NewBoolean(false)->SaveToString(), "false");
    EXPECT_EQ(pool.NewIndRef(12, 0)->SaveToString(), "12 0 R");
    // No SetNumberDecimals yet: 0.00015 is written with four decimals, rounded half to even on its
    // decimal form.
    EXPECT_EQ(pool.NewNumeric(0.00015)->SaveToString(), "0.0002");
    pool.SetNumberDecimals(2);
    // 1.005 has the 15-digit form 1.00500000000000. At 2 decimals keep is 3, scaled "100" and rest
    // "500000000000", exactly half after an even 0, so the digits stay and the text shrinks to
    // "1".
    EXPECT_EQ(pool.NewNumeric(1.005)->SaveToString(), "1");  // 1.00500000000000 -> half, even
}

TEST_F(SerialiserTest, NamesEscapeDelimitersAndNonPrintables) {
    // Space and '#' are both written as '#' and two hex digits.
    EXPECT_EQ(pool.NewName("A B#")->SaveToString(), "/A#20B#23");
    EXPECT_EQ(pool.NewName("")->SaveToString(), "/");
    // The NUL needs an explicit length, since a plain C string would end before it.
    EXPECT_EQ(pool.NewName(std::string("a\0b", 3))->SaveToString(), "/a#00b");
    EXPECT_EQ(pool.NewName("%()/<>[]{}")->SaveToString(), "/#25#28#29#2F#3C#3E#5B#5D#7B#7D");
    // 0x7F and every byte above it are escaped, while the printable '~' and '!' stay.
    EXPECT_EQ(pool.NewName("\x7F\x80\xFF~!")->SaveToString(), "/#7F#80#FF~!");
}

TEST_F(SerialiserTest, LiteralAndHexadecimalStrings) {
    // The C++ literal is the text (\(\)\\): each parenthesis and the backslash get a backslash of
    // their own.
    EXPECT_EQ(pool.NewString("()\\", TPDFString::kLiteral)->SaveToString(), "(\\(\\)\\\\)");
    EXPECT_EQ(pool.NewString("\r\n", TPDFString::kLiteral)->SaveToString(), "(\\r\\n)");
    EXPECT_EQ(pool.NewString("\r\n", TPDFString::kHexadecimal)->SaveToString(), "<0D0A>");
    EXPECT_EQ(pool.NewString("\b\t\f", TPDFString::kLiteral)->SaveToString(), "(\\b\\t\\f)");
    // Other control bytes and high bytes are written as they are.
    EXPECT_EQ(pool.NewString("\x01\xE9", TPDFString::kLiteral)->SaveToString(), "(\x01\xE9)");
    // An empty hex string is just the two brackets.
    EXPECT_EQ(pool.NewString("", TPDFString::kHexadecimal)->SaveToString(), "<>");
    EXPECT_EQ(pool.NewString("\xAB\x0F", TPDFString::kHexadecimal)->SaveToString(), "<AB0F>");
}

TEST_F(SerialiserTest, ArraysWrapAfterEightyCharacters) {
    // Integers are written without decimals, with one space after "[" and one before "]".
    EXPECT_EQ(pool.NewIntegerArray({0, 0, 612, 792})->SaveToString(), "[ 0 0 612 792 ]");
    EXPECT_EQ(pool.NewArray()->SaveToString(), "[ ]");

    TPDFArray* dictOnly = pool.NewArray();
    dictOnly->Add(pool.NewDictionary());
    // No space follows the nested dictionary, because its text ends in a line feed.
    EXPECT_EQ(dictOnly->SaveToString(), "[ <<\n>>\n]");

    // 30 references of 7 characters each ("10 0 R "): the line passes 80 after the 12th item
    // (2 + 12 * 7 = 86), then every 12 items of the new line.
    std::vector<TPDFObject*> refs;
    for (int i = 0; i < 30; ++i) {
        // References 10 to 39, each written as 7 characters, "NN 0 R ".
        refs.push_back(pool.NewIndRef(10 + i, 0));
    }
    // The expected text applies the serialiser's own rule: a line feed once more than 80
    // characters follow the last break.
    std::string expected = "[ ";
    std::size_t lineStart = 0;
    for (int i = 0; i < 30; ++i) {
        expected += std::to_string(10 + i) + " 0 R ";
        if (expected.size() - lineStart > 80) {
            expected += '\n';
            lineStart = expected.size();
        }
    }
    expected += ']';
    const std::string written = pool.NewArrayOf(refs)->SaveToString();
    EXPECT_EQ(written, expected);
    // 89 characters: "[ " and twelve 7-character references make 86, the line feed makes 87, and
    // "22" begins the thirteenth.
    EXPECT_EQ(written.substr(0, 89),
              "[ 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R 21 0 R \n"
              "22");
}

TEST_F(SerialiserTest, DictionariesPutEveryEntryOnItsOwnLine) {
    // Even an empty dictionary ends with a line feed after ">>".
    EXPECT_EQ(pool.NewDictionary()->SaveToString(), "<<\n>>\n");

    TPDFDictionary* page = pool.NewDictionary();
    page->SetValue("Type", pool.NewName("Page"));
    page->SetValue("Parent", pool.NewIndRef(3, 0));
    // Entries come out in the order they were set, each on its own line.
    EXPECT_EQ(page->SaveToString(), "<<\n/Type /Page\n/Parent 3 0 R\n>>\n");

    TPDFDictionary* outer = pool.NewDictionary();
    TPDFDictionary* inner = pool.NewDictionary();
    inner->SetValue("A", pool.NewNumeric(1));
    outer->SetValue("Inner", inner);
    outer->SetValue("MediaBox", pool.NewIntegerArray({0, 0, 612, 792}));
    // The inner dictionary's closing ">>" line feed ends the Inner entry, so no blank line follows
    // it.
    EXPECT_EQ(outer->SaveToString(), "<<\n/Inner <<\n/A 1\n>>\n/MediaBox [ 0 0 612 792 ]\n>>\n");

    TPDFDictionary* holder = pool.NewDictionary();
    TPDFStream* stream = pool.NewStreamFrom("xyz", nullptr);
    stream->GetDictionary()->SetValue("Length", pool.NewNumeric(3));
    holder->SetValue("S", stream);
    // "endstream" carries no line feed of its own; the one after it is the dictionary entry's.
    EXPECT_EQ(holder->SaveToString(), "<<\n/S <<\n/Length 3\n>>\nstream\nxyz\nendstream\n>>\n");
}

TEST_F(SerialiserTest, StreamWritesRawDataUnchecked) {
    TPDFStream* s = pool.NewStream("BT ET", false);
    // NewStream gives the dictionary /Length 5 for the five data bytes.
    EXPECT_EQ(s->SaveToString(), "<<\n/Length 5\n>>\nstream\nBT ET\nendstream");
    s->GetDictionary()->SetValue("Length", pool.NewNumeric(99));
    // Changing /Length to 99 changes only the dictionary; the data is written as before.
    EXPECT_EQ(s->SaveToString(), "<<\n/Length 99\n>>\nstream\nBT ET\nendstream");
}

TEST_F(SerialiserTest, TooDeepTreesFailCleanly) {
    // Arrays nested past the limit: writing throws instead of overflowing the stack.
    TPDFArray* top = pool.NewArray();
    TPDFArray* cur = top;
    // 100000 levels, far past the depth limit.
    for (int i = 0; i < 100000; ++i) {
        TPDFArray* next = pool.NewArray();
        cur->Add(next);
        cur->SetChanged(false);
        cur = next;
    }
    EXPECT_THROW(top->SaveToString(), EPDFError);
    EXPECT_THROW(top->IsChanged(), EPDFError);
    // IsChanged and OffsetReferences walk the tree as well and stop at the same limit with
    // EPDFError.
    EXPECT_THROW(top->OffsetReferences(1), EPDFError);

    // An array that holds itself.
    TPDFArray* loop = pool.NewArray();
    // A loop never ends on its own, so only the depth limit stops the walk.
    loop->Add(loop);
    EXPECT_THROW(loop->SaveToString(), EPDFError);

    // Inside a dictionary the entry that cannot be written becomes the "% bug" line.
    TPDFDictionary* d = pool.NewDictionary();
    d->SetValue("A", pool.NewNumeric(1));
    d->SetValue("Loop", loop);
    d->SetValue("B", pool.NewNumeric(2));
    // The failed entry's partial text is cut and replaced, and the entries before and after it are
    // written normally.
    EXPECT_EQ(d->SaveToString(), "<<\n/A 1\n% bug \n/B 2\n>>\n");
}

TEST_F(SerialiserTest, ParsedObjectsWriteBackToTheSameText) {
    const char* texts[] = {
        "<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [ 0 0 612 792 ]\n/Resources <<\n/Font <<\n/F1 5 0 "
        "R\n>>\n>>\n>>\n",
        "[ (a\\(b\\)) <00FF> /N#20 true false null -1.5 ]",
    };
    for (const char* text : texts) {
        // Text already in the writer's layout parses and writes back to the same bytes, including
        // escapes, a hex string and the #20 name.
        EXPECT_EQ(pool.ParseObject(text)->SaveToString(), text);
    }
}

}  // namespace
}  // namespace pdf
